/*
 * Runs AdManager against a scripted host and checks both directions: calls the facade makes are
 * read back from the host's call log, and messages posted to the "AdManager" object must come back
 * as rewards. The fixture installs the host before a test creates a facade, because what waking
 * does depends on whether a host is present. A message pump registered as an engine system
 * delivers posted messages, so tests run a frame before looking at their effect.
 */
#include <gtest/gtest.h>

#include "ads/ad_manager.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/host/host.hpp"
#include "engine/time/clock.hpp"
#include "engine_fixture.hpp"

using namespace eng;
using game::AdManager;

namespace {

class AdManagerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        hostImpl = std::make_shared<host::ScriptedHost>();
        host::setCurrent(hostImpl);
        engine::addSystem(&pump);
    }
    // The pump is a member of the fixture, so it leaves the engine's systems before the fixture is
    // destroyed. The instance pointer is static and outlives the test; left set, it would carry
    // one test's facade into the next.
    void TearDown() override {
        engine::removeSystem(&pump);
        EngineTest::TearDown();
        host::reset();
        AdManager::instance = nullptr;
    }
    AdManager* makeFacade(const char* name = "AdManager") {
        return Object::create(name)->addComponent<AdManager>();
    }
    std::shared_ptr<host::ScriptedHost> hostImpl;
    host::MessagePump pump;
};

TEST_F(AdManagerTest, WakingSetsTheFrameRateSurvivesLoadsAndRemovesTheSplashOnTheThirdFrame) {
    AdManager* ads = makeFacade();
    EXPECT_EQ(AdManager::instance, ads);
    EXPECT_EQ(Time::targetFrameRate(), 60);
    EXPECT_EQ(ads->object().scene(), &world::persistentScene());
    frames(2);
    EXPECT_EQ(hostImpl->count("removeSplashView"), 0u);
    frame();
    EXPECT_EQ(hostImpl->count("removeSplashView"), 1u);
    // Thirty more frames show that the removal happens once and is not repeated every frame after
    // the third.
    frames(30);
    EXPECT_EQ(hostImpl->count("removeSplashView"), 1u);
}

TEST_F(AdManagerTest, ASecondFacadeDestroysItselfAndInitReachesTheHostOnce) {
    AdManager* first = makeFacade();
    AdManager* second = makeFacade("AdManager (2)");
    // A Ref turns false once its object is destroyed, so it can be tested after the frame where
    // the raw pointer could not.
    Ref<Object> secondObj(&second->object());
    frame();
    EXPECT_FALSE(secondObj);
    EXPECT_EQ(AdManager::instance, first);
    first->init();
    first->init();
    EXPECT_EQ(hostImpl->count("initAds"), 1u);
}

TEST_F(AdManagerTest, RewardedAdKeepsItsCallbackEvenWithoutAVideo) {
    AdManager* ads = makeFacade();
    int rewarded = 0;
    hostImpl->answer("isVideoReady", false);
    // The refused call returns false and plays nothing, yet stores the callback: the finish
    // message below takes rewarded from 0 to 1.
    EXPECT_FALSE(ads->showRewardedAd("hint", [&] { ++rewarded; }));
    EXPECT_EQ(hostImpl->count("playVideo"), 0u);
    host::sendMessage("AdManager", "OnVideoFinish", "done");
    frame();
    EXPECT_EQ(rewarded, 1);
    host::sendMessage("AdManager", "OnVideoFinish", "again");  // nothing stored any more
    frame();
    EXPECT_EQ(rewarded, 1);

    hostImpl->answer("isVideoReady", true);
    // Adding 10 instead of 1 tells the two callbacks apart: 1 + 10 gives 11 only if the new one
    // ran once and the old one did not.
    EXPECT_TRUE(ads->showRewardedAd("heart", [&] { rewarded += 10; }));
    ASSERT_EQ(hostImpl->count("playVideo"), 1u);
    EXPECT_EQ(std::get<std::string>(hostImpl->calls().back().args[0]), "heart");
    ads->OnVideoFinish("");
    EXPECT_EQ(rewarded, 11);
}

TEST_F(AdManagerTest, CallsPassArgumentsAndResultsThrough) {
    AdManager* ads = makeFacade();
    hostImpl->answer("isAdOpen", true);
    EXPECT_TRUE(ads->isAdOpen());
    EXPECT_FALSE(ads->isDebug());
    ads->gamePause(1, "Hotdog_2");
    ads->setBannerVisibility(true);
    ads->setBannerVisibility(false);
    ads->setBannerBottom(false);
    ads->UEvent("hint", "3");
    std::vector<std::string> names;
    for (auto& c : hostImpl->calls()) names.push_back(c.method);
    // The whole log is compared, so waking must add no call of its own. No frame runs here, which
    // keeps removeSplashView out of the list.
    EXPECT_EQ(names, (std::vector<std::string>{"isAdOpen", "isDebug", "gamePause", "showBanner", "hideBanner",
                                               "setBannerBottom", "uEvent"}));
    auto& pause = hostImpl->calls()[2].args;
    EXPECT_EQ(std::get<int>(pause[0]), 1);
    EXPECT_EQ(std::get<std::string>(pause[1]), "Hotdog_2");
}

TEST_F(AdManagerTest, WithoutAHostTheFacadeIsSetButHasNoBridgeAndDoesNotSurvive) {
    host::setCurrent(nullptr);
    log::Capture logs;
    AdManager* ads = makeFacade();
    EXPECT_EQ(AdManager::instance, ads);
    EXPECT_EQ(ads->androidSDK, nullptr);
    EXPECT_EQ(Time::targetFrameRate(), 60);
    EXPECT_NE(ads->object().scene(), &world::persistentScene());
    EXPECT_EQ(logs.count("no host activity"), 1u);
    EXPECT_FALSE(ads->isAdOpen());
}

// Reloading the menu brings a second facade that removes itself in that frame; a video finishing
// then is still the living facade's.
TEST_F(AdManagerTest, AVideoFinishingWhileTheMenuReloadsReachesTheLivingFacade) {
    write("scenes/Main.json",
          R"({"objects": [{"name": "AdManager", "components": [{"type": "AdManager"}]}]})");
    ASSERT_TRUE(scenes::activateNow("Main"));
    AdManager* ads = AdManager::instance;
    ASSERT_NE(ads, nullptr);
    frame();
    int rewarded = 0;
    hostImpl->answer("isVideoReady", true);
    ASSERT_TRUE(ads->showRewardedAd("hint", [&] { ++rewarded; }));
    scenes::reload();
    // The message names its target, and both facades answer to "AdManager" until the newcomer is
    // gone, so delivery must not end at the wrong one.
    host::sendMessage("AdManager", "OnVideoFinish", "");
    frame();
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(AdManager::instance, ads);
}

}  // namespace
