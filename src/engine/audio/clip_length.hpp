#pragma once
// How long a clip file plays, read from its headers: what the silent device knows of a clip.
#include <filesystem>
#include <string>

namespace eng::audio::detail {

struct ClipLength {
    double seconds = 0;
    bool known =
        false;  // false: an Ogg stream whose codec we do not read (neither Vorbis nor Opus)
};

// WAV: the data chunk's size over the fmt chunk's byte rate (a truncated data chunk counts what
// is there). Ogg: the last page's granule position over the sample rate of the Vorbis or Opus
// identification header. Empty on success, otherwise why the file is unusable.
std::string readClipLength(const std::filesystem::path& file, ClipLength& out);

}  // namespace eng::audio::detail
