/*
 * Keeps the game clock in file-local variables that beginFrame advances, reset clears and the
 * accessors read; there is no lock, so use them from one thread.
 */
#include "engine/time/clock.hpp"

namespace eng::Time {
namespace {
double gTime = 0;
float gDelta = 0;
uint64_t gFrame = 0;
int gTargetFps = -1;
}  // namespace

double time() { return gTime; }
float deltaTime() { return gDelta; }
uint64_t frameCount() { return gFrame; }

void beginFrame(double dt) {
    if (gFrame > 0) gTime += dt;
    gDelta = static_cast<float>(dt);
    ++gFrame;
}

void reset() {
    gTime = 0;
    gDelta = 0;
    gFrame = 0;
    gTargetFps = -1;
}

int targetFrameRate() { return gTargetFps; }
void setTargetFrameRate(int fps) { gTargetFps = fps; }

}  // namespace eng::Time
