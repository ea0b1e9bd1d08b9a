#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/ui/particles.hpp"

using namespace eng;
using testing_support::near;
using testing_support::Rgba;
using testing_support::svgRect;
using testing_support::sceneWith;

namespace {

class RendererTest : public testing_support::RenderTest {};

TEST_F(RendererTest, RotatedTintedHalfTransparentSpriteBlendsOverTheBackground) {
    write("Sprite/square.svg", svgRect(100, 100, "#ff8040"));
    scene(sceneWith(R"({"name": "sq", "rotation": 30, "components": [
        {"type": "RectTransform", "sizeDelta": [200, 200]},
        {"type": "Image", "sprite": "Sprite/square", "color": [0.5, 1, 1, 0.5]}]})"));
    snap();
    // tint × sprite = (0.5, 0.5, 0.25); half of it over half of the background.
    const float in[3] = {0.5f * 0.5f + 0.5f * 0.1f, 0.5f * 0.5f + 0.5f * 0.2f,
                         0.5f * 0.25f + 0.5f * 0.3f};
    struct Probe {
        float dx, dy;
        bool inside;
    } probes[] = {
        {0, 0, true},
        {34.8f, 129.8f, true},   // local (95, 95): inside only because the square is turned
        {-129.8f, 34.8f, true},  // local (-95, 95)
        {95, 95, false},         // inside the unturned square, outside the turned one
        {-110, -20, false},
    };
    for (const Probe& p : probes) {
        Rgba c = at(640 + p.dx, 360 + p.dy);
        if (p.inside)
            EXPECT_TRUE(near(c, in[0], in[1], in[2])) << p.dx << "," << p.dy << " " << c;
        else
            EXPECT_TRUE(near(c, 0.1f, 0.2f, 0.3f)) << p.dx << "," << p.dy << " " << c;
    }
}

TEST_F(RendererTest, NonUniformScaleStretchesAlongTheObjectsAxes) {
    write("Sprite/square.svg", svgRect(100, 100, "#ffffff"));
    scene(sceneWith(
        R"({"name": "sq", "scale": [3, 0.5], "components": [{"type": "Image",
          "sprite": "Sprite/square"}]})"));
    snap();
    EXPECT_TRUE(near(at(640 + 140, 360), 1, 1, 1));
    EXPECT_TRUE(near(at(640 + 160, 360), 0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(near(at(640, 360 + 20), 1, 1, 1));
    EXPECT_TRUE(near(at(640, 360 + 30), 0.1f, 0.2f, 0.3f));
}

// A 60 × 60 frame sprite: a 20-unit red band round a blue middle.
const char* kFrame =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="60" viewBox="0 0 60 60")"
    R"( data-border="20 20 20 20">)"
    R"(<rect x="0" y="0" width="60" height="60" fill="#ff0000"/>)"
    R"(<rect x="20" y="20" width="20" height="20" fill="#0000ff"/></svg>)";

TEST_F(RendererTest, SlicedImageKeepsItsCornerBandsWhenStretched) {
    write("Sprite/frame.svg", kFrame);
    struct Case {
        float w, h;
        float dx, dy;  // from the rectangle's bottom-left corner
        bool red;
    } cases[] = {
        {400, 200, 10, 100, true},  // left band
        {400, 200, 17, 100, true},
        {400, 200, 24, 100, false},   // just past the 20-unit band: stretched it would be 133
        {400, 200, 200, 100, false},  // middle
        {400, 200, 390, 100, true},   // right band
        {400, 200, 200, 190, true},   // top band
        {400, 200, 200, 26, false},
        {400, 200, 10, 10, true},  // corner
        {30, 30, 15, 15, true},    // smaller than its borders: they shrink and meet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.dx << "," << c.dy);
        engine::reset();
        res::clearCache();
        scene(sceneWith(R"({"name": "panel", "components": [
            {"type": "RectTransform", "sizeDelta": [)" +
                        std::to_string(c.w) + ", " + std::to_string(c.h) + R"(]},
            {"type": "Image", "sprite": "Sprite/frame"}]})"));
        world::find("panel")->getComponent<Image>()->type = "sliced";
        snap();
        Rgba px = at(640 - c.w / 2 + c.dx, 360 - c.h / 2 + c.dy);
        if (c.red)
            EXPECT_TRUE(near(px, 1, 0, 0, 8)) << px;
        else
            EXPECT_TRUE(near(px, 0, 0, 1, 8)) << px;
    }
}

