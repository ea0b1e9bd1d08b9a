#pragma once
// The cutting scene, with its potatoes, knife and plate looked up and the gestures that cut.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "cooking/fries/cut_knife.hpp"
#include "cooking/fries/cut_potato.hpp"
#include "cooking/fries/cut_step.hpp"
#include "cooking/scene_fixture.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/time/clock.hpp"

namespace fries2 {

using game::fries::CutKnife;
using game::fries::CutPotato;
using game::fries::CutStep;

class CutScene : public testing_support::CookingSceneTest {
  protected:
    CutScene() : CookingSceneTest({.name = "Fries_2", .dataTag = "cut-data"}) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CookingSceneTest::SetUp());
        // The first frame armed the basket.
        for (int i = 0; i < 3; ++i) {
            eng::Object* o =
                eng::world::findPath("Canvas/basket/potatos/slot_" + std::to_string(i) +
                                     "/cut_potato_" + std::to_string(i));
            ASSERT_TRUE(o);
            potato[i] = o->getComponent<CutPotato>();
            slot[i] = o->parent();
            ASSERT_TRUE(potato[i]);
        }
        eng::Object* k = eng::world::findPath("Canvas/knife");
        eng::Object* s = eng::world::findPath("Canvas/steps");
        ASSERT_TRUE(k && s);
        knife = k->getComponent<CutKnife>();
        steps = s->getComponent<CutStep>();
        blade = eng::world::findPath("Canvas/knife/blade");
        board = eng::world::findPath("Canvas/board/in_board_pos");
        plate = eng::world::findPath("Canvas/plate");
        finger = eng::world::findPath("Canvas/finger");
        next = eng::world::findPath("Canvas/next");
        success = eng::world::findPath("Canvas/success");
        ASSERT_TRUE(knife && steps && blade && board && plate && finger && next && success);
    }

    static eng::Object* group(CutPotato& p, const char* name) { return p.object().find(name); }

    // Presses the potato's picture and drags it to its place on the board.
    void dropOnBoard(int i) {
        hand.press(screenOf(*potato[i]->object().child(1)));
        hand.moveTo(screenOf(*board), 20);
        hand.release();
    }
    // The line the potato's finger points to, once it shows and the knife is free.
    eng::Object* waitForLine(CutPotato& p) {
        until([&] {
            eng::Object* t = p.target.get();
            return t && t->activeInHierarchy() && !knife->isWait();
        });
        return p.target.get();
    }
    // Drags the knife across the current line from the right and holds it through the stroke.
    void cutOnce(CutPotato& p) {
        eng::Object* line = waitForLine(p);
        ASSERT_TRUE(line) << "no line to cut after " << p.line_count() << " cuts";
        int before = p.line_count();
        eng::Vec2 at = screenOf(*line);
        hand.press(screenOf(*blade));
        hand.moveTo(at + eng::Vec2{90, 0});
        hand.moveTo(at + eng::Vec2{-60, 0}, 6);
        ASSERT_TRUE(until([&] { return p.line_count() == before + 1; }, 120));
        strokeEnd = eng::Time::time();
        hand.release();
    }
    void cutPotato(int i) {
        dropOnBoard(i);
        ASSERT_EQ(potato[i]->state(), CutPotato::inBoard);
        for (int c = 0; c < 6; ++c) ASSERT_NO_FATAL_FAILURE(cutOnce(*potato[i]));
        ASSERT_TRUE(until([&] { return potato[i]->state() == CutPotato::done; }, 300));
    }

    double strokeEnd = -1;  // game time of the last stroke's end
    std::array<CutPotato*, 3> potato{};
    std::array<eng::Object*, 3> slot{};
    CutKnife* knife = nullptr;
    CutStep* steps = nullptr;
    eng::Object *blade = nullptr, *board = nullptr, *plate = nullptr;
    eng::Object *finger = nullptr, *next = nullptr, *success = nullptr;
};

}  // namespace fries2
