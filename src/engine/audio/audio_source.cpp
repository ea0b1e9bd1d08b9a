/*
 * Plays one main clip and any number of one-shots for a scene object. clip() turns the scene's
 * clip name into a pointer and caches it until the name or the device epoch changes; play() then
 * keeps the handle of the started voice in voice_, which the pause, stop and query methods use.
 * Those go through current() and have no effect while no device is open, whereas looking up or
 * starting a clip goes through device(), which opens the silent device if need be.
 */
#include "engine/audio/audio_source.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"

namespace eng::audio {
namespace {

constexpr std::string_view kFolder = "AudioClip/";

// NaN and both infinities give 1, full volume; 1.5 gives 1 and -0.2 gives 0.
float clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

// Voices hold this object's address as their owner, so none may outlive it.
AudioSource::~AudioSource() {
    if (Device* d = current()) d->stopOwnedBy(this);
}

void AudioSource::setClip(const AudioClip* c) {
    if (c && c == clip()) return;
    if (Device* d = current()) d->stop(voice_);
    voice_ = {};
    clip_ = c;
    // Only clips of the folder can be named in the field (copies and device changes need it).
    clipName = c && c->key().starts_with(kFolder) ? c->key().substr(kFolder.size()) : "";
    // Name and epoch are stamped together so that clip() returns this pointer without a look-up. A
    // clip from outside the folder leaves the name empty, so clip() turns null once the device
    // changes.
    resolvedName_ = clipName;
    clipEpoch_ = detail::epoch();
}

const AudioClip* AudioSource::clip() const {
    // A null result is cached too, so a missing clip is not looked up again until the name or the
    // device changes.
    if (clipEpoch_ == detail::epoch() && resolvedName_ == clipName) return clip_;
    const AudioClip* c = nullptr;
    if (!clipName.empty()) c = audio::clip(std::string(kFolder) + clipName);
    clip_ = c;
    resolvedName_ = clipName;
    clipEpoch_ = detail::epoch();  // after the look-up, which may have opened the device
    return clip_;
}

void AudioSource::play() {
    if (!usable("play")) return;
    const AudioClip* c = clip();
    if (Device* d = current()) d->stop(voice_);
    voice_ = {};
    if (c) voice_ = device().play(*c, loop, clamp01(volume), this);
}

void AudioSource::playOneShot(const AudioClip* c, float volumeScale) {
    if (!c || !usable("playOneShot")) return;
    // The handle is dropped; the owner pointer is what lets OnDisable() find the voice. Volume 0.5
    // with scale 0.5 plays at 0.25.
    device().play(*c, false, clamp01(volume) * clamp01(volumeScale), this, true);
}

void AudioSource::pause() {
    if (Device* d = current()) d->pause(voice_);
}

void AudioSource::unpause() {
    if (Device* d = current()) d->resume(voice_);
}

void AudioSource::stop() {
    if (Device* d = current()) d->stop(voice_);
    voice_ = {};
}

void AudioSource::setLoop(bool on) {
    loop = on;
    if (Device* d = current()) d->setLoop(voice_, on);
}

void AudioSource::setVolume(float v) {
    volume = clamp01(v);
    if (Device* d = current()) d->setVolume(voice_, volume);
}

bool AudioSource::isPlaying() const {
    const Device* d = current();
    return d && d->isActive(voice_) && !d->isPaused(voice_);
}

bool AudioSource::isPaused() const {
    const Device* d = current();
    return d && d->isPaused(voice_);
}

double AudioSource::time() const {
    const Device* d = current();
    return d ? d->position(voice_) : 0.0;
}

int AudioSource::oneShotsPlaying() const {
    const Device* d = current();
    return d ? d->voicesOwnedBy(this, true) : 0;
}

void AudioSource::Awake() {
    if (!std::isfinite(volume) || volume < 0 || volume > 1) {
        log::write("AudioSource on \"" + object().path() + "\": volume " + std::to_string(volume) +
                   " is outside 0..1; using " + std::to_string(clamp01(volume)));
        volume = clamp01(volume);
    }
    // A missing clip is reported when the scene wakes rather than at the first play.
    if (!clipName.empty()) clip();
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip()) play();
}

void AudioSource::OnDisable() {
    if (Device* d = current()) d->stopOwnedBy(this);
    voice_ = {};
}

bool AudioSource::usable(const char* what) const {
    if (isActiveAndEnabled()) return true;
    log::write("AudioSource on \"" + object().path() + "\": " + what +
               " while disabled or inactive; ignored");
    return false;
}

ENG_COMPONENT(AudioSource) {
    t.field("clip", &AudioSource::clipName, Names::Clip);
    t.field("loop", &AudioSource::loop);
    t.field("volume", &AudioSource::volume);
    t.field("playOnAwake", &AudioSource::playOnAwake);
}

}  // namespace eng::audio
