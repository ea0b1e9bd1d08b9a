/*
 * Checks the building blocks of the sound generator by measuring what they produce, from
 * oscillators, noise and envelopes to filters, echo, loudness and loop joins. Small helpers make
 * test signals or reduce a buffer to one number, such as its mean or its largest step. Where
 * several waves, envelopes or filters must keep the same promise, a table feeds them through one
 * parameterised test. Limits are loose where a result is statistical or filtered and exact where
 * samples are only moved or added.
 */
#include "sfxgen/synth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace {

using namespace eng::sfx;

// Counts one per cycle for a wave that dips below zero once a cycle, so over one second of samples
// the count is the frequency in hertz. A rise that begins at the very first sample is not seen.
size_t upwardCrossings(const Buffer& b) {
    size_t n = 0;
    for (size_t i = 1; i < b.size(); ++i)
        if (b[i - 1] < 0.0f && b[i] >= 0.0f) ++n;
    return n;
}

// The sum is kept in double because a second of float samples would lose small offsets to
// rounding. The buffer must not be empty, or this divides by zero.
double mean(const Buffer& b) {
    double sum = 0.0;
    for (float s : b) sum += s;
    return sum / static_cast<double>(b.size());
}

// The largest change between neighbouring samples, used as the measure of a click. Gives 0 for
// fewer than two samples.
float maxStep(const Buffer& b) {
    float m = 0.0f;
    for (size_t i = 1; i < b.size(); ++i) m = std::max(m, std::abs(b[i] - b[i - 1]));
    return m;
}

Buffer sine(float hz, size_t n, float amp = 1.0f) {
    Buffer b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = amp * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) /
                              kSampleRate);
    return b;
}

// Makes a fresh generator on each call, so equal seed and colour must give equal buffers.
Buffer noise(size_t n, uint32_t seed, NoiseColor color = NoiseColor::White) {
    Noise gen(color, seed);
    Buffer b(n);
    for (float& s : b) s = gen.next();
    return b;
}

struct WaveCase {
    const char* name;
    Wave wave;
    float duty;
    bool startsAtZero;  // a pulse has no zero level to start on; its attack covers that
};

class SfxOscillator : public ::testing::TestWithParam<WaveCase> {};

TEST_P(SfxOscillator, HoldsItsPitchStartsAtZeroAndHasNoOffset) {
    Oscillator osc(GetParam().wave, GetParam().duty);
    Buffer b(kSampleRate);
    // At 44100 samples a second, 441 Hz is exactly 100 samples a cycle. The margin of 2 in the
    // count below allows for a cycle cut off at either edge.
    for (float& s : b) s = osc.next(441.0f);
    EXPECT_NEAR(static_cast<double>(upwardCrossings(b)), 441.0, 2.0);
    EXPECT_NEAR(mean(b), 0.0, 0.01);
    if (GetParam().startsAtZero) {
        EXPECT_LT(std::abs(b[0]), 0.05f) << "notes would start on a click";
    }
    EXPECT_GT(peak(b), 0.8f);
    EXPECT_LT(peak(b), 1.1f);
}

