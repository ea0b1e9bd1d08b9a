/*
 * Drives scene changes, the back key and the shell's buttons against a scripted host that records
 * the calls it gets. The fixture writes five scene files without objects, so each test enters a
 * scene and then builds by hand the components it needs. A test steps a frame where a component
 * has to run its Start or a pushed key has to be handled, and then reads the host's record, the
 * active scene or the component's own fields.
 */
#include <gtest/gtest.h>

#include "ads/ad_manager.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/host/host.hpp"
#include "engine/store/key_store.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"
#include "engine_fixture.hpp"
#include "shell/navigation.hpp"

using namespace eng;
using namespace game;

namespace {

// The scene files are written into the fixture's asset folder, while the key store gets a separate
// temporary folder, so stored switches do not carry over from one test to the next.
class NavigationTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        data = testing_support::makeTempDir("data");
        keyStore().open(data);
        hostImpl = std::make_shared<host::ScriptedHost>();
        host::setCurrent(hostImpl);
        ui::resetEvents();
        engine::addSystem(&events);
        for (const char* s : {"Main", "OnionRing_2", "Hotdog_2", "Wash", "Next"})
            write(std::string("scenes/") + s + ".json", R"({"objects": []})");
    }
    // The event system is a member registered by its address, so it has to leave the engine before
    // the fixture is destroyed. Clearing the static AdManager pointer makes enterScene() create a
    // new one in the next test instead of relying on an object of the old world.
    void TearDown() override {
        engine::removeSystem(&events);
        EngineTest::TearDown();
        host::reset();
        AdManager::instance = nullptr;
        std::filesystem::remove_all(data);
    }
    // An AdManager is added only when there is none, so a test that enters several scenes does not
    // pile them up. The record is cleared last, which leaves in it only the calls the test goes on
    // to cause. The ASSERT returns from this helper alone; the calling test carries on.
    void enterScene(const std::string& name) {
        ASSERT_TRUE(scenes::activateNow(name));
        if (!AdManager::instance) Object::create("AdManager")->addComponent<AdManager>();
        hostImpl->clear();
    }
    // Turns each gamePause call into one string, such as "1 Hotdog_2" for the arguments 1 and
    // "Hotdog_2". An argument of another type makes std::get throw, which fails the test.
    std::vector<std::string> pauses() {
        std::vector<std::string> out;
        for (auto& c : hostImpl->calls())
            if (c.method == "gamePause")
                out.push_back(std::to_string(std::get<int>(c.args[0])) + " " + std::get<std::string>(c.args[1]));
        return out;
    }
    std::filesystem::path data;
    std::shared_ptr<host::ScriptedHost> hostImpl;
    ui::EventSystem events;
};

TEST_F(NavigationTest, LeavingAListedSceneReportsOneAdBreakPerMatchingEntry) {
    struct Case {
        const char* from;
        std::vector<std::string> expected;
    } cases[] = {
        {"OnionRing_2", {"1 OnionRing_2", "1 OnionRing_2"}},
        {"Hotdog_2", {"1 Hotdog_2"}},
        {"Wash", {}},
    };
    for (auto& c : cases) {
        enterScene(c.from);
        auto* loader = Object::create("loader")->addComponent<LoadScene>();
        loader->LoadSceneByName("Next");
        // Read before the frame: the reports are made within the call, while the new scene is
        // checked only after a frame.
        EXPECT_EQ(pauses(), c.expected) << c.from;
        frame();
        EXPECT_EQ(scenes::activeName(), "Next");
    }
}

TEST_F(NavigationTest, ReloadingASceneIsNoAdBreak) {
    for (const char* name : {"Hotdog_2", "OnionRing_2", "Wash"}) {
        enterScene(name);
        // The active name is the same before and after a reload, so the marker is what tells them
        // apart: the Ref turns false once its object is gone with the old scene.
        Object* marker = Object::create("marker");
        Ref<Object> old(marker);
        auto* loader = Object::create("loader")->addComponent<LoadScene>();
        loader->ReloadScene();
        EXPECT_EQ(pauses(), std::vector<std::string>{}) << name;
        frame();
        EXPECT_EQ(scenes::activeName(), name);
        EXPECT_FALSE(old) << name << " was loaded afresh";
    }
}

