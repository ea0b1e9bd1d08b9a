#pragma once
// A fresh engine (engine_fixture.hpp) drawn by a headless platform and renderer that live for
// the whole suite: offscreen OpenGL when the machine has it, the software renderer otherwise.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scenes.hpp"
#include "engine/render/platform.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprites.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"
#include "engine_fixture.hpp"

namespace testing_support {

// Runs `step` until `done()`. The picture worker runs at low priority, so on a loaded machine it
// can take many seconds: the bound is wall-clock and wide, only there to stop a stuck test.
template <class Done, class Step>
bool waitUntil(Done done, Step step) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        step();
    }
    return true;
}

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};
inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
// Within `tol` (0..255) on each colour channel.
inline bool near(const Rgba& c, float r, float g, float b, int tol = 4) {
    auto ch = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    return std::abs(c.r - ch(r)) <= tol && std::abs(c.g - ch(g)) <= tol &&
           std::abs(c.b - ch(b)) <= tol;
}

// A scene of a camera (background (0.1, 0.2, 0.3)), any `extraRoots` (each ending in a comma)
// and a canvas holding `children`. The canvas centre is the screen centre (640, 360) and one
// canvas unit is one pixel at 1280 × 720.
inline std::string sceneWith(const std::string& children, const std::string& extraRoots = "") {
    return R"({"objects": [
      {"name": "cam", "position": [0, 0, -100],
       "components": [{"type": "Camera", "backgroundColor": [0.1, 0.2, 0.3, 1]}]},)" +
           extraRoots + R"(
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
           children + "]}]}";
}

// Flat-coloured SVG documents for fixtures.
inline std::string svgRect(int w, int h, const std::string& fill,
                           const std::string& extraRoot = "") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
           "\" height=\"" + std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " +
           std::to_string(h) + "\"" + extraRoot + "><rect x=\"0\" y=\"0\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill +
           "\"/></svg>";
}

// The pixel under a point (pixels from the bottom-left) of an RGBA picture stored top row first.
// A PNG file's pixels as RGBA rows top first; empty when it does not load.
inline std::vector<std::uint8_t> loadPng(const std::filesystem::path& file, int& w, int& h) {
    SDL_Surface* raw = IMG_Load(file.string().c_str());
    if (!raw) return {};
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return {};
    w = s->w;
    h = s->h;
    std::vector<std::uint8_t> px;
    for (int y = 0; y < s->h; ++y) {
        auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        px.insert(px.end(), row, row + static_cast<size_t>(s->w) * 4);
    }
    SDL_FreeSurface(s);
    return px;
}

inline Rgba pixelAt(const std::vector<std::uint8_t>& px, int w, int h, float x, float y) {
    int col = static_cast<int>(std::floor(x)), row = h - 1 - static_cast<int>(std::floor(y));
    if (col < 0 || row < 0 || col >= w || row >= h) return {};
    const std::uint8_t* p = &px[(static_cast<size_t>(row) * w + col) * 4];
    return {p[0], p[1], p[2], p[3]};
}

class RenderTest : public EngineTest {
  protected:
    static void SetUpTestSuite() {
        platform_ = new eng::render::Platform;
        eng::render::PlatformConfig cfg;
        cfg.headless = true;
        if (!platform_->open(cfg)) return;
        renderer_ = new eng::render::Renderer(*platform_);
    }
    static void TearDownTestSuite() {
        delete renderer_;
        renderer_ = nullptr;
        delete platform_;
        platform_ = nullptr;
        eng::ui::setAlphaSampler(nullptr);
    }

    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(renderer_, nullptr) << "no headless renderer";
        eng::screen::setSize(platform_->width(), platform_->height());
        renderer_->clearCaches();
        eng::render::clearAlphaMasks();
        eng::engine::addSystem(renderer_);
    }
    void TearDown() override {
        if (renderer_) eng::engine::removeSystem(renderer_);
        EngineTest::TearDown();
    }

    eng::render::Renderer& renderer() { return *renderer_; }
    eng::render::Platform& platform() { return *platform_; }

    // Loads a scene given as JSON text and runs its first frame.
    void scene(const std::string& json) {
        write("scenes/T.json", json);
        ASSERT_TRUE(eng::scenes::activateNow("T"));
        frame();
    }
    // Draws the scene as it is and reads the picture back.
    void snap() {
        renderer().drawFrame();
        ASSERT_TRUE(renderer().readPixels(pixels, width, height));
    }
    // The pixel under a screen point (pixels, bottom-left origin).
    Rgba at(float x, float y) const { return pixelAt(pixels, width, height, x, y); }

    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;

  private:
    static inline eng::render::Platform* platform_ = nullptr;
    static inline eng::render::Renderer* renderer_ = nullptr;
};

// A headless platform and renderer of a test's own (beside the fixture's engine): the software
// renderer or offscreen OpenGL, a test asking for OpenGL on a machine without it skipped.
struct OwnRenderer {
    // Opens the platform and makes the renderer; the caller returns when the test IsSkipped().
    void openOwn(bool software) {
        eng::render::PlatformConfig cfg;
        cfg.headless = true;
        cfg.software = software;
        ASSERT_TRUE(platform.open(cfg));
        ASSERT_TRUE(platform.realize());
        if (!software && platform.software()) GTEST_SKIP() << "no OpenGL here";
        renderer = std::make_unique<eng::render::Renderer>(platform);
    }
    // Takes the renderer out of the engine and frees it (the platform stays open).
    void dropOwn() {
        if (renderer) {
            eng::engine::removeSystem(renderer.get());
            renderer.reset();
        }
        eng::ui::setAlphaSampler(nullptr);
    }
    // Draws the scene as it is and reads the picture back.
    std::vector<std::uint8_t> drawnPicture() {
        renderer->drawFrame();
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(renderer->readPixels(px, w, h));
        return px;
    }

    eng::render::Platform platform;
    std::unique_ptr<eng::render::Renderer> renderer;
};

}  // namespace testing_support
