// The wing-frying scene, loaded from its real scene file and played with the pointer as a child
// would: three wings into the fryer, 10 s of frying, each lifted out with the tongs onto the
// plate; clumsily too; and the executable played through with the scene's script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game_run.hpp"
#include "cooking/scene_fixture.hpp"
#include "cooking/wings/clamp_control.hpp"
#include "cooking/wings/in_oil_animation.hpp"
#include "cooking/wings/wing_oil.hpp"
#include "cooking/wings/wing_oil_step.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"

using namespace eng;
using game::wings::ClampControl;
using game::wings::WingOil;
using game::wings::WingOilStep;

namespace wing3 {
namespace {

// Passes when the two points lie strictly less than 0.001 apart. The failure text prints x and y
// but not z, so two pairs that look equal in the message can still differ in depth.
void expectNear(Vec3 a, Vec3 b, const char* what = "") {
    EXPECT_LT(Vec3::distance(a, b), 1e-3f)
        << what << ": (" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}

// Loads the wing-frying scene for each test and keeps raw pointers into it. The pointers own
// nothing and belong to the scene instance they were looked up in, so a test that loads the scene
// again must call lookUp() before using them.
class FryWingsScene : public testing_support::CookingSceneTest {
  protected:
    FryWingsScene() : CookingSceneTest({.name = "Wing_3", .dataTag = "fry-wings-data", .seed = 11}) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CookingSceneTest::SetUp());
        // A failed ASSERT leaves just the function it stands in. The wrapper passes the stop on to
        // SetUp, which is why helpers containing an ASSERT are called through it in the tests too.
        ASSERT_NO_FATAL_FAILURE(lookUp());
    }
    // Kept apart from SetUp because LeavingHalfWayLeavesNothingSounding opens the scene anew on
    // every pass and needs fresh pointers each time.
    void lookUp() {
        step = world::findPath("Canvas/steps")->getComponent<WingOilStep>();
        for (int i = 0; i < 3; ++i)
            wings[i] = world::findPath("Canvas/wings/Wing_" + std::to_string(i))->getComponent<WingOil>();
        tongs = world::findPath("Canvas/tongs")->getComponent<ClampControl>();
        machine = world::findPath("Canvas/machine");
        plate = world::findPath("Canvas/plate");
        slider = world::findPath("Canvas/slider");
        finger = world::findPath("Canvas/finger");
        next = world::findPath("Canvas/next");
        ASSERT_TRUE(step && wings[0] && wings[1] && wings[2] && tongs && machine && plate && slider && finger &&
                    next);
    }
    // Drags one wing from where it lies to the fryer in 20 steps and lets go. The check is "no
    // longer out_oil" and not one exact state, because the first two wings wait in the oil while
    // the third sets the frying going.
    void intoFryer(WingOil* w) {
        hand.press(screenOf(w->object()));
        hand.moveTo(screenOf(*machine), 20);
        hand.release();
        ASSERT_NE(w->state(), WingOil::out_oil) << "in the oil, the third one frying at once";
    }
    // Brings the scene to the point where the tongs can be used: three wings in, then a wait until
    // the tongs turn to shouldDo. The limit of 700 has to outlast the ten seconds of frying, so
    // raise it if the frying time grows.
    void fryAll() {
        for (WingOil* w : wings) ASSERT_NO_FATAL_FAILURE(intoFryer(w));
        ASSERT_TRUE(until([&] { return tongs->state() == ClampControl::shouldDo; }, 700));
    }
    // The tongs are held by their middle; their tips are this far below the pointer.
    static constexpr float kTips = 115;
    // Gives the pointer position that puts the tips, not the middle, on the object. For an object
    // at (300, 200) the pointer goes to (300, 315), and the tips, 115 lower, land on y = 200.
    Vec2 tipsOn(const Object& o) const { return screenOf(o) + Vec2{0, kTips}; }

    WingOilStep* step = nullptr;
    WingOil* wings[3] = {};
    ClampControl* tongs = nullptr;
    Object *machine = nullptr, *plate = nullptr, *slider = nullptr, *finger = nullptr, *next = nullptr;
};

