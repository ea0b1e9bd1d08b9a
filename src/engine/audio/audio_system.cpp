/*
 * Passes the frame loop's calls on to the open device, if any.
 */
#include "engine/audio/audio_system.hpp"

#include "engine/audio/device.hpp"

namespace eng::audio {

void AudioSystem::lateUpdate() {
    if (Device* d = current()) d->update();
}

void AudioSystem::shutdown() {
    close();
}

}  // namespace eng::audio
