#pragma once
// Opaque pictures shown texel for pixel (backdrops, boards) are copied into the output by a
// framebuffer blit instead of drawn: drawn unblended and sampled nearest at texel centres they
// give exactly their texels, and so does a blit without scaling. llvmpipe makes a blit a copy of
// memory when both sides are stored in the same order and the rows run the same way in memory
// (about 0.1 ms for a screen at two threads against about 4 ms for the draw), so such pictures
// are made as BGRA textures (SDL's ARGB8888), the order of the window, its pbuffer and the kept
// frame; drawn, they give the same pixels as RGBA ones. Only SDL's desktop OpenGL renderer:
// elsewhere `adopt` says no and everything is drawn. SDL's renderer's context is assumed current.

#include "engine/render/coverage.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace eng::render::detail {

// Pictures with fewer opaque texels are not made for blits (a blit ends SDL's queue, and its
// calls are what small pictures pay for).
constexpr long long kMinBlitTexels = 128 * 128;

// Red and blue change places in every texel of an RGBA32 surface (BGRA32 after; again to undo).
void swapRedBlue(SDL_Surface* surface);

class OpaqueBlit {
  public:
    // For the renderer `sdl`: whether blits can be made with it (logged once when it is SDL's
    // OpenGL renderer and still cannot).
    bool adopt(SDL_Renderer* sdl);
    bool usable() const { return fbo_ != 0; }
    // Before SDL's renderer goes (its context still there).
    void release();
    // The renderer went, and its context with everything made in it.
    void forget() { fbo_ = 0; sdl_ = nullptr; }

    // A static texture of `surface` (an RGBA32 surface whose texels `swapRedBlue` made BGRA)
    // stored in the output's order, and its OpenGL name for `copy`; null when it cannot be made
    // so (the caller swaps the texels back and makes it as usual).
    SDL_Texture* texture(SDL_Surface* surface, unsigned& name);

    // Around copies into SDL's current target, which must be the window's (or pbuffer's) own
    // framebuffer when `window`, else a texture's (rows top first in memory, as the pictures'):
    // SDL's queue is drawn first, so the copies fall in drawing order. False when the target is
    // not the one said (nothing to end; the caller draws instead).
    bool begin(bool window, int targetHeight);
    // Copies the texels `from` (rows top first) of texture `name` to the pixels from (x, y).
    void copy(unsigned name, PixelRect from, int x, int y);
    void end();

  private:
    bool load();

    SDL_Renderer* sdl_ = nullptr;
    unsigned fbo_ = 0;       // ours, reading the picture copied
    unsigned attached_ = 0;  // the texture attached to it now
    int reading_ = 0;        // SDL's read framebuffer, put back by `end`
    bool scissor_ = false;   // SDL's scissor test, put back by `end`
    bool window_ = false;
    int height_ = 0;
    bool loaded_ = false, usable_ = false;
};

}  // namespace eng::render::detail
