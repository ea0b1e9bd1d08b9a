#pragma once
// The installed game's data files without what only their authors read: comments, indentation.
// Each form reads back as the same thing (the same JSON value, the same pixels).
#include <optional>
#include <string>
#include <string_view>

namespace assetmin {

// Compact JSON of the same value, or nullopt with the reason (then keep the file as it is).
std::optional<std::string> minifyJson(std::string_view text, std::string& error);

// SVG without comments, whitespace-only text between elements and runs of spaces inside tags.
// Documents whose whitespace can be drawn (text, xml:space) come back unchanged.
std::string minifySvg(std::string_view text);

}  // namespace assetmin
