#pragma once
// The frying scene, with its stove button, bottle, tongs and sausages looked up and the gestures
// that light the stove, pour the oil and carry the sausages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "cooking/hotdog/hotdog_clamp.hpp"
#include "cooking/hotdog/hotdog_sausage.hpp"
#include "cooking/hotdog/hotdog_step.hpp"
#include "cooking/hotdog/oil_bottle.hpp"
#include "cooking/hotdog/stove_btn.hpp"
#include "cooking/scene_fixture.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/ui.hpp"

namespace hotdog2 {

using game::hotdog::HotdogClamp;
using game::hotdog::HotdogSausage;
using game::hotdog::HotdogStep;
using game::hotdog::OilBottle;
using game::hotdog::StoveBtn;

class PanScene : public testing_support::CookingSceneTest {
  protected:
    PanScene() : CookingSceneTest({.name = "Hotdog_2", .dataTag = "pan-data", .standIns = {"Hotdog_3"}}) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CookingSceneTest::SetUp());
        // The filling scene may not be in yet: its stand-in joins the build list.
        auto names = eng::scenes::buildList();
        if (std::find(names.begin(), names.end(), "Hotdog_3") == names.end()) {
            names.push_back("Hotdog_3");
            eng::scenes::setBuildList(names);
        }
        ASSERT_NO_FATAL_FAILURE(lookUp());
    }
    // The scene's objects, again after a reload.
    void lookUp() {
        auto get = [](const char* path) { return eng::world::findPath(path); };
        steps = get("Canvas/steps")->getComponent<HotdogStep>();
        stove = get("Canvas/stove")->getComponent<StoveBtn>();
        bottle = get("Canvas/bottle")->getComponent<OilBottle>();
        tongs = get("Canvas/tongs")->getComponent<HotdogClamp>();
        for (int i = 0; i < 3; ++i) {
            eng::Object* o = get(("Canvas/sausages/sausage_" + std::to_string(i)).c_str());
            ASSERT_TRUE(o);
            sausage[i] = o->getComponent<HotdogSausage>();
            ASSERT_TRUE(sausage[i]);
        }
        pan = get("Canvas/pan");
        oil = get("Canvas/oil");
        slider = get("Canvas/slider");
        smoke = get("Canvas/smoke");
        finger = get("Canvas/finger");
        next = get("Canvas/next");
        success = get("Canvas/success");
        ASSERT_TRUE(steps && stove && bottle && tongs && pan && oil && slider && smoke && finger && next && success);
    }

    eng::Object* tongsPic() const { return tongs->object().find("pic"); }
    eng::Object* bottlePic() const { return bottle->object().find("pic"); }
    // Where the pointer holds the tongs so that their jaws are on a screen point.
    eng::Vec2 jawsOn(eng::Vec2 at) const {
        const eng::Object& t = tongs->object();
        return at + (eng::ui::localToScreen(t, {0, 0, 0}) - eng::ui::localToScreen(t, {-125, 0, 0}));
    }

    // Drags one frame-sized step at a time towards `to` until `done` holds; false if it never did.
    template <class F>
    bool dragUntil(eng::Vec2 to, F done, int steps = 24) {
        eng::Vec2 from = hand.at();
        for (int k = 1; k <= steps; ++k) {
            hand.moveTo(from + (to - from) * (static_cast<float>(k) / static_cast<float>(steps)), 1);
            if (done()) return true;
        }
        return false;
    }

    void tapStove() { hand.tap(screenOf(stove->object())); }
    // The bottle carried onto the pan and let go there; the pour then runs by itself.
    void pourOil() {
        hand.press(screenOf(*bottlePic()));
        hand.moveTo(screenOf(*oil), 16);
        hand.release();
    }
    // Tongs to the sausage, then, holding on, to the pan.
    void carry(int i, bool release = true) {
        hand.press(screenOf(*tongsPic()));
        hand.moveTo(jawsOn(screenOf(sausage[i]->object())), 16);
        hand.moveTo(jawsOn(screenOf(*oil)), 16);
        if (release) hand.release();
    }
    // From the start to the tongs armed: stove on and the oil poured.
    void readyTheTongs() {
        tapStove();
        ASSERT_EQ(steps->count(), 1);
        pourOil();
        ASSERT_TRUE(until([&] { return steps->count() == 2; }, 400));
    }

    HotdogStep* steps = nullptr;
    StoveBtn* stove = nullptr;
    OilBottle* bottle = nullptr;
    HotdogClamp* tongs = nullptr;
    std::array<HotdogSausage*, 3> sausage{};
    eng::Object *pan = nullptr, *oil = nullptr, *slider = nullptr, *smoke = nullptr;
    eng::Object *finger = nullptr, *next = nullptr, *success = nullptr;
};

}  // namespace hotdog2
