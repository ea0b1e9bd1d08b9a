// The run-time sprite wrapper and the twinkling star, on a fresh engine stepped at 60 fps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "diffgame/shine_star.hpp"
#include "diffgame/t_image.hpp"
#include "engine/core/object.hpp"
#include "engine/time/clock.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/ui.hpp"
#include "engine_fixture.hpp"

using namespace eng;
using game::ShineStar;
using game::TImage;

namespace {

// Steps the engine frame by frame and compares positions, scales, colours and angles with values
// worked out from the time passed. A TImage wraps an object with an Image: its chained aMoveBy and
// aAlpha calls append steps to a sequence, and insert places a tween such as scaleBy at a given
// second of it. ShineStarTest reuses the fixture for a component that moves, scales and spins its
// object by itself. A frame is 1/60 s, so 60 frames complete a one-second step.
class TImageTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        write(
            "Sprite/box.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30" viewBox="0 0 40 30"><rect width="40" height="30"/></svg>)");
        // With linear easing, progress is proportional to time, so the values expected half-way
        // through a tween can be worked out by hand.
        tw::setDefaultEase(tw::Ease::Linear);
    }
};

TEST_F(TImageTest, AppendedStepsPlayOneAfterTheOtherFromTheFrameAfterTheBuild) {
    TImage t("Sprite/box");
    EXPECT_EQ(t.getWidth(), 40);
    EXPECT_EQ(t.getHeight(), 30);
    // The callback reads frameNo by reference, so calledIn gets the number of the running frame,
    // counted from 0; -1 means not called yet.
    int calledIn = -1, frameNo = 0;
    t.pos(10, 5).aMoveBy(100, 0, 1).aAlpha(0, 0.3f).appendCallback([&] { calledIn = frameNo; });
    // Built between frames, it advances from the next frame on, 1/60 s a frame.
    for (; frameNo < 60; ++frameNo) frame();
    EXPECT_NEAR(t.getObject()->transform().localPosition().x, 110, 1e-3);
    EXPECT_NEAR(t.getImage()->color.a, 1, 1e-6) << "the fade waits for the move";
    for (; frameNo < 80; ++frameNo) frame();
    // 1 s of moving and 0.3 s of fading are 78 frames, and the 78th has number 77.
    EXPECT_EQ(calledIn, 77) << "in the 78th frame: 1.3 s after the start";
    EXPECT_NEAR(t.getImage()->color.a, 0, 1e-6);
}

TEST_F(TImageTest, AnInsertedScaleRunsAlongsideTheFadeAppendedAfterTheFirstStep) {
    TImage t("Sprite/box");
    // The insert time of 1 s is the end of the move, which is also where the appended fade starts.
    t.aMoveBy(0, 50, 1).aAlpha(0, 0.3f).insert(1, t.scaleBy(3, 3, 0.3f));
    // The 0.3 s fade lasts 18 frames. After 9 of them alpha is 0.5 and the scale is 1 + 3 * 0.5 =
    // 2.5.
    frames(60 + 9);  // half-way through the fade
    EXPECT_NEAR(t.getImage()->color.a, 0.5, 1e-3);
    EXPECT_NEAR(t.getObject()->transform().localScale().x, 2.5, 1e-3);
    // Goes to frame 81, past the end at frame 78, so the final values are checked.
    frames(12);
    EXPECT_NEAR(t.getObject()->transform().localScale().x, 4, 1e-4) << "scaleBy adds: 1 + 3";
    EXPECT_NEAR(t.getObject()->transform().localScale().y, 4, 1e-4);
}

TEST_F(TImageTest, RelativeTweensOnOneObjectSum) {
    TImage t("Sprite/box");
    // The turn starts at 0.5 s and lasts 0.5 s, so it ends together with both moves. Each move
    // must add its own share to the position; if one wrote a whole position, it would wipe out the
    // other's axis.
    t.aMoveBy(100, 0, 1).insert(0, t.moveBy(0, 40, 1)).insert(0.5f, t.rotateBy(90, 0.5f));
    frames(61);
    Vec3 p = t.getObject()->transform().localPosition();
    EXPECT_NEAR(p.x, 100, 1e-3);
    EXPECT_NEAR(p.y, 40, 1e-3);
    EXPECT_NEAR(t.getObject()->transform().localEulerAngles().z, 90, 1e-3);
}

TEST_F(TImageTest, AddToKeepsTheLocalValuesAndAMissingParentLeavesTheObjectWhereItIs) {
    Object* parent = Object::create("parent");
    parent->transform().setLocalPosition({300, 0, 0});
    TImage t("Sprite/box");
    // The typed null reaches addTo as an Object*. The object then stays without a parent and keeps
    // its place.
    t.pos(10, 20).scale(2, 2).addTo(static_cast<Object*>(nullptr));
    EXPECT_EQ(t.getObject()->parent(), nullptr);
    EXPECT_EQ(t.getObject()->transform().localPosition(), (Vec3{10, 20, 0}));
    t.addTo(parent);
    EXPECT_EQ(t.getObject()->parent(), parent);
    // The local position stays (10, 20) under a parent at x = 300, so in the world the picture
    // shifts with its parent.
    EXPECT_EQ(t.getObject()->transform().localPosition(), (Vec3{10, 20, 0}));
    // The two-argument scale leaves 0 in z, not 1.
    EXPECT_EQ(t.getObject()->transform().localScale(), (Vec3{2, 2, 0}));
    t.name("mark").size(80, 10).type("sliced").touchable(false).color({1, 0, 0, 1});
    EXPECT_EQ(t.getObject()->name, "mark");
    EXPECT_EQ(t.getWidth(), 80);
    EXPECT_EQ(t.getImage()->type, "sliced");
    EXPECT_FALSE(t.getImage()->raycastTarget);
}

