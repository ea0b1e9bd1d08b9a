// The frying scene, loaded from its real scene file and played with the pointer as a child
// would: the basket into the fryer, 15 s of frying, the spoon scoops the fries and tips them
// onto the plate; and the executable played through with the scene's script.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "app/game_run.hpp"
#include "cooking/fries/fries_3_fixture.hpp"
#include "engine/core/transform.hpp"

using namespace eng;
using game::fries::OilMachine;
using game::fries::OilPopControl;

namespace fries3 {
namespace {

constexpr float kNear = 1e-3f;

void expectAt(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, kNear);
    EXPECT_NEAR(got.y, want.y, kNear);
}

float zAngle(const Object& o) {
    return o.transform().localEulerAngles().z;
}

Image* browned(Object* inOil) {
    return inOil->child(0)->child(0)->getComponent<Image>();
}

TEST_F(FryScene, PlayedThroughFromTheBasketToTheNextScene) {
    Object& basket = fries->object();
    Object& spoonObj = spoon->object();
    Object* load = basket.child(1);
    Object* inSpoon = world::findPath("Canvas/spoonful/in_spoon");
    Object* friesInSpoon = world::findPath("Canvas/spoonful/fries_in_spoonful");
    Slider* bar = slider->getComponent<Slider>();
    ASSERT_TRUE(load && inSpoon && friesInSpoon && bar);

    // First frame: the stove hums, the finger shows the way from the basket to the fryer.
    EXPECT_EQ(count("sound tong"), 1u);
    EXPECT_EQ(count("loop stove"), 1u);
    EXPECT_EQ(fries->state(), FryFries::inBasket);
    EXPECT_EQ(spoon->state(), Spoon::wait);
    expectAt(fries->oldPos, basket.transform().position());
    EXPECT_TRUE(finger->activeSelf());
    expectAt(finger->transform().position(), basket.transform().position());
    EXPECT_FALSE(slider->activeSelf());
    EXPECT_FALSE(inOil->activeSelf());
    EXPECT_FALSE(next->activeSelf());

    // The spoon is not wanted yet: a press and a drag do nothing at all.
    Vec3 spoonRest = spoonObj.transform().position();
    hand.press(screenOf(spoonObj));
    hand.moveTo(hand.at() + Vec2{-150, 60});
    hand.release();
    EXPECT_EQ(count("sound button_down"), 0u);
    EXPECT_EQ(count("sound button_up"), 0u);
    expectAt(spoonObj.transform().position(), spoonRest);
    EXPECT_NEAR(zAngle(spoonObj), -45, kNear);

    // The basket let go short of the fryer is back at once, and the finger starts over.
    hand.press(screenOf(basket));
    EXPECT_EQ(count("sound button_down"), 1u);
    EXPECT_FALSE(basket.child(0)->activeSelf());
    EXPECT_FALSE(finger->activeSelf());
    hand.moveTo(hand.at() + Vec2{-150, 80});
    expectAt(basket.transform().position(),
             Camera::main()->screenToWorld({hand.at().x, hand.at().y, 100}));
    hand.release();
    EXPECT_EQ(count("sound button_up"), 1u);
    expectAt(basket.transform().position(), fries->oldPos);
    EXPECT_TRUE(basket.child(0)->activeSelf());
    EXPECT_TRUE(finger->activeSelf());
    expectAt(finger->transform().position(), fries->oldPos);

    // Into the fryer: it hangs by the fryer, the oil sizzles and bubbles, the spoon wakes up.
    dropBasketInFryer();
    double fryingFrom = timeOf("loop frying");
    ASSERT_GE(fryingFrom, 0);
    expectAt(basket.transform().position(), machine->transform().position() + Vec3{-10, 7, 0});
    EXPECT_FALSE(load->activeSelf());
    EXPECT_TRUE(inOil->activeSelf());
    EXPECT_TRUE(slider->activeSelf());
    EXPECT_EQ(spoon->state(), Spoon::inBasket);
    EXPECT_EQ(pops(), 15);
    EXPECT_EQ(count("sound button_up"), 1u) << "a drop is not a failed release";
    EXPECT_EQ(fries->origin.get(), &spoonObj) << "the finger now goes from the spoon";
    EXPECT_EQ(fries->target.get(), &basket);

    // The spoon reaches the fries while they fry: nothing is collected, not even once the
    // frying ends while it is still there.
    hand.press(screenOf(spoonObj));
    EXPECT_NEAR(zAngle(spoonObj), 0, kNear);
    EXPECT_FALSE(finger->activeSelf());
    hand.moveTo(friesSpot(), 20);
    expectAt(spoonObj.transform().position(),
             Camera::main()->screenToWorld({hand.at().x, hand.at().y, 100}));
    EXPECT_EQ(spoon->state(), Spoon::inBasket);
    float alphaBefore = -1;
    ASSERT_TRUE(until([&] {
        if (fries->state() != FryFries::fried) alphaBefore = browned(inOil)->color.a;
        return fries->state() == FryFries::fried;
    }));
    EXPECT_NEAR(Time::time() - fryingFrom, 15.0, 1e-6) << "the slider fills in exactly 15 s";
    EXPECT_LT(alphaBefore, 1.0f);
    EXPECT_EQ(browned(inOil)->color, Color::white()) << "the fries brown in step with the slider";
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    EXPECT_FALSE(slider->activeSelf());
    frames(10);
    EXPECT_EQ(spoon->state(), Spoon::inBasket);
    EXPECT_TRUE(inOil->activeSelf());

    // Out and in again: a contact that begins now scoops them.
    Vec2 spot = friesSpot();
    hand.moveTo(spot + Vec2{300, -150});
    hand.moveTo(spot);
    EXPECT_EQ(spoon->state(), Spoon::colleted);
    EXPECT_EQ(fries->state(), FryFries::fried);
    EXPECT_TRUE(friesInSpoon->activeSelf());
    EXPECT_FALSE(inOil->activeSelf());
    EXPECT_EQ(basket.parent(), inSpoon);
    expectAt(basket.transform().localPosition(), {0, 0, 0});
    EXPECT_EQ(fries->origin.get(), &basket);
    EXPECT_EQ(fries->target.get(), plate);

    // Let go off the plate: the loaded spoon rests on the fryer's rim, level, and the finger
    // points from the fries to the plate.
    hand.moveTo(canvasPoint(0, 60));
    hand.release();
    EXPECT_EQ(count("sound button_up"), 2u);
    expectAt(spoonObj.transform().position(), machine->transform().position() + Spoon::kOnRim);
    EXPECT_NEAR(zAngle(spoonObj), 0, kNear);
    EXPECT_TRUE(spoonObj.child(0)->activeSelf());
    EXPECT_TRUE(finger->activeSelf());
    expectAt(finger->transform().position(), basket.transform().position());

    // Onto the plate: the scene is done at once.
    hand.press(screenOf(spoonObj));
    EXPECT_EQ(count("sound button_down"), 4u);
    hand.moveTo(scoopOn(*plate), 24);
    EXPECT_EQ(spoon->state(), Spoon::done);
    EXPECT_EQ(fries->state(), FryFries::done);
    double successAt = timeOf("sound success");
    ASSERT_GE(successAt, 0);
    EXPECT_EQ(count("sound success"), 1u);
    EXPECT_TRUE(success->activeSelf());
    EXPECT_EQ(timeOf("stop frying"), successAt);
    EXPECT_EQ(timeOf("stop stove"), successAt);
    EXPECT_EQ(basket.parent(), machine);
    expectAt(basket.transform().position(), fries->oldPos);
    EXPECT_NEAR(zAngle(basket), 0, kNear);
    EXPECT_TRUE(load->activeSelf());
    EXPECT_TRUE(load->child(0)->activeSelf()) << "the golden fries show on the plate";
    expectAt(spoonObj.transform().position(), spoon->oldPos);
    EXPECT_NEAR(zAngle(spoonObj), -45, kNear);
    EXPECT_FALSE(friesInSpoon->activeSelf());
    EXPECT_TRUE(spoonObj.child(0)->activeSelf());
    hand.release();
    EXPECT_EQ(count("sound button_up"), 2u) << "a spoon that is done ignores the release";
    EXPECT_FALSE(next->activeSelf());

    // The next-scene button two seconds after "success"; the pops die out meanwhile.
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
    EXPECT_NEAR(Time::time() - successAt, 2.0, dt + 1e-6);
    EXPECT_EQ(pops(), 0);
    frames(90);
    EXPECT_EQ(pops(), 0) << "no new pops once the fries are done";

    hand.press(screenOf(*next));
    hand.release();
    frame();
    EXPECT_EQ(scenes::activeName(), "ChooseFoodType");
}

TEST_F(FryScene, ALoadedSpoonLetGoOffThePlateRestsOnTheFryersRim) {
    dropBasketInFryer();
    Object& spoonObj = spoon->object();
    hand.press(screenOf(spoonObj));
    hand.moveTo(friesSpot(), 20);
    ASSERT_TRUE(until([&] { return fries->state() == FryFries::fried; }));
    Vec2 spot = friesSpot();
    hand.moveTo(spot + Vec2{300, -150});
    hand.moveTo(spot);
    ASSERT_EQ(spoon->state(), Spoon::colleted);

    using testing_support::inside;
    using testing_support::overlap;
    using testing_support::screenRect;
    Rect fryer = screenRect(*world::findPath("Canvas/machine/fryer"));
    Rect back = screenRect(*world::findPath("Canvas/back"));
    // The fryer's top, where its rim and oil well are: the upper 36 % of its picture.
    Rect top{fryer.x, fryer.y + fryer.height * 0.64f, fryer.width, fryer.height * 0.36f};
    struct Case {
        const char* where;
        Vec2 at;
    } cases[] = {{"over the wall", canvasPoint(0, 60)},
                 {"by the back button", canvasPoint(-520, 270)},
                 {"low on the counter", canvasPoint(60, -300)}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.where);
        hand.moveTo(c.at);
        hand.release();
        ASSERT_EQ(spoon->state(), Spoon::colleted);
        Rect pic = screenRect(*world::findPath("Canvas/spoonful/pic"));
        Vec2 centre = screenOf(spoonObj);
        EXPECT_TRUE(inside(pic, Rect{fryer.x, 0, fryer.width, 720}))
            << "the spoon lies within the fryer's width";
        EXPECT_TRUE(inside(Rect{centre.x, centre.y, 0, 0}, top)) << "on the rim, not in the air";
        EXPECT_FALSE(overlap(pic, back));
        EXPECT_TRUE(finger->activeSelf());
        hand.press(screenOf(spoonObj));
    }
    hand.moveTo(scoopOn(*plate), 24);
    EXPECT_EQ(spoon->state(), Spoon::done);
    hand.release();
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
}

