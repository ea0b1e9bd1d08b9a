// Repainting only what changed: the output keeps the last frame drawn into it, and a new frame
// repaints only the 32-pixel tiles whose picture can differ. Every picture must be the very one
// a frame drawn in full gives, on OpenGL and on the software renderer.
#include <cstdlib>
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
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
using eng::render::Damage;
using eng::render::PixelRect;
using testing_support::sceneWith;

namespace {

// ------------------------------------------------------------------------ tiles, no window

// GCC 12 at -O3 takes the table's nested vectors for uninitialised (a false alarm).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
TEST(DamageTiles, AreTheTilesWhereWhatIsDrawnOrTheClearChanged) {
    struct Quad {
        PixelRect reach;
        std::uint64_t id;
    };
    struct Frame {
        int w = 128, h = 96;  // 4 × 3 tiles
        std::uint64_t clear = 1;
        std::vector<Quad> quads;
    };
    struct Case {
        const char* what;
        Frame before, after;
        std::vector<PixelRect> damaged;
    } cases[] = {
        {"nothing changed", {128, 96, 1, {{{2, 2, 20, 20}, 7}}}, {128, 96, 1, {{{2, 2, 20, 20}, 7}}}, {}},
        {"a quad moved to the next tile",
         {128, 96, 1, {{{2, 2, 20, 20}, 7}}},
         {128, 96, 1, {{{34, 2, 52, 20}, 7}}},
         {{0, 0, 64, 32}}},
        {"a quad changed in place", {128, 96, 1, {{{2, 2, 20, 20}, 7}}}, {128, 96, 1, {{{2, 2, 20, 20}, 8}}},
         {{0, 0, 32, 32}}},
        {"two quads swapped where they overlap",
         {128, 96, 1, {{{0, 0, 64, 32}, 1}, {{32, 0, 96, 32}, 2}}},
         {128, 96, 1, {{{32, 0, 96, 32}, 2}, {{0, 0, 64, 32}, 1}}},
         {{32, 0, 64, 32}}},
        {"a quad over a tile corner reaches four", {}, {128, 96, 1, {{{30, 30, 34, 34}, 7}}},
         {{0, 0, 64, 64}}},
        {"a quad half off the target", {128, 96, 1, {{{120, 90, 140, 100}, 7}}}, {}, {{96, 64, 128, 96}}},
        {"a column of tiles merges into one rectangle", {}, {128, 96, 1, {{{70, 5, 80, 90}, 7}}},
         {{64, 0, 96, 96}}},
        {"the clear colour", {128, 96, 1, {}}, {128, 96, 2, {}}, {{0, 0, 128, 96}}},
        {"the target's size", {128, 96, 1, {}}, {160, 96, 1, {}}, {{0, 0, 160, 96}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Damage d;
        for (const Frame* f : {&c.before, &c.after}) {
            d.begin(f->w, f->h, f->clear);
            for (const Quad& q : f->quads) d.add(q.reach, q.id);
            d.finish(false);
        }
        std::vector<PixelRect> got;
        d.rects(got);
        EXPECT_EQ(got, c.damaged);
        long long area = 0;
        for (const PixelRect& r : c.damaged) area += r.area();
        EXPECT_EQ(d.pixels(), area);
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(DamageTiles, WithoutAHeldFrameEverythingIsDamagedAndSpreadingAddsWholeTiles) {
    Damage d;
    d.begin(100, 70, 1);  // the last column and row of tiles are cut short
    d.finish(false);
    EXPECT_TRUE(d.everything());
    EXPECT_EQ(d.pixels(), 100 * 70);
    d.begin(100, 70, 1);
    d.finish(false);
    EXPECT_EQ(d.tiles(), 0);
    d.begin(100, 70, 1);
    d.finish(true);  // asked for in full
    EXPECT_TRUE(d.everything());
    d.begin(100, 70, 1);
    d.drop();  // the target was drawn without us
    d.finish(false);
    EXPECT_TRUE(d.everything());

    d.begin(100, 70, 1);
    d.finish(false);
    EXPECT_FALSE(d.any({0, 0, 100, 70}));
    EXPECT_TRUE(d.spread({40, 40, 41, 41}));
    EXPECT_FALSE(d.spread({33, 33, 60, 60}));  // the same tile
    EXPECT_TRUE(d.any({63, 63, 70, 70}));
    EXPECT_FALSE(d.any({64, 0, 100, 70}));
    EXPECT_TRUE(d.all({32, 32, 64, 64}));
    EXPECT_FALSE(d.all({30, 32, 64, 64}));
    EXPECT_EQ(d.pixels(), 32 * 32);
}

// ------------------------------------------------------------------------------ renderer

std::string image(const std::string& name, const std::string& sprite, const std::string& size,
                  const std::string& extra = "") {
    return R"({"name": ")" + name + R"(")" + extra +
           R"(, "components": [{"type": "RectTransform", "sizeDelta": )" + size +
           R"(}, {"type": "Image", "sprite": ")" + sprite + "\"}]}";
}

// Light on the left, dark on the right: a picture resampled or misplaced shows.
std::string svgGradient(int w, int h) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
           "\"><defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ffe0a0\"/>"
           "<stop offset=\"1\" stop-color=\"#402010\"/></linearGradient></defs><rect width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"url(#g)\"/></svg>";
}
std::string svgDisc(const std::string& fill) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40">)"
           R"(<circle cx="20" cy="20" r="20" fill=")" +
           fill + R"("/></svg>)";
}

// Where two 1280-wide pictures differ, for the failure message.
std::string whereDiffering(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4)
        if (std::memcmp(&a[i], &b[i], 4) != 0) {
            const int x = static_cast<int>(i / 4 % 1280), y = static_cast<int>(i / 4 / 1280);
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    if (x1 < 0) return "nowhere";
    return "in " + std::to_string(x0) + "," + std::to_string(y0) + " .. " + std::to_string(x1) + "," +
           std::to_string(y1) + " (top-left origin)";
}

size_t differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3];
    return n;
}