TEST_F(FryWingsScene, PlayedThroughFromTheRawWingsToTheNextScene) {
    EXPECT_EQ(count("loop stove"), 1u);
    for (WingOil* w : wings) EXPECT_EQ(w->state(), WingOil::out_oil);
    EXPECT_EQ(tongs->state(), ClampControl::wait);

    // The tongs before anything has fried: a press and a drag do nothing.
    Object& tong = tongs->object();
    Vec3 tongsHome = tong.transform().position();
    hand.press(screenOf(tong));
    // The same move lifts wing 0 once the tongs are armed, so staying put here comes from their
    // wait state and not from a missed target.
    hand.moveTo(tipsOn(wings[0]->object()));
    hand.release();
    expectNear(tong.transform().position(), tongsHome, "tongs wait");
    EXPECT_EQ(count("sound button_down"), 0u);

    // A wing let go short of the fryer jumps home, back in its drawing order.
    Object& w0 = wings[0]->object();
    Vec3 home0 = w0.transform().position();
    hand.press(screenOf(w0));
    // Wing 0 stands past two siblings while it is pressed, and later siblings are drawn over
    // earlier ones, so the carried wing covers the others.
    EXPECT_EQ(w0.siblingIndex(), 2);
    hand.moveTo(hand.at() + Vec2{-150, 150});
    hand.release();
    expectNear(w0.transform().position(), home0, "home");
    EXPECT_EQ(count("sound button_up"), 1u);
    ASSERT_TRUE(until([&] { return finger->activeSelf(); }, 200)) << "the finger points again";

    // Each into its slot; the third starts the frying.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(intoFryer(wings[i]));
        // The slots step away from the first one: wing 0 gets machine + kFirstSlot, wing 1 one
        // kSlotStep less, wing 2 two steps less. The order of arrival matters here, since the
        // wings go in as 0, 1, 2.
        Vec3 slot = machine->transform().position() + WingOil::kFirstSlot - WingOil::kSlotStep * static_cast<float>(i);
        // Compares the stored inOilPos, not the live position, because bubbling shifts a wing
        // slightly around its slot once it fries.
        expectNear(wings[i]->inOilPos, slot, "slot");
        expectNear(wings[i]->object().transform().localScale(), {0.75f, 0.75f, 1}, "smaller in the oil");
    }
    EXPECT_EQ(count("sound sausage"), 3u);
    // The start of the frying loop is the zero point for the ten seconds measured below, so the
    // test stops here if no usable time came back.
    double fryFrom = timeOf("loop frying");
    ASSERT_GE(fryFrom, 0);
    EXPECT_TRUE(slider->activeSelf());
    for (WingOil* w : wings) EXPECT_EQ(w->state(), WingOil::fried_in_oil);

    // A frying wing cannot be taken out by hand.
    Vec3 inOil = w0.transform().position();
    hand.press(screenOf(w0));
    hand.moveTo(hand.at() + Vec2{200, -100});
    hand.release();
    EXPECT_LT(Vec3::distance(w0.transform().position(), inOil), 1.0f) << "only its bubbling moves it";

    ASSERT_TRUE(until([&] { return tongs->state() == ClampControl::shouldDo; }, 700));
    // Two frames of slack, because both the start and the end of the frying are seen at frame
    // boundaries and not at the exact instant.
    EXPECT_NEAR(Time::time() - fryFrom, 10.0, 2 * dt);
    EXPECT_FALSE(slider->activeSelf());
    // The overlay is the browned picture laid over the wing. Full white means it is drawn untinted
    // and fully opaque, which is the end point of the browning.
    Image* browned = wings[0]->overlay()->getComponent<Image>();
    EXPECT_EQ(browned->color, Color::white()) << "brown in step with the bar";

    // Lifted out and let go away from the plate: back into its slot, bubbling again.
    hand.press(screenOf(tong));
    hand.moveTo(tipsOn(w0), 20);
    ASSERT_TRUE(tongs->isUsing());
    EXPECT_EQ(count("sound tong"), 1u);
    // While carried, the wing is a child of the grip, so it follows the tongs without being moved
    // itself. Letting go has to hand it back to Canvas/wings, which is checked after the release.
    EXPECT_EQ(w0.parent(), world::findPath("Canvas/tongs/grip"));
    hand.moveTo(hand.at() + Vec2{250, 120}, 10);
    hand.release();
    EXPECT_FALSE(tongs->isUsing());
    EXPECT_EQ(w0.parent(), world::findPath("Canvas/wings"));
    EXPECT_LT(Vec3::distance(w0.transform().position(), wings[0]->inOilPos), 1.0f) << "back in the oil, bubbling";
    EXPECT_EQ(wings[0]->overlay()->getComponent<Image>()->sprite.name(), "Sprite/wing_fried_in");
    Vec3 back = tong.transform().localPosition();
    // The waiting tongs hop, so their height is known only as a band: x must match home, while y
    // may lie from 0 to 50 above it. An exact comparison would depend on the frame the hop is
    // caught in.
    EXPECT_NEAR(back.x, tongs->oldPos.x, 1e-3) << "tongs home, hopping to be taken again";
    EXPECT_GE(back.y, tongs->oldPos.y - 1e-3);
    EXPECT_LE(back.y, tongs->oldPos.y + 50 + 1e-3);
    EXPECT_NEAR(tong.transform().localEulerAngles().z, 25, 1e-3);

    // Each wing lifted onto the plate goes back where it lay at the start, fried.
    for (int i = 0; i < 3; ++i) {
        Object& w = wings[i]->object();
        hand.press(screenOf(tong));
        hand.moveTo(tipsOn(w), 20);
        ASSERT_TRUE(tongs->isUsing()) << i;
        if (i == 0) {
            // Touching another wing while holding one changes nothing.
            Object& other = wings[1]->object();
            hand.moveTo(tipsOn(other), 20);
            EXPECT_EQ(tongs->nowWing.get(), &w);
            EXPECT_EQ(other.parent(), world::findPath("Canvas/wings"));
            EXPECT_EQ(count("sound tong"), 2u) << "the first lift and this one, no more";
        }
        // Reaching the plate is enough to lay the wing down: the state, the count, the size and
        // the picture are checked below while the finger is still pressed, and the release comes
        // last.
        hand.moveTo(tipsOn(*plate), 20);
        if (i == 2) {
            // The last one sends the tongs home at once, though the finger still holds them.
            expectNear(tong.transform().localPosition(), tongs->oldPos, "home while held");
            EXPECT_NEAR(tong.transform().localEulerAngles().z, 25, 1e-3);
        }
        EXPECT_EQ(wings[i]->state(), WingOil::done) << i;
        EXPECT_EQ(tongs->count(), i + 1);
        // The wing shrank to 0.75 on entering the oil, so laying it down has to restore the scale
        // as well as the place.
        expectNear(w.transform().localScale(), {1, 1, 1}, "full size");
        EXPECT_EQ(wings[i]->overlay()->getComponent<Image>()->sprite.name(), "Sprite/wing_fried_out");
        hand.release();
    }
    expectNear(w0.transform().position(), home0, "where it lay");
    // The step count stands at 3 once the three wings are in the fryer, and the full plate adds
    // the last one. Single wings on the plate do not show up here; tongs->count() follows those.
    EXPECT_EQ(step->count(), 4);
    EXPECT_EQ(count("sound success"), 1u);
    double successAt = timeOf("sound success");
    // Both loops must stop at the very time stamp of the success sound, hence the exact comparison
    // without a tolerance.
    EXPECT_EQ(timeOf("stop frying"), successAt);
    EXPECT_EQ(timeOf("stop stove"), successAt);
    expectNear(tong.transform().localPosition(), tongs->oldPos, "tongs home for good");
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
    EXPECT_NEAR(Time::time() - successAt, 2.0, dt + 1e-6);

    // The tongs take no more touches.
    size_t downs = count("sound button_down");
    hand.tap(screenOf(tong));
    EXPECT_EQ(count("sound button_down"), downs);

    hand.tap(screenOf(*next));
    frame();
    EXPECT_EQ(scenes::activeName(), "Wing_4");
}

