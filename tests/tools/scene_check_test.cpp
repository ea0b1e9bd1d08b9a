// The scene checker over a small assets folder: a clean one passes, every kind of problem is
// reported with its file and place, and the run fails.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "engine_fixture.hpp"

namespace {

// code stays -1 unless the checker ran and exited by itself. out holds standard output and
// standard error in one text.
struct CheckRun {
    int code = -1;
    std::string out;
};

// Runs the real checker program through the shell and waits for it, so the folder must be fully
// written before the call.
CheckRun runCheck(const std::filesystem::path& assets) {
    std::string cmd = std::string(SS_SCENE_CHECK_EXE) + " --assets " + assets.string() + " 2>&1";
    CheckRun r;
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf;
    while (p && fgets(buf.data(), buf.size(), p)) r.out += buf.data();
    // The reading loop has drained the pipe by now, so the checker cannot be stuck on a full one
    // while pclose waits for it.
    int status = p ? pclose(p) : -1;
    // The status is in wait() form, not a plain exit code: an exit with 1 arrives as 256 and
    // WEXITSTATUS turns it back into 1. A crash ends up as -1 or as the shell's 128 plus the
    // signal number, so a test that expects 1 also proves that the checker did not crash.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Each test gets its own folder, made before it and deleted with everything in it afterwards, so
// no test sees files of another.
class SceneCheck : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::makeTempDir("check"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Makes the folders on the way and replaces a file that exists, which lets a test loop reuse
    // one folder.
    void write(const std::string& rel, const std::string& text) {
        auto p = dir / rel;
        std::filesystem::create_directories(p.parent_path());
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before runCheck can start.
        std::ofstream(p) << text;
    }
    std::filesystem::path dir;
};

const char* kGoodSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40"><circle cx="20" cy="20" r="18" fill="#ffc93c"/></svg>)";

// The button's target is a path of object names from the root, "Canvas/star". The summary counts
// A.json as the one scene or prefab file and leaves build.json out.
TEST_F(SceneCheck, ACleanFolderPasses) {
    write("build.json", R"({"scenes": ["A"]})");
    write("Sprite/star.svg", kGoodSvg);
    write("scenes/A.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "star", "components": [{"type": "Image", "sprite": "Sprite/star"},
                      {"type": "Button", "onClick": [{"target": "Canvas/star", "op": "Click"}]}]}]}]})");
    auto r = runCheck(dir);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("1 scene/prefab files, 1 sprites, 0 problems"), std::string::npos) << r.out;
}

// All mistakes sit in one folder and are looked for in one run, so the checker must carry on after
// the first. Broken.json is not listed in build.json and no scene names the prefab, yet both have
// to be reported.
TEST_F(SceneCheck, EveryProblemIsNamedWithItsFileAndTheRunFails) {
    write("build.json", R"({"scenes": ["A", "Gone"]})");
    write("Sprite/words.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40"><text x="2" y="20">hi</text></svg>)");
    write("scenes/A.json", R"({"objects": [{"name": "a", "components": [
        {"type": "Nope"},
        {"type": "Image", "sprite": "Sprite/missing", "colour": "#fff"},
        {"type": "Button", "onClick": [{"target": "a/ghost", "op": "Click"}, {"target": "a", "op": "Fly"}]}]}]})");
    write("prefabs/p.json", R"({"name": "p", "components": [{"type": "AudioSource", "clip": "no_such_clip"}]})");
    write("scenes/Broken.json", "{ not json");
    auto r = runCheck(dir);
    EXPECT_EQ(r.code, 1);
    for (const char* expected : {
             "scenes/A.json: objects[0](a).components[0]: unknown component type \"Nope\"",
             "scenes/A.json: objects[0](a).components[1].sprite: missing sprite \"Sprite/missing\"",
             "unknown field \"colour\" of Image",
             "onClick[0]: no object at path \"a/ghost\"",
             "onClick[1]: no component of \"a\" has operation Fly",
             "prefabs/p.json",
             "no_such_clip",
             "scenes/Broken.json: not valid JSON",
             "build.json: scene \"Gone\" has no file in scenes/",
             "Sprite/words.svg",
         })
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
}

