// The difference game's level table, as the game reads it from the text resource "data": the
// reader itself, the patch names it hands on, and the run's table through the resources.
#include "diffgame/level_select.hpp"
#include "diffgame/lvl_data.hpp"
#include "engine/resources/resources.hpp"
#include "fuzz_support.hpp"
#include "shell/settings.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzzing::text(data, size);
    game::LevelTable t = game::readLevels(text);
    for (size_t i = 0; i < t.levels.size() && i < 300; ++i) {
        (void)game::levelPlayable(&t.levels, static_cast<int>(i), 9);
        for (const std::string& n : t.levels[i].filenames) (void)game::patchCentre(n);
    }
    const std::filesystem::path root = fuzzing::scratch() / "assets";
    fuzzing::writeFile(root / "data.json", text);
    eng::res::setRoots({root});
    game::resetDiffRunState();
    game::ensureLevelTable();
    (void)game::levelPlayable(game::Settings::allLevel, 0, 9);
    (void)game::levelPlayable(game::Settings::allLevel, 232, 9);
    (void)game::levelDataProblems(233, 9, true);
    return 0;
}