TEST_F(FryWingsScene, WhileDraggedAWingAndTheTongsDrawAboveAllButTheFinger) {
    using testing_support::drawnOnTop;
    Object& w0 = wings[0]->object();
    hand.press(screenOf(w0));
    hand.moveTo(hand.at() + Vec2{-100, 100}, 12);
    ASSERT_EQ(wings[0]->state(), WingOil::out_oil);
    EXPECT_TRUE(drawnOnTop(w0, finger)) << "carried";
    hand.moveTo(screenOf(*machine), 8);
    // The wing counts as in the oil as soon as it is dragged there, before the finger lifts. That
    // is why the drawing order is checked while it is still held.
    ASSERT_NE(wings[0]->state(), WingOil::out_oil);
    EXPECT_FALSE(drawnOnTop(w0, finger)) << "in the oil among the others, though still held";
    hand.release();
    ASSERT_NO_FATAL_FAILURE(intoFryer(wings[1]));
    ASSERT_NO_FATAL_FAILURE(intoFryer(wings[2]));
    ASSERT_TRUE(until([&] { return tongs->state() == ClampControl::shouldDo; }, 700));
    Object& tong = tongs->object();
    hand.press(screenOf(tong));
    hand.moveTo(tipsOn(w0), 20);
    ASSERT_TRUE(tongs->isUsing());
    // Stopping 150 above the plate keeps the wing in the tongs. With the tips on the plate itself
    // the wing would be laid down and nothing would be left to carry.
    hand.moveTo(tipsOn(*plate) + Vec2{0, 150}, 10);
    EXPECT_TRUE(drawnOnTop(tong, finger)) << "the tongs with their wing";
    hand.release();
    EXPECT_FALSE(drawnOnTop(tong, finger)) << "home";
}

