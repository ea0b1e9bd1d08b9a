/*
 * Makes mono audio from oscillators, noise, envelopes and filters, then shapes whole buffers with
 * echo, fades, level and loop helpers. Generators and filters handle one sample per call and carry
 * phase or memory between calls, so each voice needs its own objects, fed in time order. The
 * buffer effects work in place. For a loop, the tail is crossfaded or folded in first, which cuts
 * the buffer to loop length; only then is it rotated to a quiet start.
 */
#include "sfxgen/synth.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace eng::sfx {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kMaxHz = kSampleRate * 0.45f;

// Removes the step of a hard edge over the neighbouring samples.
double polyBlep(double t, double dt) {
    // t is the phase in [0, 1) since an upward jump from -1 to 1, dt the phase step. The
    // correction runs from 0 to 1 just before the jump and from -1 to 0 just after, so at t = 0 a
    // square's 1 becomes 0. With dt = 0 neither branch is taken and nothing divides by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

size_t samplesFor(double seconds) {
    if (!(seconds > 0.0)) return 0;
    return static_cast<size_t>(std::lround(seconds * kSampleRate));
}

float dbToGain(float db) {
    return std::pow(10.0f, db / 20.0f);
}

float gainToDb(float gain) {
    return gain > 0.0f ? 20.0f * std::log10(gain) : -200.0f;
}

float midiToHz(float midi) {
    return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f);
}

// Xorshift can never leave a state of zero, so a zero seed is replaced; from any other state the
// shifts never reach zero.
Rng::Rng(uint32_t seed) : state_(seed ? seed : 0x6d2b79f5u) {}

uint32_t Rng::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

float Rng::uniform() {
    // Only the top 24 bits are used, which a float holds exactly; all 32 could round up to 1.0.
    return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
}