TEST_F(RendererTest, SliderAtHalfFillsHalfItsTrough) {
    scene(sceneWith(R"({"name": "bar", "components": [
        {"type": "RectTransform", "sizeDelta": [400, 40]},
        {"type": "Image", "color": "#ffffff"},
        {"type": "Slider", "fillRect": "Canvas/bar/fill", "value": 0.5}],
       "children": [{"name": "fill", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
        {"type": "Image", "color": "#00ff00"}]}]})"));
    snap();
    // The bar spans x 440..840.
    for (float x : {445.f, 540.f, 635.f}) EXPECT_TRUE(near(at(x, 360), 0, 1, 0)) << x;
    for (float x : {645.f, 740.f, 835.f}) EXPECT_TRUE(near(at(x, 360), 1, 1, 1)) << x;
    EXPECT_TRUE(near(at(430, 360), 0.1f, 0.2f, 0.3f));
}

TEST_F(RendererTest, FilledAndAspectKeepingImagesShowTheRightPart) {
    write(
        "Sprite/halves.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="0 0 100 50">)"
        R"(<rect x="0" y="0" width="50" height="50" fill="#ff0000"/>)"
        R"(<rect x="50" y="0" width="50" height="50" fill="#0000ff"/></svg>)");
    scene(sceneWith(R"(
      {"name": "fillRight", "position": [-300, 0, 0], "components": [
        {"type": "RectTransform", "sizeDelta": [200, 100]},
        {"type": "Image", "sprite": "Sprite/halves", "fillAmount": 0.25, "fillOrigin": 1}]},
      {"name": "fit", "position": [300, 0, 0], "components": [
        {"type": "RectTransform", "sizeDelta": [200, 400]},
        {"type": "Image", "sprite": "Sprite/halves", "preserveAspect": true}]})"));
    // (A component's "type" key names the component, so the image type is set here.)
    world::find("fillRight")->getComponent<Image>()->type = "filled";
    snap();
    // Filled from the right, a quarter: only the blue end, x 390..440 of the rectangle 240..440.
    EXPECT_TRUE(near(at(440 - 10, 360), 0, 0, 1, 8));
    EXPECT_TRUE(near(at(440 - 60, 360), 0.1f, 0.2f, 0.3f));
    // Kept aspect: a 200 × 100 picture centred in 200 × 400.
    EXPECT_TRUE(near(at(940 - 50, 360), 1, 0, 0, 8));
    EXPECT_TRUE(near(at(940 + 50, 360), 0, 0, 1, 8));
    EXPECT_TRUE(near(at(940, 360 + 80), 0.1f, 0.2f, 0.3f));
}

TEST_F(RendererTest, OverlayCanvasDrawsAboveCameraCanvases) {
    scene(R"({"objects": [
      {"name": "Top", "components": [{"type": "Canvas", "renderMode": "overlay"}], "children": [
        {"name": "blue", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]},
          {"type": "Image", "color": "#0000ff"}]}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "red", "components": [{"type": "RectTransform", "sizeDelta": [300, 300]},
          {"type": "Image", "color": "#ff0000"}]}]}
    ]})");
    snap();
    EXPECT_TRUE(near(at(640, 360), 0, 0, 1));
    EXPECT_TRUE(near(at(640 + 100, 360), 1, 0, 0));
}

