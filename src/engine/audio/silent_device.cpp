// The device for machines without a sound card, headless runs and tests: it keeps every voice's
// state by game time and plays nothing.
#include "engine/audio/clip_length.hpp"
#include "engine/audio/device.hpp"
#include "engine/core/log.hpp"

namespace eng::audio {
namespace {

class SilentDevice final : public Device {
  public:
    ~SilentDevice() override { releaseAll(); }
    bool silent() const override { return true; }
    const char* name() const override { return "silent"; }

  protected:
    bool loadClip(AudioClip& clip) override {
        detail::ClipLength length;
        std::string error = detail::readClipLength(clip.file(), length);
        std::string where = "clip \"" + clip.key() + "\": " + clip.file().string() + ": ";
        if (!error.empty()) {
            log::write(where + error);
            return false;
        }
        if (!length.known)
            log::write(where +
                       "length unknown (an Ogg stream neither Vorbis nor Opus); "
                       "the silent device ends it at once");
        clip.setLength(length.seconds, length.known);
        return true;
    }
    bool startVoice(Voice& /*v*/) override { return true; }
};

}  // namespace

std::unique_ptr<Device> detail::makeSilent() {
    return std::make_unique<SilentDevice>();
}

}  // namespace eng::audio
