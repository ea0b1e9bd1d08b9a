// The difference game's level data.
#include "diffgame/lvl_data.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    game::LevelTable t = game::readLevels(fuzzing::text(data, size));
    // The names are whatever the input held, so patchCentre meets malformed ones as well.
    for (const auto& level : t.levels)
        for (const auto& name : level.filenames) (void)game::patchCentre(name);
    // Levels 0 to 3 are asked for however many were read, even when the table is empty.
    for (int level = 0; level < 4; ++level) (void)game::levelPlayable(&t.levels, level, 5);
    return 0;
}
