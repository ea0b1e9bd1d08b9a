/*
 * Checks the WAV writer and reader against the byte layout of the format and against each other.
 * The encoded header is read field by field with little-endian helpers, then the same samples go
 * through a real file, past an extra chunk, and through a table of damaged copies. A refused input
 * must give an empty result and a log line, which a log capture collects.
 */
#include "sfxgen/wav.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include <unistd.h>

#include "engine/core/log.hpp"

namespace {

using namespace eng::sfx;

// The top byte is made unsigned before its shift, because a byte of 128 or more moved up by 24
// would run into the sign bit of an int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t le16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
std::string tag(const std::vector<uint8_t>& b, size_t at) {
    return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
}

// Silence, half and full scale on both sides, then the two values the encoder has to repair: one
// out of range and one that is not a number.
const Buffer kSamples = {
    0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()};

TEST(SfxWav, HeaderDescribesMono16BitPcm) {
    std::vector<uint8_t> b = encodeWav(kSamples);
    const uint32_t data = static_cast<uint32_t>(kSamples.size() * 2);
    // Seven samples of two bytes give 14 bytes of data and 58 in all. The RIFF size at byte 4
    // leaves out its own tag and length, hence 36 + 14 = 50.
    ASSERT_EQ(b.size(), 44u + data);
    EXPECT_EQ(tag(b, 0), "RIFF");
    EXPECT_EQ(le32(b, 4), 36u + data);
    EXPECT_EQ(tag(b, 8), "WAVE");
    EXPECT_EQ(tag(b, 12), "fmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le16(b, 20), 1u);  // PCM
    EXPECT_EQ(le16(b, 22), 1u);  // mono
    EXPECT_EQ(le32(b, 24), 44100u);
    EXPECT_EQ(le32(b, 28), 88200u);  // bytes per second
    EXPECT_EQ(le16(b, 32), 2u);      // block align
    EXPECT_EQ(le16(b, 34), 16u);
    EXPECT_EQ(tag(b, 36), "data");
    EXPECT_EQ(le32(b, 40), data);
}

TEST(SfxWav, RoundTripThroughAFileKeepsEverySample) {
    // The process id keeps test runs at the same time from sharing a file.
    auto path = std::filesystem::temp_directory_path() /
                ("sfxgen_wav_test_" + std::to_string(::getpid()) + ".wav");
    ASSERT_TRUE(writeWav(path, kSamples));
    auto wav = readWav(path);
    // Removed before the assertions, so that a failing one does not leave the file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->sampleRate, 44100);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->bitsPerSample, 16);
    ASSERT_EQ(wav->samples.size(), kSamples.size());
    EXPECT_EQ(wav->samples[0], 0);
    // Full scale is 32767 on both sides: 0.5 gives 16383.5, rounded away from zero to 16384, and
    // -1 gives -32767 rather than -32768.
    EXPECT_EQ(wav->samples[1], 16384);
    EXPECT_EQ(wav->samples[2], -16384);
    EXPECT_EQ(wav->samples[3], 32767);
    EXPECT_EQ(wav->samples[4], -32767);
    EXPECT_EQ(wav->samples[5], 32767) << "out of range is clamped, not wrapped";
    EXPECT_EQ(wav->samples[6], 0) << "NaN becomes silence";
}

TEST(SfxWav, SkipsChunksItDoesNotKnowIncludingOddSizedOnes) {
    std::vector<uint8_t> b = encodeWav(kSamples);
    // LIST chunk of 3 bytes plus its pad byte, between fmt and data.
    std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Byte 36 is where the data chunk begins. The RIFF size is not raised to match, so the reader
    // has to get along with the old one.
    b.insert(b.begin() + 36, list.begin(), list.end());
    auto wav = decodeWav(b);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->samples.size(), kSamples.size());
    EXPECT_EQ(wav->samples[3], 32767);
}

struct BadCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
};

class SfxWavRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(SfxWavRejects, WithOneLogLine) {
    std::vector<uint8_t> b = encodeWav(kSamples);
    GetParam().spoil(b);
    // Starts after encoding and spoiling, so the count covers decodeWav alone.
    eng::log::Capture capture;
    EXPECT_FALSE(decodeWav(b));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.contains("wav: "));
}

// Byte 11 is the last letter of WAVE, 20 the format code and 34 the bits per sample. Cutting 3
// bytes leaves a data size larger than what follows, and cutting to 36 stops right before the data
// chunk.
INSTANTIATE_TEST_SUITE_P(Files, SfxWavRejects,
                         ::testing::Values(BadCase{"empty", [](auto& b) { b.clear(); }},
                                           BadCase{"not_wave", [](auto& b) { b[11] = 'X'; }},
                                           BadCase{"truncated_data",
                                                   [](auto& b) { b.resize(b.size() - 3); }},
                                           BadCase{"eight_bit", [](auto& b) { b[34] = 8; }},
                                           BadCase{"compressed", [](auto& b) { b[20] = 2; }},
                                           BadCase{"no_data", [](auto& b) { b.resize(36); }}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SfxWav, MissingFileIsReportedNotThrown) {
    eng::log::Capture capture;
    EXPECT_FALSE(readWav("/nonexistent/dir/clip.wav"));
    EXPECT_TRUE(capture.contains("cannot open"));
    EXPECT_FALSE(writeWav("/nonexistent/dir/clip.wav", kSamples));
    // One line from the failed read and one from the failed write.
    EXPECT_EQ(capture.lines().size(), 2u);
}

}  // namespace
