// The software renderer's copies of pictures at their on-screen size: the pixels a quad fills and
// the colours it gets there are OpenGL's.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/render/resample.hpp"

namespace {

using eng::render::PixelRect;
using eng::render::TexelMap;

struct Texel {
    std::uint8_t r, g, b, a;
};

// A w × h picture whose texel (x, y) is (x * 10, y * 10, 7, alpha).
std::vector<std::uint8_t> numbered(int w, int h, std::uint8_t alpha = 255) {
    std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 10);
            p[1] = static_cast<std::uint8_t>(y * 10);
            p[2] = 7;
            p[3] = alpha;
        }
    return px;
}

Texel at(const std::vector<std::uint8_t>& px, int w, int x, int y) {
    const std::uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(PixelsInside, ArePixelsWhoseCentresTheQuadCovers) {
    const PixelRect screen{0, 0, 1280, 720};
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        PixelRect want;
    } cases[] = {
        {"whole pixels", 10, 20, 110, 70, {10, 20, 110, 70}},
        {"corners given the other way round", 110, 70, 10, 20, {10, 20, 110, 70}},
        {"a centre on the left edge is in, on the right edge out", 0.5f, 0.2f, 10.5f, 2.2f, {0, 0, 10, 2}},
        {"a centre on the bottom edge (y down) is in, on the top edge out", 0.2f, 0.5f, 2.2f, 10.5f, {0, 1, 2, 11}},
        {"fractions either side of a centre", 3.4f, 3.4f, 4.6f, 4.6f, {3, 3, 5, 5}},
        {"between two centres: nothing", 3.6f, 3.6f, 4.4f, 4.4f, {4, 4, 4, 4}},
        {"cut by the screen's edges", -50.2f, 700.3f, 30.7f, 900, {0, 700, 31, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PixelRect r = eng::render::pixelsInside(c.x0, c.y0, c.x1, c.y1, screen);
        if (c.want.empty())
            EXPECT_TRUE(r.empty());
        else
            EXPECT_EQ(r, c.want);
    }
}

// Quads drawn texel for pixel give the picture's texels exactly, turned or mirrored.
TEST(Resample, OneToOneQuadsCopyTheirTexelsWhicheverWayTheyAreTurned) {
    const int w = 6, h = 4;
    const std::vector<std::uint8_t> src = numbered(w, h);
    // Screen corners p0, p1, p3 of a quad at (100, 50) and the texture coordinates there.
    struct Case {
        const char* what;
        std::array<float, 2> p0, p1, p3, t0, t1, t3;
        int outW, outH;
        // The texel shown at output pixel (x, y).
        Texel (*want)(const std::vector<std::uint8_t>&, int x, int y);
    } cases[] = {
        {"upright", {100, 50}, {106, 50}, {100, 54}, {0, 0}, {1, 0}, {0, 1}, 6, 4,
         [](const std::vector<std::uint8_t>& s, int x, int y) { return at(s, 6, x, y); }},
        {"upside down (v up, as sprites come)", {100, 54}, {106, 54}, {100, 50}, {0, 1}, {1, 1}, {0, 0}, 6, 4,
         [](const std::vector<std::uint8_t>& s, int x, int y) { return at(s, 6, x, y); }},
        {"mirrored", {106, 50}, {100, 50}, {106, 54}, {0, 0}, {1, 0}, {0, 1}, 6, 4,
         [](const std::vector<std::uint8_t>& s, int x, int y) { return at(s, 6, 5 - x, y); }},
        {"a quarter turn", {100, 50}, {100, 56}, {104, 50}, {0, 0}, {1, 0}, {0, 1}, 4, 6,
         [](const std::vector<std::uint8_t>& s, int x, int y) { return at(s, 6, y, x); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TexelMap m;
        ASSERT_TRUE(eng::render::texelMap(c.p0.data(), c.p1.data(), c.p3.data(), c.t0.data(), c.t1.data(),
                                          c.t3.data(), w, h, m));
        const PixelRect rect{100, 50, 100 + c.outW, 50 + c.outH};
        std::vector<std::uint8_t> out(static_cast<size_t>(c.outW) * c.outH * 4);
        EXPECT_TRUE(eng::render::resample(src.data(), w, h, w * 4, m, rect, out.data(), c.outW * 4));
        for (int y = 0; y < c.outH; ++y)
            for (int x = 0; x < c.outW; ++x) {
                const Texel got = at(out, c.outW, x, y), want = c.want(src, x, y);
                EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a)
                    << "pixel " << x << ", " << y << ": " << int(got.r) << " " << int(got.g) << " want "
                    << int(want.r) << " " << int(want.g);
            }
    }
}

TEST(Resample, ScaledQuadsAreFilteredLikeOpenGLAndClampedAtTheEdges) {
    // Two texels, black and white, drawn four pixels wide: pixel centres fall at texel
    // coordinates 0.25, 0.75, 1.25, 1.75, so the first and last are clamped to the edge texels
    // and the middle two are a quarter and three quarters of the way.
    const std::vector<std::uint8_t> src = {0, 0, 0, 255, 255, 255, 255, 255};
    TexelMap m;
    m.ax = 0.5;
    m.cx = 0;
    m.by = 0;
    m.cy = 0.5;
    std::vector<std::uint8_t> out(4 * 4);
    EXPECT_TRUE(eng::render::resample(src.data(), 2, 1, 8, m, {0, 0, 4, 1}, out.data(), 16));
    const int want[4] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(out[x * 4], want[x], 1) << x;
    // Shrunk, a pixel between texels mixes them; a picture with any alpha below 255 is not opaque.
    const std::vector<std::uint8_t> seeThrough = numbered(4, 4, 200);
    m = {};
    m.ax = 2;
    m.by = 2;
    std::vector<std::uint8_t> small(2 * 2 * 4);
    EXPECT_FALSE(eng::render::resample(seeThrough.data(), 4, 4, 16, m, {0, 0, 2, 2}, small.data(), 8));
    // Pixel (0, 0) samples texel coordinate (1, 1): the four texels around it, equally.
    EXPECT_NEAR(small[0], 5, 1);
    EXPECT_NEAR(small[1], 5, 1);
    EXPECT_EQ(small[3], 200);
}

TEST(Resample, ATurnedQuadFillsOnlyItsOwnPixelsOfItsBox) {
    // A 10 × 10 opaque picture turned 45° about (50, 50): a diamond in the box 43..57.
    const std::vector<std::uint8_t> src = numbered(10, 10);
    const float r = 5 * 1.41421356f;
    const float p0[2] = {50, 50 + r}, p1[2] = {50 + r, 50}, p3[2] = {50 - r, 50};
    const float t0[2] = {0, 1}, t1[2] = {1, 1}, t3[2] = {0, 0};
    TexelMap m;
    ASSERT_TRUE(eng::render::texelMap(p0, p1, p3, t0, t1, t3, 10, 10, m));
    const PixelRect box{42, 42, 58, 58};
    const double within[4] = {0, 0, 10, 10};
    std::vector<std::uint8_t> out(16 * 16 * 4, 99);
    EXPECT_FALSE(eng::render::resample(src.data(), 10, 10, 40, m, box, out.data(), 16 * 4, within));
    auto alpha = [&](int x, int y) { return out[((y - 42) * 16 + (x - 42)) * 4 + 3]; };
    EXPECT_EQ(alpha(50, 50), 255);  // the middle
    EXPECT_EQ(alpha(50, 44), 255);  // near the top corner, inside
    for (auto [x, y] : {std::pair{42, 42}, {57, 42}, {42, 57}, {57, 57}, {45, 45}})
        EXPECT_EQ(alpha(x, y), 0) << x << ", " << y;  // the box's corners stay untouched
}

TEST(Resample, AFlatQuadHasNoMap) {
    const float p0[2] = {10, 10}, p1[2] = {20, 10}, p3[2] = {30, 10};
    const float t0[2] = {0, 0}, t1[2] = {1, 0}, t3[2] = {0, 1};
    TexelMap m;
    EXPECT_FALSE(eng::render::texelMap(p0, p1, p3, t0, t1, t3, 8, 8, m));
    EXPECT_FALSE(eng::render::texelMap(p0, p1, p1, t0, t1, t3, 8, 8, m));
}

}  // namespace