// A headless platform of its own per test: OpenGL (when the machine has it) or the software
// renderer.
class RepaintTest : public testing_support::EngineTest,
                    public testing_support::OwnRenderer,
                    public testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openOwn(GetParam()));
        if (IsSkipped()) return;
        screen::setSize(platform.width(), platform.height());
        render::clearAlphaMasks();
        engine::addSystem(renderer.get());
    }
    void TearDown() override {
        dropOwn();
        platform.close();
        EngineTest::TearDown();
    }
    void scene(const std::string& json) {
        write("scenes/T.json", json);
        ASSERT_TRUE(scenes::activateNow("T"));
        frame();
    }
    // The frame as it comes (what changed repainted), checked against the same frame drawn in
    // full; returns the first one's stats.
    render::FrameStats repaintIsFull(const char* what) {
        SCOPED_TRACE(what);
        std::vector<std::uint8_t> kept = drawnPicture();
        const render::FrameStats st = renderer->stats();
        renderer->invalidate();
        std::vector<std::uint8_t> full = drawnPicture();
        EXPECT_EQ(renderer->stats().repainted, static_cast<long long>(platform.width()) * platform.height());
        EXPECT_EQ(differing(kept, full), 0u)
            << "repainted " << st.repainted << " pixels; they differ " << whereDiffering(kept, full);
        return st;
    }
    void busyScene() {
        write("Sprite/back.svg", svgGradient(1280, 720));
        write("Sprite/disc.svg", svgDisc("#2040ff"));
        write("Sprite/other.svg", svgDisc("#ff4020"));
        // The backdrop leaves a rim of the clear colour.
        scene(sceneWith(image("back", "Sprite/back", "[1200, 680]") + "," +
                        image("sq", "Sprite/disc", "[40, 40]") + "," +
                        image("turned", "Sprite/disc", "[60, 60]", R"(, "position": [-400, 200, 0], "rotation": 30)") +
                        "," + image("ghost", "Sprite/other", "[80, 80]", R"(, "position": [400, -200, 0])") + "," +
                        R"({"name": "label", "position": [0, 250, 0], "components": [
                            {"type": "RectTransform", "sizeDelta": [400, 80]},
                            {"type": "Text", "text": "HI", "fontSize": 40, "color": "#ffffff"}]})"));
    }
};

