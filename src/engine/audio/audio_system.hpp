#pragma once
// The frame loop's part of audio: add one with engine::addSystem after audio::open.
//   lateUpdate: frees the voices whose clip has ended (the silent device by game time, the mixer
//               from its end-of-channel flags) and restarts those whose looping was switched on
//               mid-pass;
//   shutdown:   closes the device.
// Nothing here allocates once the voice pool has grown to the most sounds heard at once.
#include "engine/core/engine.hpp"

namespace eng::audio {

class AudioSystem : public System {
  public:
    void lateUpdate() override;
    void shutdown() override;
};

}  // namespace eng::audio
