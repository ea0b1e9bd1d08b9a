#pragma once
// The one way the game reads JSON from outside (settings, scenes, prefabs, level data, remote
// documents): nesting is bounded, so a hostile file cannot exhaust the stack of the parser or of
// anything that walks the result, and errors are short printable text.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

// Far deeper than any scene needs (an object level is two), far shallower than the stack allows.
constexpr int kMaxJsonDepth = 128;

// The document, or nullopt with the reason in `error` (bad syntax, nested too deep). `comments`
// allows // and /* */ comments (hand-written tool input).
std::optional<nlohmann::json> readJson(std::string_view text, std::string& error,
                                       bool comments = false);

// A value for a log line: compact, non-ASCII and control bytes as '?', at most `max` characters.
std::string shortJson(const nlohmann::json& value, size_t max = 60);

}  // namespace eng
