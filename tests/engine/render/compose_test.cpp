// Composed sprites: pictures made of other sprites when drawn, found by name like any sprite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/sprite.hpp"
#include "engine/render/sprites.hpp"
#include "engine/resources/resources.hpp"
#include "engine_fixture.hpp"
#include "engine/render/render_fixture.hpp"

namespace {

using testing_support::near;
using testing_support::Rgba;
using testing_support::svgRect;

// Each test writes descriptions as asset files, loads them by name and has their pixels made
// straight into `px`, without a scene. `at` reads what the last `draw` left there, so it is valid
// only after a `draw` that returned true.
class ComposeTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // This cache is cleared by a free function and does not belong to the fixture, so pictures
        // of layers kept from an earlier test must not stand in for the files written below.
        eng::render::clearLayerCache();
        write("Sprite/red.svg", svgRect(40, 20, "#ff0000"));
        write("Sprite/blue.svg", svgRect(10, 10, "#0000ff"));
        write("Sprite/bg.svg", svgRect(100, 80, "#ffffff"));
        // Left half green, right half black: shows a mirror.
        write("Sprite/half.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" viewBox=\"0 0 20 20\">"
              "<rect x=\"0\" y=\"0\" width=\"10\" height=\"20\" fill=\"#00ff00\"/>"
              "<rect x=\"10\" y=\"0\" width=\"10\" height=\"20\" fill=\"#000000\"/></svg>");
    }
    // Returns whether pixels could be made. `px` is emptied first so a failed call does not leave
    // the previous picture to be read, and `w` and `h` receive the size in pixels, after scaling.
    bool draw(const std::string& name, float scale = 1) {
        px.clear();
        return eng::render::pixelsOf(eng::Sprite::load(name), scale, px, w, h);
    }
    // Pixel (x, y), y from the top as compositions count.
    Rgba at(int x, int y) const {
        // Four bytes a pixel, rows packed without padding: in a picture 100 wide, (12, 12) starts
        // at byte (12 * 100 + 12) * 4 = 4848. Nothing checks the range, so x and y must lie inside
        // `w` × `h`.
        const std::uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
};

// A layer's x and y are its centre. The flat red one covers 10..50 × 10..30; the other, turned a
// quarter, covers 65..85 × 35..75 instead of 55..95 × 45..65.
constexpr const char* kScene = R"({"size": [100, 80], "layers": [
  {"sprite": "Sprite/bg", "x": 50, "y": 40, "w": 100, "h": 80},
  {"sprite": "Sprite/red", "x": 30, "y": 20, "w": 40, "h": 20},
  {"sprite": "Sprite/red", "x": 75, "y": 55, "w": 40, "h": 20, "turn": 90},
  {"sprite": "Sprite/half", "x": 15, "y": 65, "w": 20, "h": 20, "flip": true},
  {"sprite": "Sprite/blue", "x": 30, "y": 20, "w": 10, "h": 10}]})";

TEST_F(ComposeTest, LayersArePlacedTurnedMirroredAndStackedBackToFront) {
    write("Sprite/pic.sprite.json", kScene);
    auto sprite = eng::Sprite::load("Sprite/pic");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite.width(), 100);
    EXPECT_EQ(sprite.height(), 80);
    ASSERT_TRUE(draw("Sprite/pic"));
    ASSERT_EQ(w, 100);
    ASSERT_EQ(h, 80);
    struct Case {
        int x, y;
        float r, g, b;
        const char* what;
    };
    // The points sit a little inside or outside an edge, clear of its blended pixels. (75, 38) is
    // red only if the turn was applied, and (62, 55) would be red without it. The mirrored layer
    // spans 5..25 and changes colour at x = 15.
    const Case cases[] = {
        {12, 12, 1, 0, 0, "the flat layer's corner"},
        {30, 20, 0, 0, 1, "the later layer on top"},
        {48, 28, 1, 0, 0, "the flat layer's far corner"},
        {52, 20, 1, 1, 1, "beside the flat layer"},
        {75, 38, 1, 0, 0, "the turned layer stands upright"},
        {62, 55, 1, 1, 1, "and no longer reaches sideways"},
        {8, 65, 0, 0, 0, "the mirrored half: black now on the left"},
        {22, 65, 0, 1, 0, "and green on the right"},
    };
    for (const auto& c : cases) {
        Rgba p = at(c.x, c.y);
        EXPECT_TRUE(near(p, c.r, c.g, c.b, 8)) << c.what << " at " << c.x << "," << c.y << ": " << p;
        // The white backdrop fills the whole size, so every pixel must end fully opaque whatever
        // is stacked on it.
        EXPECT_EQ(p.a, 255) << c.what;
    }
}

