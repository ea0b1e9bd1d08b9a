#pragma once
// Audio in one include: the device and its clips, the AudioSource component, the AudioSystem.
#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/device.hpp"