TEST_F(NavigationTest, KeyControlStartsOffUnlessStoredOneAndIgnoresClicksDuringItsCoolDown) {
    enterScene("Wash");
    struct Case {
        bool store;
        int value;
        // Only a stored 1 switches it on; a missing key and a 2 both leave it off.
        bool expected;
    } cases[] = {{false, 0, false}, {true, 2, false}, {true, 1, true}};
    for (auto& c : cases) {
        if (c.store) keyStore().setInt("bgmKey", c.value);
        else keyStore().deleteKey("bgmKey");
        auto* k = Object::create("btn_music")->addComponent<KeyControl>();
        k->controlKeyName = "bgmKey";
        k->cd = 0.5f;
        frame();
        EXPECT_EQ(k->key, c.expected);
    }
    keyStore().setInt("bgmKey", 1);
    auto* k = Object::create("btn_music")->addComponent<KeyControl>();
    k->controlKeyName = "bgmKey";
    k->cd = 0.5f;
    frame();
    k->OnBtnClick();
    EXPECT_FALSE(k->key);
    EXPECT_EQ(keyStore().getInt("bgmKey", -1), 0);
    // Ten frames are 0.17 s, inside the cool-down of 0.5 s. With the 30 that follow, 0.67 s have
    // passed since the click that counted, so the next one works again.
    frames(10);
    k->OnBtnClick();  // within the cool-down: nothing at all
    EXPECT_FALSE(k->key);
    EXPECT_EQ(keyStore().getInt("bgmKey", -1), 0);
    frames(30);
    k->OnBtnClick();
    EXPECT_TRUE(k->key);
    EXPECT_EQ(keyStore().getInt("bgmKey", -1), 1);
}

TEST_F(NavigationTest, ImageSwapShowsTheSwapPictureFirst) {
    write("Sprite/a.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)");
    write("Sprite/b.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10"><circle cx="5" cy="5" r="5"/></svg>)");
    enterScene("Wash");
    Object* o = Object::create("swap");
    auto* img = o->addComponent<Image>();
    auto* s = o->addComponent<ShowBtnImageControl>();
    s->oldSprite = Sprite::load("Sprite/a");
    s->swapSprite = Sprite::load("Sprite/b");
    s->cd = 0.1f;
    s->OnBtnClick();
    EXPECT_EQ(img->sprite, s->swapSprite);
    EXPECT_TRUE(s->key);
    // Seven frames are just under 0.12 s, enough to outlast the cool-down of 0.1 s; with six the
    // second click would come right at its edge.
    frames(7);
    s->OnBtnClick();
    EXPECT_EQ(img->sprite, s->oldSprite);
    EXPECT_FALSE(s->key);
}

TEST_F(NavigationTest, FoldOutGroupStartsFoldedAndLocksTouchesWhileMoving) {
    enterScene("Wash");
    Object* group = Object::create("btn_settings");
    group->addComponent<RectTransform>();
    std::vector<Image*> imgs;
    for (int i = 0; i < 2; ++i) {
        Object* b = Object::create("b" + std::to_string(i), group);
        b->transform().setLocalPosition({0, -150.0f * (i + 1), 0});
        imgs.push_back(b->addComponent<Image>());
    }
    auto* sb = group->addComponent<ShowBtns>();
    frame();  // Start: collects and folds
    ASSERT_EQ(sb->btns.size(), 2u);
    // The unfolded places, y -150 and -300, are remembered before folding brings the buttons to y
    // 0; without them there would be nowhere to unfold to.
    EXPECT_EQ(sb->btnsPos[1], (Vec3{0, -300, 0}));
    EXPECT_TRUE(sb->showHideBtns());
    EXPECT_FALSE(imgs[0]->raycastTarget);
    frames(18);  // 0.3 s
    EXPECT_TRUE(imgs[0]->raycastTarget);
    EXPECT_NEAR(sb->btns[1]->transform().localPosition().y, 0, 1e-3);

    sb->OnBtnClick();  // unfold
    frames(9);
    sb->OnBtnClick();  // fold again half-way: touches come back 0.3 s after the first toggle
    EXPECT_FALSE(imgs[0]->raycastTarget);
    // These nine frames end 18 after the first toggle but only nine after the second, so touches
    // are back while the buttons still move. The twelve after them give the second fold 21 frames,
    // enough to reach y 0.
    frames(9);
    EXPECT_TRUE(imgs[0]->raycastTarget);
    frames(12);
    EXPECT_NEAR(sb->btns[1]->transform().localPosition().y, 0, 1e-3);
}

// One key has two outcomes, depending on the component in the scene: with ShowBtns it leads to
// Main, with MainScript it is passed to the host and the scene stays.
TEST_F(NavigationTest, EscapeInAFoldOutSceneGoesToMainAndInMainReachesTheHost) {
    enterScene("Wash");
    Object::create("group")->addComponent<ShowBtns>();
    frame();
    input::pushKey(input::Key::Escape);
    frames(2);
    EXPECT_EQ(scenes::activeName(), "Main");
    // The Main scene file here is empty, so the script is added by hand; the single initAds call
    // comes from this one start.
    Object::create("menu")->addComponent<MainScript>();
    frame();
    EXPECT_EQ(hostImpl->count("initAds"), 1u);
    input::pushKey(input::Key::Escape);
    frame();
    EXPECT_EQ(hostImpl->count("esc"), 1u);
    EXPECT_EQ(scenes::activeName(), "Main");
}

// Neither component is in the scene, so this shows that the key has no effect of its own.
TEST_F(NavigationTest, BackKeyWithoutHandlersDoesNothing) {
    enterScene("Wash");
    frame();
    input::pushKey(input::Key::Escape);
    frames(2);
    EXPECT_EQ(scenes::activeName(), "Wash");
    EXPECT_EQ(hostImpl->count("esc"), 0u);
}

}  // namespace