TEST_F(ComposeTest, DrawnAtTheRenderersScale) {
    write("Sprite/pic.sprite.json", kScene);
    ASSERT_TRUE(draw("Sprite/pic", 2));
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 160);
    // Positions scale with the size: the blue layer's centre (30, 20) lands on pixel (60, 40).
    EXPECT_TRUE(near(at(60, 40), 0, 0, 1, 8)) << at(60, 40);
}

TEST_F(ComposeTest, APackedFolderServesItsMembersByName) {
    // One file holds many compositions under "sprites". The name to load is the file's path
    // without its ending, then a slash and the member's key.
    write("Sprite/lvl.sprites.json",
          R"({"sprites": {"a_10-20": {"size": [20, 20], "layers": [
              {"sprite": "Sprite/blue", "x": 10, "y": 10, "w": 20, "h": 20}]}}})");
    auto a = eng::Sprite::load("Sprite/lvl/a_10-20");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.width(), 20);
    ASSERT_TRUE(draw("Sprite/lvl/a_10-20"));
    // The 10 × 10 blue picture is stretched to the layer's 20 × 20. At its own size it would cover
    // only 5..15 and leave this corner point empty.
    EXPECT_TRUE(near(at(3, 17), 0, 0, 1, 8));
    // Capturing starts after the good member was loaded, so the single line counted below comes
    // from the missing one.
    eng::log::Capture logs;
    EXPECT_FALSE(eng::Sprite::load("Sprite/lvl/b_1-2"));
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].find("no sprite \"b_1-2\" in the pack"), std::string::npos) << logs.lines()[0];
}

// A patch is the same layers moved by whole pixels: where it shows no change, it must match
// the full picture exactly, or the player would see its edges.
TEST_F(ComposeTest, AShiftedCropMatchesThePictureUnderItPixelForPixel) {
    write("Sprite/full.sprite.json", R"({"size": [100, 80], "layers": [
      {"sprite": "Sprite/bg", "x": 50, "y": 40, "w": 100, "h": 80},
      {"sprite": "Sprite/red", "x": 41.5, "y": 33.5, "w": 37, "h": 19, "turn": 23},
      {"sprite": "Sprite/half", "x": 60.5, "y": 40, "w": 21, "h": 20, "flip": true, "turn": -40}]})");
    // Every centre is the full picture's less (25, 20), e.g. 41.5 - 25 = 16.5. The shift must be
    // whole pixels: a fraction would change how the turned edges fall on the pixel grid. The
    // backdrop keeps its size and runs past the crop's edges.
    write("Sprite/crop.sprite.json", R"({"size": [50, 40], "layers": [
      {"sprite": "Sprite/bg", "x": 25, "y": 20, "w": 100, "h": 80},
      {"sprite": "Sprite/red", "x": 16.5, "y": 13.5, "w": 37, "h": 19, "turn": 23},
      {"sprite": "Sprite/half", "x": 35.5, "y": 20, "w": 21, "h": 20, "flip": true, "turn": -40}]})");
    ASSERT_TRUE(draw("Sprite/full"));
    // The next `draw` overwrites `px` and `w`, so the full picture and its row width are kept
    // aside.
    auto full = px;
    int fw = w;
    ASSERT_TRUE(draw("Sprite/crop"));
    int differing = 0;
    // Crop pixel (x, y) is compared with full pixel (x + 25, y + 20), which reaches at most (74,
    // 59) and so stays inside 100 × 80. Channels are compared exactly, with no tolerance.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
                differing += px[(static_cast<size_t>(y) * w + x) * 4 + k] !=
                             full[(static_cast<size_t>(y + 20) * fw + x + 25) * 4 + k];
    EXPECT_EQ(differing, 0);
}

