#pragma once
// The screen (window or headless target) in pixels.
namespace eng::screen {
int width();
int height();
void setSize(int w, int h);
}  // namespace eng::screen
