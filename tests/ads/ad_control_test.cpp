/*
 * Checks how AdControl turns a served configuration into ad settings, launch counters and log
 * lines. The fixture gives each test a fresh data directory, a local HTTP server and a log
 * capture; a test sets the server's replies, then fetch starts the request routine and steps
 * frames until it ends. Assertions then read the component's fields, the key store, the captured
 * log and the paths requested. The last two tests stand outside the fixture: one calls the decoder
 * directly and one runs the whole game from its command line.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ads/ad_control.hpp"
#include "app/game_run.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/net/http.hpp"
#include "engine/store/key_store.hpp"
#include "engine_fixture.hpp"
#include "support/http_server.hpp"

using namespace eng;
using game::AdControl;
using testing_support::HttpServer;

namespace {

// Most keys in the documents end in PV. The "csj." list and the address of the second document are
// looked up with P instead, so the two must not be swapped.
const std::string PV = "com.quilla.sunnyhop35";
const std::string P = "com.quilla.sunnyhop";

// The scrambling the configuration server applies: every character's code plus the offset,
// each followed by "%".
std::string scramble(const std::u16string& text) {
    std::string out;
    // Goes by UTF-16 units, so a character outside the basic range becomes two numbers that the
    // decoder has to join again.
    for (char16_t c : text) out += std::to_string(static_cast<int>(c) + AdControl::scrambleOffset) + "%";
    return out;
}

class AdControlTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A directory of its own means the launch counters start out absent in each test.
        data = testing_support::makeTempDir("adcontrol");
        keyStore().open(data);
        ac = Object::create("AdManager")->addComponent<AdControl>();
        ac->DEBUG = true;
        // Short enough to keep the silent-server test quick and far below the 20-second guard in
        // fetch.
        ac->requestTimeout = 1.5f;
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The static pointer would otherwise carry this test's component over into the next test.
        AdControl::instance = nullptr;
        // Comes last, after the engine that uses the directory has been torn down.
        std::filesystem::remove_all(data);
    }
    // Runs the fetch to its end while the game goes on; returns the frames it took.
    int fetch(const std::string& url) {
        ac->default_url = url;
        ac->startRoutine("RequestServer", ac->RequestServer());
        int n = 0;
        // A guard in real time: a routine that never ends fails the expectation below instead of
        // hanging the whole test run.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ac->isRoutineRunning("RequestServer") && std::chrono::steady_clock::now() < until) {
            frame();
            ++n;
            // Network replies need real time to arrive, so each frame gives up a millisecond
            // instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(ac->isRoutineRunning("RequestServer")) << "the request never gave up";
        return n;
    }
    // The settings in force when no document has been applied. The two time fields checked here
    // are thresholds; the stored counters with the same names are checked separately.
    void expectDefaults() {
        EXPECT_EQ(ac->ad_config, (std::vector<std::string>{"0", "0", "0", "0"}));
        EXPECT_FALSE(ac->isCommentOpen || ac->isChildMode || ac->isShowMode || ac->fallback);
        EXPECT_FALSE(ac->admob_first || ac->admob_banner_first);
        EXPECT_EQ(ac->admob_time, 1);
        EXPECT_EQ(ac->admob_banner_time, 1);
        EXPECT_EQ(ac->otherBannerId, "");
    }
    // Tells whether a fetch got as far as counting the launch, which separates an applied document
    // from one given up before that step.
    bool counted() const { return keyStore().hasKey("admob_time") || keyStore().hasKey("admob_banner_time"); }

    std::filesystem::path data;
    AdControl* ac = nullptr;
    HttpServer server;
    log::Capture logs;
};

TEST_F(AdControlTest, AnEmptyDocumentKeepsEveryDefaultLogsTheMissingKeysAndCountsTheLaunch) {
    server.answer("/app/ios_url2.json", "{}");
    fetch(server.url("/app/ios_url2.json"));
    expectDefaults();
    // Differs from a failed fetch, which leaves the list with no entries at all.
    EXPECT_EQ(ac->csjIdArray, (std::vector<std::string>{""}));  // an absent list splits into one empty id
    // The counter is stored as 1 while the log line below says "time:0", because the line reports
    // the value before this launch was added.
    EXPECT_EQ(keyStore().getInt("admob_time"), 1);
    EXPECT_EQ(keyStore().getInt("admob_banner_time"), 1);
    for (const std::string& line :
         {"key:" + PV + " was not found!", "key:mode." + PV + " was not found!", "key:csj." + P + " was not found!",
          std::string("key:adconfig was not found!"), "key:config." + PV + " was not found!",
          std::string("key:admob_config was not found!"), "key:banner." + PV + " was not found!",
          std::string("time:0 admob_first:False  banner_time:0  admob_banner_first:False"),
          std::string("comment_open:False,child_mode:False,ism:False,param:"), "key:" + P + " was not found!"})
        EXPECT_TRUE(logs.contains(line)) << line;
    EXPECT_EQ(server.requestedPaths().size(), 1u);  // no second document asked for

    // The next launch counts on from the stored values.
    fetch(server.url("/app/ios_url2.json"));
    EXPECT_EQ(keyStore().getInt("admob_time"), 2);
    EXPECT_TRUE(logs.contains("time:1 admob_first:False  banner_time:1  admob_banner_first:False"));
}

TEST_F(AdControlTest, AFullDocumentAndItsScrambledSecondPartReplaceThePolicy) {
    // The accented letter is one UTF-16 unit here and has to come back as two bytes of UTF-8,
    // which the last log check looks for.
    server.answer("/second", scramble(u"{\"param7\":\"banner-7\",\"param9\":\"0.25\",\"note\":\"h\u00e9\"}"));
    // Shared entries and the game's own stand side by side with different values, so the results
    // show which one won. Only the banner group has no entry of its own, and there the shared
    // "1,5" must apply.
    server.answer("/app/ios_url2.json", nlohmann::json{{PV, "1"},
                                                       {"mode." + PV, "p1"},
                                                       {"child." + PV, "1"},
                                                       {"show." + PV, "0"},
                                                       {"csj." + P, "u1,u2,u3"},
                                                       {"adconfig", "0,0,0,0"},
                                                       {"config." + PV, "1,0,0,1"},
                                                       {"admob_config", "0,1,0"},
                                                       {"admob." + PV, "1,3,1"},
                                                       {"banner_config", "1,5"},
                                                       {P, server.url("/second")}}
                                                           .dump());
    fetch(server.url("/app/ios_url2.json"));
    EXPECT_TRUE(ac->isCommentOpen);
    EXPECT_TRUE(ac->isChildMode);
    EXPECT_FALSE(ac->isShowMode);
    EXPECT_EQ(ac->onlineParam, "p1");
    EXPECT_EQ(ac->csjIdArray, (std::vector<std::string>{"u1", "u2", "u3"}));
    // These follow the game's own "1,0,0,1" and not the shared row of zeros.
    EXPECT_TRUE(ac->showSplash());
    EXPECT_TRUE(ac->showAdmobBanner());
    EXPECT_TRUE(ac->showAdmobInter());
    EXPECT_FALSE(ac->showAdmobReward());
    // From "1,3,1": the first flag, the threshold of 3 and the fallback flag. The shared "0,1,0"
    // would have given false, 1 and false.
    EXPECT_TRUE(ac->admob_first);
    EXPECT_EQ(ac->admob_time, 3);
    EXPECT_TRUE(ac->fallback);
    EXPECT_TRUE(ac->admob_banner_first);  // the shared default: no own banner entry
    EXPECT_EQ(ac->admob_banner_time, 5);
    // Both banner values come from the second document, param7 as the id and param9 as the rate,
    // so they also prove that it was fetched and unscrambled.
    EXPECT_EQ(ac->otherBannerId, "banner-7");
    EXPECT_FLOAT_EQ(ac->otherBannerRate, 0.25f);
    EXPECT_TRUE(logs.contains("adconfig:0,0,0,0"));
    EXPECT_TRUE(logs.contains("config." + PV + ":1,0,0,1"));
    EXPECT_TRUE(logs.contains("admob." + PV + ":1,3,1"));
    EXPECT_TRUE(logs.contains("csjIds:u1,u2,u3"));
    EXPECT_TRUE(logs.contains("time:0 admob_first:True  banner_time:0  admob_banner_first:True"));
    EXPECT_TRUE(logs.contains("comment_open:True,child_mode:True,ism:False,param:p1"));
    EXPECT_TRUE(logs.contains("\"note\":\"h\u00e9\""));  // the unscrambled text, as UTF-8
}

TEST_F(AdControlTest, GroupsWithTheWrongNumberOfPartsAreIgnored) {
    // The groups need four, three and two parts; these have three, two and three, so both too few
    // and too many are covered.
    server.answer("/c", nlohmann::json{{"config." + PV, "1,1,1"}, {"admob." + PV, "1,9"}, {"banner." + PV, "1,2,3"}}.dump());
    fetch(server.url("/c"));
    expectDefaults();
    // The text is logged even though it is not applied.
    EXPECT_TRUE(logs.contains("adconfig:1,1,1"));
}

// The served policy sets the first flag with a threshold of 3 and puts "1" in slot 2. With 2
// launches stored, the slot is turned to "0" and the counter goes to 3. With 3 stored, the
// threshold is reached, so the slot keeps "1" and the counter stays.
TEST_F(AdControlTest, TheFirstNetworkGetsItsLaunchesUpToTheThreshold) {
    struct Case {
        int stored;
        const char* inter;  // ad_config[2] afterwards
        int counter;        // "admob_time" afterwards
    } cases[] = {{3, "1", 3}, {2, "0", 3}, {0, "0", 1}};
    for (auto c : cases) {
        keyStore().setInt("admob_time", c.stored);
        // Counter and policy are set afresh for each case, so no result leans on the case before
        // it.
        ac->ad_config = {"0", "0", "0", "0"};
        server.answer("/t", nlohmann::json{{"config." + PV, "0,0,1,0"}, {"admob." + PV, "1,3,0"}}.dump());
        fetch(server.url("/t"));
        EXPECT_EQ(ac->ad_config[2], c.inter) << "stored " << c.stored;
        EXPECT_EQ(keyStore().getInt("admob_time"), c.counter) << "stored " << c.stored;
    }
}

TEST_F(AdControlTest, TabletsReadTheirOwnOverride) {
    ac->isIpad = true;
    // The general entry is all zeros, so any "1" in the result can only come from the tablet
    // entry.
    server.answer("/i", nlohmann::json{{"config." + PV, "0,0,0,0"}, {"ipad_config." + PV, "0,1,1,1"}}.dump());
    fetch(server.url("/i"));
    EXPECT_EQ(ac->ad_config, (std::vector<std::string>{"0", "1", "1", "1"}));
    EXPECT_TRUE(logs.contains("ipad_config." + PV + ":0,1,1,1"));
}

// An error status is passed over silently, while a dropped connection or an unusable body writes
// one line. In no case may a setting change or the launch be counted.
TEST_F(AdControlTest, FailuresLeaveTheDefaultsWithAtMostOneLine) {
    struct Case {
        const char* what;
        HttpServer::Route route;
        size_t lines;  // log lines the fetch writes
    } cases[] = {
        {"error status", {500, "{}", HttpServer::Mode::Answer}, 0},
        {"not found", {404, "", HttpServer::Mode::Answer}, 0},
        {"dropped", {200, "", HttpServer::Mode::Drop}, 1},
        {"not JSON", {200, "<html>busy</html>", HttpServer::Mode::Answer}, 1},
        {"a JSON array", {200, "[1,2]", HttpServer::Mode::Answer}, 1},
        {"too deep", {200, std::string(5000, '[') + std::string(5000, ']'), HttpServer::Mode::Answer}, 1},
    };
    for (auto& c : cases) {
        server.route("/f", c.route);
        // The line count is for one case only, so lines from the previous case are cleared.
        logs.clear();
        fetch(server.url("/f"));
        expectDefaults();
        // Still empty, not one empty id, which shows that the document was never applied.
        EXPECT_TRUE(ac->csjIdArray.empty()) << c.what;
        EXPECT_FALSE(counted()) << c.what;
        // The message looks for a first line only when there is one, since indexing an empty list
        // is undefined.
        EXPECT_EQ(logs.lines().size(), c.lines) << c.what << "\n" << (logs.lines().empty() ? "" : logs.lines()[0]);
    }
}

TEST_F(AdControlTest, ASilentServerIsGivenUpWhileTheGameGoesOn) {
    server.route("/silent", {200, "", HttpServer::Mode::Silent});
    double before = Time::time();
    int frames = fetch(server.url("/silent"));
    // The wait lasts about 1.5 seconds with a millisecond of sleep per frame, so a free-running
    // loop passes 30 easily, while a blocking request would give only a few frames.
    EXPECT_GT(frames, 30);  // the frame loop kept running while the request waited
    EXPECT_GT(Time::time(), before);
    expectDefaults();
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST_F(AdControlTest, ANumberWhereAStringBelongsEndsTheRoutineKeepingWhatCameBefore) {
    // The values are read in a fixed order: the first flag is applied, the number 5 under "mode."
    // ends the routine, and the child flag and the counters are never reached.
    server.answer("/n", nlohmann::json{{PV, "1"}, {"mode." + PV, 5}, {"child." + PV, "1"}}.dump());
    fetch(server.url("/n"));
    EXPECT_TRUE(ac->isCommentOpen);
    EXPECT_FALSE(ac->isChildMode);
    EXPECT_FALSE(counted());

    // Here the type is right but the threshold is not a number, which also stops the routine
    // before the launch is counted.
    server.answer("/m", nlohmann::json{{"admob." + PV, "1,lots,0"}}.dump());
    fetch(server.url("/m"));
    EXPECT_FALSE(counted());
}

TEST_F(AdControlTest, AnEmptySecondAddressAsksForNothingMore) {
    // The key is present but holds no address, unlike the earlier test where it is absent.
    server.answer("/e", nlohmann::json{{P, ""}}.dump());
    fetch(server.url("/e"));
    EXPECT_EQ(server.requestedPaths(), (std::vector<std::string>{"/e"}));
}

TEST_F(AdControlTest, ABadSecondDocumentLeavesTheBannerFieldsAlone) {
    // The three bodies fail at different steps: a piece that is not a number, text that is not
    // JSON, and valid JSON whose rate is not a number.
    for (const std::string& body : {std::string("12%abc%"), scramble(u"not json"), scramble(u"{\"param9\":\"fast\"}")}) {
        server.answer("/second", body);
        server.answer("/first", nlohmann::json{{P, server.url("/second")}}.dump());
        fetch(server.url("/first"));
        EXPECT_EQ(ac->otherBannerId, "") << body;
        EXPECT_EQ(ac->otherBannerRate, 0) << body;
        EXPECT_TRUE(counted());  // the first document was applied
    }
}

// The decoder is static and needs no engine, so this test does without the fixture.
TEST(AdControlDecrypt, UnscramblesCharacterCodesIntoUtf8) {
    EXPECT_EQ(AdControl::decrypt(scramble(u"ab{}")), "ab{}");
    EXPECT_EQ(AdControl::decrypt(""), "");
    EXPECT_EQ(AdControl::decrypt(scramble(u"\u00e9\U0001F35F")), "\u00e9\U0001F35F");  // a pair of halves
    EXPECT_EQ(AdControl::decrypt(scramble(u"x") + "tail"), "x");                         // the last piece is dropped
    // In turn: a letter inside a number, a negative number, one far beyond a 16-bit unit, and
    // pieces with no digits. Each must throw instead of yielding a wrong character.
    for (const std::string& bad : {std::string("1%2x%"), std::string("-5%"), std::string("99999999%"), std::string("%%")})
        EXPECT_THROW(AdControl::decrypt(bad), AdControl::BadValue) << bad;
}

TEST(AdControlGame, TheCommandLineFetchesTheServedConfigurationAndOnlyWhenAsked) {
    HttpServer server;
    server.answer("/app/ios_url2.json", nlohmann::json{{"config." + PV, "1,0,1,1"}, {"admob." + PV, "0,4,0"}}.dump());
    auto dir = testing_support::makeTempDir("remote");
    // On the real clock (an unseen window): exact stepping would end the run before any reply.
    // A driver the environment chose stays (the sanitizer runs draw in software).
    const bool ownDriver = !::getenv("SDL_VIDEODRIVER");
    // Set before the run and removed after it, so the choice does not leak into later tests.
    if (ownDriver) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto r = testing_support::runGame("--scene Main --seconds 1.5 --trace --data-dir " + dir.string() +
                                      " --remote-config " + server.url("/app/ios_url2.json"));
    if (ownDriver) ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(r.exitCode, 0) << r.all();
    EXPECT_TRUE(r.has("net GET " + server.url("/app/ios_url2.json"))) << r.all();
    EXPECT_TRUE(r.has("log config." + PV + ":1,0,1,1")) << r.all();
    EXPECT_TRUE(r.has("log adconfig:1,0,1,1")) << r.all();
    // The first "0" of "0,4,0" leaves the flag off, and the zero counts show that the new data
    // directory had no earlier launches.
    EXPECT_TRUE(r.has("log time:0 admob_first:False  banner_time:0  admob_banner_first:False")) << r.all();
    // Also the baseline for the second run: the count must still be 1 after it.
    EXPECT_EQ(server.connections(), 1);

    // Uses the same data directory without the option, so it also shows that the address is not
    // remembered from one run to the next.
    auto quiet = testing_support::runGame("--headless --seconds 4 --trace --data-dir " + dir.string());
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_FALSE(quiet.has(" net ")) << quiet.all();
    EXPECT_EQ(server.connections(), 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