// Pressed while the wings still fry and held until the tongs wake: they stay put; pressed again
// they work.
TEST_F(FryWingsScene, TongsPressedWhileFryingAndHeldStayPutOnceArmed) {
    // fryAll() cannot be used here: it returns when the tongs are already armed, and this test
    // needs the press to land before that.
    for (WingOil* w : wings) ASSERT_NO_FATAL_FAILURE(intoFryer(w));
    Object& tong = tongs->object();
    Vec3 home = tong.transform().position();
    hand.press(screenOf(tong));
    ASSERT_TRUE(until([&] { return tongs->state() == ClampControl::shouldDo; }, 700));
    hand.moveTo(tipsOn(wings[0]->object()), 20);
    EXPECT_FALSE(tongs->isUsing());
    // The hop reaches up to 50 above home, so 60 leaves room for it while still catching tongs
    // that follow the finger.
    EXPECT_LT(Vec3::distance(tong.transform().position(), home), 60.0f) << "only their hop moves them";
    hand.release();
    // What counts is the state of the tongs at the moment of the press. The same drag that did
    // nothing above lifts the wing after a new press.
    hand.press(screenOf(tong));
    hand.moveTo(tipsOn(wings[0]->object()), 20);
    EXPECT_TRUE(tongs->isUsing());
    hand.moveTo(tipsOn(*plate), 20);
    hand.release();
    EXPECT_EQ(tongs->count(), 1);
}

// A three-year-old's way through: a minute idle, wings flicked into the fryer (one short), the
// tongs pressed while the wings fry and held, another idle minute, the wings flicked out.
TEST_F(FryWingsScene, PlayedClumsilyTheWingsStillGetFried) {
    // Two frames there and lifted on arrival, in whatever frame the physics steps fall.
    auto flick = [&](Vec2 from, Vec2 to) {
        hand.press(from);
        hand.moveTo(to, 2);
        hand.release();
    };
    EXPECT_GE(idleShows(*finger, 60), 5) << "the finger keeps showing the way";
    Object& w0 = wings[0]->object();
    // Points from the fryer to the wing. Scaled to a length of 200 and added to the wing's place,
    // it drops the wing further from the fryer whatever the layout: (300, 400) has length 500, so
    // the factor 0.4 gives (120, 160).
    Vec2 away = screenOf(w0) - screenOf(*machine);
    flick(screenOf(w0), screenOf(w0) + away * (200 / away.length()));
    EXPECT_EQ(wings[0]->state(), WingOil::out_oil) << "dropped short";
    for (WingOil* w : wings) {
        flick(screenOf(w->object()), screenOf(*machine));
        EXPECT_NE(w->state(), WingOil::out_oil) << w->object().name;
    }
    Object& tong = tongs->object();
    hand.press(screenOf(tong));
    ASSERT_TRUE(until([&] { return tongs->state() == ClampControl::shouldDo; }, 700));
    hand.moveTo(tipsOn(w0), 2);
    hand.release();
    EXPECT_FALSE(tongs->isUsing()) << "the early press never picked them up";
    EXPECT_GE(idleShows(*finger, 60), 5) << "the finger shows the tongs the way";
    for (WingOil* w : wings) {
        hand.press(screenOf(tong));
        hand.moveTo(tipsOn(w->object()), 2);
        // Rests on the wing for two frames so the contact can register before the tongs move on;
        // the next line requires the wing to be held by then.
        frames(2);
        ASSERT_TRUE(tongs->isUsing()) << w->object().name;
        hand.moveTo(tipsOn(*plate), 2);
        hand.release();
        EXPECT_EQ(w->state(), WingOil::done) << w->object().name;
    }
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
    EXPECT_EQ(longClipsSounding(), std::vector<std::string>{}) << "the stove is off";
    hand.tap(screenOf(*next));
    frame();
    EXPECT_EQ(scenes::activeName(), "Wing_4");
}

