#pragma once
// Building blocks for the game's synthesised sounds. Everything is mono float at kSampleRate,
// full scale is +-1. Random sources take explicit seeds so every build writes the same files.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace eng::sfx {

inline constexpr int kSampleRate = 44100;
using Buffer = std::vector<float>;

size_t samplesFor(double seconds);
float dbToGain(float db);
float gainToDb(float gain);
float midiToHz(float midi);

// Deterministic on every platform (std distributions are not).
class Rng {
  public:
    explicit Rng(uint32_t seed = 1);
    uint32_t next();
    float uniform();  // [0, 1)
    float bipolar() { return uniform() * 2.0f - 1.0f; }
    static uint32_t mix(uint32_t a, uint32_t b);  // derives a child seed

  private:
    uint32_t state_;
};

enum class Curve { Exp, Linear };

// A value travelling from `from` to `to` over a note (pitch and filter sweeps). Exp moves by
// equal ratios, which is how pitch and cutoff sweeps sound even.
struct Ramp {
    float from = 0.0f;
    float to = 0.0f;
    Curve curve = Curve::Exp;
    float at(float t) const;  // t in [0, 1], clamped
    bool moving() const { return from != to; }
};

enum class Wave { Sine, Square, Triangle, Saw };

// Square and saw are band-limited (polyBLEP) so high notes stay soft instead of fizzing.
class Oscillator {
  public:
    explicit Oscillator(Wave wave = Wave::Sine, float duty = 0.5f);
    float next(float hz);

  private:
    Wave wave_;
    float duty_;
    double phase_ = 0.0;
};

enum class NoiseColor { White, Pink, Brown };

class Noise {
  public:
    explicit Noise(NoiseColor color = NoiseColor::White, uint32_t seed = 1);
    float next();

  private:
    NoiseColor color_;
    Rng rng_;
    float p_[7] = {};
    float brown_ = 0.0f;
};

// Times in seconds. Decay falls towards sustain by e^-3 (about -26 dB) over `decay`; release
// is shaped so it lands exactly on zero.
struct Adsr {
    float attack = 0.005f;
    float decay = 0.0f;
    float sustain = 1.0f;
    float release = 0.02f;
    float level(float t, float gate) const;
    float end(float gate) const { return gate + release; }
};

class OnePole {
  public:
    void setCutoff(float hz);
    float lowpass(float x);
    float highpass(float x) { return x - lowpass(x); }

  private:
    float a_ = 1.0f;
    float z_ = 0.0f;
};

// Two-pole filter (cookbook formulas); the band-pass has 0 dB gain at its centre.
class Biquad {
  public:
    enum class Kind { Lowpass, Highpass, Bandpass };
    void set(Kind kind, float hz, float q);
    float process(float x);

  private:
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float z1_ = 0, z2_ = 0;
};

void mixInto(Buffer& dst, std::span<const float> src, size_t offset, float gain);
// Feedback delay; `dampHz` darkens each repeat so echoes stay gentle.
void applyEcho(std::span<float> buf, float delaySeconds, float feedback, float mix,
               float dampHz = 6000.0f);

float peak(std::span<const float> buf);
float rms(std::span<const float> buf);
// Raised-cosine fades over the first / last `seconds`.
void fadeIn(std::span<float> buf, float seconds);
void fadeOut(std::span<float> buf, float seconds);
// Scales to `peakDb`, or lower if that would put the RMS above `maxRmsDb`. Returns the gain.
float normalize(std::span<float> buf, float peakDb, float maxRmsDb);

// Loops. `buf` holds loopLen samples plus a tail that ran on past the loop point.
// Continuous textures: the tail is crossfaded (equal power) over the head, so the end flows into
// the start. Sequenced music: the tail is added onto the head, as if the previous pass rang on.
void crossfadeLoop(Buffer& buf, size_t loopLen);
void foldLoop(Buffer& buf, size_t loopLen);
// Rotates a seamless loop so it starts at its quietest zero crossing within the first
// `searchLen` samples; the loop is unchanged when played round, but first and last samples are
// near zero. Returns the shift.
size_t rotateToQuietCrossing(Buffer& buf, size_t searchLen);

}  // namespace eng::sfx