TEST_F(FryScene, WhileDraggedTheBasketAndTheSpoonDrawAboveAllButTheFinger) {
    using testing_support::drawnOnTop;
    Object& basket = fries->object();
    Object& spoonObj = spoon->object();
    auto drawIndex = [](const Object* o) {
        const auto& list = ui::drawList();
        for (size_t i = 0; i < list.size(); ++i)
            if (&list[i].graphic->object() == o) return static_cast<int>(i);
        return -1;
    };
    Object* spoonPic = world::findPath("Canvas/spoonful/pic");
    Object* basketPic = basket.child(1);
    ASSERT_TRUE(spoonPic && basketPic && basketPic->getComponent<Image>());

    // Across the resting spoon and back: let go there, it is home and under the spoon again.
    hand.press(screenOf(basket));
    for (int k = 0; k < 12; ++k) {
        hand.moveTo(hand.at() + (screenOf(spoonObj) - hand.at()) * 0.3f, 1);
        EXPECT_TRUE(drawnOnTop(basket, finger)) << "step " << k;
    }
    hand.release();
    frame();
    EXPECT_LT(drawIndex(basketPic), drawIndex(spoonPic));

    // The spoon over the fryer and the frying basket.
    dropBasketInFryer();
    hand.press(screenOf(spoonObj));
    for (int k = 0; k < 12; ++k) {
        hand.moveTo(hand.at() + (friesSpot() + Vec2{0, 40} - hand.at()) * 0.3f, 1);
        EXPECT_TRUE(drawnOnTop(spoonObj, finger)) << "step " << k;
    }
    hand.release();
}

