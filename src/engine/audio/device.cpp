/*
 * Keeps the process's one open device, its loaded clips and its pool of voices. play() takes a
 * slot from the pool and hands out its index with a generation number; the calls that take a
 * handle go through find(), which yields the voice only while the generation still matches. The
 * base class does the bookkeeping, game-time positions and trace lines, and virtual hooks make the
 * actual sound. update() has to run regularly, since a voice that ends on its own keeps its slot
 * until then or until it is stopped.
 */
#include "engine/audio/device.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/resources/resources.hpp"
#include "engine/time/clock.hpp"

namespace eng::audio {
namespace {

// Owned. Never torn down by static destruction: closing SDL audio at exit, after SDL itself may
// be gone, is worse than leaving it to the process's end.
Device* gDevice = nullptr;
// Starts above the 0 a new AudioSource holds, so its first clip() call does a look-up. Opening the
// first device gives 2 and replacing it gives 4: one step for the close, one for the open.
uint64_t gEpoch = 1;
// Shared by every device, so a handle from a closed device never matches a new one's voice.
uint32_t gGeneration = 0;

// 0 marks a free slot, so it is skipped when the counter wraps.
uint32_t nextGeneration() {
    if (++gGeneration == 0) ++gGeneration;
    return gGeneration;
}

float clampVolume(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

AudioClip::AudioClip(std::string key, std::filesystem::path file)
    : key_(std::move(key)), file_(std::move(file)) {
    // Reads key_ because the parameter has been moved from. "AudioClip/water_tap" gives
    // "water_tap"; a key without a slash is the whole name.
    size_t slash = key_.rfind('/');
    name_ = std::string_view(key_).substr(slash == std::string::npos ? 0 : slash + 1);
}

Device::~Device() = default;

const AudioClip* Device::clip(std::string_view name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.get();
    auto info = res::clip(name);  // logs a miss or a refusal itself
    if (!info) {
        // The null entry makes later calls for this name return at once, without another log line.
        clips_.emplace(std::string(name), nullptr);
        return nullptr;
    }
    return load(std::string(name), info->file);
}

std::vector<const AudioClip*> Device::clipsInFolder(std::string_view folder) {
    std::vector<const AudioClip*> out;
    for (const auto& info : res::clipsInFolder(folder)) {
        std::string key = folder.empty() ? info->name : std::string(folder) + "/" + info->name;
        auto it = clips_.find(key);
        const AudioClip* c =
            it != clips_.end() ? it->second.get() : load(std::move(key), info->file);
        if (c) out.push_back(c);
    }
    return out;
}

const AudioClip* Device::load(std::string key, const std::filesystem::path& file) {
    auto c = std::make_unique<AudioClip>(key, file);
    if (!loadClip(*c)) c.reset();
    const AudioClip* p = c.get();
    clips_.emplace(std::move(key), std::move(c));
    return p;
}

VoiceRef Device::play(const AudioClip& clip, bool loop, float volume, const void* owner,
                      bool oneShot) {
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(voices_.size());
        voices_.emplace_back();
        freeSlots_.reserve(voices_.capacity());  // freeing never allocates
    }
    Voice& v = voices_[index];
    v = Voice{};
    v.clip = &clip;
    v.owner = owner;
    v.loop = loop;
    v.oneShot = oneShot;
    v.volume = clampVolume(volume);
    v.resumedAt = Time::time();
    // The slot still has generation 0 here, so a failed start leaves it looking free and it just
    // goes back on the list.
    if (!startVoice(v)) {
        freeSlots_.push_back(index);
        return {};
    }
    v.generation = nextGeneration();
    trace::event(loop ? "loop" : "sound", clip.name());
    return {index, v.generation};
}

void Device::pause(VoiceRef ref) {
    Voice* v = find(ref);
    if (!v || v->paused || ended(*v)) return;
    // Must come before paused is set, since elapsed() returns base for a paused voice. Started at
    // 10 and paused at 12.5, base is 2.5; resumed at 20, the voice stands at 3.5 at time 21.
    v->base = elapsed(*v);
    v->paused = true;
    pauseVoice(*v);
    trace::event("pause", v->clip->name());
}

void Device::resume(VoiceRef ref) {
    Voice* v = find(ref);
    if (!v || !v->paused) return;
    v->paused = false;
    v->resumedAt = Time::time();
    resumeVoice(*v);
    trace::event("resume", v->clip->name());
}

void Device::stop(VoiceRef ref) {
    Voice* v = find(ref);
    if (!v) return;
    // Fetched before free(), which clears the voice's clip.
    const AudioClip* c = v->clip;
    bool sounding = !ended(*v);
    free(ref.index, sounding);
    if (sounding) trace::event("stop", c->name());
}

void Device::stopOwnedBy(const void* owner) {
    for (uint32_t i = 0; i < voices_.size(); ++i)
        if (voices_[i].generation != 0 && voices_[i].owner == owner)
            stop({i, voices_[i].generation});
}

void Device::setLoop(VoiceRef ref, bool loop) {
    Voice* v = find(ref);
    if (!v || v->loop == loop || ended(*v)) return;
    if (!loop) {
        // The pass under way becomes the last one.
        double len = v->clip->length();
        // Drops the finished passes: 5 s into a looping 2 s clip leaves base at 1, so one second
        // remains. Without this, the 5 s would already exceed the length and the voice would count
        // as ended by game time. The mixer's loopChanged() also works out the time left from base.
        v->base = len > 0 ? std::fmod(elapsed(*v), len) : 0.0;
        v->resumedAt = Time::time();
    }
    v->loop = loop;
    loopChanged(*v);
}

void Device::setVolume(VoiceRef ref, float volume) {
    Voice* v = find(ref);
    if (!v || ended(*v)) return;
    v->volume = clampVolume(volume);
    volumeChanged(*v);
}

bool Device::isActive(VoiceRef ref) const {
    const Voice* v = find(ref);
    return v && !ended(*v);
}

bool Device::isPaused(VoiceRef ref) const {
    const Voice* v = find(ref);
    return v && v->paused;
}

double Device::position(VoiceRef ref) const {
    const Voice* v = find(ref);
    if (!v || ended(*v)) return 0;
    double e = elapsed(*v), len = v->clip->length();
    if (len <= 0) return v->loop ? e : 0.0;
    return v->loop ? std::fmod(e, len) : std::min(e, len);
}

int Device::voicesOwnedBy(const void* owner, bool oneShotsOnly) const {
    int n = 0;
    for (const Voice& v : voices_)
        if (v.generation != 0 && v.owner == owner && (!oneShotsOnly || v.oneShot) && !ended(v)) ++n;
    return n;
}

int Device::activeVoices() const {
    int n = 0;
    for (const Voice& v : voices_)
        if (v.generation != 0 && !ended(v)) ++n;
    return n;
}

void Device::update() {
    // Runs before the sweep so that the mixer can restart voices whose looping was switched on
    // mid-pass; if a restart fails, the voice counts as ended and is freed below.
    beforeUpdate();
    for (uint32_t i = 0; i < voices_.size(); ++i)
        if (voices_[i].generation != 0 && ended(voices_[i])) free(i, false);
}

bool Device::ended(const Voice& v) const {
    return !v.loop && !v.paused && elapsed(v) + Time::epsilon >= v.clip->length();
}

double Device::elapsed(const Voice& v) {
    // Game time can restart (tests reset the engine); a voice never runs backwards.
    return v.paused ? v.base : v.base + std::max(0.0, Time::time() - v.resumedAt);
}

// Has to be called from the derived destructor: in ~Device the hooks would resolve to the base
// versions. Voices go first because they point at the clips.
void Device::releaseAll() {
    for (uint32_t i = 0; i < voices_.size(); ++i)
        if (voices_[i].generation != 0) free(i, true);
    for (auto& [key, c] : clips_)
        if (c) unloadClip(*c);
    clips_.clear();
}

// The pointer holds until play() grows voices_, so keep the VoiceRef, not the pointer.
Device::Voice* Device::find(VoiceRef ref) {
    if (!ref || ref.index >= voices_.size() || voices_[ref.index].generation != ref.generation)
        return nullptr;
    return &voices_[ref.index];
}

const Device::Voice* Device::find(VoiceRef ref) const {
    return const_cast<Device*>(this)->find(ref);
}

void Device::free(uint32_t index, bool sounding) {
    Voice& v = voices_[index];
    // The hook runs while the voice is still filled in. Setting the generation to 0 afterwards
    // makes the handles to it stale.
    releaseVoice(v, sounding);
    v.generation = 0;
    v.clip = nullptr;
    v.owner = nullptr;
    freeSlots_.push_back(index);
}

// ------------------------------------------------------------------------------ the open device

Device& open(bool silent) {
    close();
    std::unique_ptr<Device> d;
    if (!silent) {
        std::string why;
        d = detail::openMixer(why);
        if (!d)
            log::write("audio: no sound device (" + why +
                       "); playing on the silent device (SDL_AUDIODRIVER chooses the driver)");
    }
    if (!d) d = detail::makeSilent();
    gDevice = d.release();
    ++gEpoch;
    return *gDevice;
}

void close() {
    if (!gDevice) return;
    delete gDevice;
    gDevice = nullptr;
    ++gEpoch;
}

Device* current() {
    return gDevice;
}

Device& device() {
    if (!gDevice) {
        log::write("audio: no device open; using the silent device");
        open(true);
    }
    return *gDevice;
}

const AudioClip* clip(std::string_view name) {
    return device().clip(name);
}

std::vector<const AudioClip*> clipsInFolder(std::string_view folder) {
    return device().clipsInFolder(folder);
}

uint64_t detail::epoch() {
    return gEpoch;
}

}  // namespace eng::audio
