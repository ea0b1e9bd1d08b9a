/*
 * Checks pointer scripts from their text to their effect, and the command line read by the same
 * program. The parser tests feed a stream to parseScript and look at the resulting events or at
 * the error text. The player test hands such events to a ScriptPlayer registered as an engine
 * system, steps the engine and reads the pointer queue, so its checks depend on how many frames
 * have run before. The options tests pass argv arrays to parse and compare its result code and the
 * filled Options.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/options.hpp"
#include "app/script.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scenes.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/screen.hpp"
#include "engine_fixture.hpp"

using namespace app;

namespace {

TEST(ScriptParse, AcceptsEveryFormAndSkipsCommentsAndBlanks) {
    std::istringstream in(
        "# wash the potato\n"
        "\n"
        "0.5 down 640 360\n"
        "0.6 move @potato_0+30,-5\n"
        "0.7 move @Canvas/potatos/slot_1-12.5,-4\n"
        "0.8 up @tap\n"
        "1 key escape\n");
    std::vector<ScriptEvent> ev;
    std::string err;
    ASSERT_TRUE(parseScript(in, ev, err)) << err;
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].kind, ScriptEvent::Kind::Down);
    EXPECT_FALSE(ev[0].byName);
    EXPECT_EQ(ev[0].point, (eng::Vec2{640, 360}));
    EXPECT_EQ(ev[0].line, 3);
    EXPECT_EQ(ev[1].name, "potato_0");
    EXPECT_EQ(ev[1].point, (eng::Vec2{30, -5}));
    EXPECT_EQ(ev[2].name, "Canvas/potatos/slot_1");
    // The sign after the name opens the offset and belongs to its number, so slot_1-12.5,-4 splits
    // into the path ending in slot_1 and (-12.5, -4); slashes, underscores and digits stay in the
    // name.
    EXPECT_EQ(ev[2].point, (eng::Vec2{-12.5f, -4}));
    EXPECT_EQ(ev[3].name, "tap");
    EXPECT_EQ(ev[3].point, (eng::Vec2{0, 0}));
    EXPECT_EQ(ev[4].kind, ScriptEvent::Kind::Key);
}

TEST(ScriptParse, BadLinesNameTheirLineNumber) {
    struct Case {
        const char* line;
        const char* why;
    } cases[] = {
        {"down 1 2", "expected a time"},
        {"-1 down 1 2", "expected a time"},
        {"1 press 1 2", "expected down, move, up or key"},
        {"1 down 1", "expected X Y or @NAME"},
        {"1 down x y", "expected X Y or @NAME"},
        {"1 key space", "the only key is escape"},
        {"1 down @a,2", "bad object name or offset"},
        // A time that never comes would silently drop every later event.
        {"nan down 1 2", "expected a time"},
        {"inf down 1 2", "expected a time"},
        {"1 down nan 2", "expected X Y or @NAME"},
        {"1 move 1 -inf", "expected X Y or @NAME"},
    };
    for (auto& c : cases) {
        std::istringstream in(std::string("0 down 1 1\n") + c.line + "\n");
        std::vector<ScriptEvent> ev;
        std::string err;
        EXPECT_FALSE(parseScript(in, ev, err)) << c.line;
        EXPECT_NE(err.find("line 2: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << c.line << " -> " << err;
    }
    std::istringstream back("2 down 1 1\n1 up 1 1\n");
    std::vector<ScriptEvent> ev;
    std::string err;
    EXPECT_FALSE(parseScript(back, ev, err));
    EXPECT_NE(err.find("must not go back"), std::string::npos);
}

class ScriptPlayerTest : public testing_support::EngineTest {};

TEST_F(ScriptPlayerTest, EventsFireInTheirFrameAtObjectCentresAndAMissingNameStopsTheRun) {
    // With 1280 by 720 the overlay canvas is centred on (640, 360), so the tap at (100, 50) lies
    // at screen point (740, 410), and +10,0 makes it (750, 410).
    eng::screen::setSize(1280, 720);
    write("scenes/S.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "renderMode": "overlay"}],
        "children": [{"name": "tap", "position": [100, 50, 0], "components": [{"type": "RectTransform", "sizeDelta": [10, 10]}]}]}]})");
    ASSERT_TRUE(eng::scenes::activateNow("S"));
    std::istringstream in("0.5 down @tap+10,0\n0.5 up @Canvas/tap\n1 down @ghost\n");
    std::vector<ScriptEvent> ev;
    std::string err;
    ASSERT_TRUE(parseScript(in, ev, err));
    ScriptPlayer player(ev);
    // The engine is handed the address of a local object, so the player has to be removed again
    // before this test returns.
    eng::engine::addSystem(&player);
    frames(30);  // up to t = 29/60
    EXPECT_TRUE(eng::input::queue().pointers.empty());
    frame();  // t = 0.5
    auto& q = eng::input::queue().pointers;
    // Two events with the same time fire in one frame, in script order.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].position, (eng::Vec2{750, 410}));
    EXPECT_EQ(q[1].position, (eng::Vec2{740, 410}));
    q.clear();
    // From 0.5 s, sixty frames lead to 1.5 s, well past the event at 1 s whose object does not
    // exist.
    frames(60);
    eng::engine::removeSystem(&player);
    EXPECT_TRUE(player.failed());
    EXPECT_EQ(player.error(), "line 3: no active object \"ghost\"");
    EXPECT_TRUE(eng::engine::quitRequested());
}

TEST(Options, ParsesTheCommandLineAndRefusesUnknownOptions) {
    const char* argv[] = {"snackshack", "--headless", "--seconds", "5", "--size", "1024x768",
                          "--screenshot-at", "0.5,2", "/tmp/x", "--seed", "7", "--trace"};
    Options o;
    std::string err;
    ASSERT_EQ(parse(12, const_cast<char**>(argv), o, err), ParseResult::Run) << err;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.seconds, 5);
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.screenshotAt, (std::vector<double>{0.5, 2}));
    EXPECT_EQ(o.screenshotDir, "/tmp/x");
    EXPECT_TRUE(o.seeded);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_TRUE(o.trace);

    const char* bad[] = {"snackshack", "--frobnicate"};
    EXPECT_EQ(parse(2, const_cast<char**>(bad), o, err), ParseResult::Error);
    EXPECT_EQ(err, "unknown option --frobnicate");
    const char* badSize[] = {"snackshack", "--size", "big"};
    EXPECT_EQ(parse(3, const_cast<char**>(badSize), o, err), ParseResult::Error);
    const char* help[] = {"snackshack", "--help"};
    EXPECT_EQ(parse(2, const_cast<char**>(help), o, err), ParseResult::Help);
}

// Each of these would ask for pictures without end or never be met.
TEST(Options, RefusesScreenshotRequestsThatCannotBeMet) {
    std::string many;
    // Counting from 0 to 10000 gives 10,001 times, which is refused; the last row cuts the text at
    // its final comma, leaves 10,000 times and is accepted.
    for (int i = 0; i < 10001; ++i) many += (i ? "," : "") + std::to_string(i);
    // A step of 0.01 s is shorter than a frame of 1/60 s and is refused, while 0.0166667 lies just
    // above 1/60 and passes.
    struct Case {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"--screenshot-every", "1e-300", "/tmp/x"}, false},
        {{"--screenshot-every", "0.01", "/tmp/x"}, false},
        {{"--screenshot-every", "nan", "/tmp/x"}, false},
        {{"--screenshot-every", "0.0166667", "/tmp/x"}, true},
        {{"--screenshot-every", "2", "/tmp/x"}, true},
        {{"--screenshot-at", "1,nan", "/tmp/x"}, false},
        {{"--screenshot-at", "1,inf", "/tmp/x"}, false},
        {{"--screenshot-at", many, "/tmp/x"}, false},
        {{"--screenshot-at", many.substr(0, many.rfind(',')), "/tmp/x"}, true},
    };
    for (auto& c : cases) {
        std::vector<char*> argv{const_cast<char*>("snackshack")};
        // These pointers lead into the strings of the table, which outlive the call because the
        // loop takes each row by reference.
        for (auto& a : c.args) argv.push_back(a.data());
        Options o;
        std::string err;
        EXPECT_EQ(parse(static_cast<int>(argv.size()), argv.data(), o, err),
                  c.ok ? ParseResult::Run : ParseResult::Error)
            << c.args[0] << " " << c.args[1].substr(0, 20) << ": " << err;
    }
}

}  // namespace
