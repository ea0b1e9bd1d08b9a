#pragma once
// 16-bit PCM WAV, the one format the game's clips use.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "sfxgen/synth.hpp"

namespace eng::sfx {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::vector<int16_t> samples;  // interleaved if channels > 1
};

// Mono; samples outside +-1 are clamped.
std::vector<uint8_t> encodeWav(std::span<const float> samples, int sampleRate = kSampleRate);
// Accepts PCM 16-bit only, skipping chunks it does not know. Logs one line and returns nullopt
// for anything else.
std::optional<WavData> decodeWav(std::span<const uint8_t> bytes);

// Writes through a temporary file so a running game never sees half a clip.
bool writeWav(const std::filesystem::path& path, std::span<const float> samples,
              int sampleRate = kSampleRate);
std::optional<WavData> readWav(const std::filesystem::path& path);

}  // namespace eng::sfx