TEST_F(FryWingsScene, TheTongsWithoutAWingIgnoreThePlate) {
    ASSERT_NO_FATAL_FAILURE(fryAll());
    hand.press(screenOf(tongs->object()));
    hand.moveTo(tipsOn(*plate), 20);
    // Also shows that nothing was picked up on the way from home to the plate, so the unchanged
    // counts below really are those of empty tongs.
    EXPECT_FALSE(tongs->isUsing());
    EXPECT_EQ(tongs->count(), 0);
    EXPECT_EQ(step->count(), 3);
    hand.release();
}

TEST_F(FryWingsScene, LeavingHalfWayLeavesNothingSounding) {
    struct Case {
        const char* how;
        const char* scene;
    } cases[] = {{"button", "ChooseFoodType"}, {"key", "Main"}};
    for (auto& c : cases) {
        ASSERT_TRUE(scenes::activateNow("Wing_3"));
        frame();
        ASSERT_NO_FATAL_FAILURE(lookUp());
        for (WingOil* w : wings) ASSERT_NO_FATAL_FAILURE(intoFryer(w));
        frames(60);
        // Makes sure the frying loop is sounding before leaving, or the equal counts below would
        // prove nothing. Starts are compared with stops instead of fixed numbers, so lines left by
        // an earlier pass do not matter.
        ASSERT_GT(count("loop frying"), count("stop frying")) << c.how;
        if (std::string(c.how) == "button")
            hand.tap(screenOf(*world::findPath("Canvas/back")));
        else
            input::pushKey(input::Key::Escape);
        frames(3);
        EXPECT_EQ(scenes::activeName(), c.scene) << c.how;
        EXPECT_EQ(count("loop frying"), count("stop frying")) << c.how;
        EXPECT_EQ(count("loop stove"), count("stop stove")) << c.how;
    }
}

// Something left to bob in the oil keeps inside the oil's surface, whatever moves it.
TEST_F(FryWingsScene, ABubbleInTheOilStaysInsideTheOil) {
    Object* bubble = world::findPath("Canvas/machine/surface/bubble_0");
    ASSERT_TRUE(bubble && bubble->getComponent<game::wings::InOilAnimation>());
    // The wanted values show the bounds: x from -80 to 120, y from -25 to 35, z at 0. A point at
    // (500, 500, 7) is pulled to the corner (120, 35, 0), while (10, 5, 3) lies inside and loses
    // just its depth.
    struct Case {
        Vec3 put, want;
    } cases[] = {{{500, 500, 7}, {120, 35, 0}}, {{-500, -500, 0}, {-80, -25, 0}}, {{10, 5, 3}, {10, 5, 0}}};
    for (auto& c : cases) {
        bubble->transform().setLocalPosition(c.put);
        frame();
        frame();
        Vec3 p = bubble->transform().localPosition();
        // the bob may have moved it by a step since the physics step held it in
        EXPECT_NEAR(p.x, c.want.x, 1.0f);
        EXPECT_NEAR(p.y, c.want.y, 1.0f);
        EXPECT_EQ(p.z, 0);
    }
    Vec3 before = bubble->transform().localPosition();
    // Guards against a hold that also freezes the bubble: within 20 frames it has to move by more
    // than 0.1.
    frames(20);
    EXPECT_GT(Vec3::distance(bubble->transform().localPosition(), before), 0.1f) << "it bobs";
}

TEST(Wing3Run, TheScriptFriesTheWingsAndLaysThemOnThePlate) {
    std::string script = testing_support::readScript("wings_3.script");
    ASSERT_FALSE(script.empty());
    auto r = testing_support::runScene("Wing_3", 24, script);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.first("scene"), "0.000 scene Wing_3");
    EXPECT_EQ(r.count("sound sausage"), 3u) << r.all();
    // Three lifts for three wings: unlike the hand-played test, the script drops none, so a fourth
    // tong sound would mean a wing slipped back.
    EXPECT_EQ(r.count("sound tong"), 3u) << r.all();
    EXPECT_EQ(r.count("sound success"), 1u) << r.all();
    EXPECT_EQ(r.timeOf("stop stove"), r.timeOf("sound success")) << r.all();
    ASSERT_TRUE(r.has("scene Wing_4")) << r.all();
    // The next button shows 2 s after the success sound and must then still be tapped, so the new
    // scene opens strictly later than that.
    EXPECT_GT(r.timeOf("scene Wing_4"), r.timeOf("sound success") + 2) << r.all();
    EXPECT_EQ(r.err.find("missing reference"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace wing3