INSTANTIATE_TEST_SUITE_P(Waves, SfxOscillator,
                         ::testing::Values(WaveCase{"sine", Wave::Sine, 0.5f, true},
                                           WaveCase{"square", Wave::Square, 0.5f, true},
                                           WaveCase{"pulse", Wave::Square, 0.25f, false},
                                           WaveCase{"triangle", Wave::Triangle, 0.5f, true},
                                           WaveCase{"saw", Wave::Saw, 0.5f, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SfxRamp, ExpMovesByRatiosLinearBySteps) {
    Ramp e{100.0f, 400.0f, Curve::Exp};
    Ramp l{100.0f, 400.0f, Curve::Linear};
    // Half way by ratio from 100 to 400 is 200 (twice, then twice again); half way by steps is
    // 250.
    EXPECT_NEAR(e.at(0.5f), 200.0f, 1e-3f);
    EXPECT_NEAR(l.at(0.5f), 250.0f, 1e-3f);
    // Positions outside 0 to 1 hold the nearest end instead of running on.
    EXPECT_FLOAT_EQ(e.at(-1.0f), 100.0f);
    EXPECT_FLOAT_EQ(e.at(2.0f), 400.0f);
    // A sweep touching zero cannot be exponential; it must not turn into NaN.
    Ramp z{0.0f, 1.0f, Curve::Exp};
    EXPECT_FLOAT_EQ(z.at(0.5f), 0.5f);
}

TEST(SfxNoise, RedderColoursCarryMoreOfTheirEnergyLow) {
    // The level left after a 300 Hz low-pass, as a share of the whole. Dividing by the colour's
    // own level keeps a louder colour from looking lower.
    auto lowShare = [](NoiseColor c) {
        Buffer b = noise(kSampleRate, 7, c);
        OnePole lp;
        lp.setCutoff(300.0f);
        Buffer low(b.size());
        for (size_t i = 0; i < b.size(); ++i) low[i] = lp.lowpass(b[i]);
        EXPECT_LE(peak(b), 1.0f);
        return rms(low) / rms(b);
    };
    float white = lowShare(NoiseColor::White);
    float pink = lowShare(NoiseColor::Pink);
    float brown = lowShare(NoiseColor::Brown);
    EXPECT_LT(white, pink);
    EXPECT_LT(pink, brown);
    EXPECT_GT(brown, 0.8f);
}

TEST(SfxNoise, SeedDecidesTheSequence) {
    EXPECT_EQ(noise(1000, 5), noise(1000, 5));
    EXPECT_NE(noise(1000, 5), noise(1000, 6));
    EXPECT_NEAR(mean(noise(kSampleRate, 3)), 0.0, 0.01);
}

TEST(SfxAdsr, WalksThroughItsStages) {
    // Attack 0.01 s, decay 0.1 s, sustain level 0.5, release 0.2 s. With the gate closing at 1.0,
    // time 0.6 sits on the sustain and 1.1 is half way through the release.
    Adsr env{0.01f, 0.1f, 0.5f, 0.2f};
    const float gate = 1.0f;
    EXPECT_FLOAT_EQ(env.level(0.0f, gate), 0.0f);
    EXPECT_NEAR(env.level(0.01f, gate), 1.0f, 1e-3f);
    EXPECT_NEAR(env.level(0.6f, gate), 0.5f, 0.01f);
    EXPECT_GT(env.level(1.1f, gate), 0.0f);
    EXPECT_LT(env.level(1.1f, gate), 0.5f);
    EXPECT_FLOAT_EQ(env.level(env.end(gate), gate), 0.0f);
    EXPECT_FLOAT_EQ(env.level(5.0f, gate), 0.0f);
}

struct EnvCase {
    const char* name;
    Adsr env;
    float gate;
};

class SfxAdsrSmoothness : public ::testing::TestWithParam<EnvCase> {};

// Any jump in the envelope is a click in every sound that uses it.
TEST_P(SfxAdsrSmoothness, NeverJumps) {
    const auto& c = GetParam();
    Buffer levels;
    // Runs 10 ms past the end, so the last level checked below is from after the release.
    for (size_t i = 0; i <= samplesFor(c.env.end(c.gate) + 0.01f); ++i)
        levels.push_back(c.env.level(static_cast<float>(i) / kSampleRate, c.gate));
    // A straight 2 ms attack takes about 88 samples and steps by about 0.011, which leaves some
    // room for curved stages.
    EXPECT_LT(maxStep(levels), 0.02f) << "steeper than a 2 ms attack";
    EXPECT_FLOAT_EQ(levels.back(), 0.0f);
}

// The third case closes the gate 5 ms into a 20 ms attack: the release has to start from the level
// reached, not from the sustain level. The last has zero decay and zero gate, so stages of no
// length must not upset the level.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, SfxAdsrSmoothness,
    ::testing::Values(EnvCase{"defaults", Adsr{}, 0.2f},
                      EnvCase{"struck", Adsr{0.002f, 0.3f, 0.0f, 0.05f}, 0.5f},
                      EnvCase{"released_during_attack", Adsr{0.02f, 0.1f, 0.5f, 0.05f}, 0.005f},
                      EnvCase{"no_gate", Adsr{0.005f, 0.0f, 1.0f, 0.02f}, 0.0f}),
    [](const auto& p) { return std::string(p.param.name); });

using Filter = std::function<float(float)>;

struct FilterCase {
    const char* name;
    // A factory rather than a filter, because filters remember past samples and each gain must be
    // measured from a fresh one.
    std::function<Filter()> make;
    float passHz, passMin;
    float stopHz, stopMax;
};

// Steady-state gain for a sine at `hz`.
float gainAt(const FilterCase& c, float hz) {
    Filter f = c.make();
    Buffer in = sine(hz, samplesFor(0.5));
    Buffer out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = f(in[i]);
    // Both levels leave out the first half, a quarter of a second, in which the filter is still
    // settling from silence.
    size_t half = out.size() / 2;
    return rms(std::span(out).subspan(half)) / rms(std::span(in).subspan(half));
}

class SfxFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SfxFilter, PassesItsBandAndStopsTheRest) {
    const auto& c = GetParam();
    EXPECT_GT(gainAt(c, c.passHz), c.passMin);
    EXPECT_LT(gainAt(c, c.passHz), 1.05f);
    EXPECT_LT(gainAt(c, c.stopHz), c.stopMax);
}

