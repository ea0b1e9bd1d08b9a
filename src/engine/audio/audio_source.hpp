#pragma once
// A component that plays clips on the open audio device: its own clip (looping or once; paused,
// resumed and stopped at will) and any number of one-shots mixed on top.
//
// Scene fields: "clip" (a clip of the folder AudioClip by name: "water_tap"), "loop", "volume"
// (0..1), "playOnAwake" (plays whenever the source becomes enabled, if it has a clip).
//
// Set the loop flag before play(): the trace line ("loop" or "sound") is written when the clip
// starts. setLoop() on a playing clip still changes whether it repeats.
//
// Disabling the source (or deactivating its object, or destroying it) stops everything it plays,
// one-shots included.
#include <string>

#include "engine/audio/device.hpp"
#include "engine/core/component.hpp"

namespace eng::audio {

class AudioSource : public Component {
  public:
    std::string clipName;  // scene field "clip"
    bool loop = false;
    float volume = 1;
    bool playOnAwake = true;

    // The clip looked up from clipName (again after the device changes), or the one set here.
    // Setting another clip stops the one playing or paused.
    void setClip(const AudioClip* clip);
    const AudioClip* clip() const;

    // From the beginning, replacing the clip playing or paused. Nothing without a clip.
    void play();
    // Once, at volume × volumeScale, alongside whatever the source plays. pause() and stop()
    // leave one-shots alone.
    void playOneShot(const AudioClip* clip, float volumeScale = 1);
    void pause();
    void unpause();  // goes on where it was paused
    void stop();
    void setLoop(bool on);
    void setVolume(float v);  // clamped to 0..1; one-shots keep the volume they started with

    // A paused clip is not playing.
    bool isPlaying() const;
    bool isPaused() const;
    // Seconds into the clip (into the current pass when looping); 0 when not playing or paused.
    double time() const;
    int oneShotsPlaying() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    ~AudioSource() override;

  private:
    bool usable(const char* what) const;

    VoiceRef voice_;
    mutable const AudioClip* clip_ = nullptr;
    mutable std::string resolvedName_;
    mutable uint64_t clipEpoch_ = 0;
};

}  // namespace eng::audio
