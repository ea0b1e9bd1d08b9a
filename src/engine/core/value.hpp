#pragma once
// The argument a bound operation may take.
#include <string>
#include <variant>

#include "engine/core/handle.hpp"
#include "engine/core/sprite.hpp"

namespace eng {

class Object;

enum class ArgKind { None, Int, Float, String, Bool, Sprite, Object };
const char* argKindName(ArgKind k);

using Value = std::variant<std::monostate, int, float, std::string, bool, Sprite, Ref<Object>>;

}  // namespace eng