TEST_F(FryScene, TheEmptySpoonAnswersAnyPressAndALoadedOneOnlyAHeldButton) {
    dropBasketInFryer();
    Object& spoonObj = spoon->object();
    size_t downs = count("sound button_down");

    // In its waiting state the spoon takes a press without the button (a drag that starts
    // on it), straightens up, and turns back to -45 degrees when let go empty.
    for (int pass = 0; pass < 2; ++pass) {
        spoon->OnButtonDown();
        EXPECT_EQ(count("sound button_down"), downs + 1 + pass);
        EXPECT_NEAR(zAngle(spoonObj), 0, kNear);
        EXPECT_FALSE(spoonObj.child(0)->activeSelf());
        EXPECT_FALSE(finger->activeSelf());
        spoonObj.transform().setPosition(spoonObj.transform().position() + Vec3{20, 10, 0});
        spoon->OnButtonUp();
        expectAt(spoonObj.transform().position(), spoon->oldPos);
        EXPECT_NEAR(zAngle(spoonObj), -45, kNear);
        EXPECT_TRUE(spoonObj.child(0)->activeSelf());
        EXPECT_TRUE(finger->activeSelf()) << "the finger shows the way to the fries again";
    }
    downs += 2;

    // Loaded, it needs the button: without it a press, a drag and a release do nothing.
    spoon->setState(Spoon::colleted);
    Vec3 at = spoonObj.transform().position();
    spoon->OnButtonDown();
    input::applyPointer({input::PointerKind::Down, -1, canvasPoint(0, 0)});
    input::applyPointer({input::PointerKind::Up, -1, canvasPoint(0, 0)});
    spoon->OnButtonStay();
    EXPECT_EQ(count("sound button_down"), downs);
    EXPECT_NEAR(zAngle(spoonObj), -45, kNear);
    expectAt(spoonObj.transform().position(), at);
    input::applyPointer({input::PointerKind::Down, -1, canvasPoint(0, 0)});
    spoon->OnButtonUp();
    expectAt(spoonObj.transform().position(), at);
    EXPECT_EQ(count("sound button_up"), 2u) << "only the two empty releases";
}

