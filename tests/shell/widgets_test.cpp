/*
 * Steps the shell's small animated components frame by frame and checks them at chosen moments. A
 * frame is a sixtieth of a second, so frame counts stand for times: 12 frames are 0.2 s.
 * Components that begin when shown are mostly added to an inactive object, set up and then
 * activated, while others begin on their first frames. Several tests hide and show the object
 * again or run through many rounds, so that an animation that doubles up or drifts from its
 * starting place is noticed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/object.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/ui.hpp"
#include "engine_fixture.hpp"
#include "engine/render/render_fixture.hpp"
#include "shell/widgets.hpp"

using namespace eng;

namespace {

class Widgets : public testing_support::EngineTest {
protected:
    // Lists the children in sibling order with a space after each name. Later siblings are drawn
    // over earlier ones, so the last name is the one on top.
    std::string order(Object& parent) {
        std::string s;
        for (size_t i = 0; i < parent.childCount(); ++i) s += parent.child(i)->name + " ";
        return s;
    }
    double now() const { return Time::time(); }
};

TEST_F(Widgets, RestackingPutsNumberZeroOnTopFromAnyOrder) {
    // The numbers start sorted, so next_permutation goes through all six orders before it returns
    // false and ends the loop.
    std::array<int, 3> perm{0, 1, 2};
    do {
        Object* pan = Object::create("pan");
        for (int n : perm) Object::create("sausage_" + std::to_string(n), pan);
        auto* top = pan->addComponent<game::SetChildsTop>();
        frame();
        top->SetChilsPos();
        std::string o = order(*pan);
        EXPECT_LT(o.find("sausage_2"), o.find("sausage_1")) << o;
        EXPECT_LT(o.find("sausage_1"), o.find("sausage_0")) << o;
        Object::destroy(pan);
        frame();
    } while (std::next_permutation(perm.begin(), perm.end()));

    Object* three = Object::create("three");
    for (int n : {1, 0, 2}) Object::create("Wing_" + std::to_string(n), three);
    // Called here without a frame in between, so the restacking must not depend on Start having
    // run.
    three->addComponent<game::SetChildsTop>()->SetChilsPos();
    EXPECT_EQ(order(*three), "Wing_2 Wing_1 Wing_0 ");
}

TEST_F(Widgets, FlickerWithNoWaitSwapsAtOnceAndTenTimesASecond) {
    write("Sprite/a.svg", testing_support::svgRect(10, 10, "#ff0000"));
    write("Sprite/b.svg", testing_support::svgRect(10, 10, "#00ff00"));
    Object* o = Object::create("lamp");
    // Kept inactive until both pictures are set, because the flicker starts on being shown and
    // would otherwise swap to an empty sprite.
    o->setActive(false);
    auto* img = o->addComponent<Image>();
    auto* ci = o->addComponent<game::ChangeImage>();
    ci->oldSprite = Sprite::load("Sprite/a");
    ci->swapSprite = Sprite::load("Sprite/b");
    ASSERT_TRUE(ci->oldSprite && ci->swapSprite);
    o->setActive(true);
    // No frame has passed since the object was shown, so the first swap must happen within
    // setActive itself.
    EXPECT_EQ(img->sprite, ci->swapSprite);
    int changes = 0;
    Sprite last = img->sprite;
    for (int i = 0; i < 60; ++i) {
        frame();
        if (!(img->sprite == last)) ++changes, last = img->sprite;
    }
    // One swap every 0.1 s makes ten in 60 frames; the margin of 1 covers a swap that falls on
    // either end of the count.
    EXPECT_NEAR(changes, 10, 1);

    // Hidden and shown again: one flicker, not two on top of each other.
    o->setActive(false);
    o->setActive(true);
    changes = 0;
    for (int i = 0; i < 60; ++i) {
        frame();
        if (!(img->sprite == last)) ++changes, last = img->sprite;
    }
    EXPECT_NEAR(changes, 10, 1);
}

TEST_F(Widgets, FlickerWaitsFirst) {
    write("Sprite/a.svg", testing_support::svgRect(10, 10, "#ff0000"));
    write("Sprite/b.svg", testing_support::svgRect(10, 10, "#00ff00"));
    Object* o = Object::create("lamp");
    auto* img = o->addComponent<Image>();
    img->sprite = Sprite::load("Sprite/a");
    o->setActive(false);
    auto* ci = o->addComponent<game::ChangeImage>();
    ci->waitTime = 1;
    ci->oldSprite = Sprite::load("Sprite/a");
    ci->swapSprite = Sprite::load("Sprite/b");
    o->setActive(true);
    // 55 frames are 0.92 s, still inside the wait of 1 s. Ten more make 1.08 s, past the first
    // swap but before the next one at 1.1 s.
    frames(55);
    EXPECT_EQ(img->sprite, ci->oldSprite);
    frames(10);
    EXPECT_EQ(img->sprite, ci->swapSprite);
}

TEST_F(Widgets, LineUnrollsFromAFixedTopEdgeEveryTimeItIsShown) {
    Object* line = Object::create("one_line");
    auto* rt = line->addComponent<RectTransform>();
    rt->sizeDelta = {20, 300};
    line->transform().setLocalPosition({50, 10, 0});
    line->setActive(false);
    line->addComponent<game::LineAnimation>();
    // The line is 300 high about its centre, so its top edge lies 150 times the scale above its
    // position. At rest that is 10 + 150 = 160, and at scale 0 the position itself has to be 160.
    auto top = [&] { return line->transform().localPosition().y + 150 * line->transform().localScale().y; };
    for (int pass = 0; pass < 3; ++pass) {
        line->setActive(true);
        EXPECT_NEAR(top(), 160, 1e-3);
        EXPECT_NEAR(line->transform().localScale().y, 0, 1e-6);
        // Hiding the line after 20 of its frames leaves it moved and partly scaled. The third pass
        // then shows that it still unrolls to y 10, and does not take the half-way place for its
        // resting place.
        int steps = pass == 1 ? 20 : 70;  // the second showing is hidden half-way
        for (int i = 0; i < steps; ++i) {
            frame();
            EXPECT_NEAR(top(), 160, 1e-3) << "pass " << pass << " frame " << i;
        }
        if (pass != 1) {
            EXPECT_NEAR(line->transform().localPosition().y, 10, 1e-3);
            EXPECT_NEAR(line->transform().localScale().y, 1, 1e-6);
        }
        line->setActive(false);
    }
    EXPECT_NEAR(line->transform().localPosition().x, 50, 1e-6);
}

TEST_F(Widgets, PopInsGrowToFullSize) {
    struct Case {
        bool finger;
        // The finger starts its growth at 0.6 of its size, the dialog from nothing.
        float from;
    } cases[] = {{true, 0.6f}, {false, 0}};
    for (auto c : cases) {
        Object* o = Object::create("pop");
        o->setActive(false);
        if (c.finger)
            o->addComponent<game::FingerControl>();
        else
            o->addComponent<game::DialogAnimation>();
        // The second showing must begin at the small scale again, although the first one ended at
        // 1.
        for (int show = 0; show < 2; ++show) {
            o->setActive(true);
            EXPECT_NEAR(o->transform().localScale().x, c.from, 1e-6);
            frames(12);
            EXPECT_GT(o->transform().localScale().x, 1.0f);  // out-back overshoots
            frames(20);
            EXPECT_NEAR(o->transform().localScale().x, 1, 1e-5);
            EXPECT_NEAR(o->transform().localScale().z, 1, 1e-5);
            o->setActive(false);
        }
        Object::destroy(o);
        frame();
    }
}

TEST_F(Widgets, SmokeRisesSwellsFadesAndComesBackAfterItsWait) {
    Object* smoke = Object::create("smoke");
    smoke->transform().setLocalPosition({5, 20, 0});
    auto* img = smoke->addComponent<Image>();
    smoke->addComponent<game::SmokeControl>();
    frame();  // Start
    EXPECT_NEAR(img->color.a, 0, 1e-6);
    EXPECT_NEAR(smoke->transform().localScale().x, 0.3f, 1e-6);
    frames(120);  // 2 s in: fully shown, half-way up
    EXPECT_NEAR(img->color.a, 1, 0.02);
    EXPECT_GT(smoke->transform().localPosition().y, 60);
    frames(119);  // just before 4 s: near the top, nearly gone
    EXPECT_GT(smoke->transform().localPosition().y, 115);
    EXPECT_LT(img->color.a, 0.05);
    frames(2);  // reset at 4 s and waiting 3 s
    // A puff of 4 s and a wait of 3 s make a round of 420 frames. The 170 frames that follow lead
    // to about frame 412, still waiting, and the 60 after those to about 50 frames into the second
    // puff.
    EXPECT_NEAR(smoke->transform().localPosition().y, 20, 1e-3);
    EXPECT_NEAR(smoke->transform().localScale().x, 0.3f, 1e-5);
    frames(170);
    EXPECT_NEAR(smoke->transform().localPosition().y, 20, 1e-3);
    EXPECT_NEAR(img->color.a, 0, 1e-6);
    frames(60);  // next puff under way
    EXPECT_GT(smoke->transform().localPosition().y, 30);
    // Many puffs later it still starts from where it began.
    for (int i = 0; i < 5 * 420; ++i) frame();
    // Five whole rounds bring the smoke back to the same point of its rise. If each puff began
    // where the last one ended, the height would by now be far above these limits.
    EXPECT_LT(smoke->transform().localPosition().y, 125);
    EXPECT_GE(smoke->transform().localPosition().y, 20 - 1e-3);
    EXPECT_NEAR(smoke->transform().localPosition().x, 5, 1e-4);
}

TEST_F(Widgets, HouseBouncesAfterItsWaitAndMakesRestartTheDefault) {
    // The default is set to something other than Restart first, so the later check can only pass
    // if the component changed it. It is a global setting, not one of this house alone.
    tw::setDefaultLoopType(tw::LoopType::Incremental);
    Object* house = Object::create("house");
    auto* h = house->addComponent<game::HouseAnimation>();
    h->startWaitTime = 0.5f;
    h->loopWaitTime = 1;
    // 25 frames are 0.42 s, before the start wait of 0.5 s is over; the twelve that follow lead to
    // 0.62 s, when the bounce has begun.
    frames(25);
    EXPECT_EQ(tw::defaultLoopType(), tw::LoopType::Incremental);
    EXPECT_NEAR(house->transform().localScale().x, 1, 1e-6);
    frames(12);
    EXPECT_EQ(tw::defaultLoopType(), tw::LoopType::Restart);
    float minScale = 1;
    // 840 frames are 14 s, long enough for several bounces. The scale is looked at only once a
    // frame and may miss the very lowest point, hence the margin of 0.02.
    for (int i = 0; i < 10 * 84; ++i) {
        frame();
        minScale = std::min(minScale, house->transform().localScale().x);
    }
    EXPECT_NEAR(minScale, 0.7f, 0.02);
    // Restart loops: it always comes back to its own size.
    frames(50);
    EXPECT_NEAR(house->transform().localScale().x, 1, 1e-4);
}

TEST_F(Widgets, SpinMaskAndTouchThreshold) {
    Object* wheel = Object::create("wheel");
    wheel->addComponent<game::RatRotate>();
    frames(31);  // 30 steps of time after the first frame
    // At 500 degrees a second, 31 frames make 258.3 degrees, less than a full turn, so the angle
    // can be compared without wrapping.
    EXPECT_NEAR(wheel->transform().localEulerAngles().z, 500.0 * 31 / 60, 1e-2);

    Object* mask = Object::create("mask");
    auto* m = mask->addComponent<game::MaskControl>();
    m->HideMask();
    EXPECT_FALSE(mask->activeSelf());
    m->ShowMask();
    EXPECT_TRUE(mask->activeSelf());

    Object* pic = Object::create("pic");
    auto* img = pic->addComponent<Image>();
    pic->addComponent<game::AlphaEventSet>();
    // The threshold is still 0 right after adding the component; it becomes 0.5 only with the
    // first frame.
    EXPECT_EQ(img->alphaHitTestMinimumThreshold, 0);
    frame();
    EXPECT_EQ(img->alphaHitTestMinimumThreshold, 0.5f);
}

}  // namespace
