/*
 * Turns an ease and a progress t into an eased fraction, which the Back and Elastic curves take
 * outside [0,1] on the way. evaluate goes through easeInline, which settles both ends first and
 * then switches on the ease; the bounce cases share outBounce. A caller that wants the variant
 * without library calls asks callFree first and then uses easeInline<false>. A new ease has to be
 * added to the enum, the name table and the switch, and to kCallFree if it needs no library call.
 */
#pragma once
// Easing curves. Inline because the tween update loop evaluates one per tween per frame.
#include <cmath>
#include <cstdint>

namespace eng::tw {

// The numeric values matter: they index the name table and serve as bit positions in the 32-bit
// kCallFree mask.
enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};
// Derived from the last enumerator, here 30 + 1 = 31, so an ease appended after InOutBounce needs
// this line changed too.
constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// Printable name, for logs and test output.
const char* name(Ease e);

namespace detail {

// Four parabolas of equal curvature that meet at height 1. The first reaches it at t = 1/2.75,
// where 7.5625 * t * t = 1; the others dip to 0.75, 0.9375 and 0.984375 at their centres.
inline float outBounce(float t) {
    constexpr float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1.0f / d1) return n1 * t * t;
    if (t < 2.0f / d1) {
        // Shifts t to the centre of this arc: t = 0.5 becomes about -0.0455, which gives 0.015625
        // + 0.75 = 0.765625.
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

// Eases computed with arithmetic and square roots only (no call into the maths library).
constexpr uint32_t kCallFree =
    (1u << static_cast<int>(Ease::Linear)) | (1u << static_cast<int>(Ease::InQuad)) |
    (1u << static_cast<int>(Ease::OutQuad)) | (1u << static_cast<int>(Ease::InOutQuad)) |
    (1u << static_cast<int>(Ease::InCubic)) | (1u << static_cast<int>(Ease::OutCubic)) |
    (1u << static_cast<int>(Ease::InOutCubic)) | (1u << static_cast<int>(Ease::InQuart)) |
    (1u << static_cast<int>(Ease::OutQuart)) | (1u << static_cast<int>(Ease::InOutQuart)) |
    (1u << static_cast<int>(Ease::InQuint)) | (1u << static_cast<int>(Ease::OutQuint)) |
    (1u << static_cast<int>(Ease::InOutQuint)) | (1u << static_cast<int>(Ease::InCirc)) |
    (1u << static_cast<int>(Ease::OutCirc)) | (1u << static_cast<int>(Ease::InOutCirc)) |
    (1u << static_cast<int>(Ease::InBack)) | (1u << static_cast<int>(Ease::OutBack)) |
    (1u << static_cast<int>(Ease::InOutBack)) | (1u << static_cast<int>(Ease::InBounce)) |
    (1u << static_cast<int>(Ease::OutBounce)) | (1u << static_cast<int>(Ease::InOutBounce));

inline bool callFree(Ease e) {
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. The
    // sine, expo and elastic eases have no bit set and give false.
    return static_cast<unsigned>(e) < 32 && ((kCallFree >> static_cast<unsigned>(e)) & 1u);
}

// evaluate(), forced inline for the tween update loop. Without kLibm, only the call-free eases
// (callFree(e)) are computed: a loop that keeps values in registers across the ease can use it
// when the ease allows, as a call would make it save them all.
template <bool kLibm = true>
[[gnu::always_inline]] inline float easeInline(Ease e, float t) {
    if (!(t > 0.0f)) return 0.0f;  // also catches NaN
    // Returned directly because some formulas miss the ends: OutExpo at 1 would give 1 - 2^-10,
    // about 0.999, and InExpo at 0 about 0.001.
    if (t >= 1.0f) return 1.0f;
    constexpr float pi = 3.14159265358979323846f;
    // Sets the Back overshoot to about 10 percent: OutBack peaks near 1.1 at t = 0.58.
    constexpr float c1 = 1.70158f;
    // InOutBack halves its curve, so it needs a larger constant to keep an overshoot of about 10
    // percent.
    constexpr float c2 = c1 * 1.525f;
    constexpr float c3 = c1 + 1.0f;
    // Elastic periods: with 10 * t in the sine, c4 gives one swing per 0.3 of t; with 20 * t, c5
    // gives one per 0.225.
    constexpr float c4 = 2.0f * pi / 3.0f;
    constexpr float c5 = 2.0f * pi / 4.5f;
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            // With kLibm false this case falls back to linear progress, not a sine, hence the
            // callFree check beforehand. The other sine, expo and elastic cases do the same.
            if constexpr (!kLibm) return t;
            return 1.0f - std::cos(t * pi / 2.0f);
        case Ease::OutSine:
            if constexpr (!kLibm) return t;
            return std::sin(t * pi / 2.0f);
        case Ease::InOutSine:
            if constexpr (!kLibm) return t;
            return -(std::cos(pi * t) - 1.0f) / 2.0f;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            // Equals 1 - (1 - t)^2 with one multiplication fewer to write out: t = 0.5 gives 0.75.
            return t * (2.0f - t);
        case Ease::InOutQuad: {
            if (t < 0.5f) return 2.0f * t * t;
            // In the second half u falls from 1 to 0, mirroring the first: t = 0.75 gives u = 0.5
            // and a result of 0.875.
            const float u = -2.0f * t + 2.0f;
            return 1.0f - u * u / 2.0f;
        }
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = -2.0f * t + 2.0f;
            return 1.0f - u * u * u / 2.0f;
        }
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8.0f * t * t * t * t;
            const float u = -2.0f * t + 2.0f;
            return 1.0f - u * u * u * u / 2.0f;
        }
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u * u * u;
        }
        case Ease::InOutQuint: {
            // The factor is 2 to the power minus one, so both halves meet at 0.5: 16 * 0.5^5 =
            // 0.5. The quad, cubic and quart versions use 2, 4 and 8 likewise.
            if (t < 0.5f) return 16.0f * t * t * t * t * t;
            const float u = -2.0f * t + 2.0f;
            return 1.0f - u * u * u * u * u / 2.0f;
        }
        case Ease::InExpo:
            if constexpr (!kLibm) return t;
            return std::exp2(10.0f * t - 10.0f);
        case Ease::OutExpo:
            if constexpr (!kLibm) return t;
            return 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            if constexpr (!kLibm) return t;
            // Both branches give 0.5 at the midpoint, where each exponent is 0.
            return t < 0.5f ? std::exp2(20.0f * t - 10.0f) / 2.0f
                            : (2.0f - std::exp2(-20.0f * t + 10.0f)) / 2.0f;
        case Ease::InCirc:
            // A quarter circle: t = 0.6 gives 1 - sqrt(0.64) = 0.2. The early returns keep t
            // inside (0,1), so the root's argument stays positive.
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: {
            const float u = t - 1.0f;
            return std::sqrt(1.0f - u * u);
        }
        case Ease::InOutCirc: {
            if (t < 0.5f) return (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f;
            const float u = -2.0f * t + 2.0f;
            return (std::sqrt(1.0f - u * u) + 1.0f) / 2.0f;
        }
        case Ease::InBack:
            // Goes negative before it rises: t = 0.5 gives about -0.088, so callers must accept
            // values below 0.
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
        case Ease::InOutBack: {
            if (t < 0.5f) {
                const float u = 2.0f * t;
                return u * u * ((c2 + 1.0f) * u - c2) / 2.0f;
            }
            const float u = 2.0f * t - 2.0f;
            return (u * u * ((c2 + 1.0f) * u + c2) + 2.0f) / 2.0f;
        }
        case Ease::InElastic:
            if constexpr (!kLibm) return t;
            // The 10.75 offset puts the sine at -1 when t = 1, so the curve approaches exactly 1
            // as its amplitude grows to full.
            return -std::exp2(10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * c4);
        case Ease::OutElastic:
            if constexpr (!kLibm) return t;
            return std::exp2(-10.0f * t) * std::sin((t * 10.0f - 0.75f) * c4) + 1.0f;
        case Ease::InOutElastic:
            if constexpr (!kLibm) return t;
            return t < 0.5f
                       ? -(std::exp2(20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) /
                             2.0f
                       : std::exp2(-20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c5) /
                                 2.0f +
                             1.0f;
        case Ease::InBounce:
            // OutBounce turned around in both time and value, so the small bounces come first.
            return 1.0f - outBounce(1.0f - t);
        case Ease::OutBounce:
            return outBounce(t);
        case Ease::InOutBounce:
            // Each half runs a full bounce at double speed and half height: t = 0.25 gives (1 -
            // 0.765625) / 2, about 0.117.
            return t < 0.5f ? (1.0f - outBounce(1.0f - 2.0f * t)) / 2.0f
                            : (1.0f + outBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    return t;  // out-of-range enum value: behave as Linear
}

}  // namespace detail

// t is clamped to [0,1]; both ends are exact so a finished tween lands on its end value.
inline float evaluate(Ease e, float t) {
    // Uses the default kLibm = true, so the sine, expo and elastic curves are computed in full
    // here.
    return detail::easeInline(e, t);
}

}  // namespace eng::tw