TEST_F(TImageTest, AFadeKeepsTheColourItStartedWithAndRemoveDestroysTheObject) {
    TImage t("Sprite/box");
    t.color({0.2f, 0.4f, 0.6f, 1}).aAlpha(0, 1);
    frames(10);
    t.getImage()->color = {1, 1, 1, 1};  // a change made while the fade runs
    // 10 + 20 frames are half of the one-second fade, hence alpha 0.5. The white set in between is
    // overwritten by the fade's own red and blue.
    frames(20);
    Color c = t.getImage()->color;
    EXPECT_NEAR(c.r, 0.2f, 1e-6);
    EXPECT_NEAR(c.b, 0.6f, 1e-6);
    EXPECT_NEAR(c.a, 0.5f, 1e-3);
    // The Ref turns false once the object is destroyed, where a plain pointer could no longer be
    // tested.
    Ref<Object> o(t.getObject());
    t.remove();
    frame();
    EXPECT_FALSE(o);
    frames(40);  // the fade ends quietly with its object
}

TEST_F(TImageTest, WrappingAnExistingObjectCreatesNothing) {
    Object* o = Object::create("star");
    auto* img = o->addComponent<Image>();
    TImage t(*o);
    EXPECT_EQ(t.getObject(), o);
    EXPECT_EQ(t.getImage(), img);
    EXPECT_EQ(o->childCount(), 0u);
}

class ShineStarTest : public TImageTest {
  protected:
    // A star under a parent, as the game makes it: copied in, given its rectangle.
    ShineStar* star(Rect r) {
        // The rectangle is set before any frame runs, because the star already takes a point from
        // it in its first frame.
        Object* parent = Object::create("picture");
        Object* s = Object::create("star", parent);
        s->addComponent<Image>();
        auto* c = s->addComponent<ShineStar>();
        c->setRect(r);
        return c;
    }
};

TEST_F(ShineStarTest, BlinksAtRandomPointsOfItsRectangleEverySixTenthsWhileSpinning) {
    // The rectangle is given by centre and size: 80 wide around 100 is x 60..140, and 40 high
    // around -50 is y -70..-30.
    ShineStar* s = star({100, -50, 80, 40});
    frame();  // its first frame
    EXPECT_EQ(tw::defaultEase(), tw::Ease::Linear);
    EXPECT_EQ(tw::defaultLoopType(), tw::LoopType::Incremental);
    Transform& tf = s->object().transform();
    std::vector<Vec3> spots{tf.localPosition()};
    std::vector<int> blinkFrames{0};
    float peak = 0;
    for (int f = 1; f <= 60 * 4; ++f) {
        frame();
        peak = std::max(peak, tf.localScale().x);
        // A change of position marks the start of a blink; spots and blinkFrames grow together, so
        // equal indices belong to the same blink.
        if (tf.localPosition() == spots.back()) continue;
        spots.push_back(tf.localPosition());
        blinkFrames.push_back(f);
        EXPECT_NEAR(tf.localScale().x, 0, 1e-4) << "a new blink starts from nothing, frame " << f;
    }
    // 240 frames at no more than 38 a blink hold six more blinks after the first.
    ASSERT_GE(spots.size(), 6u);
    for (size_t i = 1; i < blinkFrames.size(); ++i) {
        // 0.6 s of growing and shrinking; the next starts on the frame after, and plays from the
        // frame after that.
        EXPECT_GE(blinkFrames[i] - blinkFrames[i - 1], 36);
        // 0.6 s is 36 frames; the two extra ones allow for the restart described above.
        EXPECT_LE(blinkFrames[i] - blinkFrames[i - 1], 38);
    }
    EXPECT_GE(peak, 0.3f - 1e-4);
    EXPECT_LE(peak, 1 + 1e-4);
    for (Vec3 p : spots) {
        EXPECT_GE(p.x, 60);
        EXPECT_LE(p.x, 140);
        EXPECT_GE(p.y, -70);
        EXPECT_LE(p.y, -30);
    }
    // 120° a second, steadily, whatever the blinks do.
    float before = tf.localEulerAngles().z;
    frames(30);
    // Adding 720 keeps the difference positive when the angle has wrapped. 30 frames at 120° a
    // second make 60.
    float turned = std::fmod(tf.localEulerAngles().z - before + 720, 360.0f);
    EXPECT_NEAR(turned, 60, 1e-2);
}

TEST_F(ShineStarTest, AStarWithAnEmptyRectangleBlinksInOnePlaceItsCentre) {
    ShineStar* s = star({30, 40, 0, 0});
    for (int f = 0; f < 120; ++f) {
        frame();
        // The first two frames are left out; the other 118 span several blinks, so a jump at any
        // restart among them would show.
        if (f > 1) {
            EXPECT_EQ(s->object().transform().localPosition(), (Vec3{30, 40, 0})) << f;
        }
    }
}

}  // namespace