TEST_F(RendererTest, SpritesAreRasterisedAtTheirOnScreenSizeSoEdgesStaySharp) {
    write("Sprite/chip.svg", svgRect(20, 20, "#ffffff"));
    scene(sceneWith(
        R"({"name": "chip", "scale": [10, 10], "components": [{"type": "Image",
          "sprite": "Sprite/chip"}]})"));
    snap();
    // The edge at x = 740 goes from white to the background within about a pixel; a 20-pixel
    // texture stretched ten times would smear it over ten.
    EXPECT_TRUE(near(at(737.5f, 360), 1, 1, 1, 6)) << at(737.5f, 360);
    EXPECT_TRUE(near(at(742.5f, 360), 0.1f, 0.2f, 0.3f, 6)) << at(742.5f, 360);
}

TEST_F(RendererTest, ScaleChangesReuseTexturesWithinTheirBucket) {
    write("Sprite/chip.svg", svgRect(40, 40, "#ffffff"));
    scene(sceneWith(
        R"({"name": "chip", "components": [{"type": "Image", "sprite": "Sprite/chip"}]})"));
    Object* chip = world::find("chip");
    struct Step {
        float scale;
        int rasterised;
    } steps[] = {
        {1.0f, 1},             // first sight
        {1.0f, 0}, {1.1f, 1},  // needs more than it has: the next bucket (1.25)
        {1.2f, 0},             // same bucket
        {1.0f, 0},             // a bigger texture serves a smaller draw
        {0.9f, 0}, {0.4f, 1},  // far smaller: a smaller texture rather than a shimmering one
        {3.0f, 1}, {2.9f, 0},
    };
    for (const Step& s : steps) {
        chip->transform().setLocalScale({s.scale, s.scale, 1});
        renderer().drawFrame();
        EXPECT_EQ(renderer().stats().rasterised, s.rasterised) << "scale " << s.scale;
    }
}

TEST_F(RendererTest, QuadsOfOneTextureGoOutInOneCallWhereNothingBetweenMeetsThem) {
    write("Sprite/a.svg", svgRect(10, 10, "#ff0000"));
    write("Sprite/b.svg", svgRect(10, 10, "#00ff00"));
    // Twenty pictures in a row, `step` units apart (10 wide: under 10 they overlap).
    auto build = [&](bool alternate, int step) {
        std::string kids;
        for (int i = 0; i < 20; ++i) {
            if (i) kids += ",";
            std::string sprite = alternate && i % 2 ? "Sprite/b" : "Sprite/a";
            kids += R"({"name": "i)" + std::to_string(i) + R"(", "position": [)" +
                    std::to_string(i * step - 200) +
                    R"(, 0, 0], "components": [{"type": "Image", "sprite": ")" + sprite + R"("}]})";
        }
        return sceneWith(kids);
    };
    struct Case {
        const char* what;
        bool alternate;
        int step;
        int calls;
    } cases[] = {
        {"one picture", false, 20, 1},
        {"two taking turns, apart", true, 20, 2},
        {"two taking turns, each over the one before", true, 6, 20},
    };
    // The software renderer copies upright pictures one by one instead (no geometry at all).
    const bool software = platform().software();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::reset();
        scene(build(c.alternate, c.step));
        // In full: the unmoved ones would be left out by a repaint of what changed.
        renderer().invalidate();
        snap();
        EXPECT_EQ(renderer().stats().drawCalls, software ? 0 : c.calls);
        EXPECT_EQ(renderer().stats().copied, software ? 20 : 0);
        EXPECT_EQ(renderer().stats().quads, 20);
        if (c.step < 10) {
            // The first green one lies over the red one before it, where the next red one is not.
            EXPECT_TRUE(near(at(640 - 200 + 3, 360), 0, 1, 0)) << at(640 - 200 + 3, 360);
        }
    }
}

