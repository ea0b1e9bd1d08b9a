// The washing scene played by a child's hand (the tap, a potato dragged into the basin and rubbed,
// let go) with only what changed repainted: every picture along the way is the one the same frame
// drawn in full gives, on OpenGL and on the software renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cooking/scene_fixture.hpp"
#include "engine/core/world.hpp"
#include "engine/render/platform.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprites.hpp"

using namespace eng;

namespace {

class RepaintPlayTest : public testing_support::CookingSceneTest,
                        public testing_support::OwnRenderer,
                        public testing::WithParamInterface<bool> {
  protected:
    RepaintPlayTest()
        : CookingSceneTest({.name = "Fries_1", .dataTag = "repaint-play", .patience = 600, .standIns = {"Fries_2"}}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openOwn(GetParam()));
        if (IsSkipped()) return;
        render::clearAlphaMasks();
        ASSERT_NO_FATAL_FAILURE(CookingSceneTest::SetUp());
        engine::addSystem(renderer.get());
    }
    void TearDown() override {
        dropOwn();
        CookingSceneTest::TearDown();
        platform.close();
    }
    // This frame repainted where it changed, then drawn in full: the same picture.
    void same(const std::string& when) {
        SCOPED_TRACE(when);
        const std::vector<std::uint8_t> kept = drawnPicture();
        const render::FrameStats st = renderer->stats();
        renderer->invalidate();
        const std::vector<std::uint8_t> full = drawnPicture();
        ASSERT_EQ(kept.size(), full.size());
        size_t differ = 0;
        for (size_t i = 0; i < kept.size(); i += 4) differ += std::memcmp(&kept[i], &full[i], 4) != 0;
        EXPECT_EQ(differ, 0u) << "repainted " << st.repainted << " pixels";
        if (!st.unchanged) least = std::min(least, st.repainted);
    }
    long long least = 1LL << 40;
};

TEST_P(RepaintPlayTest, TapDragRubAndLetGoRepaintExactly) {
    same("the first frame");
    hand.tap(screenOf(*world::find("tap")));
    frames(90);  // the water runs: the potatoes' turn
    same("the tap running");
    Object* potato = world::find("potato_0");
    ASSERT_NE(potato, nullptr);
    const Vec2 from = screenOf(*potato), to = screenOf(*world::find("water"));
    hand.press(from);
    for (int k = 1; k <= 10; ++k) {
        hand.moveTo(from + (to - from) * (static_cast<float>(k) / 10.0f), 2);
        same("dragged, step " + std::to_string(k));
    }
    EXPECT_GT((screenOf(*potato) - from).length(), 50.0f) << "the potato came along";
    // Fast, clumsy rubbing: wide swipes, a picture every few.
    for (int k = 0; k < 24; ++k) {
        hand.moveTo(to + Vec2{k % 2 == 0 ? 120.0f : -120.0f, k % 3 == 0 ? 20.0f : -10.0f}, 1);
        if (k % 3 == 0) same("rubbed, swipe " + std::to_string(k));
    }
    hand.release();
    for (int k = 0; k < 4; ++k) {
        frames(7);
        same("let go, " + std::to_string(k));
    }
    EXPECT_LT(least, 1280 * 720 / 2) << "a frame of the play repaints only a part";
}

INSTANTIATE_TEST_SUITE_P(Renderers, RepaintPlayTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "software" : "opengl"; });

}  // namespace
