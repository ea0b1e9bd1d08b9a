// Topping button names, which the toppings scene turns into picture paths: each line of the
// input is a button's name, its first byte chooses what the child tapped (a salad, cheese or
// sauce button, undo, a tab). The hot dog must only ever hold whole salads and pictures the
// lists know.
#include <memory>
#include <string>
#include <string_view>

#include "cooking/hotdog/hotdog_done.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/resources/resources.hpp"
#include "engine/ui/event_system.hpp"
#include "fuzz_support.hpp"

using game::hotdog::HotdogDone;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    eng::res::setRoots({SS_ASSETS_DIR});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::engine::reset();
    eng::world::replaceActiveScene(std::make_unique<eng::Scene>("Fuzz"));
    eng::Object* hotdog = eng::Object::create("hotdog");
    auto* done = hotdog->addComponent<HotdogDone>();
    done->back = eng::Object::create("back", hotdog);
    done->mid = eng::Object::create("mid", hotdog);
    done->front = eng::Object::create("front", hotdog);
    eng::Object* button = eng::Object::create("button");

    std::string_view in = fuzzing::text(data, size);
    for (int n = 0; n < 32 && !in.empty(); ++n) {
        size_t end = in.find('\n');
        std::string_view line = in.substr(0, end);
        in = end == std::string_view::npos ? std::string_view{} : in.substr(end + 1);
        if (line.empty()) continue;
        unsigned char what = static_cast<unsigned char>(line[0]);
        button->name = std::string(line.substr(1));
        eng::ui::setSelected(what % 7 == 6 ? nullptr : button);
        switch (what % 7) {
            case 0: done->AddSalad(); break;
            case 1: done->AddCheese(); break;
            case 2: done->AddSauce(); break;
            case 3: done->DeleteOnStep(); break;
            default: done->ChangeFoodType(static_cast<int>(what % 4) - 1); break;
        }
        eng::engine::step(1.0 / 60.0);
        if (done->front->childCount() != done->salads.size() || done->back->childCount() != done->salads.size() ||
            done->mid->childCount() != done->cheeses.size() + done->sauces.size())
            __builtin_trap();
        for (auto& [f, k] : done->salads)
            if (!f.get() || !k.get()) __builtin_trap();
    }
    eng::engine::reset();
    return 0;
}