TEST_F(ComposeTest, BadDescriptionsAreOneLogLineAndNoSprite) {
    struct Case {
        const char* doc;
        const char* says;
    };
    // `says` is only a part of the expected message, naming the field at fault and, for a layer,
    // its index. A size of 1e9 is a positive number but still refused.
    const Case cases[] = {
        {"[1, 2]", "a composition is a JSON object"},
        {"{\"size\": [0, 10], \"layers\": []}", "\"size\" must be"},
        {"{\"size\": [1e9, 10], \"layers\": []}", "\"size\" must be"},
        {"{\"size\": [10, 10]}", "\"layers\" must be"},
        {"{\"size\": [10, 10], \"layers\": [{\"x\": 1, \"y\": 1, \"w\": 1, \"h\": 1}]}", "layers[0]: \"sprite\""},
        {"{\"size\": [10, 10], \"layers\": [{\"sprite\": \"../secret\", \"x\": 1, \"y\": 1, \"w\": 1, \"h\": 1}]}",
         "layers[0]: \"sprite\" must be a resource name"},
        {"{\"size\": [10, 10], \"layers\": [{\"sprite\": \"Sprite/red\", \"x\": \"1\", \"y\": 1, \"w\": 1, \"h\": 1}]}",
         "layers[0]: \"x\""},
        {"{\"size\": [10, 10], \"layers\": [{\"sprite\": \"Sprite/red\", \"x\": 1, \"y\": 1, \"w\": 1, \"h\": 1, \"flip\": 1}]}",
         "\"flip\" must be true or false"},
        {"{\"size\": [10, 10], \"layers\": [", "not valid JSON"},
    };
    for (const auto& c : cases) {
        // All cases reuse one resource name, so a result cached from the previous document could
        // otherwise answer for this one.
        eng::res::clearCache();
        write("Sprite/bad.sprite.json", c.doc);
        eng::log::Capture logs;
        EXPECT_FALSE(eng::Sprite::load("Sprite/bad")) << c.doc;
        // Must stop the test on failure, since the next line indexes the first log line.
        ASSERT_EQ(logs.lines().size(), 1u) << c.doc;
        EXPECT_NE(logs.lines()[0].find(c.says), std::string::npos) << logs.lines()[0];
    }
}

TEST_F(ComposeTest, ALayerThatCannotBeDrawnIsLeftOutWithOneLine) {
    // A valid description in itself, but refused as a layer because it is a composition too.
    // Having no layers, it would show nothing even if drawn, so only the count of log lines below
    // proves it was left out.
    write("Sprite/inner.sprite.json", R"({"size": [10, 10], "layers": []})");
    write("Sprite/pic.sprite.json", R"({"size": [100, 80], "layers": [
      {"sprite": "Sprite/bg", "x": 50, "y": 40, "w": 100, "h": 80},
      {"sprite": "Sprite/gone", "x": 50, "y": 40, "w": 10, "h": 10},
      {"sprite": "Sprite/inner", "x": 50, "y": 40, "w": 10, "h": 10},
      {"sprite": "Sprite/blue", "x": 10, "y": 10, "w": 10, "h": 10}]})");
    eng::log::Capture logs;
    // Drawing still succeeds: a bad layer costs only itself, and the blue layer listed after both
    // bad ones must appear.
    ASSERT_TRUE(draw("Sprite/pic"));
    EXPECT_TRUE(near(at(50, 40), 1, 1, 1, 8));
    EXPECT_TRUE(near(at(10, 10), 0, 0, 1, 8));
    int leftOut = 0;
    // Only lines saying "left out" are counted, so anything else logged about the missing sprite
    // does not matter.
    for (auto& l : logs.lines()) leftOut += l.find("left out") != std::string::npos;
    EXPECT_EQ(leftOut, 2);
}

// The game shows a composed sprite through an ordinary Image.
class ComposeDrawTest : public testing_support::RenderTest {};

TEST_F(ComposeDrawTest, AnImageShowsAComposedSprite) {
    write("Sprite/red.svg", svgRect(40, 20, "#ff0000"));
    write("Sprite/blue.svg", svgRect(10, 10, "#0000ff"));
    write("Sprite/pic.sprite.json", R"({"size": [200, 100], "layers": [
      {"sprite": "Sprite/red", "x": 100, "y": 50, "w": 200, "h": 100},
      {"sprite": "Sprite/blue", "x": 50, "y": 50, "w": 40, "h": 40}]})");
    scene(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "renderMode": "overlay"}],
      "children": [{"name": "pic", "components": [{"type": "Image", "sprite": "Sprite/pic"}]}]}]})");
    snap();
    // The picture is expected at its own 200 × 100, centred on the screen. The blue layer's centre
    // at x = 50 is then 50 left of the middle, and 40 right of it is picture x = 140, where only
    // red lies.
    float cx = width / 2.0f, cy = height / 2.0f;
    EXPECT_TRUE(near(at(cx + 40, cy), 1, 0, 0, 10)) << at(cx + 40, cy);
    EXPECT_TRUE(near(at(cx - 50, cy), 0, 0, 1, 10)) << at(cx - 50, cy);
}

}  // namespace
