#pragma once
// The window (or the headless target) and its events. One per process.
//
// Headless runs need no display: SDL's offscreen video driver with an OpenGL renderer (Mesa
// through EGL), or the software renderer drawing into a plain surface when that is missing.
#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace eng::render {

struct PlatformConfig {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool headless = false;
    bool software = false;  // skip the GPU renderer (benchmarks, machines without one)
    bool vsync = true;      // windowed runs only
    // Headless only: the drawing target (an OpenGL context, tens of MiB) is made by the first
    // realize(), so runs that never draw a picture never pay for it.
    bool deferTarget = false;
    std::string title = "Snack Shack";
};

class Platform {
  public:
    Platform() = default;
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Sets eng::screen to the output size. False (one log line) when nothing could be opened.
    bool open(const PlatformConfig& config);
    void close();
    bool isOpen() const { return open_; }
    // Makes a deferred drawing target now; true when there is one. A failure is logged once.
    bool realize();
    bool realized() const { return renderer_ != nullptr; }

    // SDL events into eng::input and eng::screen.
    void pumpEvents();
    bool quitRequested() const { return quit_; }
    void clearQuit() { quit_ = false; }
    // True once after the window was shown, uncovered, resized or restored, or its textures
    // were lost (and after open): the picture on screen must be drawn again.
    bool takeExposed() {
        bool e = exposed_;
        exposed_ = false;
        return e;
    }
    // Ends a windowed frame: waits out what is left of 1/fps since the last call. Presenting
    // with vsync has already waited; a frame that presented nothing must not spin.
    void pace(int fps);

    bool headless() const { return config_.headless; }
    // Known once realized.
    bool software() const { return software_; }
    const char* rendererName() const;
    // Null until realized.
    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    // Pixels of the drawing target.
    int width() const { return outW_; }
    int height() const { return outH_; }
    // Counts SDL's "textures were lost" events; the renderer rebuilds its caches when it moves.
    unsigned deviceResets() const { return deviceResets_; }
    // Goes up with every successful open: textures of an earlier one are gone.
    unsigned generation() const { return generation_; }

  private:
    bool openWindowed();
    bool openHeadlessGpu(std::string& why);
    bool openSoftwareSurface();
    bool openHeadless();
    void updateOutputSize();
    int fingerSlot(std::int64_t fingerId, bool claim);

    PlatformConfig config_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // software headless target
    bool eventsInit_ = false;
    bool open_ = false;
    bool deferred_ = false;
    bool videoInit_ = false;
    bool software_ = false;
    bool quit_ = false;
    bool exposed_ = true;
    std::uint64_t paceMark_ = 0;
    int outW_ = 0, outH_ = 0;
    unsigned deviceResets_ = 0;
    unsigned generation_ = 0;
    static constexpr int kFingers = 10;
    std::int64_t fingers_[kFingers] = {};
    bool fingerUsed_[kFingers] = {};
};

}  // namespace eng::render
