// Touches against sprite alpha. No window here: the masks are made without video.
#include <gtest/gtest.h>

#include "engine/core/object.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprites.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"
#include "engine_fixture.hpp"

using namespace eng;

namespace {

// A 200 × 200 ring: opaque between radius 65 and 95, a transparent hole inside.
const char* kRing =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">)"
    R"(<circle cx="100" cy="100" r="80" fill="none" stroke="#3b2418" stroke-width="30"/></svg>)";

class AlphaHitTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        screen::setSize(1280, 720);
        render::clearAlphaMasks();
        render::installAlphaSampler();
        write("Sprite/ring.svg", kRing);
    }
    void TearDown() override {
        ui::setAlphaSampler(nullptr);
        render::clearAlphaMasks();
        EngineTest::TearDown();
    }
    // "under" fills the screen beneath the ring.
    void build(float threshold, bool ringTarget) {
        std::string ring = R"({"type": "Image", "sprite": "Sprite/ring", "raycastTarget": )" +
                           std::string(ringTarget ? "true" : "false") +
                           R"(, "alphaHitTestMinimumThreshold": )" + std::to_string(threshold) +
                           "}";
        write("scenes/H.json",
              R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
          "children": [
            {"name": "under", "components": [
              {"type": "RectTransform", "sizeDelta": [1280, 720]}, {"type": "Image"}]},
            {"name": "ring", "components": [)" +
                  ring + "]}]}]}");
        ASSERT_TRUE(scenes::activateNow("H"));
        frame();
    }
    std::string hit(float x, float y) {
        Graphic* g = ui::raycast({x, y});
        return g ? g->object().name : "";
    }
};

TEST_F(AlphaHitTest, ThresholdDecidesWhetherTheHoleCounts) {
    struct Case {
        float threshold;
        bool target;
        float dx, dy;
        const char* expect;
    } cases[] = {
        {0.5f, true, 0, 0, "under"},  // the hole lets the touch through
        {0.0f, true, 0, 0, "ring"},   // no threshold: the whole rectangle is the ring's
        {0.5f, true, 80, 0, "ring"},  // on the band
        {0.5f, true, 0, -80, "ring"},
        {0.5f, true, 98, 98, "under"},  // the transparent corner of the rectangle
        {0.0f, false, 80, 0, "under"},  // not a raycast target: touches reach what lies below
        {0.5f, false, 80, 0, "under"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " target " << c.target
                                        << " at " << c.dx << "," << c.dy);
        engine::reset();
        build(c.threshold, c.target);
        EXPECT_EQ(hit(640 + c.dx, 360 + c.dy), c.expect);
    }
}

TEST_F(AlphaHitTest, MaskFollowsTheObjectsTurnAndScale) {
    build(0.5f, true);
    Object* ring = world::find("ring");
    ring->transform().setLocalScale({2, 0.5f, 1});
    // The band on the x axis is now 130..190 units out; on the y axis 32..48.
    EXPECT_EQ(hit(640 + 160, 360), "ring");
    EXPECT_EQ(hit(640 + 80, 360), "under");
    EXPECT_EQ(hit(640, 360 + 40), "ring");
    ring->transform().setLocalEulerAngles({0, 0, 90});
    EXPECT_EQ(hit(640, 360 + 160), "ring");
    EXPECT_EQ(hit(640 + 160, 360), "under");
}

// A 100 × 100 frame piece: opaque bands 0..30 and 70..100 across, clear between; sliced with
// 30-unit borders and drawn 300 wide, or kept in proportion in a wide rectangle.
TEST_F(AlphaHitTest, TouchesFollowTheDrawingOfSlicedAndProportionedImages) {
    write("Sprite/bands.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100" data-border="30 0 30 0">)"
          R"(<rect x="0" y="0" width="30" height="100" fill="#3b2418"/><rect x="70" y="0" width="30" height="100" fill="#3b2418"/></svg>)");
    struct Case {
        const char* type;
        bool aspect;
        float x;  // from the rectangle's left edge (rectangle 300 × 100 centred on screen)
        const char* expect;
    } cases[] = {
        {"sliced", false, 15, "bands"},   // the left border, drawn at its own size
        {"sliced", false, 60, "under"},   // the stretched clear middle (not the sprite's 20 %)
        {"sliced", false, 285, "bands"},  // the right border
        {"simple", false, 60, "bands"},   // stretched: 20 % across is the opaque band
        {"simple", true, 60, "under"},    // kept in proportion: nothing is drawn there
        {"simple", true, 115, "bands"},   // the 100-wide drawing starts at 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << (c.aspect ? " aspect" : "") << " at " << c.x);
        engine::reset();
        write("scenes/S.json",
              std::string(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "under", "components": [{"type": "RectTransform", "sizeDelta": [1280, 720]}, {"type": "Image"}]},
            {"name": "bands", "components": [{"type": "RectTransform", "sizeDelta": [300, 100]},
              {"type": "Image", "sprite": "Sprite/bands", "alphaHitTestMinimumThreshold": 0.5, "imageType": ")") +
                  c.type + R"(", "preserveAspect": )" + (c.aspect ? "true" : "false") + "}]}]}]}");
        ASSERT_TRUE(scenes::activateNow("S"));
        frame();
        EXPECT_EQ(hit(640 - 150 + c.x, 360), c.expect);
    }
}

