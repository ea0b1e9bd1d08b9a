/*
 * Turns float samples into 16-bit WAV bytes and back, with file wrappers around both directions.
 * Numbers are built and read byte by byte, low byte first, so the result does not depend on the
 * machine's byte order. The decoder walks the chunks from offset 12, checks each length before
 * touching the contents, and sends each failure through one helper that logs it and returns
 * nullopt. Writing goes to a neighbouring temporary name, followed by a rename.
 */
#include "sfxgen/wav.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "engine/core/log.hpp"

namespace eng::sfx {
namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void putTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
    // Byte by byte: g++ 12 at -O3 misreads a range insert into an empty reserved vector.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// No bounds check here, in get32 or in tagIs: decodeWav makes sure the bytes exist before calling.
uint32_t get16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8;
}

uint32_t get32(std::span<const uint8_t> b, size_t at) {
    return get16(b, at) | get16(b, at + 2) << 16;
}

bool tagIs(std::span<const uint8_t> b, size_t at, const char (&tag)[5]) {
    return std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

std::optional<WavData> reject(const std::string& why) {
    log::write("wav: " + why);
    return std::nullopt;
}

}  // namespace

std::vector<uint8_t> encodeWav(std::span<const float> samples, int sampleRate) {
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The size leaves out the first 8 of the 44 header bytes. For 100 samples: 200 data bytes, 236
    // here, 244 in the whole file.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, static_cast<uint32_t>(sampleRate));
    put32(out, static_cast<uint32_t>(sampleRate) * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (float s : samples) {
        // NaN and infinities become silence, since lround gives no usable result for a NaN.
        float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        // Full scale is 32767 both ways, so -32768 is never written.
        auto v = static_cast<int16_t>(std::lround(c * 32767.0f));
        put16(out, static_cast<uint16_t>(v));
    }
    return out;
}

std::optional<WavData> decodeWav(std::span<const uint8_t> b) {
    if (b.size() < 12 || !tagIs(b, 0, "RIFF") || !tagIs(b, 8, "WAVE"))
        return reject("not a RIFF/WAVE file");
    WavData wav;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size = get32(b, at + 4);
        size_t body = at + 8;
        // Compared with what is left instead of adding size to body, so a huge size cannot wrap.
        // The loop condition keeps body within b.
        if (size > b.size() - body) return reject("chunk runs past the end of the file");
        if (tagIs(b, at, "fmt ")) {
            if (size < 16) return reject("format chunk too short");
            if (get16(b, body) != 1) return reject("only PCM is supported");
            wav.channels = static_cast<int>(get16(b, body + 2));
            wav.sampleRate = static_cast<int>(get32(b, body + 4));
            wav.bitsPerSample = static_cast<int>(get16(b, body + 14));
            if (wav.bitsPerSample != 16 || wav.channels < 1)
                return reject("only 16-bit samples are supported");
            haveFormat = true;
        } else if (tagIs(b, at, "data")) {
            if (!haveFormat) return reject("data before format chunk");
            // An odd last byte is dropped, and the first data chunk ends the walk.
            wav.samples.resize(size / 2);
            for (size_t i = 0; i < wav.samples.size(); ++i)
                wav.samples[i] = static_cast<int16_t>(get16(b, body + i * 2));
            return wav;
        }
        // A chunk at 12 with size 5 has its body at 20, so the next one starts at 26.
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return reject("no data chunk");
}

bool writeWav(const std::filesystem::path& path, std::span<const float> samples, int sampleRate) {
    std::vector<uint8_t> bytes = encodeWav(samples, sampleRate);
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        // The inner block closes the file before it is renamed.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            log::write("wav: cannot write " + tmp.string());
            return false;
        }
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            log::write("wav: write failed for " + tmp.string());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        // Logged before the clean-up, because remove overwrites ec.
        log::write("wav: cannot move " + tmp.string() + " to " + path.string() + ": " +
                   ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

std::optional<WavData> readWav(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return reject("cannot open " + path.string());
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
    return decodeWav(bytes);
}

}  // namespace eng::sfx
