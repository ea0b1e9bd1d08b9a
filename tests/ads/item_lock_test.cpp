#include <gtest/gtest.h>

#include "ads/ad_manager.hpp"
#include "ads/ads_dialog_control.hpp"
#include "ads/item_lock.hpp"
#include "cooking/scene_fixture.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

using namespace eng;
using game::AdsDialogControl;
using game::ItemLock;

namespace {

// Counts the taps an item receives.
class TapCounter : public Component {
public:
    int taps = 0;
    void Tap() { ++taps; }
};
ENG_COMPONENT(TapCounter) { t.op("Tap", &TapCounter::Tap); }

// Two toppings share a name (and so a key); the cheese has its own.
const char* kScene = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -100], "components": [{"type": "Camera"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "salad_1", "position": [-300, 0, 0], "components": [
      {"type": "RectTransform", "sizeDelta": [160, 160]}, {"type": "Image", "sprite": "Sprite/btn_play"},
      {"type": "TapCounter"}, {"type": "Button", "onClick": [{"target": "Canvas/salad_1", "op": "Tap"}]},
      {"type": "ItemLock", "spriteType": 1}]},
    {"name": "salad_1", "position": [0, 0, 0], "components": [
      {"type": "RectTransform", "sizeDelta": [160, 160]}, {"type": "Image", "sprite": "Sprite/btn_play"},
      {"type": "ItemLock", "spriteType": 1}]},
    {"name": "cheese_2", "position": [300, 0, 0], "components": [
      {"type": "RectTransform", "sizeDelta": [240, 240]}, {"type": "Image", "sprite": "Sprite/btn_play"},
      {"type": "ItemLock", "spriteType": 2}]}
  ]}
]})";

class ItemLockTest : public testing_support::CookingSceneTest {
protected:
    ItemLockTest() : CookingSceneTest({"ChooseFoodType", "locks", 600, std::nullopt, {}}) {}
    void SetUp() override {
        CookingSceneTest::SetUp();
        write("scenes/Locks.json", kScene);
        auto list = scenes::buildList();
        list.push_back("Locks");
        scenes::setBuildList(list);
    }
    // Plays the scene again from its file, as a new visit (or a restart) would.
    void revisit(bool adsOn = true) {
        host().answer("isAdOpen", adsOn);
        ASSERT_TRUE(scenes::activateNow("Locks"));
        frame();
    }
    host::ScriptedHost& host() { return *static_cast<host::ScriptedHost*>(host::current()); }
    Object* item(int i) {
        Object* canvas = world::find("Canvas");
        return canvas ? canvas->child(static_cast<size_t>(i)) : nullptr;
    }
    bool locked(int i) { return item(i) && item(i)->getComponent<ItemLock>() && item(i)->find("lock"); }
    std::vector<Object*> dialogs() { return world::findWithTag("AdsDialog"); }
    void tapItem(int i) {
        hand.tap(screenOf(*item(i)));
        frames(2);
    }
};

// The scripted host says ads are on unless a test says otherwise; a video plays to its end
// when asked, unless closed early.
class LockLifeCycle : public ItemLockTest {
protected:
    void SetUp() override {
        ItemLockTest::SetUp();
        host().answer("isVideoReady", true);
        revisit(true);
    }
};

