// The SDL2_mixer device, run on SDL's dummy driver (it mixes in real time into nothing), and the
// fall-back to the silent device when SDL audio cannot start.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <optional>
#include <thread>

#include "audio_fixture.hpp"
#include "engine/audio/clip_length.hpp"

using namespace eng;
using Lines = std::vector<std::string>;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class MixerTest : public testing_support::AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        log::Capture capture;
        if (audio::open(false).silent()) {
            GTEST_SKIP() << "SDL's dummy audio driver does not open here: "
                         << (capture.lines().empty() ? "" : capture.lines()[0]);
        }
        clipFile("tone", 0.5);
        clipFile("blip", 0.02);
    }

    // Steps frames in real time until `done` or a few seconds have passed.
    template <class F>
    bool frameUntil(F done, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            frame();
        }
        return done();
    }

    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
};

TEST_F(MixerTest, PlayPauseAndStopReachTheMixer) {
    const audio::AudioClip* c = clip("tone");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->chunk(), nullptr);
    EXPECT_NEAR(c->length(), 0.5, 1e-3);
    auto* s = source("player");
    s->setClip(c);
    s->setLoop(true);
    s->play();
    EXPECT_EQ(Mix_Playing(-1), 1);
    s->pause();
    EXPECT_EQ(Mix_Paused(-1), 1);
    EXPECT_TRUE(s->isPaused());
    s->unpause();
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_TRUE(s->isPlaying());
    s->stop();
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(lines, (Lines{"0.000 loop tone", "0.000 pause tone", "0.000 resume tone",
                            "0.000 stop tone"}));
}

// The installed game carries its clips as Ogg Vorbis: each one the mixer decodes plays as long
// as the WAV it was made from, and the header reading of the silent device agrees.
TEST_F(MixerTest, EncodedClipsDecodeToTheLengthOfTheirWavs) {
    const std::filesystem::path oggs = std::filesystem::path(SS_BINARY_DIR) / "installed-clips/AudioClip";
    const std::filesystem::path wavs = std::filesystem::path(SS_BINARY_DIR) / "generated/AudioClip";
    if (!std::filesystem::is_directory(oggs)) GTEST_SKIP() << "no encoded clips in this build";
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    const double bytesPerSecond = rate * channels * (SDL_AUDIO_BITSIZE(format) / 8.0);
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(wavs)) {
        if (e.path().extension() != ".wav") continue;
        SCOPED_TRACE(e.path().stem().string());
        const auto ogg = oggs / (e.path().stem().string() + ".ogg");
        audio::detail::ClipLength wavLength, oggLength;
        ASSERT_EQ(audio::detail::readClipLength(e.path(), wavLength), "");
        ASSERT_EQ(audio::detail::readClipLength(ogg, oggLength), "");
        EXPECT_NEAR(oggLength.seconds, wavLength.seconds, 1e-3);
        Mix_Chunk* chunk = Mix_LoadWAV(ogg.string().c_str());
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        EXPECT_NEAR(chunk->alen / bytesPerSecond, wavLength.seconds, 2e-3);
        Mix_FreeChunk(chunk);
        ++n;
    }
    EXPECT_GT(n, 0u);
}

TEST_F(MixerTest, OverlappingSoundsGetMoreChannels) {
    auto* s = source("player");
    for (int i = 0; i < 40; ++i) s->playOneShot(clip("tone"));
    EXPECT_EQ(Mix_Playing(-1), 40);
    EXPECT_EQ(s->oneShotsPlaying(), 40);
    EXPECT_GE(Mix_AllocateChannels(-1), 40);
    s->setEnabled(false);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(MixerTest, TheEndOfAClipComesBackFromTheAudioThread) {
    auto* s = source("player", "blip");
    s->play();
    EXPECT_TRUE(s->isPlaying());
    ASSERT_TRUE(frameUntil([&] { return !s->isPlaying(); }));
    frame();
    EXPECT_EQ(audio::current()->activeVoices(), 0);
    EXPECT_EQ(Mix_Playing(-1), 0);
    s->play();  // the freed channel serves again
    EXPECT_EQ(Mix_Playing(-1), 1);
    ASSERT_EQ(lines.size(), 2u);  // nothing for the natural end
    EXPECT_EQ(lines[0], "0.000 sound blip");
    EXPECT_NE(lines[1].find(" sound blip"), std::string::npos);
}

TEST_F(MixerTest, LoopingSwitchedOnAfterPlayKeepsTheMixerLooping) {
    auto* s = source("tap", "blip");
    s->play();
    s->setLoop(true);  // same frame, as a pool hands out a source and then sets it up
    auto* late = source("late", "blip");
    late->play();
    frame();
    late->setLoop(true);  // after it started: the single pass ends, then it starts again
    // About fifteen passes of the clip in real time.
    EXPECT_FALSE(frameUntil([&] { return !s->isPlaying() || !late->isPlaying(); }, 60));
    s->setLoop(false);  // the current pass is the last
    late->setLoop(false);
    EXPECT_TRUE(frameUntil([&] { return !s->isPlaying() && !late->isPlaying(); }));
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST(AudioOpen, FallsBackToTheSilentDeviceWithOneLine) {
    ScopedEnv driver("SDL_AUDIODRIVER", "nonexistent");
    log::Capture capture;
    audio::Device& d = audio::open(false);
    EXPECT_TRUE(d.silent());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_NE(capture.lines()[0].find("audio: no sound device"), std::string::npos);
    EXPECT_NE(capture.lines()[0].find("nonexistent"), std::string::npos) << capture.lines()[0];
    audio::close();
}

}  // namespace