TEST_P(RepaintTest, ASmallPictureMovedRepaintsOnlyTheTilesItLeftAndEntered) {
    busyScene();
    drawnPicture();
    // Centred, 40 pixels wide: 620..660 × 340..380, a pixel of reach more, four tiles; moved
    // 100 pixels right, four others.
    world::find("sq")->transform().setLocalPosition({100, 0, 0});
    const render::FrameStats st = repaintIsFull("moved");
    EXPECT_FALSE(st.unchanged);
    if (platform.software()) {
        // Its upright copies are drawn whole, so the backdrop tiles under it are repainted whole.
        EXPECT_GE(st.repainted, 8 * 32 * 32);
        EXPECT_LT(st.repainted, 1280 * 720 / 2);
    } else {
        EXPECT_EQ(st.repainted, 8 * 32 * 32);
        EXPECT_GE(st.kept, 3);  // the turned disc, the ghost, the label
    }
    EXPECT_LT(st.fill, 1280 * 720 / 2);
}

TEST_P(RepaintTest, EveryKindOfChangeRepaintsWhatItMust) {
    busyScene();
    std::vector<std::uint8_t> pixels(static_cast<size_t>(64) * 64 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    Sprite dots = render::makeRuntimeSprite("dots", pixels.data(), 64, 64);
    world::find("ghost")->getComponent<Image>()->sprite = dots;
    frame();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool everything;  // the whole target is repainted
    } cases[] = {
        {"a tint", [] { world::find("sq")->getComponent<Image>()->color = {1, 0, 0, 1}; }, false},
        {"an alpha", [] { world::find("turned")->getComponent<Image>()->color = {1, 1, 1, 0.4f}; }, false},
        {"a text", [] { world::find("label")->getComponent<Text>()->text = "HO"; }, false},
        {"a turn", [] { world::find("turned")->transform().setLocalEulerAngles({0, 0, 75}); }, false},
        {"a sprite swapped", [] { world::find("sq")->getComponent<Image>()->sprite = Sprite::load("Sprite/other"); },
         false},
        {"a running tween", [this] {
             tweens::moveLocalBy(*world::find("sq"), {0, 40, 0}, 1.0f);
             frames(10);
         },
         false},
        {"a picture's pixels changed in place", [&] {
             for (auto& p : pixels) p = static_cast<std::uint8_t>(255 - p);
             render::makeRuntimeSprite("dots", pixels.data(), 64, 64);
         },
         true},
        {"the clear colour", [] { world::find("cam")->getComponent<Camera>()->backgroundColor = {0, 0, 0, 1}; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> before = drawnPicture();
        c.change();
        const render::FrameStats st = repaintIsFull(c.what);
        EXPECT_FALSE(st.unchanged);
        if (c.everything)
            EXPECT_EQ(st.repainted, 1280 * 720);
        else
            EXPECT_LT(st.repainted, 1280 * 720 / 2);
        EXPECT_GT(differing(before, drawnPicture()), 0u) << "the change shows";
    }
}

TEST_P(RepaintTest, AScreenshotAfterARepaintIsTheWholePicture) {
    busyScene();
    frame();
    renderer->requestFrame();
    frame();
    world::find("sq")->transform().setLocalPosition({-100, 30, 0});
    const auto shot = assets / "shot.png";
    renderer->requestScreenshot(shot.string());
    frame();
    renderer->waitForScreenshots();
    EXPECT_LT(renderer->stats().repainted, 1280 * 720 / 2);
    renderer->invalidate();
    const std::vector<std::uint8_t> full = drawnPicture();
    int w = 0, h = 0;
    const std::vector<std::uint8_t> px = testing_support::loadPng(shot, w, h);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(differing(px, full), 0u);
}

TEST_P(RepaintTest, APictureOfTheCameraDrawnAgainShowsItsNewContent) {
    busyScene();
    // The picture shown small in a corner, over everything.
    scene(sceneWith(image("back", "Sprite/back", "[1200, 680]") + "," + image("sq", "Sprite/disc", "[40, 40]") +
                    "," + image("photo", "Sprite/disc", "[320, 180]", R"(, "position": [400, 200, 0])")));
    auto picture = renderer->renderCamera(320, 180);
    ASSERT_NE(picture, nullptr);
    world::find("photo")->getComponent<Image>()->sprite = picture->sprite();
    repaintIsFull("first");
    const std::vector<std::uint8_t> before = drawnPicture();
    // What the camera sees changes, then the picture is drawn again in place.
    world::find("sq")->transform().setLocalPosition({-300, -100, 0});
    ASSERT_TRUE(renderer->renderCamera(*picture));
    repaintIsFull("the picture drawn again");
    EXPECT_GT(differing(before, drawnPicture()), 0u);
}

// Real scenes as they run (tweens, particles, the hint finger): each frame repainted where it
// changed equals that frame drawn in full.
TEST_P(RepaintTest, RealScenesRunningRepaintExactly) {
    res::setRoots({SS_ASSETS_DIR, std::filesystem::path(SS_BINARY_DIR) / "generated"});
    scenes::loadBuildList();
    host::setCurrent(std::make_shared<host::DesktopHost>(host::DesktopConfig{}));
    for (const char* name : {"Main", "Fries_2", "Hotdog_3", "Wing_2"}) {
        SCOPED_TRACE(name);
        engine::reset();
        instantiatePrefab("prefabs/AudioManager");
        ASSERT_TRUE(scenes::activateNow(name));
        frames(30);
        drawnPicture();
        long long least = 1LL << 40;
        for (int i = 0; i < 12; ++i) {
            frames(i % 3 + 1);
            least = std::min(least, repaintIsFull(name).repainted);
        }
        EXPECT_LT(least, 1280 * 720) << "some frame repaints only a part";
    }
    host::setCurrent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Renderers, RepaintTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "software" : "opengl"; });

// A window's back buffer is undefined after a present: the frame is kept in a texture, repainted
// where it changed and copied to the screen (by a framebuffer blit on OpenGL; with the blit off,
// by SDL's copy and for small repaints only).
enum class Shown { Blit, SdlCopy, Software };
void PrintTo(Shown shown, std::ostream* os) {
    *os << (shown == Shown::Blit ? "blit" : shown == Shown::SdlCopy ? "SDL's copy" : "software");
}

class WindowRepaintTest : public testing_support::EngineTest, public testing::WithParamInterface<Shown> {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A driver the environment pins (the sanitiser runs pin "dummy": Mesa's unloaded driver
        // reports leaks without symbols) is kept.
        if (const char* pinned = std::getenv("SDL_VIDEODRIVER"))
            GTEST_SKIP() << "the environment chooses the video driver: " << pinned;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        render::PlatformConfig cfg;
        cfg.vsync = false;
        cfg.software = GetParam() == Shown::Software;
        const bool opened = platform.open(cfg);
        unsetenv("SDL_VIDEODRIVER");
        if (!opened || !platform.realized()) GTEST_SKIP() << "no window here";
        if (GetParam() != Shown::Software && platform.software()) GTEST_SKIP() << "no OpenGL window here";
        renderer = std::make_unique<render::Renderer>(platform);
        renderer->setFrameBlit(GetParam() != Shown::SdlCopy);
        screen::setSize(platform.width(), platform.height());
        engine::addSystem(renderer.get());
    }
    void TearDown() override {
        if (renderer) {
            engine::removeSystem(renderer.get());
            renderer.reset();
        }
        ui::setAlphaSampler(nullptr);
        platform.close();
        EngineTest::TearDown();
    }
    std::vector<std::uint8_t> shot() {
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        renderer->drawFrame();
        EXPECT_TRUE(renderer->readPixels(px, w, h));
        return px;
    }
    // What the screen shows after the frame loop's last frame against that frame drawn in full
    // straight to the screen: the pixels that differ. Straight, its opaque pictures shown texel
    // for pixel are copied by blits into the window's own framebuffer (into the kept frame
    // before), and drawn in the reference.
    size_t shownAgainstStraight() {
        const std::vector<std::uint8_t> kept = shot();
        renderer->setFrameBlit(false);
        renderer->invalidate();
        const std::vector<std::uint8_t> copied = shot();
        blits += renderer->stats().blits;
        renderer->setOpaqueBlit(false);
        renderer->invalidate();
        const std::vector<std::uint8_t> full = shot();
        renderer->setOpaqueBlit(true);
        renderer->setFrameBlit(GetParam() != Shown::SdlCopy);
        EXPECT_EQ(kept.size(), full.size());
        EXPECT_EQ(differing(copied, full), 0u) << "copied straight to the window";
        return differing(kept, full);
    }
    // The blit is what makes the window's frames cheap: a silent fall back would lose it.
    void expectShownAsAsked(const render::FrameStats& st) {
        if (GetParam() == Shown::Blit && std::string(platform.rendererName()) == "opengl") {
            EXPECT_TRUE(st.blitted);
        }
        if (st.blitted) keptBlits += st.blits;
        if (GetParam() != Shown::Blit) {
            EXPECT_FALSE(st.blitted);
        }
    }

    render::Platform platform;
    std::unique_ptr<render::Renderer> renderer;
    int blits = 0, keptBlits = 0;  // opaque pictures copied straight to the window, into the kept frame
};

TEST_P(WindowRepaintTest, ASmallChangeRepaintsTheKeptFrameAndShowsTheWholePicture) {
    write("Sprite/back.svg", svgGradient(1280, 720));
    write("Sprite/disc.svg", svgDisc("#2040ff"));
    write("scenes/T.json",
          sceneWith(image("back", "Sprite/back", "[1200, 680]") + "," + image("sq", "Sprite/disc", "[40, 40]")));
    ASSERT_TRUE(scenes::activateNow("T"));
    // Small changes, each drawn and presented by the frame loop: the first fills the kept frame,
    // the ones after repaint a few tiles of it; what the screen then shows is the frame drawn
    // in full.
    auto play = [&](Vec2 step, long long size) {
        render::FrameStats last;
        for (int i = 1; i <= 3; ++i) {
            world::find("sq")->transform().setLocalPosition({step.x * static_cast<float>(i), step.y, 0});
            frame();
            last = renderer->stats();
        }
        EXPECT_GT(last.repainted, 0);
        EXPECT_LT(last.repainted, size / 10);
        expectShownAsAsked(last);
        return shownAgainstStraight();
    };
    EXPECT_EQ(play({20, 0}, 1280 * 720), 0u) << "at the window's own size";
    // A smaller window: the kept frame is made again at the new size.
    SDL_SetWindowSize(platform.window(), 800, 600);
    platform.pumpEvents();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(platform.renderer(), &w, &h);
    if (w == 800 && h == 600) {
        // Drawn into the texture, SDL's OpenGL renderer flips the picture's rows, so pixels on
        // an edge lying exactly on a half pixel (the backdrop's, at this scale) may fall the
        // other way than drawn straight to the screen; nothing else may differ. The software
        // renderer keeps every frame, the reference too.
        const size_t differ = play({-20, 10}, 800 * 600);
        if (GetParam() == Shown::Software) {
            EXPECT_EQ(differ, 0u) << "resized";
        } else {
            EXPECT_LT(differ, 2u * (800 + 600)) << "resized";
        }
    }
}

// Real scenes as they run in a window (tweens, particles, the hint finger, big changes as well as
// small): what the screen shows is each frame drawn straight to it.
TEST_P(WindowRepaintTest, RealScenesRunningShowTheirFrames) {
    res::setRoots({SS_ASSETS_DIR, std::filesystem::path(SS_BINARY_DIR) / "generated"});
    scenes::loadBuildList();
    host::setCurrent(std::make_shared<host::DesktopHost>(host::DesktopConfig{}));
    for (const char* name : {"Fries_2", "Hotdog_5", "Wing_3"}) {
        SCOPED_TRACE(name);
        engine::reset();
        instantiatePrefab("prefabs/AudioManager");
        ASSERT_TRUE(scenes::activateNow(name));
        frames(30);
        long long least = 1LL << 40;
        for (int i = 0; i < 6; ++i) {
            frames(i % 3 + 2);
            const render::FrameStats st = renderer->stats();
            if (!st.unchanged) least = std::min(least, st.repainted);
            expectShownAsAsked(st);
            EXPECT_EQ(shownAgainstStraight(), 0u) << "after frame " << i;
        }
        EXPECT_LT(least, 1280 * 720) << "some frame repaints only a part";
    }
    // The backdrops are shown texel for pixel: on OpenGL they are copied, both ways.
    if (GetParam() != Shown::Software && std::string(platform.rendererName()) == "opengl") {
        EXPECT_GT(blits, 0);
        if (GetParam() == Shown::Blit) {
            EXPECT_GT(keptBlits, 0);
        }
    }
    host::setCurrent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowRepaintTest, testing::Values(Shown::Blit, Shown::SdlCopy, Shown::Software),
                         [](const testing::TestParamInfo<Shown>& p) {
                             return p.param == Shown::Blit      ? "opengl"
                                    : p.param == Shown::SdlCopy ? "opengl_sdl_copy"
                                                                : "software";
                         });

}  // namespace
