/*
 * Brings up SDL's event subsystem and then a drawing target (a window, a hidden offscreen OpenGL
 * window or a plain memory surface), and turns SDL events into the engine's key and pointer input.
 * open() chooses the path from the config; a deferred headless open stops after events and leaves
 * the target to realize(). Each step records what it obtained in a member or flag at once, because
 * a failed open relies on close() to release it. pumpEvents() converts positions with the output
 * size that updateOutputSize() last stored.
 */
#include "engine/render/platform.hpp"

#include <SDL.h>

#include <cstring>

#include "engine/core/log.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/screen.hpp"

namespace eng::render {

namespace {
std::string sdlError() {
    return SDL_GetError();
}
}  // namespace

Platform::~Platform() {
    close();
}

// Can be called while open: the old target is closed first. generation_ moves only on success,
// which is how the renderer learns that its textures belong to an earlier open.
bool Platform::open(const PlatformConfig& config) {
    close();
    config_ = config;
    // One bad side replaces both: 0x900 becomes 1280x720, not 1280x900.
    if (config_.width <= 0 || config_.height <= 0) {
        log::write("platform: bad size " + std::to_string(config_.width) + "x" +
                   std::to_string(config_.height) + ", using 1280x720");
        config_.width = 1280;
        config_.height = 720;
    }
    // Rotated and scaled sprites need filtering or their edges come out jagged.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    // The mouse is pointer -1 and fingers are fingers: no synthetic copies either way.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Events come up on their own so that a deferred run can pump them without a video driver. SDL
    // counts subsystem starts, so this one is balanced by its own quit in close().
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        log::write("platform: SDL events unavailable: " + sdlError());
        return false;
    }
    eventsInit_ = true;
    // No renderer exists yet to ask for its size, so the configured one is published; realize()
    // replaces it with the real one. deferTarget has no effect on a windowed open.
    if (config_.headless && config_.deferTarget) {
        deferred_ = true;
        outW_ = config_.width;
        outH_ = config_.height;
        screen::setSize(outW_, outH_);
    } else {
        bool ok = config_.headless ? openHeadless() : openWindowed();
        // The helpers can fail with a window, a surface or the video subsystem already made;
        // close() releases whichever exist.
        if (!ok) {
            close();
            return false;
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        updateOutputSize();
    }
    open_ = true;
    quit_ = false;
    exposed_ = true;
    ++generation_;
    return true;
}

// A failed GPU attempt undoes its own window and video start, so the surface fallback begins from
// nothing.
bool Platform::openHeadless() {
    if (config_.software) return openSoftwareSurface();
    std::string why;
    if (openHeadlessGpu(why)) return true;
    log::write("platform: no offscreen OpenGL renderer (" + why + "), drawing in software");
    return openSoftwareSurface();
}

// Cheap to call every frame, since it returns at once when a renderer exists. Unlike in open(), a
// failure leaves the platform open: events are still pumped, only the target is missing.
bool Platform::realize() {
    if (renderer_) return true;
    if (!open_ || !deferred_) return false;
    deferred_ = false;  // one try: a failure is not retried every frame
    if (!openHeadless()) {
        // Undone by hand because close() would also stop events and mark the platform closed. The
        // renderer goes before the surface it draws into.
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        if (surface_) SDL_FreeSurface(surface_);
        surface_ = nullptr;
        log::write("platform: nothing to draw into; the run goes on without pictures");
        return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    updateOutputSize();
    return true;
}

// On failure, whatever was made stays in the members for open() to release. software_ ends up true
// by request, by fallback, or because SDL handed out a software renderer.
bool Platform::openWindowed() {
    // An earlier headless open in this process left the offscreen driver asked for.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log::write("platform: no video: " + sdlError());
        return false;
    }
    videoInit_ = true;
    if (const char* drv = SDL_GetCurrentVideoDriver();
        drv && (std::strcmp(drv, "offscreen") == 0 || std::strcmp(drv, "dummy") == 0))
        log::write(std::string("platform: no display (video driver ") + drv +
                   "); the window will not be seen");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Desktop fullscreen keeps the display's current mode, so the output may not have the
    // configured size; updateOutputSize() reads the real one.
    if (config_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(config_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, config_.width, config_.height, flags);
    if (!window_) {
        log::write("platform: cannot open a window: " + sdlError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 180);
    // Target textures are needed because the renderer keeps window frames in one and draws cameras
    // into others.
    Uint32 rflags = SDL_RENDERER_TARGETTEXTURE;
    if (config_.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
    if (!config_.software)
        renderer_ = SDL_CreateRenderer(window_, -1, rflags | SDL_RENDERER_ACCELERATED);
    // Null here means either that software was asked for or that the accelerated request failed;
    // only the second is logged.
    if (!renderer_) {
        if (!config_.software)
            log::write("platform: no accelerated renderer (" + sdlError() +
                       "), drawing in software");
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        software_ = true;
    }
    if (!renderer_) {
        log::write("platform: cannot create a renderer: " + sdlError());
        return false;
    }
    // SDL_RENDER_DRIVER=software hands out the software renderer for an accelerated request
    // too: it must be drawn for as such (its tiles, its copies).
    SDL_RendererInfo info;
    if (!software_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
        log::write("platform: the renderer draws in software");
        software_ = true;
    }
    return true;
}

// On failure `why` holds the reason and no window, renderer or video start is left behind. A
// software renderer is refused too, since openSoftwareSurface() gives software drawing without a
// video driver.
bool Platform::openHeadlessGpu(std::string& why) {
    // An explicit SDL_VIDEODRIVER in the environment wins over this hint.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = "video: " + sdlError();
        return false;
    }
    videoInit_ = true;
    window_ = SDL_CreateWindow(config_.title.c_str(), 0, 0, config_.width, config_.height,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (window_) {
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) why = "renderer: " + sdlError();
    } else {
        why = "window: " + sdlError();
    }
    if (renderer_) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
            why = "only a software renderer";
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    if (renderer_) return true;
    // Any renderer is gone by now, so the window can go, and the video subsystem after it.
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoInit_ = false;
    return false;
}

// The renderer draws into surface_ without owning it, so the surface must outlive it. If the
// renderer cannot be made, the surface is left for close() or realize() to free.
bool Platform::openSoftwareSurface() {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, config_.width, config_.height, 32,
                                              SDL_PIXELFORMAT_RGBA32);
    if (!surface_) {
        log::write("platform: cannot make a drawing surface: " + sdlError());
        return false;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        log::write("platform: cannot create the software renderer: " + sdlError());
        return false;
    }
    software_ = true;
    return true;
}

// Works on any partly opened state and can run twice, since each handle is nulled and each flag
// cleared once released. The renderer goes before its window or surface, the subsystems last.
// generation_ is kept: starting it again could make a new open look like an old one.
void Platform::close() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoInit_ = false;
    if (eventsInit_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    eventsInit_ = false;
    software_ = false;
    open_ = deferred_ = false;
    outW_ = outH_ = 0;
    // A touch whose lift was never pumped would otherwise hold its slot after a reopen.
    for (bool& u : fingerUsed_) u = false;
}

// The first call only sets the mark. At 60 fps the budget is 16.67 ms: a frame that took 10 ms
// sleeps 6 ms (6.67 cut to whole milliseconds), while one that took 15 ms goes straight on, as
// less than 2 ms is left. The mark is set after the sleep, so a late frame is not made up for by
// shorter ones. An fps of zero or less counts as 60.
void Platform::pace(int fps) {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const double budget = 1.0 / (fps > 0 ? fps : 60);
    if (paceMark_ != 0) {
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - paceMark_) / freq;
        if (spent < budget - 0.002) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000));
    }
    paceMark_ = SDL_GetPerformanceCounter();
}

