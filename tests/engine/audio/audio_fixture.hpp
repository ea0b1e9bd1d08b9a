#pragma once
// An engine with the silent audio device and the audio system, WAV files written into the
// temporary assets folder, and the audio trace lines recorded as "0.200 pause tone".
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine_fixture.hpp"

namespace testing_support {

struct WavSpec {
    uint16_t tag = 1;  // PCM
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    double seconds = 0.5;
    int64_t declaredData = -1;   // the data chunk's size field; -1: the real size
    bool listBeforeFmt = false;  // an odd-sized chunk the reader must skip (and its pad byte)
    bool extensible = false;
};

inline void put16(std::string& s, uint32_t v) {
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}
inline void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

inline std::string wavBytes(const WavSpec& w) {
    uint32_t block = w.channels * w.bits / 8;
    uint32_t frames = static_cast<uint32_t>(std::lround(w.seconds * w.rate));
    std::string data(size_t(frames) * block, '\0');
    for (uint32_t i = 0; i < frames && w.bits == 16; ++i) {  // a quiet tone, should anyone listen
        int16_t v = static_cast<int16_t>(2000 * std::sin(i * 0.06));
        for (uint16_t c = 0; c < w.channels; ++c) {
            data[(size_t(i) * w.channels + c) * 2] = char(v & 0xff);
            data[(size_t(i) * w.channels + c) * 2 + 1] = char((v >> 8) & 0xff);
        }
    }
    std::string body = "WAVE";
    if (w.listBeforeFmt) {
        body += "LIST";
        put32(body, 5);
        body += std::string("INFOx") + '\0';  // five bytes and the pad
    }
    body += "fmt ";
    put32(body, w.extensible ? 40 : 16);
    put16(body, w.extensible ? 0xFFFE : w.tag);
    put16(body, w.channels);
    put32(body, w.rate);
    put32(body, w.rate * block);
    put16(body, block);
    put16(body, w.bits);
    if (w.extensible) {
        put16(body, 22);
        put16(body, w.bits);
        put32(body, 0);
        put16(body, w.tag);  // the sub-format GUID starts with the plain format tag
        body += std::string(14, '\0');
    }
    body += "data";
    put32(body, w.declaredData >= 0 ? uint32_t(w.declaredData) : uint32_t(data.size()));
    body += data;
    std::string out = "RIFF";
    put32(out, uint32_t(body.size()));
    return out + body;
}

inline std::string wav(double seconds) {
    WavSpec w;
    w.seconds = seconds;
    return wavBytes(w);
}

class AudioTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng::audio::open(true);
        eng::engine::addSystem(&system);
        sink =
            eng::trace::addSink([this](double t, const std::string& kind, const std::string& text) {
                if (kind == "sound" || kind == "loop" || kind == "pause" || kind == "resume" ||
                    kind == "stop") {
                    char at[32];
                    std::snprintf(at, sizeof at, "%.3f ", t);
                    lines.push_back(at + kind + " " + text);
                }
            });
    }
    void TearDown() override {
        eng::trace::removeSink(sink);
        EngineTest::TearDown();  // frees the sources while their device is still open
        eng::engine::removeSystem(&system);
        eng::audio::close();
    }

    void clipFile(const std::string& name, double seconds) {
        write("AudioClip/" + name + ".wav", wav(seconds));
    }
    const eng::audio::AudioClip* clip(const std::string& name) {
        return eng::audio::clip("AudioClip/" + name);
    }
    // A source on a new object, holding `clipName` (not playing: playOnAwake needs a clip at
    // the time the source wakes).
    eng::audio::AudioSource* source(const std::string& objectName,
                                    const std::string& clipName = "") {
        auto* s = eng::Object::create(objectName)->addComponent<eng::audio::AudioSource>();
        if (!clipName.empty()) s->setClip(clip(clipName));
        return s;
    }
    void runUntil(double t) { eng::engine::runUntil(t, dt); }

    eng::audio::AudioSystem system;
    std::vector<std::string> lines;
    int sink = 0;
};

}  // namespace testing_support
