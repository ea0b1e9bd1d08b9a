// Fill saving: opaque quads unblended, hidden quads left out or cut, unchanged frames kept. The
// pictures must be exactly those of drawing everything blended every frame.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/host/desktop_host.hpp"
#include "engine/render/coverage.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/resources/resources.hpp"

using namespace eng;
using testing_support::sceneWith;
using eng::render::Coverage;
using eng::render::PixelRect;
using testing_support::svgRect;

namespace {

// ------------------------------------------------------------------- coverage, no window

TEST(OpaqueRect, IsTheLargestRectangleOfFullyOpaqueTexels) {
    struct Case {
        const char* what;
        int w, h;
        std::function<std::uint8_t(int x, int y)> alpha;
        PixelRect want;
    } cases[] = {
        {"all opaque", 8, 6, [](int, int) { return std::uint8_t{255}; }, {0, 0, 8, 6}},
        {"all clear", 8, 6, [](int, int) { return std::uint8_t{0}; }, {}},
        {"almost opaque is not opaque", 8, 6, [](int, int) { return std::uint8_t{254}; }, {}},
        {"an anti-aliased rim", 8, 6,
         [](int x, int y) {
             return std::uint8_t(x == 0 || y == 0 || x == 7 || y == 5 ? 128 : 255);
         },
         {1, 1, 7, 5}},
        {"one clear texel near a corner", 6, 4,
         [](int x, int y) { return std::uint8_t(x == 1 && y == 1 ? 0 : 255); }, {2, 0, 6, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> px(static_cast<size_t>(c.w) * c.h * 4, 200);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) px[(static_cast<size_t>(y) * c.w + x) * 4 + 3] = c.alpha(x, y);
        PixelRect got = render::opaqueRect(px.data(), c.w, c.h, c.w * 4);
        if (c.want.empty())
            EXPECT_TRUE(got.empty());
        else
            EXPECT_EQ(got, c.want);
    }
}

TEST(CoverageMask, RectanglesCoverTogetherAcrossWordEdges) {
    struct Case {
        const char* what;
        std::vector<PixelRect> marks;
        PixelRect query;
        bool covered;
    } cases[] = {
        {"two halves make a whole", {{0, 0, 200, 50}, {0, 50, 200, 100}}, {10, 10, 190, 90}, true},
        {"one column short", {{0, 0, 100, 100}}, {0, 0, 101, 100}, false},
        {"side by side over a word edge", {{0, 0, 64, 10}, {64, 0, 130, 10}}, {3, 0, 129, 10}, true},
        {"a gap of one pixel", {{0, 0, 63, 10}, {64, 0, 130, 10}}, {3, 0, 129, 10}, false},
        {"outside the target counts as covered", {{0, 0, 200, 100}}, {-20, -20, 260, 130}, true},
        {"nothing marked", {}, {5, 5, 6, 6}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Coverage cov;
        cov.reset(200, 100);
        for (const PixelRect& m : c.marks) cov.mark(m);
        EXPECT_EQ(cov.covered(c.query), c.covered);
    }
}

TEST(CoverageMask, UncoveredPiecesHoldEveryClearPixelAndSkipCoveredTiles) {
    Coverage cov;
    cov.reset(256, 200);
    cov.mark({40, 40, 220, 190});
    std::vector<PixelRect> pieces;
    const PixelRect all{0, 0, 256, 200};
    ASSERT_TRUE(cov.uncovered(all, 32, pieces, 16));
    long long area = 0;
    for (const PixelRect& p : pieces) area += p.area();
    // The tiles wholly inside the mark (64..192 × 64..160) are left out, and nothing twice.
    EXPECT_EQ(area, all.area() - 128LL * 96);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 256; ++x) {
            if (cov.covered({x, y, x + 1, y + 1})) continue;
            bool inPiece = false;
            for (const PixelRect& p : pieces)
                inPiece |= x >= p.x0 && x < p.x1 && y >= p.y0 && y < p.y1;
            ASSERT_TRUE(inPiece) << x << "," << y;
        }
    // A chequerboard of holes takes more pieces than allowed.
    Coverage holes;
    holes.reset(256, 256);
    for (int y = 0; y < 256; y += 64)
        for (int x = 0; x < 256; x += 64) holes.mark({x, y, x + 32, y + 32});
    EXPECT_FALSE(holes.uncovered({0, 0, 256, 256}, 32, pieces, 4));
    // Asked with a limit, such pieces become their bounding box; tiles not wanted stay out.
    holes.pieces({0, 0, 256, 256}, 32, pieces, 4, [](PixelRect t) { return t.x0 < 160; });
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], (PixelRect{0, 0, 160, 256}));
}