TEST_F(FryScene, TheBasketOnlyListensWhileItWaitsToBeFried) {
    dropBasketInFryer();
    Object& basket = fries->object();
    Vec3 hanging = basket.transform().position();
    size_t downs = count("sound button_down"), ups = count("sound button_up");
    // A press, a drag and a release while it fries change nothing.
    input::applyPointer({input::PointerKind::Down, -1, canvasPoint(300, -200)});
    fries->OnButtonDown();
    fries->OnButtonStay();
    input::applyPointer({input::PointerKind::Up, -1, canvasPoint(300, -200)});
    fries->OnButtonUp();
    expectAt(basket.transform().position(), hanging);
    EXPECT_EQ(count("sound button_down"), downs);
    EXPECT_EQ(count("sound button_up"), ups);
}

// Each pass of the fryer spawns 15 pops in five columns across the oil, then rests 0.8 to 1 s;
// stopped, it spawns no more and the pops it left finish by themselves.
TEST_F(FryScene, PopsComeFifteenAPassAcrossTheOilUntilStopped) {
    auto* oil = machine->getComponent<OilMachine>();
    ASSERT_TRUE(oil);
    std::vector<Object*> before;
    for (size_t i = 0; i < machine->childCount(); ++i) before.push_back(machine->child(i));
    oil->startRoutine("StartPops", oil->StartPops());
    ASSERT_EQ(machine->childCount(), before.size() + 15);
    for (int i = 0; i < 15; ++i) {
        Object* pop = machine->child(before.size() + i);
        ASSERT_TRUE(pop->getComponent<OilPopControl>());
        EXPECT_TRUE(pop->activeSelf());
        Vec3 p = pop->transform().localPosition();
        float column = static_cast<float>((i % 5) * 40 - 110);
        EXPECT_GE(p.x, column - 50) << i;
        EXPECT_LE(p.x, column + 49) << i;
        EXPECT_EQ(p.x, std::floor(p.x)) << "a whole-number jitter across";
        EXPECT_GE(p.y, i * 5 + 20 - 10.0f) << i;
        EXPECT_LE(p.y, i * 5 + 20 + 10.0f) << i;
        EXPECT_EQ(p.z, 0);
    }
    double start = Time::time();
    std::set<uint64_t> seen;
    auto newPops = [&] {
        int n = 0;
        for (size_t i = 0; i < machine->childCount(); ++i) {
            Object* c = machine->child(i);
            if (c->activeSelf() && c->getComponent<OilPopControl>() &&
                seen.insert(c->handleToken()).second)
                ++n;
        }
        return n;
    };
    EXPECT_EQ(newPops(), 15);
    std::vector<double> passes;
    for (int f = 0; f < 300 && passes.size() < 3; ++f) {
        frame();
        int n = newPops();
        if (n == 0) continue;
        EXPECT_EQ(n, 15);
        passes.push_back(Time::time());
    }
    ASSERT_EQ(passes.size(), 3u);
    double last = start;
    for (double t : passes) {
        EXPECT_GE(t - last, 0.8 - 1e-6);
        EXPECT_LE(t - last, 1.0 + dt + 1e-6);
        last = t;
    }
    oil->stopRoutine("StartPops");
    frames(2 * 60);  // longest life: a 1 s start, then four 0.2 s frames
    EXPECT_EQ(pops(), 0);
    frames(60);
    EXPECT_EQ(pops(), 0);
}

