// Clips: lengths from the file headers (what the silent device knows), failures, folders.
#include <gtest/gtest.h>

#include "audio_fixture.hpp"

using namespace eng;
using testing_support::wavBytes;
using testing_support::WavSpec;

namespace {

class ClipsTest : public testing_support::AudioTest {};

struct LengthCase {
    const char* name;
    std::string bytes;
    const char* ext;
    double seconds;
    // googletest finds this friend by argument lookup and prints the case's name, where it would
    // otherwise dump the struct's raw bytes.
    friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
};

class ClipLength : public ClipsTest, public testing::WithParamInterface<LengthCase> {};

// Every row is written under the same key "c" with its own extension and asked for without one.
// The capture starts after the file is written, so it holds only what loading and reading the
// length say, and even the cut-off and streamed rows must stay quiet.
TEST_P(ClipLength, ComesFromTheHeaders) {
    write(std::string("AudioClip/c") + GetParam().ext, GetParam().bytes);
    log::Capture capture;
    const audio::AudioClip* c = clip("c");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->lengthKnown());
    EXPECT_NEAR(c->length(), GetParam().seconds, 1e-9);
    EXPECT_TRUE(capture.lines().empty());
}

// Sets only these four fields. The tag, the extensible flag, the chunk order and the declared data
// size keep their WavSpec defaults until with() changes them.
WavSpec format(uint16_t channels, uint32_t rate, uint16_t bits, double seconds) {
    WavSpec w;
    w.channels = channels;
    w.rate = rate;
    w.bits = bits;
    w.seconds = seconds;
    return w;
}

// The spec comes in by value, so the change touches only this copy. A plain function pointer is
// enough for the lambdas in the table because they capture nothing; one with a capture would not
// convert.
WavSpec with(WavSpec w, void (*change)(WavSpec&)) {
    change(w);
    return w;
}

// An Ogg page; the reader checks neither checksums nor lacing beyond the first packet.
std::string oggPage(uint64_t granule, const std::string& payload, uint32_t serial = 7) {
    std::string p = "OggS";
    p += '\0';
    // Derived from the granule alone: 0 gives the first-page flag, anything else gives 4.
    p += char(granule == 0 ? 2 : 4);  // first page / last page
    // The 64-bit granule is written as two halves, low half first.
    testing_support::put32(p, uint32_t(granule));
    testing_support::put32(p, uint32_t(granule >> 32));
    testing_support::put32(p, serial);
    testing_support::put32(p, 0);  // sequence
    testing_support::put32(p, 0);  // checksum
    // One segment, whose lacing byte is the payload size. Payloads must stay under 255 bytes,
    // since in Ogg a lacing value of 255 means that the packet goes on in the next segment.
    p += char(1);
    p += char(payload.size());
    return p + payload;
}

// The identification packet that opens a Vorbis stream. Its granules count samples at this rate,
// so a last granule of 22050 at 44100 Hz makes 0.5 s. The fields after the rate are left zero.
std::string vorbisHead(uint32_t rate) {
    std::string h = "\x01vorbis";
    testing_support::put32(h, 0);  // version
    h += char(1);                  // channels
    testing_support::put32(h, rate);
    h += std::string(15, '\0');
    return h;
}

// Opus granules count samples at 48 kHz whatever the input rate, and the pre-skip is not heard. A
// last granule of 24312 with a pre-skip of 312 therefore gives 24000 / 48000 = 0.5 s.
std::string opusHead(uint16_t preSkip) {
    std::string h = "OpusHead";
    h += char(1);
    h += char(1);
    testing_support::put16(h, preSkip);
    testing_support::put32(h, 44100);  // the input rate plays no part
    h += std::string(3, '\0');
    return h;
}