TEST(AlphaBlocks, TellWhereAPictureShowsAnything) {
    // 64 × 40, clear but for one faint texel at (50, 30).
    const int w = 64, h = 40;
    std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    px[(30 * w + 50) * 4 + 3] = 1;
    render::AlphaBlocks blocks;
    blocks.build(px.data(), w, h, w * 4);
    struct Case {
        PixelRect texels;
        bool any;
    } cases[] = {
        {{0, 0, 64, 40}, true},   {{50, 30, 51, 31}, true}, {{0, 0, 48, 40}, false},
        {{0, 0, 64, 24}, false},  {{48, 24, 56, 32}, true}, {{-10, -10, 0, 0}, false},
        {{60, 36, 900, 900}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blocks.any(c.texels), c.any) << c.texels.x0 << "," << c.texels.y0 << " "
                                               << c.texels.x1 << "," << c.texels.y1;
    render::AlphaBlocks unknown;  // never built: anything may show
    EXPECT_TRUE(unknown.any({0, 0, 1, 1}));
}

TEST(AlphaBlocks, TellWhereAPictureHidesWhatIsUnder) {
    // 40 × 24: opaque but for a soft column x = 17 and one clear texel at (35, 20).
    const int w = 40, h = 24;
    std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y) px[(static_cast<size_t>(y) * w + 17) * 4 + 3] = 254;
    px[(20 * w + 35) * 4 + 3] = 0;
    render::AlphaBlocks blocks;
    blocks.build(px.data(), w, h, w * 4);
    EXPECT_TRUE(blocks.anyOpaque());
    struct Case {
        const char* what;
        PixelRect texels;
        bool opaque;
    } cases[] = {
        {"left of the soft column", {0, 0, 16, 24}, true},
        {"a texel of its block", {23, 0, 24, 1}, false},
        {"right of it", {24, 0, 40, 16}, true},
        {"the block of the clear texel", {32, 16, 33, 17}, false},
        {"past the picture, clamped to it", {-30, -30, 8, 8}, true},
        {"wholly outside", {50, 0, 60, 8}, false},
        {"nothing", {4, 4, 4, 8}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(blocks.opaque(c.texels), c.opaque) << c.what;
    render::AlphaBlocks unknown;  // never built: nothing is known to hide anything
    EXPECT_FALSE(unknown.opaque({0, 0, 1, 1}));
    EXPECT_FALSE(unknown.anyOpaque());
}

TEST(OpaqueCells, AreThePixelsThatSampleOpaqueBlocksOnly) {
    // 64 × 64: opaque in texels [16, 48) × [8, 40), clear elsewhere.
    const int n = 64;
    std::vector<std::uint8_t> px(static_cast<size_t>(n) * n * 4, 0);
    for (int y = 8; y < 40; ++y)
        for (int x = 16; x < 48; ++x) px[(static_cast<size_t>(y) * n + x) * 4 + 3] = 255;
    render::AlphaBlocks blocks;
    blocks.build(px.data(), n, n, n * 4);
    struct Case {
        const char* what;
        render::AxisMap x, y;
        PixelRect inside;
        int cell;
        std::vector<PixelRect> want;
    } cases[] = {
        // A texel's margin round each centre keeps a pixel off the opaque edge on every side.
        {"texel for pixel, fine cells", {0, 64, 0, 64}, {0, 64, 0, 64}, {0, 0, 64, 64}, 1, {{17, 9, 47, 39}}},
        {"texel for pixel, 16-pixel cells: the margin leaves none", {0, 64, 0, 64}, {0, 64, 0, 64}, {0, 0, 64, 64}, 16, {}},
        {"twice the size, 16-pixel cells", {0, 128, 0, 64}, {0, 128, 0, 64}, {0, 0, 128, 128}, 16, {{48, 32, 80, 64}}},
        {"mirrored and moved", {100, 36, 0, 64}, {0, 64, 0, 64}, {36, 0, 100, 64}, 1, {{53, 9, 83, 39}}},
        {"twice the size", {0, 128, 0, 64}, {0, 128, 0, 64}, {0, 0, 128, 128}, 1, {{34, 18, 94, 78}}},
        {"only inside what the quad fills", {0, 64, 0, 64}, {0, 64, 0, 64}, {20, 0, 30, 64}, 1, {{20, 9, 30, 39}}},
        {"nothing opaque in reach", {0, 64, 0, 8}, {0, 64, 0, 8}, {0, 0, 64, 64}, 1, {}},
    };
    std::vector<PixelRect> got;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render::opaqueCells(blocks, c.x, c.y, c.inside, c.cell, 1.0f, got);
        Coverage mine, wanted;
        mine.reset(160, 160);
        wanted.reset(160, 160);
        for (const PixelRect& r : got) mine.mark(r);
        for (const PixelRect& r : c.want) wanted.mark(r);
        int wrong = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x) wrong += mine.covered({x, y, x + 1, y + 1}) != wanted.covered({x, y, x + 1, y + 1});
        EXPECT_EQ(wrong, 0);
    }
}

