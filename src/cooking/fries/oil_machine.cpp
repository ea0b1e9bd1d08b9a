/*
 * Spawns bubbles on the fryer's oil in endless batches, as children of the fryer placed in its
 * local space. The loop ends by itself only when the template is missing, so whoever starts
 * StartPops has to stop it.
 */
#include "cooking/fries/oil_machine.hpp"

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/registry.hpp"

namespace game::fries {

using namespace eng;

namespace {
constexpr int kPopsPerPass = 15;
}  // namespace

Routine OilMachine::StartPops() {
    for (;;) {
        Object* tpl = popPrefab.get();
        if (!tpl) {
            log::write("OilMachine on " + object().path() +
                       ": no popPrefab, so the oil stays still");
            co_return;
        }
        for (int i = 0; i < kPopsPerPass; ++i) {
            Object* pop = Object::instantiate(*tpl, &object());
            // Five columns across the oil, each pass a little further back, jittered.
            int a = random::range(-50, 50);
            float b = random::range(-10.0f, 10.0f);
            // For i = 7, a = 10 and b = 0 this gives x = 2 * 40 + 10 - 110 = -20 and y = 7 * 5 +
            // 20 = 55.
            pop->transform().setLocalPosition({static_cast<float>((i % 5) * 40 + a - 110),
                                               static_cast<float>(i * 5 + 20) + b, 0});
            pop->setActive(true);  // the template may be kept inactive
        }
        co_await wait(random::range(0.8f, 1.0f));
    }
}

ENG_COMPONENT(OilMachine) {
    t.field("popPrefab", &OilMachine::popPrefab);
}

}  // namespace game::fries
