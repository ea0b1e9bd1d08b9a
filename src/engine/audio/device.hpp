#pragma once
// The process's audio device and its clips. Two devices behind one interface:
//   - the mixer: SDL2_mixer at 44100 Hz stereo, channels added as more sounds overlap;
//   - the silent device: no sound card; sources play, pause, resume and stop exactly as on the
//     mixer, and a clip that does not loop ends when its length of game time has passed.
// Both write the same trace lines (docs/architecture.md, "Audio"), so headless runs and tests
// see what a player would hear.
//
// SDL picks its audio driver itself; the environment variable SDL_AUDIODRIVER chooses one
// ("pulseaudio", "alsa", "dummy" plays into nothing, "disk" writes a file). A machine without a
// sound card gets the silent device with one log line.
//
// Main thread only. The mixer's end-of-channel callback runs on the audio thread and only sets
// atomic flags; the frame loop (AudioSystem) reads them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;

namespace eng::audio {

// A loaded clip, named by its resource name ("AudioClip/water_tap"). Owned by the device that
// loaded it; valid until that device closes.
class AudioClip {
  public:
    AudioClip(std::string key, std::filesystem::path file);
    AudioClip(const AudioClip&) = delete;  // name() points into key()
    AudioClip& operator=(const AudioClip&) = delete;
    const std::string& key() const { return key_; }
    // The key without its folders: "water_tap". Trace lines name clips by it.
    std::string_view name() const { return name_; }
    const std::filesystem::path& file() const { return file_; }
    // Seconds; 0 when unknown (an Ogg stream the silent device cannot measure).
    double length() const { return length_; }
    bool lengthKnown() const { return lengthKnown_; }
    // The decoded samples on the mixer; null on the silent device.
    Mix_Chunk* chunk() const { return chunk_; }

    // Devices fill these when they load the clip.
    void setLength(double seconds, bool known) {
        length_ = seconds;
        lengthKnown_ = known;
    }
    void setChunk(Mix_Chunk* chunk) { chunk_ = chunk; }

  private:
    std::string key_;
    std::string_view name_;
    std::filesystem::path file_;
    double length_ = 0;
    bool lengthKnown_ = false;
    Mix_Chunk* chunk_ = nullptr;
};

// One clip sounding (or paused) on the device. Stale handles (the voice ended, was stopped, or
// belongs to a closed device) are simply not active.
struct VoiceRef {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0: no voice
    explicit operator bool() const { return generation != 0; }
};

class Device {
  public:
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    virtual bool silent() const = 0;
    virtual const char* name() const = 0;

    // Clips by resource name, loaded on first use and kept until the device closes. A missing
    // or unreadable clip logs one line (the first time) and is null every time.
    const AudioClip* clip(std::string_view name);
    // Every clip directly in a resource folder, keyed "folder/stem"; unreadable ones are left
    // out (one log line each).
    std::vector<const AudioClip*> clipsInFolder(std::string_view folder);

    // Starts `clip` from its beginning. Writes "loop NAME" or "sound NAME". Null when the device
    // cannot start it (logged). `owner` groups voices (a source stops its own on disable);
    // oneShot marks voices a source fires and forgets.
    VoiceRef play(const AudioClip& clip, bool loop, float volume, const void* owner,
                  bool oneShot = false);
    void pause(VoiceRef v);   // "pause NAME" when it was sounding
    void resume(VoiceRef v);  // "resume NAME" when it was paused; it goes on where it was paused
    void stop(VoiceRef v);    // "stop NAME" when it was sounding or paused
    void stopOwnedBy(const void* owner);
    // Turning looping off lets the current pass finish; turning it on keeps the clip going.
    void setLoop(VoiceRef v, bool loop);
    void setVolume(VoiceRef v, float volume);

    bool isActive(VoiceRef v) const;  // sounding or paused, not yet ended
    bool isPaused(VoiceRef v) const;
    // Seconds into the clip (into the current pass when looping); 0 for no voice.
    double position(VoiceRef v) const;
    int voicesOwnedBy(const void* owner, bool oneShotsOnly) const;
    int activeVoices() const;

    // Once a frame, after tweens (AudioSystem): frees voices whose clip has ended.
    void update();

  protected:
    struct Voice {
        const AudioClip* clip = nullptr;
        const void* owner = nullptr;
        uint32_t generation = 0;  // 0: free slot
        bool loop = false;
        bool paused = false;
        bool oneShot = false;
        float volume = 1;
        double base = 0;       // position when started, last paused or loop-switched
        double resumedAt = 0;  // game time of that moment
        // The mixer's part.
        int channel = -1;
        bool chunkLoops = false;  // what the mixer channel was told
        bool relaunch = false;    // looping was turned on while a single pass plays
    };

    Device() = default;

    // Loads what the device needs of the clip; on failure logs one line and returns false.
    virtual bool loadClip(AudioClip& clip) = 0;
    virtual void unloadClip(AudioClip& /*clip*/) {}
    // Starts the voice's sound; false (logged) when it cannot.
    virtual bool startVoice(Voice& v) = 0;
    virtual void pauseVoice(Voice& /*v*/) {}
    virtual void resumeVoice(Voice& /*v*/) {}
    // The voice is being freed: halt its sound if `sounding` (false: it ended on its own).
    virtual void releaseVoice(Voice& /*v*/, bool /*sounding*/) {}
    virtual void volumeChanged(Voice& /*v*/) {}
    virtual void loopChanged(Voice& /*v*/) {}
    // Whether the voice's clip has played out. Default: by game time and the clip's length.
    virtual bool ended(const Voice& v) const;
    virtual void beforeUpdate() {}

    // Game seconds the voice has sounded since it started (loop passes summed).
    static double elapsed(const Voice& v);
    // Frees every voice and clip; derived destructors call it while their backend still works.
    void releaseAll();

    std::vector<Voice> voices_;

  private:
    Voice* find(VoiceRef v);
    const Voice* find(VoiceRef v) const;
    void free(uint32_t index, bool sounding);
    const AudioClip* load(std::string key, const std::filesystem::path& file);

    std::vector<uint32_t> freeSlots_;
    std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
};

// Opens the device, closing any open one first. silent=false tries SDL audio and SDL2_mixer and
// falls back to the silent device with one log line.
Device& open(bool silent);
void close();
// The open device, or null.
Device* current();
// The open device; when none is open, opens the silent one with one log line.
Device& device();

// Clips of the open device (device()): audio::clip("AudioClip/button_down").
const AudioClip* clip(std::string_view name);
std::vector<const AudioClip*> clipsInFolder(std::string_view folder);

namespace detail {
// Changes whenever a device opens or closes: clip pointers of an older value are gone.
uint64_t epoch();
std::unique_ptr<Device> makeSilent();
// Null with the reason when SDL audio or the mixer cannot open.
std::unique_ptr<Device> openMixer(std::string& why);
}  // namespace detail

}  // namespace eng::audio