TEST_F(RendererTest, UnreadableSpriteShowsThePlaceholderAndLogsOnce) {
    write("Sprite/gone.svg", svgRect(100, 100, "#00ff00"));
    scene(sceneWith(
        R"({"name": "gone", "components": [{"type": "Image", "sprite": "Sprite/gone",
          "color": [1, 1, 1, 1]}]})"));
    std::filesystem::remove(assets / "Sprite/gone.svg");
    log::Capture cap;
    for (int i = 0; i < 3; ++i) snap();
    Rgba c = at(640, 360);
    EXPECT_GT(c.r, 200);
    EXPECT_LT(c.g, 160);
    EXPECT_GT(c.b, 180);
    EXPECT_EQ(cap.count("sprite Sprite/gone"), 1u);
}

TEST_F(RendererTest, TextIsDrawnInItsColourInsideItsRectangle) {
    scene(sceneWith(R"({"name": "label", "components": [
        {"type": "RectTransform", "sizeDelta": [400, 100]},
        {"type": "Text", "text": "HELLO", "fontSize": 60, "color": "#ffff00",
         "outlineColor": "#000000", "outlineWidth": 3}]})"));
    snap();
    int yellow = 0, dark = 0, outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgba c = at(static_cast<float>(x), static_cast<float>(y));
            bool inRect = x >= 440 && x < 840 && y >= 310 && y < 410;
            bool bg = near(c, 0.1f, 0.2f, 0.3f, 2);
            if (!inRect && !bg) ++outside;
            if (inRect && near(c, 1, 1, 0, 10)) ++yellow;
            if (inRect && near(c, 0, 0, 0, 10)) ++dark;
        }
    EXPECT_GT(yellow, 500);  // five capitals of 60 px
    EXPECT_GT(dark, 200);    // their outline
    EXPECT_EQ(outside, 0);
}

TEST_F(RendererTest, ParticlesAreDrawnAsTintedQuads) {
    scene(sceneWith(R"({"name": "fx", "components": [
        {"type": "ParticleSystem", "burst": 1, "speed": 0, "lifetime": 10, "startSize": 50,
          "endSize": 50,
         "startColor": "#ff0000", "endColor": "#ff0000", "color": [1, 1, 1, 0.5]}]})"));
    snap();
    EXPECT_TRUE(near(at(640, 360), 0.5f + 0.05f, 0.1f, 0.15f)) << at(640, 360);
    EXPECT_TRUE(near(at(640 + 30, 360), 0.1f, 0.2f, 0.3f));
}

TEST_F(RendererTest, HeadlessFramesAreDrawnOnlyWhenAskedFor) {
    scene(sceneWith(
        R"({"name": "sq", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]},
          {"type": "Image"}]})"));
    auto before = renderer().framesDrawn();
    frames(3);
    EXPECT_EQ(renderer().framesDrawn(), before);
    renderer().requestFrame();
    frame();
    EXPECT_EQ(renderer().framesDrawn(), before + 1);
    EXPECT_EQ(renderer().stats().quads, 1);
    frame();
    EXPECT_EQ(renderer().framesDrawn(), before + 1);
}

// Sizes from scene data are any float; every conversion to pixels stays in range (the
// sanitizer build checks the conversions themselves).
TEST_F(RendererTest, AbsurdSizesFromSceneDataDrawWithoutFailing) {
    write("Sprite/tile.svg", svgRect(10, 10, "#00ff00"));
    scene(sceneWith(R"({"name": "wide text", "components": [
        {"type": "RectTransform", "sizeDelta": [1e30, 100]},
        {"type": "Text", "text": "HELLO", "fontSize": 2000000000, "outlineColor": "#000000",
         "outlineWidth": 1e30}]},
      {"name": "sparks", "components": [{"type": "ParticleSystem", "rate": 1e30, "loop": true,
         "lifetime": 1e30, "speed": 1e30, "startSize": 1e30}]},
      {"name": "tiles", "components": [{"type": "RectTransform", "sizeDelta": [1e30, 1e30]},
         {"type": "Image", "sprite": "Sprite/tile"}]})"));
    for (int i = 0; i < 5; ++i) {
        frame();
        snap();
    }
    auto* sparks = world::find("sparks")->getComponent<ParticleSystem>();
    EXPECT_LE(sparks->particleCount(), sparks->maxParticles);
}

}  // namespace
