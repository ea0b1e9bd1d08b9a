/*
 * Holds the screen size; non-positive sizes are ignored, so dividing by it is defined.
 */
#include "engine/ui/screen.hpp"

namespace eng::screen {
namespace {
int gW = 1280, gH = 720;
}
int width() { return gW; }
int height() { return gH; }
void setSize(int w, int h) {
    if (w > 0 && h > 0) {
        gW = w;
        gH = h;
    }
}
}  // namespace eng::screen
