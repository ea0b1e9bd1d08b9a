#pragma once
// The bun-slicing scene, with its buns, knife and cloth looked up and the gestures that slice.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "cooking/hotdog/bun_control.hpp"
#include "cooking/hotdog/knife_control.hpp"
#include "cooking/scene_fixture.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/ui.hpp"

namespace hotdog1 {

using game::hotdog::BunControl;
using game::hotdog::KnifeControl;

class SliceScene : public testing_support::CookingSceneTest {
  protected:
    SliceScene() : CookingSceneTest({.name = "Hotdog_1", .dataTag = "slice-data"}) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CookingSceneTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(lookUp());
    }
    // The scene's objects, again after a reload.
    void lookUp() {
        for (int i = 0; i < 3; ++i) {
            eng::Object* o = eng::world::findPath("Canvas/buns/bun_" + std::to_string(i));
            ASSERT_TRUE(o);
            bun[i] = o->getComponent<BunControl>();
            ASSERT_TRUE(bun[i]);
        }
        eng::Object* k = eng::world::findPath("Canvas/knife");
        ASSERT_TRUE(k);
        knife = k->getComponent<KnifeControl>();
        blade = eng::world::findPath("Canvas/knife/blade");
        rag = eng::world::findPath("Canvas/rag");
        finger = eng::world::findPath("Canvas/finger");
        next = eng::world::findPath("Canvas/next");
        success = eng::world::findPath("Canvas/success");
        ASSERT_TRUE(knife && blade && rag && finger && next && success);
    }

    eng::Object* shelfLook(int i) const { return bun[i]->object().find("bun_in_plate"); }
    eng::Object* line(int i) const { return bun[i]->blackLine.get(); }

    // Presses the bun on the shelf and drags it onto the cloth, then lets go.
    void dropOnCloth(int i) {
        hand.press(screenOf(*shelfLook(i)));
        hand.moveTo(screenOf(*rag), 20);
        hand.release();
    }
    // Until the knife wiggles for this bun: its line is fully drawn.
    bool waitForKnife(int i) {
        return until([&] {
            return knife->state() == KnifeControl::shouldDo && knife->nowBun.get() == &bun[i]->object();
        });
    }
    // Where the pointer holds the knife so that its blade lies on a point of the line.
    eng::Vec2 bladeOn(eng::Vec2 screenPoint) const {
        const eng::Object& k = knife->object();
        eng::Vec2 edge = eng::ui::localToScreen(k, {-60, -8, 0});  // the blade's collider
        return screenPoint + (eng::ui::localToScreen(k, {0, 0, 0}) - edge);
    }
    // Picks the knife up and saws along the line from its right end to its left and back, in
    // `steps` moves a stroke, until the bun is sliced (or `strokes` run out); then lets go.
    void saw(int i, int steps = 14, int strokes = 8) {
        eng::Object* l = line(i);
        ASSERT_TRUE(l && l->childCount() > 0);
        eng::Vec2 left = screenOf(*l->child(0)) - eng::Vec2{20, 0};
        eng::Vec2 right = screenOf(*l->child(l->childCount() - 1)) + eng::Vec2{20, 0};
        hand.press(screenOf(*blade));
        hand.moveTo(bladeOn(right), 10);
        for (int s = 0; s < strokes && bun[i]->state() != BunControl::done; ++s)
            hand.moveTo(bladeOn(s % 2 == 0 ? left : right), steps);
        hand.release();
    }
    // One bun from the shelf to sliced.
    void slice(int i) {
        dropOnCloth(i);
        ASSERT_EQ(bun[i]->state(), BunControl::in_table);
        ASSERT_TRUE(waitForKnife(i));
        ASSERT_NO_FATAL_FAILURE(saw(i));
        ASSERT_EQ(bun[i]->state(), BunControl::done);
    }

    std::array<BunControl*, 3> bun{};
    KnifeControl* knife = nullptr;
    eng::Object *blade = nullptr, *rag = nullptr, *finger = nullptr, *next = nullptr, *success = nullptr;
};

}  // namespace hotdog1
