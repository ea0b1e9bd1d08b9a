/*
 * Builds image shapes by hand and checks the quads that imageQuads cuts them into, both corner
 * positions and texture coordinates, without a scene or a window. Each quad test fills a shape
 * through one helper, sets the fields its image type needs and reads the resulting vector. Where a
 * test indexes the quads, their order matters: the sliced grid starts at the bottom left and ends
 * at the top right. The last test covers fitAspect, which works on plain rectangles.
 */
#include "engine/render/geometry.hpp"

#include <gtest/gtest.h>

using namespace eng;
using namespace eng::render;

namespace {

ImageShape shape(ImageType type, Rect r, float nw, float nh) {
    ImageShape s;
    s.type = type;
    s.rect = r;
    s.nativeW = nw;
    s.nativeH = nh;
    return s;
}

// The union of the quads covers the rectangle exactly once (no gaps, no overlaps).
float coveredArea(const std::vector<LocalQuad>& q) {
    float a = 0;
    for (auto& x : q) a += (x.x1 - x.x0) * (x.y1 - x.y0);
    return a;
}

TEST(ImageGeometry, SlicedCutsAtTheBordersAndStretchesOnlyTheMiddle) {
    ImageShape s = shape(ImageType::Sliced, {-200, -50, 400, 100}, 60, 40);
    // The order is left, bottom, right, top, as the corner checks below show: 20 by 10 at the
    // bottom left, 15 by 5 at the top right.
    const float border[4] = {20, 10, 15, 5};
    std::copy(border, border + 4, s.border);
    std::vector<LocalQuad> q;
    imageQuads(s, q);
    ASSERT_EQ(q.size(), 9u);
    EXPECT_FLOAT_EQ(coveredArea(q), 400 * 100);
    // Bottom-left corner: border sized, sprite corner.
    EXPECT_FLOAT_EQ(q[0].x1 - q[0].x0, 20);
    EXPECT_FLOAT_EQ(q[0].y1 - q[0].y0, 10);
    EXPECT_FLOAT_EQ(q[0].u1, 20.0f / 60);
    EXPECT_FLOAT_EQ(q[0].v1, 10.0f / 40);
    // Top-right corner.
    EXPECT_FLOAT_EQ(q[8].x0, 200 - 15);
    // The rectangle is centred on zero, so its top edge is at 50 and the corner piece starts at
    // 45.
    EXPECT_FLOAT_EQ(q[8].y0, 50 - 5);
    EXPECT_FLOAT_EQ(q[8].u0, 1 - 15.0f / 60);
    EXPECT_FLOAT_EQ(q[8].v0, 1 - 5.0f / 40);
}

TEST(ImageGeometry, SlicedBordersShrinkInProportionWhenTheRectIsSmaller) {
    ImageShape s = shape(ImageType::Sliced, {0, 0, 30, 100}, 60, 60);
    // Left and right need 60 units but have 30, so both are halved. Bottom and top need 40 of 100
    // and keep their size, which leaves three rows of two columns.
    const float border[4] = {20, 20, 40, 20};
    std::copy(border, border + 4, s.border);
    std::vector<LocalQuad> q;
    imageQuads(s, q);
    EXPECT_FLOAT_EQ(coveredArea(q), 30 * 100);
    // 20 : 40 kept over 30 units: 10 and 20; no middle column.
    EXPECT_FLOAT_EQ(q[0].x1, 10);
    EXPECT_EQ(q.size(), 6u);
    for (auto& x : q) EXPECT_TRUE(x.x1 <= 10 + 1e-4f || x.x0 >= 10 - 1e-4f);
}

TEST(ImageGeometry, FilledShowsTheFillAmountFromItsOrigin) {
    // Origin 0 fills from the left or bottom, 1 from the right or top. The texture is cut by the
    // same share as the rectangle, so the picture is uncovered, not squeezed.
    struct Case {
        bool vertical;
        int origin;
        float amount;
        LocalQuad expect;
    } cases[] = {
        {false, 0, 0.25f, {0, 0, 25, 50, 0, 0, 0.25f, 1}},
        {false, 1, 0.25f, {75, 0, 100, 50, 0.75f, 0, 1, 1}},
        {true, 0, 0.5f, {0, 0, 100, 25, 0, 0, 1, 0.5f}},
        {true, 1, 0.5f, {0, 25, 100, 50, 0, 0.5f, 1, 1}},
        {false, 0, 1.5f, {0, 0, 100, 50, 0, 0, 1, 1}},  // clamped
    };
    for (const Case& c : cases) {
        ImageShape s = shape(ImageType::Filled, {0, 0, 100, 50}, 10, 10);
        s.fillVertical = c.vertical;
        s.fillOrigin = c.origin;
        s.fillAmount = c.amount;
        std::vector<LocalQuad> q;
        imageQuads(s, q);
        ASSERT_EQ(q.size(), 1u);
        const float got[8] = {q[0].x0, q[0].y0, q[0].x1, q[0].y1,
                              q[0].u0, q[0].v0, q[0].u1, q[0].v1};
        const float want[8] = {c.expect.x0, c.expect.y0, c.expect.x1, c.expect.y1,
                               c.expect.u0, c.expect.v0, c.expect.u1, c.expect.v1};
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "value " << i;
    }
    ImageShape empty = shape(ImageType::Filled, {0, 0, 100, 50}, 10, 10);
    // Nothing to show must give no quad at all, not one of zero width.
    empty.fillAmount = 0;
    std::vector<LocalQuad> q;
    imageQuads(empty, q);
    EXPECT_TRUE(q.empty());
}

TEST(ImageGeometry, TiledRepeatsAtNativeSizeAndCutsTheLastTiles) {
    // 250 units hold two and a half tiles of 100, so the third quad is 50 wide and shows half the
    // texture.
    ImageShape s = shape(ImageType::Tiled, {0, 0, 250, 100}, 100, 100);
    std::vector<LocalQuad> q;
    imageQuads(s, q);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[2].x0, 200);
    EXPECT_FLOAT_EQ(q[2].x1, 250);
    EXPECT_FLOAT_EQ(q[2].u1, 0.5f);
    // A runaway tile count falls back to one stretched picture.
    ImageShape huge = shape(ImageType::Tiled, {0, 0, 1e6f, 1e6f}, 1, 1);
    // Without this the three tiles above could count towards the size checked next.
    q.clear();
    imageQuads(huge, q, 100);
    EXPECT_EQ(q.size(), 1u);
}

TEST(ImageGeometry, PreserveAspectFitsInsideAndFollowsThePivot) {
    // A 2:1 picture in 200 by 400 is limited by its width and becomes 200 by 100. The pivot shares
    // out the 300 units left over: 0.5 puts it at 150, 0 at the bottom. In the last case the
    // height limits, and pivot 1 moves it right by all 200 spare units.
    EXPECT_EQ(fitAspect({0, 0, 200, 400}, 100, 50, {0.5f, 0.5f}), (Rect{0, 150, 200, 100}));
    EXPECT_EQ(fitAspect({0, 0, 200, 400}, 100, 50, {0.5f, 0.0f}), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(fitAspect({0, 0, 400, 100}, 100, 50, {1.0f, 0.5f}), (Rect{200, 0, 200, 100}));
}

}  // namespace