// The expected seconds are written out by hand. In "truncated" the header declares 176400 bytes,
// which is 2 s at 88200 bytes/s, but the samples for only 0.5 s are there, and those decide. In
// "vorbis" the last page counts, not the one at 11025.
INSTANTIATE_TEST_SUITE_P(
    Files, ClipLength,
    testing::Values(
        LengthCase{"mono16", wavBytes(format(1, 44100, 16, 0.5)), ".wav", 0.5},
        LengthCase{"stereo8", wavBytes(format(2, 22050, 8, 0.2)), ".wav", 0.2},
        LengthCase{"mono24", wavBytes(format(1, 48000, 24, 0.1)), ".wav", 0.1},
        LengthCase{"float", wavBytes(with(format(2, 44100, 32, 0.2), [](WavSpec& w) { w.tag = 3; })),
                   ".wav", 0.2},
        LengthCase{"extensible",
                   wavBytes(with(format(1, 44100, 16, 0.3), [](WavSpec& w) { w.extensible = true; })),
                   ".wav", 0.3},
        LengthCase{
            "oddChunkFirst",
            wavBytes(with(format(1, 44100, 16, 0.5), [](WavSpec& w) { w.listBeforeFmt = true; })),
            ".wav", 0.5},
        // A cut-off file plays what it holds; so does a streamed one with an unknown size.
        LengthCase{
            "truncated",
            wavBytes(with(format(1, 44100, 16, 0.5), [](WavSpec& w) { w.declaredData = 88200 * 2; })),
            ".wav", 0.5},
        LengthCase{"streamed",
                   wavBytes(with(format(1, 44100, 16, 0.5),
                                 [](WavSpec& w) { w.declaredData = 0xFFFFFFFF; })),
                   ".wav", 0.5},
        LengthCase{"vorbis",
                   oggPage(0, vorbisHead(44100)) + oggPage(11025, std::string(40, 'x')) +
                       oggPage(22050, std::string(40, 'y')),
                   ".ogg", 0.5},
        LengthCase{"opus", oggPage(0, opusHead(312)) + oggPage(24000 + 312, std::string(40, 'z')),
                   ".ogg", 0.5}),
    [](const testing::TestParamInfo<LengthCase>& p) { return std::string(p.param.name); });

struct CorruptCase {
    const char* name;
    std::string bytes;
    const char* message;
    friend void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }
};

class CorruptClip : public ClipsTest, public testing::WithParamInterface<CorruptCase> {};

// The clip is asked for twice by name and once more through a source, yet one log line is allowed,
// so a failed load has to be remembered and not tried and reported again.
TEST_P(CorruptClip, IsNullWithOneLogLine) {
    write("AudioClip/bad.wav", GetParam().bytes);
    log::Capture capture;
    EXPECT_EQ(clip("bad"), nullptr);
    EXPECT_EQ(clip("bad"), nullptr);
    auto* s = source("player");
    s->clipName = "bad";
    s->play();
    EXPECT_FALSE(s->isPlaying());
    // An assertion that stops the test, because the next line indexes the first entry.
    ASSERT_EQ(capture.lines().size(), 1u);
    const std::string& line = capture.lines()[0];
    EXPECT_NE(line.find("clip \"AudioClip/bad\""), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().message), std::string::npos) << line;
}

// The RIFF size leaves out its own 8-byte header but counts the "WAVE" tag, hence the 4; an empty
// body gives a size of 4.
std::string riff(const std::string& body) {
    std::string out = "RIFF";
    testing_support::put32(out, uint32_t(body.size() + 4));
    return out + "WAVE" + body;
}

// The byte rate is passed in instead of being worked out, so a case can make it disagree with the
// other fields. The block size is derived: 1 channel of 16 bits gives 2 bytes.
std::string fmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t byteRate,
                     uint16_t bits, uint32_t size = 16) {
    std::string c = "fmt ";
    testing_support::put32(c, size);
    testing_support::put16(c, tag);
    testing_support::put16(c, channels);
    testing_support::put32(c, rate);
    testing_support::put32(c, byteRate);
    testing_support::put16(c, uint16_t(channels * bits / 8));
    testing_support::put16(c, bits);
    // Cuts the chunk to the size it declares, so the next chunk starts where a reader expects it.
    // A size of 12 leaves 8 + 12 = 20 bytes; a size above 16 would add none.
    return c.substr(0, 8 + std::min<uint32_t>(size, 16));
}

std::string dataChunk(uint32_t bytes) {
    std::string c = "data";
    testing_support::put32(c, bytes);
    return c + std::string(bytes, '\0');
}

