/*
 * Runs the desktop host behind game::AdManager and checks what appears on screen and what the game
 * gets back. Each test starts with use(), which makes the host current, adds the message pump and
 * creates the AdManager. Requests go in through the AdManager; results are read from the host,
 * from named objects in the world and from callbacks. A reward arrives as a message in a later
 * frame, so frames must run between the request and its check.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ads/ad_manager.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/host/desktop_host.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"
#include "engine_fixture.hpp"

using namespace eng;

namespace {

class DesktopHostTest : public testing_support::EngineTest {
protected:
    void use(bool adsOn) {
        host::DesktopConfig c;
        c.adsOn = adsOn;
        desktop = std::make_shared<host::DesktopHost>(c);
        host::setCurrent(desktop);
        engine::addSystem(&pump);
        ads = Object::create("AdManager")->addComponent<game::AdManager>();
    }
    void TearDown() override {
        // The pump is a member of the fixture, so the engine must let go of it before the fixture
        // dies. The host and the static instance pointer are cleared as well, so that neither
        // carries over into the next test.
        engine::removeSystem(&pump);
        EngineTest::TearDown();
        host::reset();
        game::AdManager::instance = nullptr;
    }
    std::shared_ptr<host::DesktopHost> desktop;
    host::MessagePump pump;
    game::AdManager* ads = nullptr;
};

TEST_F(DesktopHostTest, SimulatedVideoIsAThreeSecondCardThatEndsWithTheMessage) {
    use(true);
    EXPECT_TRUE(ads->isAdOpen());
    int rewarded = 0;
    ASSERT_TRUE(ads->showRewardedAd("hint", [&] { ++rewarded; }));
    EXPECT_TRUE(desktop->videoShowing());
    Object* card = world::find("HostVideo");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->find("panel/number")->getComponent<Text>()->text, "3");
    // Half way through, 1.5 of the 3 seconds are left and the card shows 2: the count is rounded
    // up.
    frames(90);
    EXPECT_EQ(card->find("panel/number")->getComponent<Text>()->text, "2");
    EXPECT_EQ(rewarded, 0);
    frames(95);  // 3 s, then the message is delivered in the next frame's input phase
    EXPECT_FALSE(desktop->videoShowing());
    EXPECT_EQ(rewarded, 1);
    // The card is drawn on top of everything and takes the touches while it shows.
    ads->showRewardedAd("heart", [] {});
    frame();
    Graphic* top = ui::raycast({640, 360});
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->object().isChildOf(*card) || &top->object() == card);
}

TEST_F(DesktopHostTest, EveryVideoSpinsTheStarAtTheSameSpeedAndLeavesNoTweenBehind) {
    use(true);
    std::vector<float> turns;
    // Each video is run past its end (30 + 1 + 200 frames), so a tween left by one would show in
    // the count or in the next star's speed.
    for (int video = 0; video < 3; ++video) {
        ASSERT_TRUE(ads->showRewardedAd("hint", [] {}));
        frames(30);
        Object* star = world::find("HostVideo")->find("panel/star");
        const float before = star->transform().localEulerAngles().z;
        frame();
        // The angle wraps, so the plain difference can be off by a full turn: from 2 to 358 it is
        // 356, which remainder brings back to -4.
        turns.push_back(std::remainder(star->transform().localEulerAngles().z - before, 360.0f));
        frames(200);
        EXPECT_FALSE(desktop->videoShowing());
        EXPECT_EQ(tw::activeCount(), 0u) << "after video " << video;
    }
    // One turn in 90 frames is 4 degrees a frame; the sign gives the direction.
    for (float t : turns) EXPECT_NEAR(t, -360.0f / 90, 0.01f);
}

TEST_F(DesktopHostTest, BannerStripFollowsShowHideAndPlace) {
    use(true);
    ads->setBannerVisibility(true);
    ads->setBannerBottom(false);
    EXPECT_TRUE(desktop->bannerShown());
    EXPECT_FALSE(desktop->bannerBottom());
    Object* banner = world::find("HostBanner");
    ASSERT_NE(banner, nullptr);
    // y grows upwards, so a centre above 600 puts the strip at the top.
    EXPECT_GT(ui::screenCentre(*banner).y, 600);
    ads->setBannerVisibility(false);
    EXPECT_EQ(world::find("HostBanner"), nullptr);
}

// Counts the back keys the game itself sees.
struct BackKeys : Component {
    int seen = 0;
    void Update() override { seen += input::keyDown(input::Key::Escape); }
};

TEST_F(DesktopHostTest, PrivacyTermsAndFeedbackEachShowTheirOwnPageClosedByATapOrTheBackKey) {
    use(true);
    ui::EventSystem events;
    engine::addSystem(&events);
    auto* game = Object::create("game")->addComponent<BackKeys>();
    // Privacy comes twice, closed once by a tap and once by the key, which also shows that a
    // closed page opens again.
    const struct {
        int page;
        const char* object;
        const char* words;  // a few of its own words
        bool byKey;
    } cases[] = {{1, "HostPrivacy", "Nothing is sent", false},
                 {2, "HostTerms", "No purchases", true},
                 {3, "HostFeedback", "review", false},
                 {1, "HostPrivacy", "Nothing is collected", true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.object);
        ads->showPrivacy(c.page);
        frame();
        EXPECT_EQ(desktop->pageShowing(), c.page);
        Object* page = world::find(c.object);
        ASSERT_TRUE(page);
        EXPECT_NE(page->find("panel/text")->getComponent<Text>()->text.find(c.words), std::string::npos);
        EXPECT_TRUE(page->find("panel/picture"));
        for (const char* other : {"HostPrivacy", "HostTerms", "HostFeedback"}) {
            // Compared as std::string because != on two char pointers would compare addresses.
            if (std::string(other) != c.object) {
                EXPECT_EQ(world::find(other), nullptr) << other << " shows too";
            }
        }
        if (c.byKey) {
            input::pushKey(input::Key::Escape);
        } else {
            // One tap anywhere: here on the panel's picture, away from the close button.
            input::pushPointer({input::PointerKind::Down, -1, {640, 400}});
            input::pushPointer({input::PointerKind::Up, -1, {640, 400}});
        }
        frame();
        EXPECT_EQ(desktop->pageShowing(), 0);
        // Checked after the same frame that closed the page, when BackKeys would have counted a
        // key that was let through.
        EXPECT_EQ(game->seen, 0) << "the page took the back key";
    }
    // With no page showing, the back key is the game's again.
    input::pushKey(input::Key::Escape);
    frame();
    EXPECT_EQ(game->seen, 1);
    // events is local to this test and TearDown removes only the pump, so it has to be taken out
    // here.
    engine::removeSystem(&events);
}

TEST_F(DesktopHostTest, AdsOffMeansNoVideoNoBannerAndEscEndsTheGame) {
    use(false);
    EXPECT_FALSE(ads->isAdOpen());
    EXPECT_FALSE(ads->isVideoReady());
    EXPECT_FALSE(ads->showRewardedAd("hint", [] {}));
    ads->setBannerVisibility(true);
    EXPECT_FALSE(desktop->bannerShown());
    ads->showPrivacy(1);
    EXPECT_TRUE(desktop->privacyShowing());
    EXPECT_FALSE(engine::quitRequested());
    ads->exit();
    EXPECT_TRUE(engine::quitRequested());
}

}  // namespace
