/*
 * Works out a clip's playing time from its container headers, without decoding any sound. The
 * first four bytes choose the reader: Ogg files go to one that takes the codec from the first page
 * and the end position from the last, and everything else goes to the WAV reader, which walks the
 * chunks up to the sample data. On failure both leave the result at its reset values and return
 * the reason as text.
 */
#include "engine/audio/clip_length.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace eng::audio::detail {
namespace {

// Built byte by byte so that the host's byte order does not matter: 0x44 0xAC gives 0xAC44, which
// is 44100.
uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t le64(const unsigned char* p) {
    return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
}

bool readAt(std::ifstream& in, uint64_t at, unsigned char* out, size_t n) {
    // A read that ran past the end leaves the fail bit set, and the next read would then fail
    // wherever it seeks.
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount()) == n;
}

// Formats SDL's WAV loader decodes.
bool supportedWav(uint16_t tag, uint16_t bits) {
    switch (tag) {
        case 1:  // PCM
            return bits == 8 || bits == 16 || bits == 24 || bits == 32;
        case 3:  // IEEE float
            return bits == 32 || bits == 64;
        case 2:     // MS ADPCM
        case 0x11:  // IMA ADPCM
        case 6:     // A-law
        case 7:     // mu-law
            return true;
        default:
            return false;
    }
}

std::string readWav(std::ifstream& in, uint64_t size, ClipLength& out) {
    unsigned char head[12];
    if (!readAt(in, 0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return "not a RIFF/WAVE file";
    bool haveFmt = false;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    for (uint64_t pos = 12; pos + 8 <= size;) {
        unsigned char chunk[8];
        if (!readAt(in, pos, chunk, 8)) break;
        uint32_t length = le32(chunk + 4);
        uint64_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16)
                return "bad WAV header: fmt chunk of " + std::to_string(length) + " bytes";
            unsigned char f[26] = {};
            // 16 bytes hold the basic fields; 26 reach the first two bytes of the sub-format,
            // which an extensible header keeps at offset 24.
            size_t want = length >= 26 ? 26 : 16;
            if (body + want > size || !readAt(in, body, f, want))
                return "bad WAV header: fmt chunk cut short";
            uint16_t tag = le16(f), channels = le16(f + 2), bits = le16(f + 14);
            uint32_t rate = le32(f + 4);
            byteRate = le32(f + 8);
            blockAlign = le16(f + 12);
            if (tag == 0xFFFE && want == 26) tag = le16(f + 24);  // extensible: the sub-format
            if (channels == 0 || rate == 0 || byteRate == 0)
                return "bad WAV header: " + std::to_string(channels) + " channels, " +
                       std::to_string(rate) + " Hz, " + std::to_string(byteRate) + " bytes/s";
            if (!supportedWav(tag, bits))
                return "unsupported WAV format " + std::to_string(tag) + " with " +
                       std::to_string(bits) + " bits";
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFmt) return "bad WAV header: data chunk before the fmt chunk";
            // A cut-off file plays what it holds.
            uint64_t bytes = std::min<uint64_t>(length, size - body);
            // A partial last block is not counted: 10 bytes with blocks of 4 count as 8.
            if (blockAlign > 0) bytes -= bytes % blockAlign;
            out.seconds = static_cast<double>(bytes) / byteRate;
            out.known = true;
            return "";
        }
        // Chunks are padded to an even size: a body at 20 with length 5 puts the next chunk at 26.
        pos = body + length + (length & 1);
    }
    return haveFmt ? "bad WAV header: no data chunk" : "bad WAV header: no fmt chunk";
}

std::string readOgg(std::ifstream& in, uint64_t size, ClipLength& out) {
    std::vector<unsigned char> head(static_cast<size_t>(std::min<uint64_t>(size, 4096)));
    if (!readAt(in, 0, head.data(), head.size()) || head.size() < 28 ||
        std::memcmp(head.data(), "OggS", 4) != 0)
        return "not an Ogg file";
    uint32_t serial = le32(&head[14]);
    // The first packet follows the 27-byte page header and its segment table, whose size is in
    // byte 26; with one segment it starts at 28.
    size_t packet = 27 + head[26];
    auto has = [&](size_t at, const char* magic, size_t n) {
        return packet + at + n <= head.size() && std::memcmp(&head[packet + at], magic, n) == 0;
    };
    uint32_t rate = 0;
    uint64_t preSkip = 0;
    if (has(0, "\x01vorbis", 7) && packet + 16 <= head.size()) {
        rate = le32(&head[packet + 12]);
    } else if (has(0, "OpusHead", 8) && packet + 12 <= head.size()) {
        rate = 48000;  // Opus granules count 48 kHz samples whatever the input rate
        preSkip = le16(&head[packet + 10]);
    } else {
        // Another codec is not an error: the clip is accepted with its length unknown.
        out.known = false;
        return "";
    }
    if (rate == 0) return "bad Ogg header: sample rate 0";
    // An Ogg page is at most 65307 bytes, so this window holds the whole last page of a file that
    // ends with one.
    std::vector<unsigned char> tail(static_cast<size_t>(std::min<uint64_t>(size, 65536)));
    if (!readAt(in, size - tail.size(), tail.data(), tail.size())) return "cannot read the file";
    // Scans backwards from the last place where a 27-byte header fits: in a 100-byte tail, the
    // first i tested is 73.
    for (size_t i = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; i-- > 0;) {
        if (std::memcmp(&tail[i], "OggS", 4) != 0 || tail[i + 4] != 0) continue;
        if (le32(&tail[i + 14]) != serial) continue;
        uint64_t granule = le64(&tail[i + 6]);
        if (granule == ~uint64_t(0)) continue;  // a page where no packet ends
        // With Opus, granule 48312 and pre-skip 312 give 48000 / 48000 = 1 second. The comparison
        // keeps the unsigned subtraction from wrapping.
        out.seconds = granule > preSkip ? static_cast<double>(granule - preSkip) / rate : 0.0;
        out.known = true;
        return "";
    }
    return "bad Ogg file: no final page";
}

}  // namespace

std::string readClipLength(const std::filesystem::path& file, ClipLength& out) {
    out = {};
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(file, ec);
    if (ec) return "cannot read the file";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot read the file";
    char magic[4] = {};
    in.read(magic, 4);
    if (in.gcount() == 4 && std::memcmp(magic, "OggS", 4) == 0) return readOgg(in, size, out);
    return readWav(in, size, out);
}

}  // namespace eng::audio::detail
