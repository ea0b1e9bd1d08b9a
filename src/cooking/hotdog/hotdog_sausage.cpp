/*
 * Lays a sausage in the pan at a place worked out from its number and moves it about there while
 * it fries; restack serves the tongs as well.
 */
#include "cooking/hotdog/hotdog_sausage.hpp"

#include <charconv>

#include "engine/core/object_tweens.hpp"
#include "engine/core/random.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/ui.hpp"
#include "shell/widgets.hpp"

namespace game::hotdog {

using namespace eng;

int nameNumber(const std::string& name) {
    size_t us = name.find('_');
    if (us == std::string::npos) return 0;
    int n = 0;
    const char* first = name.data() + us + 1;
    // Parsing stops at the first character that is not a digit, so "sausage_12b" gives 12; with no
    // digits n stays 0.
    std::from_chars(first, name.data() + name.size(), n);
    return n;
}

void restack(Object* holder) {
    if (!holder) return;
    if (auto* top = holder->getComponent<SetChildsTop>()) top->SetChilsPos();
}

void HotdogSausage::Start() { oldPos = transform().position(); }

void HotdogSausage::OnDestroy() { sauageOil.kill(); }

void HotdogSausage::setInPan(bool v) {
    inPan_ = v;
    if (!v) return;
    cooking::sfx("sausage");
    transform().setEulerAngles({0, 0, 15});
    restack(object().parent());
    // Without its collider the sausage no longer sets off the tongs' trigger, so it cannot be
    // picked up again.
    if (auto* c = object().getComponent<PolygonCollider2D>()) Object::destroy(c);
    transform().setLocalScale({0.8f, 0.8f, 1});
    // Its cooked look fades in over it later, at this size.
    for (Image* img : object().getComponentsInChildren<Image>())
        if (&img->object() != &object() && img->sprite)
            render::announceScaled(img->object(), img->sprite.name(), img->object(), img->transform().localScale());
    int n = nameNumber(object().name);
    // The number spreads the sausages out from the pan's position: 1 is offset by (1, 5), 2 by (3,
    // 10) and 3 by (5, 15).
    transform().setPosition(cooking::worldOf(pan) +
                            Vec3{static_cast<float>(2 * n - 1), static_cast<float>(5 * n), 0});
}

void HotdogSausage::DoInOilAnimation() {
    sauageOil.kill();
    sauageOil = tw::sequence();
    // Moves are relative and cancel out, 5 up and down, 3 right and left, so a pass ends where it
    // began. The random times are drawn once for each sausage, which keeps them from moving in
    // step.
    sauageOil.append(tweens::moveLocalBy(object(), {0, 5, 0}, 0.5f))
        .append(tweens::moveLocalBy(object(), {0, -5, 0}, 0.5f))
        .insert(random::range(0.0f, 0.3f), tweens::moveLocalBy(object(), {3, 0, 0}, 0.5f))
        .insert(random::range(0.4f, 0.6f), tweens::moveLocalBy(object(), {-3, 0, 0}, 0.5f))
        .setDelay(random::range(0.0f, 0.3f))
        .setLoops(-1, tw::LoopType::Restart);  // back to rest every pass, whatever the default
}

ENG_COMPONENT(HotdogSausage) {
    t.field("pan", &HotdogSausage::pan);
    t.op("DoInOilAnimation", &HotdogSausage::DoInOilAnimation);
}

}  // namespace game::hotdog
