/*
 * Checks the easing curves through evaluate(). One parameterised suite runs the shared rules
 * (exact ends, clamping, no jumps) on each value allEases() produces. The kFamilies table then
 * ties the In, Out and InOut forms of a curve to each other, and a table of known points pins the
 * actual shapes. The tests share no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/ease.hpp"

namespace {

using eng::tw::Ease;
using eng::tw::evaluate;

// Casts 0 to kEaseCount - 1, so the enumerators must run from zero without gaps. An ease counted
// in kEaseCount then joins the suite by itself.
std::vector<Ease> allEases() {
    std::vector<Ease> v;
    for (int i = 0; i < eng::tw::kEaseCount; ++i) v.push_back(static_cast<Ease>(i));
    return v;
}

class EveryEase : public ::testing::TestWithParam<Ease> {};

// Tweens land on their end values only if every curve ends exactly.
TEST_P(EveryEase, StartsAtZeroAndEndsAtOneExactly) {
    EXPECT_EQ(evaluate(GetParam(), 0.0f), 0.0f);
    EXPECT_EQ(evaluate(GetParam(), 1.0f), 1.0f);
}

TEST_P(EveryEase, ClampsTimeOutsideTheUnitRange) {
    EXPECT_EQ(evaluate(GetParam(), -0.5f), 0.0f);
    EXPECT_EQ(evaluate(GetParam(), 1.5f), 1.0f);
    // NaN fails every ordered comparison, so a clamp built from plain < and > tests could let it
    // through; the result has to be 0.
    EXPECT_EQ(evaluate(GetParam(), std::nanf("")), 0.0f);
}

TEST_P(EveryEase, IsContinuousInside) {
    // A wrong branch boundary shows up as a jump between neighbouring samples.
    constexpr int kSteps = 2000;
    float prev = evaluate(GetParam(), 0.0f);
    for (int i = 1; i <= kSteps; ++i) {
        const float v = evaluate(GetParam(), static_cast<float>(i) / kSteps);
        // Neighbouring samples are 0.0005 apart, so the limit allows a slope of up to 100, enough
        // for the steep curves but not for a jump.
        ASSERT_LT(std::fabs(v - prev), 0.05f) << "at t=" << static_cast<float>(i) / kSteps;
        prev = v;
    }
}

INSTANTIATE_TEST_SUITE_P(Ease, EveryEase, ::testing::ValuesIn(allEases()),
                         [](const auto& tc) { return std::string(eng::tw::name(tc.param)); });

struct Family {
    Ease in, out, inOut;
    bool halfIn;  // first half of inOut is in() squeezed (not so for Back and Elastic)
};
const Family kFamilies[] = {
    {Ease::InSine, Ease::OutSine, Ease::InOutSine, true},
    {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, true},
    {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, true},
    {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, true},
    {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint, true},
    {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, true},
    {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc, true},
    {Ease::InBack, Ease::OutBack, Ease::InOutBack, false},
    {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, false},
    {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, true},
};

TEST(EaseFamilies, OutIsInMirroredAndInOutIsPointSymmetric) {
    for (const Family& f : kFamilies) {
        // 0.5 is left out because the midpoint has its own check below. For InQuad at t = 0.1, 1 -
        // 0.9 * 0.9 = 0.19, which is what OutQuad must give.
        for (float t : {0.1f, 0.25f, 0.4f, 0.7f, 0.9f}) {
            EXPECT_NEAR(evaluate(f.out, t), 1.0f - evaluate(f.in, 1.0f - t), 2e-5f)
                << eng::tw::name(f.out) << " t=" << t;
            EXPECT_NEAR(evaluate(f.inOut, 1.0f - t), 1.0f - evaluate(f.inOut, t), 2e-5f)
                << eng::tw::name(f.inOut) << " t=" << t;
        }
        // Point symmetry at 0.5 means v = 1 - v, so the value can only be 0.5.
        EXPECT_NEAR(evaluate(f.inOut, 0.5f), 0.5f, 1e-5f) << eng::tw::name(f.inOut);
    }
}

TEST(EaseFamilies, InOutIsHalfScaledInOnTheFirstHalf) {
    for (const Family& f : kFamilies) {
        if (!f.halfIn) continue;
        // Times stay below 0.5 so that 2 * t is still inside the curve. Quad at 0.2: in(0.4) / 2 =
        // 0.16 / 2 = 0.08.
        for (float t : {0.1f, 0.2f, 0.35f})
            EXPECT_NEAR(evaluate(f.inOut, t), evaluate(f.in, 2 * t) / 2, 2e-5f)
                << eng::tw::name(f.inOut) << " t=" << t;
    }
}

struct Known {
    Ease ease;
    float t;
    float value;
};

TEST(EaseValues, MatchTheStandardCurves) {
    const Known cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
        // Back overshoot 1.70158: dips below 0 / above 1.
        {Ease::InBack, 0.5f, 2.70158f * 0.125f - 1.70158f * 0.25f},
        {Ease::OutBack, 0.5f, 1.0f - (2.70158f * 0.125f - 1.70158f * 0.25f)},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
    };
    for (const Known& k : cases)
        EXPECT_NEAR(evaluate(k.ease, k.t), k.value, 1e-5f) << eng::tw::name(k.ease) << " t=" << k.t;
}

TEST(EaseValues, BackOvershootsByAboutTenPercent) {
    float lo = 0, hi = 0;
    for (int i = 0; i <= 1000; ++i) {
        // The dip is lowest near t = 0.42, where 2.70158 t^3 - 1.70158 t^2 is about -0.1; OutBack
        // peaks at the mirrored time, near 0.58.
        lo = std::min(lo, evaluate(Ease::InBack, i / 1000.0f));
        hi = std::max(hi, evaluate(Ease::OutBack, i / 1000.0f));
    }
    EXPECT_NEAR(lo, -0.1f, 0.002f);
    EXPECT_NEAR(hi, 1.1f, 0.002f);
}

}  // namespace
