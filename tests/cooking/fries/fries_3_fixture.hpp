#pragma once
// The frying scene, with its basket, spoon and fryer looked up and the gestures that fry.
#include <gtest/gtest.h>

#include <cstddef>

#include "cooking/fries/fry_fries.hpp"
#include "cooking/fries/fry_fries_spoonful.hpp"
#include "cooking/fries/oil_machine.hpp"
#include "cooking/fries/oil_pop_control.hpp"
#include "cooking/scene_fixture.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"

namespace fries3 {

class FryScene : public testing_support::CookingSceneTest {
  protected:
    using FryFries = game::fries::FryFries;
    using Spoon = game::fries::FryFriesSpoonful;

    // Seeded, so the oil pops' random places and timings replay the same in every run.
    FryScene() : CookingSceneTest({.name = "Fries_3", .dataTag = "fry-data", .seed = 3}) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CookingSceneTest::SetUp());
        // The first frame was the basket's turn.
        eng::Object* f = eng::world::findPath("Canvas/machine/fries");
        eng::Object* s = eng::world::findPath("Canvas/spoonful");
        ASSERT_TRUE(f && s);
        fries = f->getComponent<FryFries>();
        spoon = s->getComponent<Spoon>();
        machine = eng::world::findPath("Canvas/machine");
        plate = eng::world::findPath("Canvas/plate");
        slider = eng::world::findPath("Canvas/slider");
        inOil = eng::world::findPath("Canvas/machine/in_oil");
        finger = eng::world::findPath("Canvas/finger");
        next = eng::world::findPath("Canvas/next");
        success = eng::world::findPath("Canvas/success");
        ASSERT_TRUE(fries && spoon && machine && plate && slider && inOil && finger && next &&
                    success);
    }

    // A canvas point of the scene (origin at the centre) on the 1280 × 720 screen.
    static eng::Vec2 canvasPoint(float x, float y) { return {x + 640, y + 360}; }

    // The spoon centre follows the pointer; its scoop is this far to its left.
    static constexpr float kScoop = 95;
    // A pointer spot that puts the scoop on an object.
    static eng::Vec2 scoopOn(const eng::Object& o) { return screenOf(o) + eng::Vec2{kScoop, 0}; }
    // Where the fries sit while they fry (and where the finger points from the spoon).
    eng::Vec2 friesSpot() const { return scoopOn(fries->object()); }

    void dropBasketInFryer() {
        hand.press(screenOf(fries->object()));
        hand.moveTo(screenOf(*machine), 20);
        hand.release();
        ASSERT_EQ(fries->state(), FryFries::inOil);
    }
    int pops() const {
        int n = 0;
        for (size_t i = 0; i < machine->childCount(); ++i) {
            eng::Object* c = machine->child(i);
            n += c->activeSelf() && c->getComponent<game::fries::OilPopControl>() != nullptr;
        }
        return n;
    }

    FryFries* fries = nullptr;
    Spoon* spoon = nullptr;
    eng::Object *machine = nullptr, *plate = nullptr, *slider = nullptr, *inOil = nullptr;
    eng::Object *finger = nullptr, *next = nullptr, *success = nullptr;
};

}  // namespace fries3
