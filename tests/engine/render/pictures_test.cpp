/*
 * Compares pixels drawn by a headless renderer with expected colours: screenshots saved as PNG,
 * camera captures held as textures, and sprites built from raw bytes at run time. Most tests load
 * a scene with scene(), which also runs its first frame, then read the screen back with snap() or
 * load the written file. A requested screenshot is drawn by the next frame but written later, so
 * waitForScreenshots() has to come before a look at the file. The last tests open a platform of
 * their own, because they close it or need it before its drawing target exists.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/render/png_writer.hpp"
#include "engine/render/render_fixture.hpp"

using namespace eng;
using testing_support::near;
using testing_support::pixelAt;
using testing_support::Rgba;

namespace {

// A red 200 × 200 square in the middle of a dark camera canvas, and a blue square on an overlay
// canvas over it.
const char* kScene = R"({"objects": [
  {"name": "cam", "position": [0, 0, -100],
   "components": [{"type": "Camera", "backgroundColor": [0.1, 0.2, 0.3, 1]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "red", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]},
      {"type": "Image", "color": "#ff0000"}]},
    {"name": "green", "position": [400, 0, 0], "components": [{"type": "RectTransform",
      "sizeDelta": [100, 100]}, {"type": "Image", "color": "#00ff00"}]}]},
  {"name": "Hud", "components": [{"type": "Canvas", "renderMode": "overlay"}], "children": [
    {"name": "blue", "components": [{"type": "RectTransform", "sizeDelta": [40, 40]},
      {"type": "Image", "color": "#0000ff"}]}]}
]})";

class PicturesTest : public testing_support::RenderTest {};

TEST_F(PicturesTest, ScreenshotWritesThePictureAsPng) {
    scene(kScene);
    auto file = assets / "shot.png";
    // Unlike requestScreenshot(), this call needs no frame and no wait: the file is read right
    // after it returns.
    ASSERT_TRUE(renderer().screenshot(file.string()));
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 100u);
    SDL_Surface* raw = IMG_Load(file.string().c_str());
    ASSERT_NE(raw, nullptr);
    // IMG_Load may give another pixel layout; pixelAt needs the bytes in the order red, green,
    // blue, alpha.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 1280);
    EXPECT_EQ(s->h, 720);
    // pixelAt takes rows of w * 4 bytes, so copying pitch * h bytes relies on rows without
    // padding, as 32-bit SDL surfaces have them.
    std::vector<std::uint8_t> px(static_cast<const std::uint8_t*>(s->pixels),
                                 static_cast<const std::uint8_t*>(s->pixels) + s->pitch * s->h);
    // 60 pixels right of the centre is inside the red square (100 to each side) but outside the
    // blue one (20 to each side).
    EXPECT_TRUE(near(pixelAt(px, s->w, s->h, 640 + 60, 360), 1, 0, 0));
    EXPECT_TRUE(near(pixelAt(px, s->w, s->h, 640, 360), 0, 0, 1));
    EXPECT_TRUE(near(pixelAt(px, s->w, s->h, 10, 10), 0.1f, 0.2f, 0.3f));
    SDL_FreeSurface(s);
}

TEST_F(PicturesTest, ScreenshotToAnUnwritablePathFailsWithOneLine) {
    scene(kScene);
    log::Capture cap;
    // The directories do not exist, so the file cannot be created; that must give false and a
    // single log line.
    EXPECT_FALSE(renderer().screenshot((assets / "no/such/dir/shot.png").string()));
    EXPECT_EQ(cap.count("screenshot"), 1u);
}

TEST_F(PicturesTest, RequestedShotIsTheStepsOwnFrameDrawnOnce) {
    scene(kScene);
    auto a = assets / "a.png", b = assets / "b.png";
    const auto drawn = renderer().framesDrawn();
    renderer().requestScreenshot(a.string());
    renderer().requestScreenshot(b.string());  // two names for one moment share the picture
    frame();
    // Both requests and the frame itself are served by one drawing, so the count rises by one, not
    // by two or three.
    EXPECT_EQ(renderer().framesDrawn(), drawn + 1);
    // This draws once more, but nothing has moved since the frame, so the result must match the
    // files byte for byte.
    snap();  // what that frame showed
    std::vector<std::uint8_t> want = pixels;
    // The game goes on before the files are written: they still show the frame they asked for.
    world::find("red")->transform().setLocalPosition({-400, 0, 0});
    frame();
    renderer().waitForScreenshots();
    for (const auto& f : {a, b}) {
        SCOPED_TRACE(f.string());
        int w = 0, h = 0;
        std::vector<std::uint8_t> got = testing_support::loadPng(f, w, h);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        EXPECT_TRUE(got == want);
        // A finished shot leaves no partly written file beside it under this name.
        EXPECT_FALSE(std::filesystem::exists(f.string() + ".part"));
    }
    // Nothing asked for: the next frame writes nothing more.
    std::filesystem::remove(a);
    frame();
    renderer().waitForScreenshots();
    EXPECT_FALSE(std::filesystem::exists(a));
}

TEST_F(PicturesTest, ManyShotsInARowAreAllWrittenAndFailuresLogOneLineEach) {
    scene(kScene);
    log::Capture cap;
    // More than the queue holds, so the loop has to wait for the writer at least once.
    const int n = static_cast<int>(render::PngWriter::kMaxPending) * 3;
    for (int i = 0; i < n; ++i) {
        renderer().requestScreenshot((assets / ("s" + std::to_string(i) + ".png")).string());
        // The failing request shares its frame with s1.png, so this also shows that one bad path
        // does not spoil the good file of the same moment.
        if (i == 1) renderer().requestScreenshot((assets / "no/such/dir/x.png").string());
        frame();
    }
    renderer().waitForScreenshots();
    for (int i = 0; i < n; ++i) {
        int w = 0, h = 0;
        EXPECT_FALSE(testing_support::loadPng(assets / ("s" + std::to_string(i) + ".png"), w, h).empty()) << i;
    }
    // Of the n + 1 requests only the one with the missing directory may log, and the next check
    // ties that line to its path.
    EXPECT_EQ(cap.count("screenshot"), 1u);
    EXPECT_EQ(cap.count("no/such/dir/x.png"), 1u);
    // The writer reports a missing directory and does not create it.
    EXPECT_FALSE(std::filesystem::exists(assets / "no/such/dir"));
}

TEST_F(PicturesTest, CameraCaptureShowsTheCameraCanvasesAtTheTexturesSize) {
    scene(kScene);
    struct Case {
        int w, h;
    } cases[] = {{320, 180}, {640, 640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        auto tex = renderer().renderCamera(c.w, c.h);
        ASSERT_NE(tex, nullptr);
        // Four bytes per pixel and no padding between rows, which is the layout pixelAt indexes.
        ASSERT_EQ(tex->pixels().size(), static_cast<size_t>(c.w) * c.h * 4);
        // The view keeps its 720 canvas units of height: k pixels per unit.
        float k = static_cast<float>(c.h) / 720.0f;
        float cx = c.w / 2.0f, cy = c.h / 2.0f;
        auto px = [&](float x, float y) { return pixelAt(tex->pixels(), c.w, c.h, x, y); };
        EXPECT_TRUE(near(px(cx, cy), 1, 0, 0)) << px(cx, cy);  // no overlay: red, not blue
        // The red square ends 100 units from the centre, so 90 and 110 units fall on either side
        // of its edge. At 320 x 180, k is 0.25: the samples lie 22.5 and 27.5 pixels out and the
        // edge 25.
        EXPECT_TRUE(near(px(cx + 90 * k, cy), 1, 0, 0));
        EXPECT_TRUE(near(px(cx + 110 * k, cy), 0.1f, 0.2f, 0.3f));
        // Half the view's width in canvas units must reach past the green square, which spans 350
        // to 450. At 320 x 180 it is 320 / 0.25 / 2 = 640, so green is checked; at 640 x 640 it is
        // about 360, so the sample at 400 would lie outside the picture.
        if (c.w / k / 2 > 450) {
            EXPECT_TRUE(near(px(cx + 400 * k, cy), 0, 1, 0));
        }
        EXPECT_TRUE(near(px(1, 1), 0.1f, 0.2f, 0.3f));
    }
    // The screen picture is untouched by the capture.
    snap();
    EXPECT_TRUE(near(at(640, 360), 0, 0, 1));
}

TEST_F(PicturesTest, CaptureIsUsableAsASprite) {
    scene(kScene);
    // 128 x 72 has the screen's own shape, so at ten times the size each thing lands where the
    // screen itself would show it.
    auto tex = renderer().renderCamera(128, 72);
    ASSERT_NE(tex, nullptr);
    ASSERT_TRUE(tex->sprite());
    EXPECT_EQ(tex->sprite().width(), 128);
    // Show it, ten times enlarged, on the overlay canvas.
    Object* shown = Object::create("shown", world::find("Hud"));
    shown->addComponent<RectTransform>()->sizeDelta = {1280, 720};
    shown->addComponent<Image>()->sprite = tex->sprite();
    // The blue square would otherwise cover the centre, where the capture's red is sampled.
    world::find("blue")->setActive(false);
    snap();
    EXPECT_TRUE(near(at(640, 360), 1, 0, 0, 8)) << at(640, 360);
    // Green sits 400 units right of the centre: 40 pixels in the capture at k = 0.1, and 400 again
    // once enlarged.
    EXPECT_TRUE(near(at(640 + 400, 360), 0, 1, 0, 8));
    EXPECT_TRUE(near(at(40, 40), 0.1f, 0.2f, 0.3f, 8));
}

TEST_F(PicturesTest, RuntimeSpriteShowsItsPixelsAndUpdatesInPlace) {
    std::vector<std::uint8_t> px(4 * 4 * 4);
    auto paint = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
            px[i + 3] = 255;
        }
    };
    paint(255, 0, 255);
    Sprite s = render::makeRuntimeSprite("swatch", px.data(), 4, 4);
    ASSERT_TRUE(s);
    // The sprite is made before the scene is loaded and must still be usable after it.
    scene(
        R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
          "children": [{"name": "sw"}]}]})");
    Object* sw = world::find("sw");
    sw->addComponent<RectTransform>()->sizeDelta = {100, 100};
    sw->addComponent<Image>()->sprite = s;
    snap();
    EXPECT_TRUE(near(at(640, 360), 1, 0, 1));
    paint(0, 255, 255);
    Sprite again = render::makeRuntimeSprite("swatch", px.data(), 4, 4);
    // The same name gives a sprite equal to the first, so the Image keeps the one it has and still
    // shows the new pixels.
    EXPECT_TRUE(again == s);
    snap();
    EXPECT_TRUE(near(at(640, 360), 0, 1, 1));
    // The Image still refers to the sprite after its release, so the next drawing has to cope with
    // a name that has no pixels.
    render::releaseRuntimeSprite("swatch");
    log::Capture cap;
    snap();
    EXPECT_EQ(cap.count("swatch"), 1u);  // the placeholder, said once
}

TEST_F(PicturesTest, BadRuntimeSpriteIsRefused) {
    log::Capture cap;
    std::uint8_t one[4] = {0, 0, 0, 0};
    EXPECT_FALSE(render::makeRuntimeSprite("bad", nullptr, 4, 4));
    EXPECT_FALSE(render::makeRuntimeSprite("bad", one, 0, 1));
    // One line for each refusal: the null pixels and the zero width.
    EXPECT_EQ(cap.count("runtime sprite bad"), 2u);
}

}  // namespace

namespace {

// Its own platform, to close and reopen under a live renderer.
class ReopenTest : public testing_support::EngineTest {};

TEST_F(ReopenTest, RendererAndCapturesSurviveThePlatformGoingAway) {
    render::Platform platform;
    render::PlatformConfig cfg;
    cfg.headless = true;
    cfg.width = 320;
    cfg.height = 180;
    ASSERT_TRUE(platform.open(cfg));
    write("Sprite/dot.svg", testing_support::svgRect(20, 20, "#ff0000"));
    write("scenes/R.json",
          R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "dot", "components": [{"type": "Image", "sprite": "Sprite/dot"}]}]}]})");
    ASSERT_TRUE(scenes::activateNow("R"));
    auto renderer = std::make_unique<render::Renderer>(platform);
    auto capture = renderer->renderCamera(64, 36);
    ASSERT_NE(capture, nullptr);
    renderer->drawFrame();

    platform.close();
    renderer->drawFrame();  // nothing to draw on: quietly nothing
    // The capture's texture went with the platform, and opening the platform again comes only
    // after this check.
    EXPECT_FALSE(capture->valid());
    ASSERT_TRUE(platform.open(cfg));
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    renderer->drawFrame();  // textures remade on the new renderer
    ASSERT_TRUE(renderer->readPixels(px, w, h));
    ui::layoutCanvases();
    // The canvas scales 720 units to 180 pixels: the 20-unit dot is 5 pixels wide.
    EXPECT_TRUE(near(pixelAt(px, w, h, 160, 90), 1, 0, 0)) << pixelAt(px, w, h, 160, 90);

    // A capture made after the reopening works like one made before it.
    auto second = renderer->renderCamera(64, 36);
    ASSERT_NE(second, nullptr);
    renderer.reset();  // captures outliving their renderer go blank, and can still be dropped
    EXPECT_FALSE(second->valid());
    second.reset();
    // This one has outlived both the platform's closing and its renderer.
    capture.reset();
}

TEST_F(ReopenTest, DeferredTargetIsMadeByTheFirstPictureOnly) {
    render::Platform platform;
    render::PlatformConfig cfg;
    cfg.headless = true;
    cfg.deferTarget = true;
    cfg.width = 320;
    cfg.height = 180;
    ASSERT_TRUE(platform.open(cfg));
    EXPECT_TRUE(platform.isOpen());
    EXPECT_FALSE(platform.realized());
    EXPECT_EQ(screen::width(), 320);  // layout needs the size before anything is drawn
    EXPECT_EQ(screen::height(), 180);
    write("Sprite/dot.svg", testing_support::svgRect(20, 20, "#ff0000"));
    write("scenes/R.json",
          R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "dot", "components": [{"type": "Image", "sprite": "Sprite/dot"}]}]}]})");
    ASSERT_TRUE(scenes::activateNow("R"));
    render::Renderer renderer(platform);
    engine::addSystem(&renderer);
    engine::runFrames(5, 1.0 / 60);  // headless frames nobody looks at
    // Neither pumping events nor clearing caches may create the target as a side effect.
    platform.pumpEvents();
    renderer.clearCaches();
    EXPECT_FALSE(platform.realized());
    EXPECT_EQ(renderer.framesDrawn(), 0u);

    // The request is what makes the next step draw; the five frames before it drew nothing, as the
    // zero count shows.
    renderer.requestFrame();
    engine::step(1.0 / 60);
    EXPECT_TRUE(platform.realized());
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer.readPixels(px, w, h));
    EXPECT_EQ(w, 320);
    EXPECT_TRUE(near(pixelAt(px, w, h, 160, 90), 1, 0, 0)) << pixelAt(px, w, h, 160, 90);
    // The engine was given the address of a local renderer, so it has to let go before the
    // renderer is destroyed.
    engine::removeSystem(&renderer);
}

}  // namespace
