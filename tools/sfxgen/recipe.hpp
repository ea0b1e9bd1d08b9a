#pragma once
// Clip recipes: one JSON file per clip in tools/sfxgen/recipes/, named <key>.json. Files whose
// names start with "_" are not clips; _instruments.json holds instruments every clip can use.
// The recipe language is described in tools/sfxgen/README.md.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sfxgen/synth.hpp"

namespace eng::sfx {

struct Clip {
    std::string key;
    Buffer samples;
    bool loop = false;
    bool music = false;  // looping background music
};

// Problems in a recipe are logged one line each ("sfxgen: KEY: where: what") and that part falls
// back to a default, so a typo costs one layer, not the clip. Only a recipe that cannot describe
// a sound at all (not an object, no usable length) gives nullopt.
std::optional<Clip> renderRecipe(
    std::string_view key, const nlohmann::json& recipe,
    const nlohmann::json& sharedInstruments = nlohmann::json::object());

// Logs and returns nullopt when the file is missing or not valid JSON.
std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& path);

// The recipes folder: its clip keys (sorted) and the shared instruments.
class RecipeBook {
  public:
    explicit RecipeBook(std::filesystem::path dir);
    const std::vector<std::string>& keys() const { return keys_; }
    std::filesystem::path fileFor(std::string_view key) const;
    std::optional<Clip> render(std::string_view key) const;

  private:
    std::filesystem::path dir_;
    std::vector<std::string> keys_;
    nlohmann::json shared_ = nlohmann::json::object();
};

}  // namespace eng::sfx
