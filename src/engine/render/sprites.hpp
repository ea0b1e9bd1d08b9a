#pragma once
// Sprite pixels outside the draw loop: pictures made at run time (captures) and the alpha masks
// that hit tests read. Neither needs a window.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/sprite.hpp"

struct SDL_Surface;
struct SDL_Texture;

namespace eng::res {
struct SpriteInfo;
struct Composition;
}

namespace eng::render {

// A sprite backed by pixels instead of a file: RGBA bytes (R, G, B, A in memory), rows top first.
// Its native size is w × h canvas units. Calling again with the same name and size updates the
// pixels in place, so sprites already handed out show the new picture; another size makes a new
// sprite under the name. Bad input (no pixels, a size of 0) logs one line and returns null.
Sprite makeRuntimeSprite(const std::string& name, const std::uint8_t* rgba, int w, int h);
// Forgets the name; sprites still held draw as the missing-sprite placeholder.
void releaseRuntimeSprite(const std::string& name);

// The sprite's picture at `scale` pixels per canvas unit, as the renderer draws it (SVG and
// composed sprites at that size, PNG at its own): RGBA, rows top first. False, with one log
// line, when it cannot be drawn.
bool pixelsOf(const Sprite& sprite, float scale, std::vector<std::uint8_t>& rgba, int& w, int& h);

// A composition drawn without a sprite file behind it (tools that make compositions measure
// them before writing them). Layers that cannot be drawn are left out with one log line.
bool composePixels(const res::Composition& comp, float scale, std::vector<std::uint8_t>& rgba,
                   int& w, int& h);

// Composed sprites reuse their layers' pictures across compositions (a level's picture and its
// patches share most of them); this drops them.
void clearLayerCache();

// Hit tests of images with an alpha threshold read these masks (native size up to the picture
// cap, alpha only).
void installAlphaSampler();
// Alpha at (u, v) in 0..1 with v up; 1 when the sprite cannot be read.
float sampleAlpha(const Sprite& sprite, float u, float v);
void clearAlphaMasks();

namespace detail {

// The long side of the largest picture made of a sprite (textures and hit-test masks).
constexpr float kMaxPicturePx = 2048;

// The size of the hit-test mask made for a sprite so far (0 × 0 before the first hit test).
void alphaMaskSize(const Sprite& sprite, int& w, int& h);

// Rasterises a sprite's file at `scale` pixels per canvas unit into an RGBA32 surface (SVG at
// that size; PNG at its own size, whatever the scale). `svgText` caches the file's bytes across
// calls. Null, with the reason in `error`, when the file cannot be drawn.
SDL_Surface* rasterise(const res::SpriteInfo& info, std::string& svgText, float scale,
                       std::string& error);

// Draws a composed sprite at `scale` into a new RGBA32 surface. A layer that cannot be drawn
// is left out with one log line.
SDL_Surface* compose(const res::SpriteInfo& info, float scale, std::string& error);
// The same with its layers looked up before (res::sprite, in order; null: missing), so any thread
// can draw it; the lines about layers left out go to `notes` when given, else to the log.
SDL_Surface* compose(const res::SpriteInfo& info,
                     const std::vector<std::shared_ptr<const res::SpriteInfo>>& layers, float scale,
                     std::string& error, std::vector<std::string>* notes);
std::vector<std::shared_ptr<const res::SpriteInfo>> composedLayers(const res::Composition& comp);

// What the renderer needs of a run-time sprite: pixels (bumped `version` on change), or a
// texture that someone else draws into (render textures).
struct RuntimeView {
    const std::vector<std::uint8_t>* rgba = nullptr;
    int w = 0, h = 0;
    std::uint64_t version = 0;
    SDL_Texture* texture = nullptr;
};
bool runtimeView(const res::SpriteInfo* info, RuntimeView& out);
bool isRuntime(const res::SpriteInfo* info);

// A run-time sprite drawn from a texture owned by the caller; `rgba` (may be empty) feeds the
// alpha mask and is copied.
Sprite makeTextureSprite(const std::string& name, SDL_Texture* texture, int w, int h,
                         const std::vector<std::uint8_t>& rgba);

}  // namespace detail
}  // namespace eng::render