// ------------------------------------------------------------------------------ renderer

std::string image(const std::string& name, const std::string& sprite, const std::string& extra = "",
                  const std::string& size = "[1280, 720]") {
    return R"({"name": ")" + name + R"(")" + extra +
           R"(, "components": [{"type": "RectTransform", "sizeDelta": )" + size +
           R"(}, {"type": "Image")" + (sprite.empty() ? "" : R"(, "sprite": ")" + sprite + "\"") +
           "}]}";
}

// A 100 × 100 green picture whose texels are half transparent.
std::string svgHalf() {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">)"
           R"(<rect width="100" height="100" fill="#00ff00" fill-opacity="0.5"/></svg>)";
}
// A 200 × 200 blue disc: anti-aliased rim, opaque inside.
std::string svgDisc() {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">)"
           R"(<circle cx="100" cy="100" r="100" fill="#0000ff"/></svg>)";
}

class FillSavingTest : public testing_support::RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Native size 1280 × 720: a backdrop drawn texel for pixel.
        write("Sprite/under.svg", svgRect(1280, 720, "#ff0000"));
        write("Sprite/cover.svg", svgRect(1280, 720, "#ffff00"));
        write("Sprite/half.svg", svgHalf());
        write("Sprite/disc.svg", svgDisc());
    }
    void TearDown() override {
        renderer().setFillSaving(true);
        renderer().setOpaqueInteriors(true);
        RenderTest::TearDown();
    }
    // Draws the frame in full with fill saving on, keeps its stats, and checks that drawing it
    // with everything blended gives the very same pixels.
    render::FrameStats drawBothWays() {
        renderer().setFillSaving(true);
        renderer().invalidate();
        snap();
        render::FrameStats saved = renderer().stats();
        std::vector<std::uint8_t> on = pixels;
        renderer().setFillSaving(false);
        snap();
        renderer().setFillSaving(true);
        EXPECT_EQ(differing(on, pixels), 0u) << "pixels differ from the plain drawing";
        pixels = on;
        return saved;
    }
    static size_t differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        if (a.size() != b.size()) return std::max(a.size(), b.size());
        size_t n = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3];
        return n;
    }
};

TEST_F(FillSavingTest, OnlyAWholeUprightOpaqueCoverHidesWhatIsUnder) {
    struct Case {
        const char* what;
        std::string cover;
        int hides;  // 0 nothing, 1 all of it, 2 a part (what shows of it is still drawn)
    } cases[] = {
        {"an opaque picture", image("top", "Sprite/cover"), 1},
        {"a solid colour", image("top", ""), 1},
        {"tinted a hair transparent",
         R"({"name": "top", "components": [{"type": "RectTransform", "sizeDelta": [1280, 720]},
            {"type": "Image", "sprite": "Sprite/cover", "color": [1, 1, 1, 0.99]}]})",
         0},
        {"turned a little (and big enough to cover the screen)",
         image("top", "Sprite/cover", R"(, "rotation": 10, "scale": [2, 2, 1])"), 0},
        {"half transparent texels", image("top", "Sprite/half"), 0},
        {"a strip short of the whole", image("top", "Sprite/cover", "", "[1280, 640]"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::reset();
        scene(sceneWith(image("under", "Sprite/under") + "," + c.cover));
        render::FrameStats st = drawBothWays();
        // Both renderers cut a quad to what shows of it (the software one copies those parts).
        const int quads = 1;
        if (c.hides == 2) {
            EXPECT_TRUE(st.hidden + st.cut > 0 && st.hidden < quads) << st.hidden;
            EXPECT_TRUE(testing_support::near(at(640, 5), 1, 0, 0)) << "the strip's edge";
        } else {
            EXPECT_EQ(st.hidden, c.hides ? quads : 0);
        }
    }
}