uint32_t Rng::mix(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9e3779b9u ^ (b + 0x7f4a7c15u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h ? h : 1u;
}

float Ramp::at(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    // A ratio needs both ends positive, otherwise the ramp is linear. From 200 to 800, halfway is
    // 400 here and 500 in the linear case.
    if (curve == Curve::Exp && from > 0.0f && to > 0.0f) return from * std::pow(to / from, t);
    return from + (to - from) * t;
}

Oscillator::Oscillator(Wave wave, float duty) : wave_(wave), duty_(std::clamp(duty, 0.05f, 0.95f)) {
    // Saw starts mid-ramp, at zero, like the others.
    if (wave_ == Wave::Saw) phase_ = 0.5;
}

float Oscillator::next(float hz) {
    double dt = std::clamp(static_cast<double>(hz), 0.0, static_cast<double>(kMaxHz)) / kSampleRate;
    double t = phase_;
    double v = 0.0;
    switch (wave_) {
        case Wave::Sine:
            v = std::sin(2.0 * std::numbers::pi * t);
            break;
        case Wave::Triangle: {
            double u = t + 0.25;
            if (u >= 1.0) u -= 1.0;
            v = 2.0 * std::abs(2.0 * u - 1.0) - 1.0;
            break;
        }
        case Wave::Saw:
            v = 2.0 * t - 1.0 - polyBlep(t, dt);
            break;
        case Wave::Square: {
            // Both edges are smoothed first, then the mean is removed: at duty_ 0.25 it is -0.5,
            // so levels 1 and -1 become 1.5 and -0.5, and scaling makes them 1 and -1/3.
            v = t < duty_ ? 1.0 : -1.0;
            v += polyBlep(t, dt);
            double fall = t + 1.0 - duty_;
            if (fall >= 1.0) fall -= 1.0;
            v -= polyBlep(fall, dt);
            // No DC for narrow pulses, and the taller half scaled back to full scale.
            v = (v - (2.0 * duty_ - 1.0)) / (1.0 + std::abs(2.0 * duty_ - 1.0));
            break;
        }
    }
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return static_cast<float>(v);
}

Noise::Noise(NoiseColor color, uint32_t seed) : color_(color), rng_(seed) {}

float Noise::next() {
    float w = rng_.bipolar();
    switch (color_) {
        case NoiseColor::White:
            return w;
        case NoiseColor::Pink: {
            // Sum of leaky integrators approximating -3 dB/octave.
            p_[0] = 0.99886f * p_[0] + w * 0.0555179f;
            p_[1] = 0.99332f * p_[1] + w * 0.0750759f;
            p_[2] = 0.96900f * p_[2] + w * 0.1538520f;
            p_[3] = 0.86650f * p_[3] + w * 0.3104856f;
            p_[4] = 0.55000f * p_[4] + w * 0.5329522f;
            p_[5] = -0.7616f * p_[5] - w * 0.0168980f;
            float out = p_[0] + p_[1] + p_[2] + p_[3] + p_[4] + p_[5] + p_[6] + w * 0.5362f;
            p_[6] = w * 0.115926f;
            return out * 0.12f;
        }
        case NoiseColor::Brown:
            // The division leaks the sum back towards zero, so a run of same-sign noise cannot
            // drift beyond 1.
            brown_ = (brown_ + 0.02f * w) / 1.02f;
            return brown_ * 3.5f;
    }
    return w;
}

// t and gate are seconds from the note's start; the release begins at gate. It scales held(gate),
// so a note let go during the attack fades from the level it had reached: with attack 0.005 and
// gate 0.0025 that is sin^2(pi/4) = 0.5.
float Adsr::level(float t, float gate) const {
    if (t < 0.0f) return 0.0f;
    auto held = [this](float u) {
        if (u < attack) {
            float s = std::sin(0.5f * kPi * u / attack);
            return s * s;
        }
        if (decay <= 0.0f) return sustain;
        return sustain + (1.0f - sustain) * std::exp(-3.0f * (u - attack) / decay);
    };
    gate = std::max(gate, 0.0f);
    if (t < gate) return held(t);
    float x = release > 0.0f ? (t - gate) / release : 1.0f;
    if (x >= 1.0f) return 0.0f;
    return held(gate) * (1.0f - x) * (1.0f - x);
}

void OnePole::setCutoff(float hz) {
    hz = std::clamp(hz, 1.0f, kMaxHz);
    a_ = 1.0f - std::exp(-2.0f * kPi * hz / kSampleRate);
}

float OnePole::lowpass(float x) {
    z_ += a_ * (x - z_);
    return z_;
}

// Leaves z1_ and z2_ alone, so the cutoff can be swept while sound is passing through.
void Biquad::set(Kind kind, float hz, float q) {
    hz = std::clamp(hz, 10.0f, kMaxHz);
    q = std::clamp(q, 0.1f, 30.0f);
    float w0 = 2.0f * kPi * hz / kSampleRate;
    float c = std::cos(w0);
    float alpha = std::sin(w0) / (2.0f * q);
    float a0 = 1.0f + alpha;
    float b0 = 0, b1 = 0, b2 = 0;
    switch (kind) {
        case Kind::Lowpass:
            b0 = (1.0f - c) * 0.5f;
            b1 = 1.0f - c;
            b2 = b0;
            break;
        case Kind::Highpass:
            b0 = (1.0f + c) * 0.5f;
            b1 = -(1.0f + c);
            b2 = b0;
            break;
        case Kind::Bandpass:
            b0 = alpha;
            b1 = 0.0f;
            b2 = -alpha;
            break;
    }
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = -2.0f * c / a0;
    a2_ = (1.0f - alpha) / a0;
}

float Biquad::process(float x) {
    float y = b0_ * x + z1_;
    // z1_ takes the old z2_, so it must be updated first.
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
}

void mixInto(Buffer& dst, std::span<const float> src, size_t offset, float gain) {
    // dst never grows: samples past its end are dropped. This test also keeps the subtraction
    // below from wrapping.
    if (offset >= dst.size()) return;
    size_t n = std::min(src.size(), dst.size() - offset);
    for (size_t i = 0; i < n; ++i) dst[offset + i] += src[i] * gain;
}

void applyEcho(std::span<float> buf, float delaySeconds, float feedback, float mix, float dampHz) {
    size_t d = samplesFor(delaySeconds);
    if (d == 0 || buf.empty()) return;
    feedback = std::clamp(feedback, 0.0f, 0.95f);
    std::vector<float> line(d, 0.0f);
    OnePole damp;
    damp.setCutoff(dampHz);
    size_t idx = 0;
    for (float& s : buf) {
        // Read before it is overwritten, so the slot holds the sound from d samples ago. Only the
        // fed-back part is damped, so the first repeat keeps its full brightness.
        float delayed = line[idx];
        line[idx] = s + damp.lowpass(delayed) * feedback;
        s += mix * delayed;
        if (++idx == d) idx = 0;
    }
}

float peak(std::span<const float> buf) {
    float p = 0.0f;
    for (float s : buf) p = std::max(p, std::abs(s));
    return p;
}

float rms(std::span<const float> buf) {
    if (buf.empty()) return 0.0f;
    double sum = 0.0;
    for (float s : buf) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(buf.size())));
}

