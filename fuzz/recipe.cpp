// Sound recipes, read and synthesised as sfxgen does at build time.
#include "engine/resources/json_read.hpp"
#include "fuzz_support.hpp"
#include "sfxgen/recipe.hpp"

namespace {
// The file is parsed once and shared by all inputs; if it cannot be read, an empty object takes
// its place and recipes are rendered without shared instruments.
const nlohmann::json& instruments() {
    static const nlohmann::json shared = [] {
        auto j = eng::sfx::readJsonFile(std::filesystem::path(SS_SOURCE_DIR) / "tools/sfxgen/recipes/_instruments.json");
        return j ? *j : nlohmann::json::object();
    }();
    return shared;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    // Called for its side effect: the file is read before the first input runs.
    instruments();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto doc = eng::readJson(fuzzing::text(data, size), error, true);
    if (doc) (void)eng::sfx::renderRecipe("fuzz", *doc, instruments());
    return 0;
}