TEST_F(FryScene, APopShowsItsFramesFromItsCountThenVanishes) {
    Object* tpl = world::findPath("Canvas/machine/pop_template");
    ASSERT_TRUE(tpl);
    EXPECT_FALSE(tpl->activeSelf()) << "the template itself never pops";
    struct Case {
        int count;
        std::vector<std::string> frames;
    } cases[] = {
        {0, {"Sprite/oil_pop_0", "Sprite/oil_pop_1", "Sprite/oil_pop_2", "Sprite/oil_pop_3"}},
        {2, {"Sprite/oil_pop_2", "Sprite/oil_pop_3"}},
        {4, {}},
    };
    for (auto& c : cases) {
        tpl->getComponent<OilPopControl>()->count = c.count;
        Object* pop = Object::instantiate(*tpl, machine);
        pop->setActive(true);
        Ref<Object> ref(pop);
        auto* ctl = pop->getComponent<OilPopControl>();
        auto* img = pop->getComponent<Image>();
        std::vector<std::string> shown;
        std::vector<double> at;
        int seen = c.count;
        double gone = -1;
        double made = Time::time();
        for (int f = 0; f < 200 && gone < 0; ++f) {
            frame();
            if (!ref.get()) {
                gone = Time::time();
                break;
            }
            if (ctl->count != seen) {
                seen = ctl->count;
                shown.push_back(img->sprite.name());
                at.push_back(Time::time());
            }
        }
        EXPECT_EQ(shown, c.frames) << "count " << c.count;
        ASSERT_GE(gone, 0) << "count " << c.count;
        double first = at.empty() ? gone : at.front();
        EXPECT_LE(first - made, 1.0 + dt + 1e-6) << "a random start of up to 1 s";
        for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 0.2, 1e-6);
        EXPECT_NEAR(gone - first, 0.2 * static_cast<double>(c.frames.size()), dt + 1e-6)
            << "count " << c.count;
    }
}

