// The sound card through SDL2_mixer: one mixer channel per voice, more allocated as sounds
// overlap. Clips are decoded whole at load (Mix_LoadWAV reads WAV and, with its decoders, Ogg).
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/device.hpp"
#include "engine/core/log.hpp"

namespace eng::audio {
namespace {

constexpr int kFirstChannels = 32;
// Far beyond what a scene sounds at once; the cap lets the callback's flags live in a fixed
// array the audio thread can write without locks.
constexpr int kMaxChannels = 512;

// Set on the audio thread (or inside Mix_HaltChannel) when a channel stops.
std::atomic<bool> gChannelEnded[kMaxChannels];

void onChannelFinished(int channel) {
    if (channel >= 0 && channel < kMaxChannels)
        gChannelEnded[channel].store(true, std::memory_order_release);
}

class MixerDevice final : public Device {
  public:
    MixerDevice() : used_(kMaxChannels, false) {
        int freq = 0, outChannels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &outChannels);
        // The mixer marks a paused channel with the tick count, so a pause at tick 0 (the first
        // millisecond after SDL starts) would be taken as no pause at all.
        while (SDL_GetTicks() == 0) SDL_Delay(1);
        bytesPerSecond_ = double(freq) * outChannels * (SDL_AUDIO_BITSIZE(format) / 8);
        for (auto& f : gChannelEnded) f.store(false);
        channels_ = Mix_AllocateChannels(kFirstChannels);
        Mix_ChannelFinished(&onChannelFinished);
    }
    ~MixerDevice() override {
        releaseAll();
        Mix_ChannelFinished(nullptr);
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool silent() const override { return false; }
    const char* name() const override { return "mixer"; }

  protected:
    bool loadClip(AudioClip& clip) override {
        Mix_Chunk* chunk = Mix_LoadWAV(clip.file().string().c_str());
        if (!chunk) {
            log::write("clip \"" + clip.key() + "\": " + clip.file().string() + ": " +
                       Mix_GetError());
            return false;
        }
        clip.setChunk(chunk);
        clip.setLength(bytesPerSecond_ > 0 ? chunk->alen / bytesPerSecond_ : 0.0, true);
        return true;
    }
    void unloadClip(AudioClip& clip) override {
        if (clip.chunk()) Mix_FreeChunk(clip.chunk());
        clip.setChunk(nullptr);
    }
    bool startVoice(Voice& v) override {
        int ch = freeChannel();
        if (ch < 0) {
            if (!warnedFull_)
                log::write("audio: more than " + std::to_string(kMaxChannels) +
                           " sounds at once; \"" + v.clip->key() + "\" and later ones not played");
            warnedFull_ = true;
            return false;
        }
        gChannelEnded[ch].store(false);
        Mix_Volume(ch, volumeOf(v));
        if (Mix_PlayChannel(ch, v.clip->chunk(), v.loop ? -1 : 0) < 0) {
            if (cannotPlay_.insert(v.clip->key()).second)
                log::write("audio: cannot play \"" + v.clip->key() + "\": " + Mix_GetError());
            return false;
        }
        used_[ch] = true;
        v.channel = ch;
        v.chunkLoops = v.loop;
        return true;
    }
    void pauseVoice(Voice& v) override { Mix_Pause(v.channel); }
    void resumeVoice(Voice& v) override { Mix_Resume(v.channel); }
    void releaseVoice(Voice& v, bool sounding) override {
        if (v.channel < 0) return;
        if (sounding) Mix_HaltChannel(v.channel);
        gChannelEnded[v.channel].store(false);  // the halt's own callback
        used_[v.channel] = false;
        v.channel = -1;
    }
    void volumeChanged(Voice& v) override { Mix_Volume(v.channel, volumeOf(v)); }
    void loopChanged(Voice& v) override {
        if (!v.loop) {
            v.relaunch = false;
            // The channel repeats for ever: let it end with the pass under way.
            if (v.chunkLoops) {
                double left = v.clip->length() - v.base;
                Mix_ExpireChannel(v.channel, std::max(1, int(std::lround(left * 1000))));
            }
            return;
        }
        if (v.chunkLoops) {
            Mix_ExpireChannel(v.channel, -1);
        } else if (!v.paused && elapsed(v) <= 0) {
            // Started this very frame (play, then setLoop): nothing heard yet, start it looping.
            Mix_HaltChannel(v.channel);
            gChannelEnded[v.channel].store(false);
            if (Mix_PlayChannel(v.channel, v.clip->chunk(), -1) >= 0)
                v.chunkLoops = true;
            else
                gChannelEnded[v.channel].store(true);
        } else {
            v.relaunch = true;  // the single pass plays out, then it starts again looping
        }
    }
    bool ended(const Voice& v) const override {
        return v.channel < 0 ||
               (!v.relaunch && gChannelEnded[v.channel].load(std::memory_order_acquire));
    }
    void beforeUpdate() override {
        for (Voice& v : voices_) {
            if (v.generation == 0 || !v.relaunch ||
                !gChannelEnded[v.channel].load(std::memory_order_acquire))
                continue;
            v.relaunch = false;
            gChannelEnded[v.channel].store(false);
            if (Mix_PlayChannel(v.channel, v.clip->chunk(), -1) >= 0)
                v.chunkLoops = true;
            else
                gChannelEnded[v.channel].store(true);
        }
    }

  private:
    static int volumeOf(const Voice& v) { return int(std::lround(v.volume * MIX_MAX_VOLUME)); }

    int freeChannel() {
        for (int i = 0; i < channels_; ++i)
            if (!used_[i]) return i;
        if (channels_ >= kMaxChannels) return -1;
        int first = channels_;
        channels_ = Mix_AllocateChannels(std::min(kMaxChannels, channels_ * 2));
        return first < channels_ ? first : -1;
    }

    std::vector<bool> used_;  // by voice; a channel that ended stays used until its voice is freed
    int channels_ = 0;
    double bytesPerSecond_ = 0;
    bool warnedFull_ = false;
    std::set<std::string> cannotPlay_;  // logged once each
};

}  // namespace

std::unique_ptr<Device> detail::openMixer(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("SDL: ") + SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);  // optional: only Ogg clips need it, and they log if they fail
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        const char* driver = SDL_GetCurrentAudioDriver();
        why =
            std::string("SDL_mixer on ") + (driver ? driver : "no driver") + ": " + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<MixerDevice>();
}

}  // namespace eng::audio
