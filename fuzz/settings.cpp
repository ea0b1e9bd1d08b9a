// The settings file, as the next start of the game finds it.
#include "engine/store/key_store.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path dir = fuzzing::scratch() / "data";
    std::error_code ec;
    // Clears what the previous input's save left behind; with ec, a failed removal does not throw.
    fs::remove_all(dir, ec);
    fuzzing::writeFile(dir / "settings.json", fuzzing::text(data, size));
    eng::KeyStore store;
    store.open(dir);
    (void)store.getInt("shortClipKey", 1);
    (void)store.getFloat("volume", 1);
    (void)store.getString("level", "");
    // Changes a value before saving, so the file is written from the store and not just from the
    // input.
    store.setInt("shortClipKey", 0);
    store.save();
    // A second store reads back what the first one saved.
    eng::KeyStore again;
    again.open(dir);
    return 0;
}