// Each row breaks one thing and names the words its log line must contain. The format tag is
// reported in decimal, so 0x55 appears as 85.
INSTANTIATE_TEST_SUITE_P(
    Files, CorruptClip,
    testing::Values(
        CorruptCase{"noChunks", riff(""), "no fmt chunk"},
        CorruptCase{"noData", riff(fmtChunk(1, 1, 44100, 88200, 16)), "no data chunk"},
        CorruptCase{"dataFirst", riff(dataChunk(100) + fmtChunk(1, 1, 44100, 88200, 16)),
                    "data chunk before the fmt chunk"},
        CorruptCase{"shortFmt", riff(fmtChunk(1, 1, 44100, 88200, 16, 12) + dataChunk(100)),
                    "fmt chunk of 12 bytes"},
        CorruptCase{"zeroByteRate", riff(fmtChunk(1, 1, 44100, 0, 16) + dataChunk(100)),
                    "0 bytes/s"},
        CorruptCase{"compressed", riff(fmtChunk(0x55, 1, 44100, 16000, 0) + dataChunk(100)),
                    "unsupported WAV format 85"}),
    [](const testing::TestParamInfo<CorruptCase>& p) { return std::string(p.param.name); });

TEST_F(ClipsTest, MissingClipIsNullWithOneLogLine) {
    log::Capture capture;
    EXPECT_EQ(clip("nothere"), nullptr);
    EXPECT_EQ(clip("nothere"), nullptr);
    auto* s = source("player");
    s->clipName = "nothere";
    s->play();
    // A one-shot of the missing clip must start no voice and add no second log line.
    s->playOneShot(s->clip());
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->oneShotsPlaying(), 0);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_NE(capture.lines()[0].find("nothere"), std::string::npos);
}

// A valid Ogg container around an unreadable codec differs from a corrupt file: the clip is not
// null, and the log says only that its length is unknown.
TEST_F(ClipsTest, OggWithAnotherCodecLoadsWithUnknownLength) {
    write("AudioClip/odd.ogg",
          oggPage(0, "\x80theora" + std::string(30, '\0')) + oggPage(1000, std::string(20, 'x')));
    log::Capture capture;
    const audio::AudioClip* c = clip("odd");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->lengthKnown());
    EXPECT_EQ(capture.count("length unknown"), 1u);
    auto* s = source("player", "odd");
    s->play();
    frame();
    EXPECT_FALSE(s->isPlaying());  // ends at once rather than never
}

// The files are written in the order b, a, c and must come back sorted by key. The text file is
// passed over without a word, while the broken WAV is left out and logged.
TEST_F(ClipsTest, ClipsInFolderLoadsEveryClip) {
    clipFile("b", 0.2);
    clipFile("a", 0.1);
    clipFile("c", 0.3);
    write("AudioClip/zz_bad.wav", riff(""));
    write("AudioClip/notes.txt", "not a clip");
    write("AudioClip/more/d.wav", testing_support::wav(0.4));  // folders are not searched
    log::Capture capture;
    auto clips = audio::clipsInFolder("AudioClip");
    ASSERT_EQ(clips.size(), 3u);
    const char* keys[] = {"AudioClip/a", "AudioClip/b", "AudioClip/c"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(clips[i]->key(), keys[i]);
        EXPECT_EQ(clips[i]->name(), std::string(1, char('a' + i)));
        EXPECT_NEAR(clips[i]->length(), 0.1 * double(i + 1), 1e-9);
    }
    EXPECT_EQ(capture.lines().size(), 1u);  // the bad one
    // The same clips by name, without loading or logging again.
    EXPECT_EQ(clip("b"), clips[1]);
    // Compares pointers, so the second search must return the very same clip objects.
    EXPECT_EQ(audio::clipsInFolder("AudioClip"), clips);
    EXPECT_EQ(capture.lines().size(), 1u);
}

// The clip is loaded by its full key here, and three names are told apart: the bare file name in
// the trace, the path below AudioClip in clipName, and the key itself.
TEST_F(ClipsTest, TraceNamesAClipWithoutItsFolders) {
    write("AudioClip/kitchen/sizzle.wav", testing_support::wav(0.2));
    const audio::AudioClip* c = audio::clip("AudioClip/kitchen/sizzle");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name(), "sizzle");
    auto* s = source("pan");
    s->setClip(c);
    EXPECT_EQ(s->clipName, "kitchen/sizzle");  // named relative to AudioClip, as scenes do
    s->play();
    EXPECT_EQ(lines, (std::vector<std::string>{"0.000 sound sizzle"}));
}

}  // namespace