const char* Platform::rendererName() const {
    SDL_RendererInfo info;
    if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0) return "none";
    return info.name;
}

// A failed query or an empty size leaves the previous values standing.
void Platform::updateOutputSize() {
    int w = 0, h = 0;
    if (renderer_ && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w > 0 && h > 0) {
        outW_ = w;
        outH_ = h;
        screen::setSize(w, h);
    }
}

// Gives -1 for an unknown finger without `claim`, or when all ten slots are taken. With A in slot
// 0 and B in slot 1, A lifting and C landing puts C in slot 0 while B keeps slot 1.
int Platform::fingerSlot(std::int64_t fingerId, bool claim) {
    for (int i = 0; i < kFingers; ++i)
        if (fingerUsed_[i] && fingers_[i] == fingerId) return i;
    if (!claim) return -1;
    // The lowest free index, so a lone finger is always 0.
    for (int i = 0; i < kFingers; ++i)
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingers_[i] = fingerId;
            return i;
        }
    return -1;
}

void Platform::pumpEvents() {
    if (!open_) return;
    // Mouse coordinates are window points; the picture is in pixels (high-DPI screens differ).
    float kx = 1, ky = 1;
    if (window_) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        if (ww > 0 && wh > 0) {
            kx = static_cast<float>(outW_) / static_cast<float>(ww);
            ky = static_cast<float>(outH_) / static_cast<float>(wh);
        }
    }
    // Captures by reference, so a resize handled in the loop below applies from the next event on.
    // A click at (0, 0) in a 720-high output at scale 1 becomes (0.5, 719.5); at scale 2 and 1440
    // high it becomes (1, 1439).
    auto mousePos = [&](int x, int y) {
        // Pixel centres, y up.
        return Vec2{(static_cast<float>(x) + 0.5f) * kx,
                    static_cast<float>(outH_) - (static_cast<float>(y) + 0.5f) * ky};
    };
    // SDL reports touches as fractions of the window from the top left, so no point scale is
    // needed: (0.25, 0.25) on 1280x720 becomes (320, 540).
    auto fingerPos = [&](float x, float y) {
        return Vec2{x * static_cast<float>(outW_), (1.0f - y) * static_cast<float>(outH_)};
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        exposed_ = true;
                        break;
                    default:
                        break;
                }
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    updateOutputSize();
                    // Recompute for the rest of this batch of events.
                    if (window_) {
                        int ww = 0, wh = 0;
                        SDL_GetWindowSize(window_, &ww, &wh);
                        if (ww > 0 && wh > 0) {
                            kx = static_cast<float>(outW_) / static_cast<float>(ww);
                            ky = static_cast<float>(outH_) / static_cast<float>(wh);
                        }
                    }
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                // Renderer::pass() compares this count with the one it last saw and clears its
                // caches when they differ.
                ++deviceResets_;
                exposed_ = true;
                break;
            case SDL_KEYDOWN:
                if (!e.key.repeat && (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
                                      e.key.keysym.scancode == SDL_SCANCODE_AC_BACK))
                    input::pushKey(input::Key::Escape);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Mouse events SDL derives from touches are dropped by id as well as by the hint
                // in open(), or a tap could arrive twice.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                input::pushPointer({e.type == SDL_MOUSEBUTTONDOWN ? input::PointerKind::Down
                                                                  : input::PointerKind::Up,
                                    -1, mousePos(e.button.x, e.button.y)});
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                input::pushPointer(
                    {input::PointerKind::Move, -1, mousePos(e.motion.x, e.motion.y)});
                break;
            case SDL_FINGERDOWN: {
                int slot = fingerSlot(e.tfinger.fingerId, true);
                if (slot >= 0)
                    input::pushPointer(
                        {input::PointerKind::Down, slot, fingerPos(e.tfinger.x, e.tfinger.y)});
                break;
            }
            case SDL_FINGERMOTION: {
                int slot = fingerSlot(e.tfinger.fingerId, false);
                if (slot >= 0)
                    input::pushPointer(
                        {input::PointerKind::Move, slot, fingerPos(e.tfinger.x, e.tfinger.y)});
                break;
            }
            case SDL_FINGERUP: {
                int slot = fingerSlot(e.tfinger.fingerId, false);
                if (slot < 0) break;
                input::pushPointer(
                    {input::PointerKind::Up, slot, fingerPos(e.tfinger.x, e.tfinger.y)});
                // Freed only after the Up went out under this slot, so the next finger down can
                // take it.
                fingerUsed_[slot] = false;
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace eng::render
