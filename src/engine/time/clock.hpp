#pragma once
// Game time as the frame loop advances it. Frame 1 runs at time 0; each later frame adds its
// step (the time since the previous frame), so in exact stepping frame k runs at (k - 1) * dt.
#include <cstdint>

namespace eng::Time {

double time();            // game time of the current frame, seconds
float deltaTime();        // this frame's step
uint64_t frameCount();    // 1 in the first frame, 0 before any
inline constexpr double fixedDeltaTime = 0.02;
// Comparisons of game times tolerate this much rounding so that waits land on exact frames.
inline constexpr double epsilon = 1e-6;

// Frame loop only.
void beginFrame(double dt);
void reset();

// The application's target frame rate (the real clock honours it; exact stepping ignores it).
int targetFrameRate();
void setTargetFrameRate(int fps);

}  // namespace eng::Time