TEST_F(SceneCheck, LevelDataThatBreaksItsRulesOrNamesMissingPicturesFails) {
    write("build.json", R"({"scenes": ["A"]})");
    write("scenes/A.json", R"({"objects": []})");
    std::string nine;
    for (int i = 0; i < 9; ++i) {
        // Gives p_10-20 up to p_18-20: nine names that end in _x-y, each with a picture of its
        // own, so the first level has no fault.
        nine += std::string(i ? ", " : "") + "\"p_" + std::to_string(10 + i) + "-20\"";
        write("Sprite/diff/target/p_" + std::to_string(10 + i) + "-20.svg", kGoodSvg);
    }
    write("Sprite/diff/target/full/lvl201.svg", kGoodSvg);
    // Level[0] is complete. Level[1] has two patches, one without a file, and its picture would be
    // lvl202, as the number is the index plus 201. Level[2] has a number for "lvl", and the
    // expected report counts 2 levels, not 3.
    write("data.json", "{\"level\": [{\"lvl\": \"1\", \"filenames\": [" + nine +
                           "]}, {\"lvl\": \"2\", \"filenames\": [\"p_10-20\", \"q_1-2\"]}, {\"lvl\": 3}]}");
    auto r = runCheck(dir);
    EXPECT_EQ(r.code, 1) << r.out;
    for (const char* line : {"data: level[2].lvl: not a string", "data: 2 levels, 233 expected",
                             "data: level[1]: fewer than 9 patches", "data: level[1]: no picture Sprite/diff/target/full/lvl202",
                             "data: level[1]: no patch Sprite/diff/target/q_1-2"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // The complete level must not be mentioned, which catches a checker that blames good entries
    // along with bad ones.
    EXPECT_EQ(r.out.find("data: level[0]"), std::string::npos) << r.out;
}

TEST_F(SceneCheck, ABuildThatPlaysTheDifferenceGameNeedsItsLevelData) {
    for (bool listed : {false, true}) {
        // DiffGame.json exists both times and data.json never does. Only the listing in build.json
        // changes, so that alone decides whether the level data is required.
        write("build.json", listed ? R"({"scenes": ["DiffGame"]})" : R"({"scenes": ["A"]})");
        write("scenes/A.json", R"({"objects": []})");
        write("scenes/DiffGame.json", R"({"objects": []})");
        auto r = runCheck(dir);
        EXPECT_EQ(r.code, listed ? 1 : 0) << r.out;
        EXPECT_EQ(r.out.find("data: missing") != std::string::npos, listed) << r.out;
    }
}

// A bun is sliced by its 15th cut: a cutting line with fewer dashes could never finish it.
TEST_F(SceneCheck, ABunsCuttingLineNeedsFifteenDashes) {
    // 14 and 15 stand on either side of the limit, 0 covers a line without children, and 20 shows
    // that more than needed is accepted.
    struct Case {
        int dashes;
        bool passes;
    } cases[] = {{0, false}, {14, false}, {15, true}, {20, true}};
    for (const Case& c : cases) {
        std::string dashes;
        // The comma goes before every dash but the first, so 0 dashes leave an empty but valid
        // children array.
        for (int i = 0; i < c.dashes; ++i) dashes += std::string(i ? "," : "") + R"({"name": "one_line"})";
        write("build.json", R"({"scenes": ["Buns"]})");
        write("scenes/Buns.json", R"({"objects": [{"name": "Canvas", "children": [
            {"name": "bun_0", "components": [{"type": "BunControl", "blackLine": "Canvas/bun_0/line"}],
             "children": [{"name": "line", "children": [)" + dashes + R"(]}]}]}]})");
        auto r = runCheck(dir);
        EXPECT_EQ(r.code, c.passes ? 0 : 1) << c.dashes << "\n" << r.out;
        if (!c.passes) {
            EXPECT_NE(r.out.find("scenes/Buns.json: Canvas/bun_0: BunControl.blackLine has " +
                                 std::to_string(c.dashes) + " dashes"),
                      std::string::npos)
                << r.out;
        }
    }
}