Filter onePole(bool high) {
    // Copying a std::function copies what it holds. The shared pointer makes copies go on with one
    // filter state instead of splitting it.
    auto f = std::make_shared<OnePole>();
    f->setCutoff(1000.0f);
    return [f, high](float x) { return high ? f->highpass(x) : f->lowpass(x); };
}

Filter biquad(Biquad::Kind kind, float q) {
    auto f = std::make_shared<Biquad>();
    f->set(kind, 1000.0f, q);
    return [f](float x) { return f->process(x); };
}

// All corner or centre frequencies are 1000 Hz. One pole falls tenfold per decade, so 10000 Hz
// leaves about 0.1; two poles at 8000 Hz leave about 1/64. The band filters are measured two
// octaves to either side.
INSTANTIATE_TEST_SUITE_P(
    Filters, SfxFilter,
    ::testing::Values(
        FilterCase{"one_pole_low", [] { return onePole(false); }, 100, 0.95f, 10000, 0.15f},
        FilterCase{"one_pole_high", [] { return onePole(true); }, 10000, 0.9f, 100, 0.15f},
        FilterCase{"biquad_low", [] { return biquad(Biquad::Kind::Lowpass, 0.707f); }, 100, 0.97f,
                   8000, 0.03f},
        FilterCase{"biquad_high", [] { return biquad(Biquad::Kind::Highpass, 0.707f); }, 8000,
                   0.97f, 100, 0.03f},
        FilterCase{"band_below", [] { return biquad(Biquad::Kind::Bandpass, 4.0f); }, 1000, 0.95f,
                   250, 0.1f},
        FilterCase{"band_above", [] { return biquad(Biquad::Kind::Bandpass, 4.0f); }, 1000, 0.95f,
                   4000, 0.1f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SfxEcho, RepeatsAnImpulseQuieterEachTime) {
    Buffer b(samplesFor(0.5), 0.0f);
    b[0] = 1.0f;
    applyEcho(b, 0.1f, 0.5f, 0.8f, 20000.0f);
    size_t d = samplesFor(0.1);
    // The echo path filters its repeats, which smears an impulse over several samples, so the sum
    // of 40 samples is compared instead of a single one.
    auto around = [&](size_t at) {
        float sum = 0.0f;
        for (size_t i = at; i < at + 40; ++i) sum += b[i];
        return sum;
    };
    EXPECT_FLOAT_EQ(b[0], 1.0f);
    EXPECT_FLOAT_EQ(b[d / 2], 0.0f);
    // The first repeat has the mix level 0.8, and each later one is multiplied by the feedback
    // 0.5: 0.4, then 0.2.
    EXPECT_NEAR(around(d), 0.8f, 1e-3f);
    EXPECT_NEAR(around(2 * d), 0.4f, 0.02f);
    EXPECT_NEAR(around(3 * d), 0.2f, 0.02f);
}

TEST(SfxMix, AddsAtAnOffsetAndStopsAtTheEnd) {
    Buffer dst(4, 1.0f);
    Buffer src = {1.0f, 2.0f, 3.0f};
    mixInto(dst, src, 2, 0.5f);
    // Only two source samples fit after offset 2: 1 + 0.5 * 1 = 1.5 and 1 + 0.5 * 2 = 2. The third
    // is dropped and the destination does not grow.
    EXPECT_EQ(dst, (Buffer{1.0f, 1.0f, 1.5f, 2.0f}));
    mixInto(dst, src, 10, 1.0f);  // past the end: nothing
    EXPECT_EQ(dst.size(), 4u);
}

TEST(SfxFades, EdgesLandOnZeroAndTheMiddleIsUntouched) {
    Buffer b(1000, 0.5f);
    // The fades cover about 88 samples at the front and 220 at the back, so sample 500 lies
    // outside both.
    fadeIn(b, 0.002f);
    fadeOut(b, 0.005f);
    EXPECT_FLOAT_EQ(b.front(), 0.0f);
    EXPECT_FLOAT_EQ(b.back(), 0.0f);
    EXPECT_FLOAT_EQ(b[500], 0.5f);
    EXPECT_LT(maxStep(b), 0.01f);
    Buffer tiny(3, 1.0f);  // shorter than the fade
    fadeOut(tiny, 1.0f);
    EXPECT_FLOAT_EQ(tiny.back(), 0.0f);
}

TEST(SfxNormalize, HitsThePeakUnlessThatWouldBeTooLoud) {
    Buffer tone = sine(440.0f, 10000, 0.2f);
    // A sine's RMS is about 3 dB under its peak, so at a peak of -3 dB it stays below the RMS
    // limit and the peak decides.
    normalize(tone, -3.0f, -3.0f);
    EXPECT_NEAR(gainToDb(peak(tone)), -3.0f, 0.01f);

    Buffer dense = noise(10000, 2);  // RMS close to its peak
    normalize(dense, -3.0f, -20.0f);
    EXPECT_NEAR(gainToDb(rms(dense)), -20.0f, 0.01f);
    EXPECT_LT(gainToDb(peak(dense)), -3.0f);

    Buffer silence(100, 0.0f);
    // Silence has no peak to scale from; the gain must come back as 1, not as a division by zero.
    EXPECT_FLOAT_EQ(normalize(silence, -3.0f, -16.0f), 1.0f);
    EXPECT_FLOAT_EQ(peak(silence), 0.0f);
}

TEST(SfxLoop, CrossfadeMakesTheEndFlowIntoTheStart) {
    // 441.3 Hz does not fit the loop a whole number of times: cut plainly, the join jumps.
    const size_t loop = 10000;
    // The loop holds about 100.07 cycles. The 2000 extra samples are the sound running on past the
    // loop point, which the crossfade blends into the start.
    Buffer b = sine(441.3f, loop + 2000, 0.5f);
    // Makes sure the plain cut really jumps; otherwise the check after the crossfade would prove
    // nothing.
    ASSERT_GT(std::abs(b[loop - 1] - b[0]), 3.0f * maxStep(b));
    crossfadeLoop(b, loop);
    ASSERT_EQ(b.size(), loop);
    EXPECT_LE(std::abs(b[0] - b[loop - 1]), maxStep(b));
}

TEST(SfxLoop, CrossfadeKeepsNoiseAtAnEvenLevel) {
    // Equal-power: a plain linear fade would dip by 3 dB mid-way for uncorrelated sound.
    const size_t loop = kSampleRate;
    const size_t x = samplesFor(0.25);
    Buffer b = noise(loop + x, 11);
    crossfadeLoop(b, loop);
    // Measures the middle half of the blended stretch, where both sounds are strongly present,
    // against a stretch the blend does not reach.
    float blend = rms(std::span(b).subspan(x / 4, x / 2));
    float plain = rms(std::span(b).subspan(loop / 2, x));
    EXPECT_NEAR(gainToDb(blend / plain), 0.0f, 1.0f);
}

TEST(SfxLoop, FoldAddsWhatRangPastTheEndOntoTheStart) {
    Buffer b(250, 0.0f);
    b[10] = 0.5f;
    b[120] = 1.0f;  // one pass late
    b[230] = 2.0f;  // two passes late
    // Positions wrap by the loop length of 100: 120 lands on 20 and 230 on 30.
    foldLoop(b, 100);
    ASSERT_EQ(b.size(), 100u);
    EXPECT_FLOAT_EQ(b[10], 0.5f);
    EXPECT_FLOAT_EQ(b[20], 1.0f);
    EXPECT_FLOAT_EQ(b[30], 2.0f);
}

TEST(SfxLoop, RotationKeepsTheCycleAndStartsOnAQuietCrossing) {
    // Filtered like the game's textures; raw white noise has no quiet crossings to find.
    Buffer b = noise(20000, 4);
    OnePole lp;
    lp.setCutoff(3000.0f);
    for (float& s : b) s = lp.lowpass(s);
    Buffer before = b;
    // The returned shift is replayed with std::rotate below, which shows that samples only change
    // places and none is altered or lost.
    size_t shift = rotateToQuietCrossing(b, b.size());
    Buffer expected = before;
    std::rotate(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(shift),
                expected.end());
    EXPECT_EQ(b, expected);
    EXPECT_LT(std::abs(b.front()) + std::abs(b.back()), 0.005f);
    EXPECT_LE(b.front() * b.back(), 0.0f) << "first and last straddle zero";

    Buffer limited = before;
    // The second argument bounds the search, so the start cannot move by 50 samples or more.
    EXPECT_LT(rotateToQuietCrossing(limited, 50), 50u);
}

}  // namespace