void fadeIn(std::span<float> buf, float seconds) {
    size_t n = std::min(samplesFor(seconds), buf.size());
    for (size_t i = 0; i < n; ++i)
        buf[i] *= 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / static_cast<float>(n));
}

void fadeOut(std::span<float> buf, float seconds) {
    size_t n = std::min(samplesFor(seconds), buf.size());
    // Wraps for an empty buffer, but n is 0 then and the loop does not run.
    size_t last = buf.size() - 1;
    for (size_t i = 0; i < n; ++i)
        buf[last - i] *=
            0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / static_cast<float>(n));
}

float normalize(std::span<float> buf, float peakDb, float maxRmsDb) {
    float p = peak(buf);
    if (p <= 0.0f) return 1.0f;
    float g = dbToGain(peakDb) / p;
    float r = rms(buf) * g;
    float cap = dbToGain(maxRmsDb);
    if (r > cap) g *= cap / r;
    for (float& s : buf) s *= g;
    return g;
}

void crossfadeLoop(Buffer& buf, size_t loopLen) {
    if (loopLen == 0 || buf.size() <= loopLen) return;
    size_t x = std::min(buf.size() - loopLen, loopLen);
    // At i = 0 the result is all tail, so sample 0 carries on from sample loopLen - 1. Any tail
    // beyond one loop length is dropped.
    for (size_t i = 0; i < x; ++i) {
        float th = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(x);
        buf[i] = buf[i] * std::sin(th) + buf[loopLen + i] * std::cos(th);
    }
    buf.resize(loopLen);
}

void foldLoop(Buffer& buf, size_t loopLen) {
    if (loopLen == 0 || buf.size() <= loopLen) return;
    // The modulo lets a tail longer than the loop wrap round several times.
    for (size_t i = loopLen; i < buf.size(); ++i) buf[i % loopLen] += buf[i];
    buf.resize(loopLen);
}

size_t rotateToQuietCrossing(Buffer& buf, size_t searchLen) {
    size_t n = buf.size();
    if (n < 2) return 0;
    auto crosses = [](float a, float b) {
        return (a <= 0.0f && b >= 0.0f) || (a >= 0.0f && b <= 0.0f);
    };
    size_t best = 0;
    // Index 0 is paired with the last sample because the loop is circular. Without a crossing
    // there it scores infinity, so one found later wins; if there is none at all, the shift is 0.
    float bestScore = crosses(buf[n - 1], buf[0]) ? std::abs(buf[n - 1]) + std::abs(buf[0])
                                                  : std::numeric_limits<float>::infinity();
    size_t end = std::min(searchLen, n);
    for (size_t k = 1; k < end; ++k) {
        if (!crosses(buf[k - 1], buf[k])) continue;
        float score = std::abs(buf[k - 1]) + std::abs(buf[k]);
        if (score < bestScore) {
            bestScore = score;
            best = k;
        }
    }
    std::rotate(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(best), buf.end());
    return best;
}

}  // namespace eng::sfx