// The executable plays the scene's script: the same road through the real game loop.
TEST_F(FryScene, LeftHalfWayTheStoveAndTheFryingFallSilentAndTheNextVisitHearsThemAgain) {
    struct Case {
        const char* how;
        const char* scene;
    } cases[] = {{"button", "ChooseFoodType"}, {"key", "Main"}};
    for (auto& c : cases) {
        size_t stoves = count("loop stove"), fryings = count("loop frying");
        ASSERT_TRUE(eng::scenes::activateNow("Fries_3"));
        frame();
        EXPECT_EQ(count("loop stove"), stoves + 1) << c.how << ": each visit lights the stove";
        game::AudioManager::instance->PlayBGM("bgm");
        fries = eng::world::findPath("Canvas/machine/fries")->getComponent<FryFries>();
        machine = eng::world::findPath("Canvas/machine");
        ASSERT_NO_FATAL_FAILURE(dropBasketInFryer());
        EXPECT_EQ(count("loop frying"), fryings + 1) << c.how;
        frames(60);
        size_t stops = count("stop stove") + count("stop frying");
        if (std::string(c.how) == "button")
            hand.tap(screenOf(*eng::world::findPath("Canvas/back")));
        else
            eng::input::pushKey(eng::input::Key::Escape);
        frames(2);
        ASSERT_EQ(eng::scenes::activeName(), c.scene) << c.how;
        EXPECT_EQ(count("stop stove") + count("stop frying"), stops + 2) << c.how;
        EXPECT_EQ(longClipsSounding(), std::vector<std::string>{}) << c.how;
        EXPECT_TRUE(musicPlaying()) << c.how;
    }
}

TEST(Fries3Run, TheScriptFriesTheFriesAndLeavesForTheFoodChooser) {
    std::ifstream in(std::string(SS_TEST_SCRIPTS) + "/fries_3.script");
    ASSERT_TRUE(in);
    std::stringstream script;
    script << in.rdbuf();
    auto data = testing_support::makeTempDir("fry-run");
    auto r = testing_support::runGame(
        "--headless --trace --scene Fries_3 --seconds 23 --data-dir " + data.string(),
        script.str());
    std::filesystem::remove_all(data);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.first("scene"), "0.000 scene Fries_3");
    EXPECT_EQ(r.timeOf("sound tong"), 0.0);
    EXPECT_EQ(r.timeOf("loop stove"), 0.0);
    double frying = r.timeOf("loop frying");
    double success = r.timeOf("sound success");
    ASSERT_GT(frying, 0.5) << r.all();
    // The spoon is pressed first at 16.5 s, after the 15 s of frying.
    EXPECT_LT(frying, 1.5) << r.all();
    ASSERT_GT(success, frying + 15) << r.all();
    EXPECT_EQ(r.count("sound success"), 1u);
    EXPECT_EQ(r.count("sound button_down"), 4u) << r.all();  // basket, spoon twice, next
    EXPECT_EQ(r.count("sound button_up"), 1u) << r.all();    // the loaded spoon off the plate
    EXPECT_EQ(r.timeOf("stop frying"), success);
    EXPECT_EQ(r.timeOf("stop stove"), success);
    double chooser = r.timeOf("scene ChooseFoodType");
    ASSERT_GT(chooser, success + 2) << r.all();
    EXPECT_EQ(r.err.find("missing reference"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace fries3