// What the game refuses to load or draw, the checker refuses too, without crashing on it.
TEST_F(SceneCheck, HostileNestingAndUnsafeSvgFailTheCheck) {
    write("build.json", R"({"scenes": ["Deep"]})");
    // The brackets balance, so this is well-formed JSON and depth is the only ground for refusing
    // it. A reader that recursed once per bracket could run out of stack at 300000 levels.
    write("scenes/Deep.json", R"({"objects": [{"name": "a", "components": [{"type": "Button",
        "onClick": [{"target": "a", "op": "Click", "arg": )" + std::string(300000, '[') +
                                  std::string(300000, ']') + "}]}]}]}");
    // The stop offset is far beyond what a float can hold. The last piece uses ~ in its raw string
    // delimiter because url(#g)" contains the two characters that would end a plain one.
    write("Sprite/bad.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><defs><linearGradient id="g">)"
          R"(<stop offset="101e300%" stop-color="#fff"/></linearGradient></defs>)"
          R"~(<rect width="10" height="10" fill="url(#g)"/></svg>)~");
    auto r = runCheck(dir);
    // Exit code 1 means problems were found and reported; a crash would give another value.
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("scenes/Deep.json: not valid JSON (nested deeper than"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Sprite/bad.svg"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("101e300"), std::string::npos) << r.out;
}

}  // namespace

namespace {

TEST_F(SceneCheck, ComposedSpritesAndThePicturesOfTheLevelTableAreChecked) {
    write("build.json", R"({"scenes": ["A"]})");
    write("scenes/A.json", R"({"objects": [{"name": "a"}]})");
    write("Sprite/star.svg", kGoodSvg);
    // The first layer resolves and the second does not, so the report must name index 1.
    write("Sprite/pic.sprite.json", R"({"size": [40, 40], "layers": [
        {"sprite": "Sprite/star", "x": 20, "y": 20, "w": 40, "h": 40},
        {"sprite": "Sprite/nothing", "x": 20, "y": 20, "w": 10, "h": 10}]})");
    // Sprite/pic exists, but it is built from layers, and a layer may not point at such a sprite.
    write("Sprite/inner.sprite.json", R"({"size": [40, 40], "layers": [
        {"sprite": "Sprite/pic", "x": 20, "y": 20, "w": 40, "h": 40}]})");
    write("Sprite/broken.sprites.json", R"({"pictures": {}})");
    // A pack holds many pictures in one file: "lvl201/p00_20-20" is found as the key p00_20-20
    // inside lvl201.sprites.json.
    write("Sprite/diff/target/lvl201.sprites.json", R"({"sprites": {"p00_20-20": {"size": [40, 40], "layers": [
        {"sprite": "Sprite/star", "x": 20, "y": 20, "w": 40, "h": 40}]}}})");
    // Nine names, so the rule about too few patches stays quiet and the missing files are what is
    // reported.
    write("data.json", R"({"level": [{"lvl": "1", "filenames": ["lvl201/p00_20-20", "lvl201/gone_1-2",
        "a_1-2", "b_1-2", "c_1-2", "d_1-2", "e_1-2", "f_1-2", "g_1-2"]}]})");
    auto r = runCheck(dir);
    EXPECT_EQ(r.code, 1);
    for (const char* expected : {
             "Sprite/pic: layers[1]: missing sprite \"Sprite/nothing\"",
             "Sprite/inner: layers[0]: \"Sprite/pic\" is composed itself",
             "Sprite/broken.sprites.json: a sprite pack needs",
             "data: 1 levels, 233 expected",
             "data: level[0]: no picture Sprite/diff/target/full/lvl201",
             "data: level[0]: no patch Sprite/diff/target/lvl201/gone_1-2",
         })
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    // Without this, a checker that ignored packs and called every patch missing would still
    // satisfy the list above.
    EXPECT_EQ(r.out.find("no patch Sprite/diff/target/lvl201/p00_20-20"), std::string::npos)
        << "a packed patch resolves\n" << r.out;
}

}  // namespace