TEST_F(LockLifeCycle, NeverSeenLocksThenAFinishedVideoUnlocksForGood) {
    EXPECT_EQ(keyStore().getInt("salad_1_lock", -1), 1);
    EXPECT_EQ(keyStore().getInt("cheese_2_lock", -1), 1);
    ASSERT_TRUE(locked(0) && locked(1) && locked(2));
    EXPECT_EQ(item(2)->find("lock")->getComponent<Image>()->sprite, Sprite::load("Ads/watchVideo_2"));
    EXPECT_EQ(item(2)->find("lock")->getComponent<RectTransform>()->size().x, 240);

    // A locked item takes no taps; the tap opens the offer.
    tapItem(0);
    EXPECT_EQ(item(0)->getComponent<TapCounter>()->taps, 0);
    ASSERT_EQ(dialogs().size(), 1u);
    frames(40);  // popped in
    hand.tap(screenOf(*dialogs()[0]->find("panel/yes")));
    EXPECT_EQ(host().count("playVideo"), 1u);
    EXPECT_EQ(dialogs().size(), 1u);  // it stays open while the video plays
    host::sendMessage("AdManager", "OnVideoFinish", "1");
    frames(2);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(keyStore().getInt("salad_1_lock", -1), 0);
    // Both salads share the key and open together; the cheese stays locked.
    EXPECT_FALSE(locked(0));
    EXPECT_FALSE(locked(1));
    EXPECT_TRUE(locked(2));
    tapItem(0);
    EXPECT_EQ(item(0)->getComponent<TapCounter>()->taps, 1);

    // A restart reads the stored values.
    keyStore().save();
    KeyStore fresh;
    fresh.open(keyStore().file().parent_path());
    EXPECT_EQ(fresh.getInt("salad_1_lock", -1), 0);
    revisit(true);
    EXPECT_FALSE(locked(0));
    EXPECT_TRUE(locked(2));
}

TEST_F(LockLifeCycle, DecliningOrAVideoClosedEarlyLeavesItLocked) {
    tapItem(2);
    ASSERT_EQ(dialogs().size(), 1u);
    frames(40);
    hand.tap(screenOf(*dialogs()[0]->find("panel/yes")));
    ASSERT_EQ(host().count("playVideo"), 1u);
    // Closed early: the host never reports the end. The child closes the offer.
    hand.tap(screenOf(*dialogs()[0]->find("panel/no")));
    frames(2);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_TRUE(locked(2));
    EXPECT_EQ(keyStore().getInt("cheese_2_lock", -1), 1);

    // No video ready: the offer stays and nothing changes.
    host().answer("isVideoReady", false);
    tapItem(2);
    frames(40);
    hand.tap(screenOf(*dialogs()[0]->find("panel/yes")));
    EXPECT_EQ(host().count("playVideo"), 1u);
    EXPECT_TRUE(locked(2));
}

TEST_F(LockLifeCycle, OnlyOneOfferAtATime) {
    tapItem(0);
    // A second offer made while one shows (a quick double tap) closes itself.
    item(2)->getComponent<ItemLock>()->ShowDialog();
    frames(2);
    EXPECT_EQ(dialogs().size(), 1u);
}

TEST_F(LockLifeCycle, PressingOnTheItemAndLettingGoElsewhereOpensNothing) {
    hand.press(screenOf(*item(0)));
    hand.moveTo(screenOf(*item(0)) + Vec2{0, 300});
    hand.release();
    frames(2);
    EXPECT_TRUE(dialogs().empty());
    // Pressed elsewhere and let go over it: the press was not seen over the item.
    revisit(true);
    hand.press(screenOf(*item(0)) + Vec2{0, 300});
    hand.moveTo(screenOf(*item(0)));
    hand.release();
    frames(2);
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(ItemLockTest, WithAdsOffEverythingIsUsableAndTheStoredValuesStay) {
    keyStore().setInt("salad_1_lock", 1);
    revisit(false);
    EXPECT_FALSE(locked(0) || locked(1) || locked(2));
    tapItem(0);
    EXPECT_EQ(item(0)->getComponent<TapCounter>()->taps, 1);
    EXPECT_EQ(keyStore().getInt("salad_1_lock", -1), 1);
    EXPECT_FALSE(keyStore().hasKey("cheese_2_lock"));
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(ItemLockTest, AFullScreenAdButtonReportsAnAdBreak) {
    Object* o = Object::create("btn");
    o->addComponent<game::ShowFullAd>()->ShowAd();
    ASSERT_GE(host().calls().size(), 1u);
    EXPECT_EQ(host().calls().back().method, "gamePause");
    EXPECT_EQ(host::toText(host().calls().back().args.at(0)), "1");
    EXPECT_EQ(host::toText(host().calls().back().args.at(1)), "Pass");
}

}  // namespace
