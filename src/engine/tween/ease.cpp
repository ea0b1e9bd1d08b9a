/*
 * Maps an ease to its printable name, using the enum value as a table index.
 */
#include "engine/tween/ease.hpp"

namespace eng::tw {

const char* name(Ease e) {
    // Same order as the enum: a missing string would leave a null entry, one too many would not
    // compile.
    static const char* const names[kEaseCount] = {
        "Linear",     "InSine",    "OutSine",    "InOutSine",    "InQuad",   "OutQuad",
        "InOutQuad",  "InCubic",   "OutCubic",   "InOutCubic",   "InQuart",  "OutQuart",
        "InOutQuart", "InQuint",   "OutQuint",   "InOutQuint",   "InExpo",   "OutExpo",
        "InOutExpo",  "InCirc",    "OutCirc",    "InOutCirc",    "InBack",   "OutBack",
        "InOutBack",  "InElastic", "OutElastic", "InOutElastic", "InBounce", "OutBounce",
        "InOutBounce"};
    const int i = static_cast<int>(e);
    return i >= 0 && i < kEaseCount ? names[i] : "?";
}

}  // namespace eng::tw