TEST_F(FillSavingTest, OpaquePicturesGoUnblendedAndAnOpaqueInsideHidesSmallerThings) {
    // A small red square under the middle of a disc: the disc's rim is anti-aliased, so the disc
    // is blended, but its opaque inside decides those pixels alone.
    scene(sceneWith(image("under", "Sprite/under") + "," +
                    image("dot", "Sprite/under", "", "[40, 40]") + "," +
                    image("disc", "Sprite/disc", "", "[200, 200]")));
    render::FrameStats st = drawBothWays();
    EXPECT_EQ(st.hidden, 1);  // the dot
    EXPECT_GE(st.opaque, 1);  // the backdrop
    EXPECT_TRUE(testing_support::near(at(640, 360), 0, 0, 1)) << at(640, 360);
}

// 400 × 400: a see-through square (alpha 0.4) with an opaque cross on it, its arms 96 wide from
// 40 to 360, their long edges on the 8-texel blocks' grid. The largest opaque rectangle is one
// arm; the other arm hides things only by blocks.
std::string svgCross() {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">)"
           R"(<rect width="400" height="400" fill="#ff00ff" fill-opacity="0.4"/>)"
           R"(<rect x="40" y="152" width="320" height="96" fill="#00ffff"/>)"
           R"(<rect x="152" y="40" width="96" height="320" fill="#ffff00"/></svg>)";
}
// w × h of one-pixel stripes in two colours, across: any wrong blend or cut shows in them.
std::string svgStripes(int w, int h) {
    std::string s = R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + std::to_string(w) + R"(" height=")" +
                    std::to_string(h) + R"(" viewBox="0 0 )" + std::to_string(w) + " " + std::to_string(h) + R"(">)";
    for (int x = 0; x < w; ++x)
        s += R"(<rect x=")" + std::to_string(x) + R"(" width="1" height=")" + std::to_string(h) + R"(" fill=")" +
             (x % 2 ? "#102030" : "#f0e0d0") + R"("/>)";
    return s + "</svg>";
}

