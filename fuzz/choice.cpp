// A stored choice of the wings finale: whatever the settings file holds under "bucket" becomes
// a sprite path. Nothing outside the sprite folder may ever be loaded through it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cooking/wings/wing_end.hpp"
#include "engine/resources/resources.hpp"
#include "engine/store/key_store.hpp"
#include "fuzz_support.hpp"

namespace {
std::filesystem::path spriteFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    eng::res::setRoots({SS_ASSETS_DIR});
    spriteFolder = std::filesystem::weakly_canonical(std::filesystem::path(SS_ASSETS_DIR) / "Sprite");
    eng::keyStore().open(fuzzing::scratch() / "choice");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::keyStore().setString("bucket", std::string(fuzzing::text(data, size)));
    eng::Sprite s = game::wings::choiceSprite("bucket");
    if (s) {
        auto file = std::filesystem::weakly_canonical(s.info()->file);
        auto rel = file.lexically_relative(spriteFolder);
        if (rel.empty() || rel.native().rfind("..", 0) == 0 || rel.has_parent_path()) std::abort();
    }
    return 0;
}
