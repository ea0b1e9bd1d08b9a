/*
 * Plays sounds by clip name on a map of audio sources: slot 0 carries music and one-shots, higher
 * slots carry long clips and are added when none is free. Awake must run first, since it fills the
 * clip dictionary and slot 0 that the play calls rely on. Each play call reads its switch from the
 * key store and brings the cached copy in line before looking the name up. The small components
 * further down reach the manager through the static instance and do nothing while it is null.
 */
#include "shell/audio_manager.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scenes.hpp"
#include "engine/store/key_store.hpp"

namespace game {

using eng::audio::AudioClip;
using eng::audio::AudioSource;
using eng::keyStore;
using eng::log::write;

void AudioManager::Awake() {
    // A second manager destroys its own object and returns before registering anything, so the
    // first one, kept across scene loads, keeps its clips and sources.
    if (instance && instance != this) {
        eng::Object::destroy(&object());
        return;
    }
    instance = this;
    eng::Object::dontDestroyOnLoad(&object());
    for (const AudioClip* clip : eng::audio::clipsInFolder("AudioClip")) soundDictionary_[std::string(clip->name())] = clip;
    auto* own = object().getComponent<AudioSource>();
    if (!own) own = object().addComponent<AudioSource>();
    audioSources_[0] = own;
    // One missing key stands for all three: on a first run every switch is written as 1, because
    // the play calls read an absent key as 0, which means off.
    if (!keyStore().hasKey("shortClipKey")) {
        keyStore().setInt("shortClipKey", 1);
        keyStore().setInt("longClipKey", 1);
        keyStore().setInt("bgmKey", 1);
    }
}

// A sound played on every tap would flood the log; once per clip says it.
void AudioManager::reportOnce(const std::string& line) {
    if (reported_.insert(line).second) write(line);
}

void AudioManager::OnDestroy() {
    // A duplicate destroyed by Awake also ends up here; the test keeps it from clearing the
    // pointer to the surviving manager.
    if (instance == this) instance = nullptr;
}

void AudioManager::PlayShortClip(const std::string& clipName) {
    int stored = keyStore().getInt("shortClipKey", 0);
    // The stored switch overrides the field, so a value from scene data lasts only until the first
    // call.
    if (stored != shortClipKey) shortClipKey = stored;
    if (shortClipKey == 0) return;
    auto it = soundDictionary_.find(clipName);
    if (it == soundDictionary_.end()) {
        reportOnce("PlayShortClipError:not find clip:" + clipName);
        return;
    }
    audioSources_[0]->playOneShot(it->second);
}

// Applies the switch to the pool at once: 1 starts clips still held, any other value stops those
// playing. The store is not written here.
void AudioManager::setLongClipKey(int v) {
    longClipKey_ = v;
    if (v == 1) StartAllLongClip();
    else StopAllLongClip();
}

// Returns how many busy pool sources were passed before the one used, or -1 when switched off,
// unknown or already playing. With slots 1 and 2 busy, a new source goes in slot 3 and the result
// is 2, one less than the slot number.
int AudioManager::PlayLongClip(const std::string& clipName, bool isloop) {
    int stored = keyStore().getInt("longClipKey", 0);
    if (stored != longClipKey_) setLongClipKey(stored);
    if (longClipKey_ == 0) return -1;
    auto it = soundDictionary_.find(clipName);
    if (it == soundDictionary_.end()) {
        reportOnce("PlayLongClipError:not find clip:" + clipName);
        return -1;
    }
    const AudioClip* clip = it->second;
    for (auto& [slot, src] : audioSources_)
        if (src->isPlaying() && src->clip() == clip) return -1;
    AudioSource* free = nullptr;
    int passed = 0;
    for (auto& [slot, src] : audioSources_) {
        if (slot == 0) continue;
        if (!src->isPlaying() || !src->clip()) {
            free = src;
            break;
        }
        ++passed;
    }
    if (!free) {
        free = object().addComponent<AudioSource>();
        free->playOnAwake = false;
        // Slots are never removed, so they run from 0 without gaps and the map's size is the next
        // unused number.
        audioSources_[static_cast<int>(audioSources_.size())] = free;
    }
    free->setClip(clip);
    // The loop flag has to be known when the mixer starts the clip.
    free->setLoop(isloop);
    free->play();
    return passed;
}

namespace {
// Searches in slot order and returns the first match, playing or not, so a paused clip can still
// be found and stopped. A null clip is refused because idle sources can hold null too.
AudioSource* holding(const std::map<int, AudioSource*>& sources, const AudioClip* clip) {
    if (!clip) return nullptr;
    for (auto& [slot, src] : sources)
        if (src->clip() == clip) return src;
    return nullptr;
}
}  // namespace

void AudioManager::PauseLongClip(const std::string& clipName) {
    auto it = soundDictionary_.find(clipName);
    AudioSource* src = it == soundDictionary_.end() ? nullptr : holding(audioSources_, it->second);
    if (!src) return write("PauseLongClipError: not find clip:" + clipName);
    src->pause();
}

void AudioManager::StopLongClip(const std::string& clipName) {
    auto it = soundDictionary_.find(clipName);
    AudioSource* src = it == soundDictionary_.end() ? nullptr : holding(audioSources_, it->second);
    if (!src) return write("StopLongClipError:not find clip:" + clipName);
    if (src->isPlaying()) src->stop();
    // Dropping the clip keeps StartAllLongClip from starting it again, since that call skips
    // sources without one.
    src->setClip(nullptr);
}

void AudioManager::StopLongClipIfHeld(const std::string& clipName) {
    auto it = soundDictionary_.find(clipName);
    if (it == soundDictionary_.end()) return;
    // The pool is checked first because StopLongClip logs an error for a clip nobody holds. That
    // call changes a source but not the map, so the iteration stays valid.
    for (auto& [slot, src] : audioSources_)
        if (slot != 0 && src->clip() == it->second) StopLongClip(clipName);
}

void AudioManager::StopAllLongClip() {
    for (auto& [slot, src] : audioSources_) {
        if (slot == 0 || !src->isPlaying()) continue;
        src->stop();
        src->setClip(nullptr);
    }
}

void AudioManager::PauseAllLongClip() {
    for (auto& [slot, src] : audioSources_) {
        if (slot == 0 || !src->isPlaying()) continue;
        write("PauseAllLongClip");
        src->pause();
    }
}

void AudioManager::StartAllLongClip() {
    for (auto& [slot, src] : audioSources_) {
        if (slot == 0 || !src->clip()) continue;
        // Paused ones sound again from where they were; a clip already sounding is not restarted.
        if (src->isPaused()) src->unpause();
        else if (!src->isPlaying()) src->play();
    }
}

void AudioManager::setBgmKey(int v) {
    bgm_ = v;
    if (v == 0) {
        StopBGM();
        return;
    }
    if (const AudioClip* c = audioSources_[0]->clip()) PlayBGM(std::string(c->name()));
}

void AudioManager::PlayBGM(const std::string& clipName) {
    int stored = keyStore().getInt("bgmKey", 0);
    // setBgmKey may call back into PlayBGM for the clip slot 0 still holds. It sets bgm_ before
    // doing so, so the nested call finds the switch in line and the recursion ends there; the
    // requested clip then replaces the held one.
    if (stored != bgm_) setBgmKey(stored);
    if (bgm_ == 0) return;
    auto it = soundDictionary_.find(clipName);
    if (it == soundDictionary_.end()) {
        reportOnce("PlayBGMError:not find clip:" + clipName);
        return;
    }
    AudioSource* music = audioSources_[0];
    music->setClip(it->second);
    music->setLoop(true);
    music->play();
}

void AudioManager::StopBGM() {
    AudioSource* music = audioSources_[0];
    if (music->isPlaying()) music->stop();
    else write("StopBGMError:the clip is not playing");
}

void AudioManager::PauseBGM() {
    AudioSource* music = audioSources_[0];
    if (music->isPlaying()) music->pause();
    else write("PauseBGMError:the clip is not playing");
}

// Gives the cached switches and the store the same value, so the next play call sees no difference
// and does not start or stop the pool again.
void AudioManager::setSoundOn(bool v) {
    soundOn_ = v;
    if (v) {
        longClipKey_ = 1;
        StartAllLongClip();
    } else {
        longClipKey_ = 0;
        StopAllLongClip();
    }
    shortClipKey = v ? 1 : 0;
    keyStore().setInt("longClipKey", v ? 1 : 0);
    keyStore().setInt("shortClipKey", v ? 1 : 0);
}

void AudioManager::setMusicOn(bool v) {
    musicOn_ = v;
    setBgmKey(v ? 1 : 0);
    keyStore().setInt("bgmKey", v ? 1 : 0);
}

ENG_COMPONENT(AudioManager) {
    t.field("shortClipKey", &AudioManager::shortClipKey);
    t.opFn("PlayShortClip", eng::ArgKind::String, [](AudioManager& m, const eng::Value& v) {
        m.PlayShortClip(eng::ArgOf<std::string>::get(v));
    });
    t.opFn("PlayBGM", eng::ArgKind::String, [](AudioManager& m, const eng::Value& v) {
        m.PlayBGM(eng::ArgOf<std::string>::get(v));
    });
    t.op("StopBGM", &AudioManager::StopBGM);
    t.op("PauseBGM", &AudioManager::PauseBGM);
    t.op("StopAllLongClip", &AudioManager::StopAllLongClip);
    t.op("PauseAllLongClip", &AudioManager::PauseAllLongClip);
    t.op("StartAllLongClip", &AudioManager::StartAllLongClip);
}

// ---------------------------------------------------------------------------------- PlayBgm

void PlayBgm::Start() {
    if (eng::scenes::activeName() == "Main") Bgm();
}

void PlayBgm::Bgm() {
    if (!AudioManager::instance) return;
    if (keyStore().getInt("bgmKey", 0) == 1) AudioManager::instance->PlayBGM(bgmClip);
    else AudioManager::instance->StopBGM();
}

ENG_COMPONENT(PlayBgm) {
    t.field("bgmClip", &PlayBgm::bgmClip, eng::Names::Clip);
    t.op("Bgm", &PlayBgm::Bgm);
}

// --------------------------------------------------------------------------- SceneLongClips

void SceneLongClips::OnDestroy() {
    // At exit the scene goes after the device has closed: nothing sounds any more, and asking
    // would open a silent device just to stop it.
    if (!eng::audio::current()) return;
    // The manager may already be gone at this point. StopLongClipIfHeld is used so that listed
    // clips which were never started log no error.
    if (AudioManager* m = AudioManager::instance)
        for (const std::string& c : clips) m->StopLongClipIfHeld(c);
}

ENG_COMPONENT(SceneLongClips) {
    t.field("clips", &SceneLongClips::clips, eng::Names::Clip);
}

// --------------------------------------------------------------------------------- PlayClip

namespace {
template <class F>
void withManager(F&& f) {
    // Without a manager the call is dropped with no log line. f runs before this returns, so the
    // lambdas below can capture their argument by reference.
    if (AudioManager::instance) f(*AudioManager::instance);
}
}  // namespace

void PlayClip::PlayShortClip(std::string n) { withManager([&](AudioManager& m) { m.PlayShortClip(n); }); }
void PlayClip::PlayLongClipLoop(std::string n) { withManager([&](AudioManager& m) { m.PlayLongClip(n, true); }); }
void PlayClip::PlayLongClipDontLoop(std::string n) { withManager([&](AudioManager& m) { m.PlayLongClip(n, false); }); }
void PlayClip::StopLongClip(std::string n) { withManager([&](AudioManager& m) { m.StopLongClip(n); }); }
void PlayClip::PauseLongClip(std::string n) { withManager([&](AudioManager& m) { m.PauseLongClip(n); }); }
void PlayClip::PauseAllLongClip() { withManager([&](AudioManager& m) { m.PauseAllLongClip(); }); }
void PlayClip::StopAllLongClip() { withManager([&](AudioManager& m) { m.StopAllLongClip(); }); }

ENG_COMPONENT(PlayClip) {
    t.op("PlayShortClip", &PlayClip::PlayShortClip);
    t.op("PlayLongClipLoop", &PlayClip::PlayLongClipLoop);
    t.op("PlayLongClipDontLoop", &PlayClip::PlayLongClipDontLoop);
    t.op("StopLongClip", &PlayClip::StopLongClip);
    t.op("PauseLongClip", &PlayClip::PauseLongClip);
    t.op("PauseAllLongClip", &PlayClip::PauseAllLongClip);
    t.op("StopAllLongClip", &PlayClip::StopAllLongClip);
}

}  // namespace game