TEST_F(AlphaHitTest, SampledAlphaMatchesTheArt) {
    build(0.5f, true);
    Sprite ring = world::find("ring")->getComponent<Image>()->sprite;
    EXPECT_LT(render::sampleAlpha(ring, 0.5f, 0.5f), 0.01f);
    EXPECT_GT(render::sampleAlpha(ring, 0.9f, 0.5f), 0.99f);
    EXPECT_GT(render::sampleAlpha(ring, 0.5f, 0.1f), 0.99f);  // v up: the bottom of the band
    EXPECT_LT(render::sampleAlpha(ring, 0.02f, 0.02f), 0.01f);
    EXPECT_FLOAT_EQ(render::sampleAlpha(Sprite(), 0.5f, 0.5f), 1.0f);
}

// A 30,000-unit-wide sprite's mask at full size would take gigabytes; it follows the picture cap
// and still answers where the art is.
TEST_F(AlphaHitTest, AHugeSpritesMaskFollowsThePictureCap) {
    write("Sprite/wide.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="30000" height="100">)"
          R"(<rect x="0" y="0" width="15000" height="100" fill="#3b2418"/></svg>)");
    write("scenes/W.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [
        {"name": "under", "components": [{"type": "RectTransform", "sizeDelta": [1280, 720]}, {"type": "Image"}]},
        {"name": "wide", "components": [{"type": "RectTransform", "sizeDelta": [1200, 100]},
          {"type": "Image", "sprite": "Sprite/wide", "alphaHitTestMinimumThreshold": 0.5}]}]}]})");
    ASSERT_TRUE(scenes::activateNow("W"));
    frame();
    EXPECT_EQ(hit(640 - 300, 360), "wide");
    EXPECT_EQ(hit(640 + 300, 360), "under");
    int w = 0, h = 0;
    render::detail::alphaMaskSize(Sprite::load("Sprite/wide"), w, h);
    EXPECT_GT(w, 0);
    EXPECT_LE(w, 2048);
    EXPECT_LE(h, 2048);
}

// The crash of the SVG reader on this file is never reached: touches on it just count.
TEST_F(AlphaHitTest, AnUnsafeSpriteIsNeverRasterisedForItsMask) {
    write("Sprite/bad.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200"><defs>)"
          R"(<linearGradient id="g"><stop offset="101e300%" stop-color="#fff"/></linearGradient>)"
          R"~(</defs><rect width="200" height="200" fill="url(#g)"/></svg>)~");
    log::Capture logs;
    write("scenes/B.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "bad", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]},
          {"type": "Image", "sprite": "Sprite/bad", "alphaHitTestMinimumThreshold": 0.5}]}]}]})");
    scenes::activateNow("B");
    frame();
    EXPECT_EQ(hit(640, 360), "bad");
    EXPECT_EQ(logs.count("101e300"), 1u);
}

}  // namespace

