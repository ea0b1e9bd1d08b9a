// Clip headers: the check of a clip file and the length the silent device reads from it.
#include "engine/audio/clip_length.hpp"
#include "engine/resources/resources.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    eng::res::setRoots({fuzzing::scratch() / "assets"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const auto bytes = fuzzing::text(data, size);
    const fs::path folder = fuzzing::scratch() / "assets" / "AudioClip";
    std::error_code ec;
    fs::remove_all(folder, ec);
    const fs::path file = folder / (bytes.starts_with("OggS") ? "f.ogg" : "f.wav");
    fuzzing::writeFile(file, bytes);
    eng::res::clearCache();
    if (eng::res::clip("AudioClip/f")) {
        eng::audio::detail::ClipLength length;
        (void)eng::audio::detail::readClipLength(file, length);
    }
    return 0;
}