TEST_F(FillSavingTest, APartlyOpaquePictureHidesWhatIsUnderItsOpaqueBlocksOnly) {
    // Striped pictures under both arms' tips, under the see-through corner and just inside an
    // arm's edge, the cross placed on whole pixels, between them, grown, and mirrored: every pixel
    // as a plain drawing makes it, the tips' pictures left out, the others drawn.
    write("Sprite/cross.svg", svgCross());
    write("Sprite/stripes.svg", svgStripes(64, 64));
    write("Sprite/backstripes.svg", svgStripes(1280, 720));
    struct Case {
        const char* what;
        float x, y, scale;
        bool mirrored;
    } cases[] = {
        {"on whole pixels", 0, 0, 1, false},
        {"between pixels", 13.3f, -7.6f, 1, false},
        {"on half pixels, grown", 0.5f, 0.5f, 1.37f, false},
        {"mirrored", 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Points of the cross (its own units, y up from its middle) at the cross's place.
        auto place = [&](float px, float py) {
            return ", \"position\": [" + std::to_string(c.x + px * c.scale) + ", " + std::to_string(c.y + py * c.scale) +
                   ", 0]";
        };
        const std::string cross = image("cross", "Sprite/cross",
                                        place(0, 0) + ", \"scale\": [" + std::to_string(c.mirrored ? -c.scale : c.scale) +
                                            ", " + std::to_string(c.scale) + ", 1]",
                                        "[400, 400]");
        // Inside the lower arm, its box a pixel off the arm's left edge: what it reaches round
        // it touches the pixels where the filter mixes the soft texels in.
        const std::string edge = ", \"position\": [" + std::to_string(c.x - 48 * c.scale + 21) + ", " +
                                 std::to_string(c.y - 105 * c.scale) + ", 0]";
        for (bool blocks : {false, true}) {
            SCOPED_TRACE(blocks ? "opaque blocks" : "the opaque rectangle alone");
            engine::reset();
            renderer().setOpaqueInteriors(blocks);
            scene(sceneWith(image("under", "Sprite/backstripes") + "," +
                            image("top", "Sprite/stripes", place(0, 105), "[40, 40]") + "," +
                            image("left", "Sprite/stripes", place(-105, 0), "[40, 40]") + "," +
                            image("corner", "Sprite/stripes", place(-140, 140), "[40, 40]") + "," +
                            image("edge", "Sprite/stripes", edge, "[40, 40]") + "," + cross));
            render::FrameStats st = drawBothWays();
            if (platform().software()) continue;  // blocks hide things on OpenGL only
            EXPECT_EQ(st.hidden, blocks ? 2 : 1) << "the tips' pictures";
        }
        renderer().setOpaqueInteriors(true);
    }
}

TEST_F(FillSavingTest, ABackdropCutAroundPicturesAndPicturesApartGoOutInTwoCalls) {
    // Six opaque squares apart over a backdrop drawn texel for pixel: the backdrop is cut around
    // them into many pieces, which go out as one call, and the squares as another, each pixel
    // as a full drawing makes it, wherever the squares' edges fall.
    struct Case {
        const char* what;
        float x, y, scale;
    } cases[] = {
        {"on whole pixels", 0, 0, 1},
        {"between pixels", 13.3f, -7.6f, 1},
        {"on half pixels, grown", 0.5f, 0.5f, 1.37f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::reset();
        std::string squares;
        for (int i = 0; i < 6; ++i) {
            const std::string at = ", \"position\": [" + std::to_string(c.x + 180.0f * i - 450) + ", " +
                                   std::to_string(c.y + (i % 2 ? 120.0f : -90.0f)) + ", 0], \"scale\": [" +
                                   std::to_string(c.scale) + ", " + std::to_string(c.scale) + ", 1]";
            squares += "," + image("square" + std::to_string(i), "Sprite/cover", at, "[100, 100]");
        }
        scene(sceneWith(image("under", "Sprite/under") + squares));
        // Copied by blits where the output takes them, the backdrop's pieces need no call.
        for (bool blits : {false, true}) {
            renderer().setOpaqueBlit(blits);
            render::FrameStats st = drawBothWays();
            EXPECT_EQ(st.cut, 1) << "the backdrop";
            const bool copied = blits && !platform().software();
            EXPECT_EQ(st.drawCalls, platform().software() ? 0 : copied ? 1 : 2);
            EXPECT_EQ(st.blits > 0, copied);
        }
        renderer().setOpaqueBlit(true);
    }
}

// A 1280 × 720 opaque picture whose every row and column differs: red down, green across, and
// blue bands a few pixels wide, so rows in the wrong order or a piece a pixel off shows.
std::string svgRamp() {
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="720" viewBox="0 0 1280 720">)svg"
           R"svg(<defs><linearGradient id="d" x1="0" y1="0" x2="0" y2="1">)svg"
           R"svg(<stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#000000"/></linearGradient>)svg"
           R"svg(<linearGradient id="a" x1="0" y1="0" x2="1" y2="0">)svg"
           R"svg(<stop offset="0" stop-color="#00ff00" stop-opacity="0"/><stop offset="1" stop-color="#00ff00"/>)svg"
           R"svg(</linearGradient></defs><rect width="1280" height="720" fill="url(#d)"/>)svg"
           R"svg(<rect width="1280" height="720" fill="url(#a)"/>)svg"
           R"svg(<path d="M0 3h1280v2H0zM0 700h1280v3H0zM7 0v720h3V0zM1271 0v720h2V0z" fill="#0000ff"/></svg>)svg";
}

TEST_F(FillSavingTest, OpaquePicturesShownTexelForPixelAreCopiedExactlyInDrawingOrder) {
    // Where the output takes blits (OpenGL), the backdrop is copied instead of drawn: every pixel
    // as drawing everything blended makes it, and as drawing it without the copies does, with
    // what is drawn after it over it.
    write("Sprite/ramp.svg", svgRamp());
    struct Case {
        const char* what;
        std::string over;  // drawn after the backdrop
        const char* at = "";
        bool copied = true;  // the backdrop goes out by blits
    } cases[] = {
        {"alone", ""},
        {"moved by whole pixels past the edges", "", R"(, "position": [7, -5, 0])"},
        {"with a half transparent picture over it", "," + image("half", "Sprite/half", "", "[300, 300]")},
        {"cut around opaque squares, one between pixels",
         "," + image("sq1", "Sprite/cover", R"(, "position": [-300.4, 100.7, 0])", "[100, 100]") + "," +
             image("sq2", "Sprite/cover", R"(, "position": [250, -160, 0])", "[64, 200]") + "," +
             image("half", "Sprite/half", R"(, "position": [-260, 80, 0])", "[100, 100]")},
        {"under a second backdrop over half of it (in the middle of a tile), copied after it",
         "," + image("top", "Sprite/ramp", R"(, "position": [333, 21, 0])")},
        {"mirrored (drawn)", "", R"(, "scale": [-1, 1, 1])", false},
        {"between pixels (drawn)", "", R"(, "position": [-33.3, 21.6, 0])", false},
        {"tinted (drawn)", "", R"(, "tint": true)", false},
    };
    const bool gl = !platform().software();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::reset();
        const std::string tinted =
            R"({"name": "under", "components": [{"type": "RectTransform", "sizeDelta": [1280, 720]},)"
            R"({"type": "Image", "sprite": "Sprite/ramp", "color": [1, 0.5, 1, 1]}]})";
        const bool tint = std::string(c.at) == R"(, "tint": true)";
        scene(sceneWith((tint ? tinted : image("under", "Sprite/ramp", c.at)) + c.over));
        const render::FrameStats st = drawBothWays();
        const std::vector<std::uint8_t> copied = pixels;
        EXPECT_EQ(st.blits > 0, gl && c.copied) << st.blits;
        renderer().setOpaqueBlit(false);
        renderer().invalidate();
        snap();
        EXPECT_EQ(renderer().stats().blits, 0);
        renderer().setOpaqueBlit(true);
        EXPECT_EQ(differing(copied, pixels), 0u) << "pixels differ from drawing the backdrop";
    }
}

TEST_F(FillSavingTest, WhereAPictureIsWhollyTransparentItIsNotDrawn) {
    // An 800 × 600 picture that shows only a small dot near one corner, upright and turned.
    write("Sprite/sparse.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600" viewBox="0 0 800 600">)"
          R"(<circle cx="80" cy="80" r="40" fill="#ffffff" fill-opacity="0.8"/></svg>)");
    for (const char* turn : {"", R"(, "rotation": 33)"}) {
        SCOPED_TRACE(*turn ? "turned" : "upright");
        engine::reset();
        scene(sceneWith(image("under", "Sprite/under") + "," +
                        image("sparse", "Sprite/sparse", turn, "[800, 600]")));
        render::FrameStats saved = drawBothWays();
        renderer().setFillSaving(false);
        snap();
        render::FrameStats plain = renderer().stats();
        renderer().setFillSaving(true);
        EXPECT_LT(saved.fill, plain.fill - 200000) << "most of the 800 × 600 is left out";
    }
}

TEST_F(FillSavingTest, AnUnchangedFrameIsKeptAndEveryKindOfChangeDrawsAgain) {
    scene(sceneWith(image("under", "Sprite/under") + "," +
                    image("sq", "Sprite/half", "", "[100, 100]") + "," +
                    R"({"name": "label", "position": [0, 200, 0], "components": [
                        {"type": "RectTransform", "sizeDelta": [400, 80]},
                        {"type": "Text", "text": "HI", "fontSize": 40, "color": "#ffffff"}]})"));
    struct Case {
        const char* what;
        std::function<void()> change;
        bool seen = true;  // false: the backdrop hides it, yet the frame is drawn again
    } cases[] = {
        {"an object moved", [] { world::find("sq")->transform().setLocalPosition({30, 0, 0}); }},
        {"a tint", [] { world::find("sq")->getComponent<Image>()->color = {1, 0, 0, 1}; }},
        {"a text", [] { world::find("label")->getComponent<Text>()->text = "HO"; }},
        {"a running tween", [this] {
             tweens::moveLocalBy(*world::find("sq"), {0, 40, 0}, 1.0f);
             frames(10);
         }},
        {"the background", [] { world::find("cam")->getComponent<Camera>()->backgroundColor = {0, 0, 0, 1}; },
         false},
        {"a sprite swapped", [] { world::find("sq")->getComponent<Image>()->sprite = Sprite::load("Sprite/disc"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        snap();
        std::vector<std::uint8_t> before = pixels;
        snap();
        EXPECT_TRUE(renderer().stats().unchanged);
        EXPECT_EQ(renderer().stats().drawCalls, 0);
        EXPECT_EQ(differing(before, pixels), 0u);
        c.change();
        snap();
        EXPECT_FALSE(renderer().stats().unchanged);
        if (c.seen) {
            EXPECT_GT(differing(before, pixels), 0u);
        }
        drawBothWays();
    }
}

TEST_F(FillSavingTest, PicturesAskedForOnUnchangedFramesAreRight) {
    scene(sceneWith(image("under", "Sprite/under") + "," + image("disc", "Sprite/disc", "", "[200, 200]")));
    auto a = assets / "a.png", b = assets / "b.png", c = assets / "c.png";
    renderer().requestScreenshot(a.string());
    frame();
    const auto drawn = renderer().framesDrawn(), reused = renderer().framesReused();
    renderer().requestScreenshot(b.string());
    frame();
    EXPECT_EQ(renderer().framesDrawn(), drawn);
    EXPECT_EQ(renderer().framesReused(), reused + 1);
    // Drawing into a picture of the camera uses the target and comes back to it.
    auto picture = renderer().renderCamera(320, 180);
    ASSERT_NE(picture, nullptr);
    renderer().requestScreenshot(c.string());
    frame();
    renderer().waitForScreenshots();
    renderer().setFillSaving(false);
    snap();
    renderer().setFillSaving(true);
    for (const auto& file : {a, b, c}) {
        SCOPED_TRACE(file.filename().string());
        int w = 0, h = 0;
        const std::vector<std::uint8_t> px = testing_support::loadPng(file, w, h);
        ASSERT_FALSE(px.empty());
        EXPECT_EQ(differing(px, pixels), 0u);
    }
}

TEST_F(FillSavingTest, RealScenesLookTheSameForLessFill) {
    res::setRoots({SS_ASSETS_DIR, std::filesystem::path(SS_BINARY_DIR) / "generated"});
    scenes::loadBuildList();
    host::setCurrent(std::make_shared<host::DesktopHost>(host::DesktopConfig{}));
    for (const char* name : {"Main", "ChooseFoodType", "Fries_1", "Fries_3", "Hotdog_2",
                             "Hotdog_5", "Wing_3", "LevelSelect"}) {
        SCOPED_TRACE(name);
        engine::reset();
        instantiatePrefab("prefabs/AudioManager");
        ASSERT_TRUE(scenes::activateNow(name));
        frames(90);
        render::FrameStats saved = drawBothWays();
        renderer().setFillSaving(false);
        snap();
        render::FrameStats plain = renderer().stats();
        renderer().setFillSaving(true);
        EXPECT_GE(saved.opaque, 1);  // the backdrop at least
        EXPECT_LT(saved.fill, plain.fill + 1);
    }
    host::setCurrent(nullptr);
}

// ------------------------------------------------------------------------------ platform

TEST_F(FillSavingTest, WindowEventsThatSpoilTheScreenAskForAFullPicture) {
    struct Case {
        Uint8 event;
        bool exposed;
    } cases[] = {
        {SDL_WINDOWEVENT_EXPOSED, true},  {SDL_WINDOWEVENT_SHOWN, true},
        {SDL_WINDOWEVENT_RESTORED, true}, {SDL_WINDOWEVENT_SIZE_CHANGED, true},
        {SDL_WINDOWEVENT_MOVED, false},   {SDL_WINDOWEVENT_FOCUS_GAINED, false},
    };
    platform().pumpEvents();
    platform().takeExposed();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.event));
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = c.event;
        e.window.data1 = platform().width();
        e.window.data2 = platform().height();
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        platform().pumpEvents();
        EXPECT_EQ(platform().takeExposed(), c.exposed);
        EXPECT_FALSE(platform().takeExposed());
    }
}

}  // namespace
