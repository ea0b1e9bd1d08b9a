#pragma once
// Puts a window's kept frame (a screen-size target texture) on the screen. SDL's renderer does it
// by a textured draw, which llvmpipe pays like any full-screen picture (about 4 ms at two
// threads). SDL's OpenGL renderer stores a target texture's rows top first, as the window's
// back buffer stores its own, so a framebuffer blit flipped in OpenGL's terms is a plain copy
// of memory; llvmpipe takes that path only between matching formats, so the texture's storage
// is made anew as the back buffer's (BGRA) before anything is drawn into it. The same texels
// either way, so the same picture. Only SDL's desktop OpenGL renderer; elsewhere `adopt` says
// no and the renderer keeps SDL's copy. One OpenGL context (SDL's renderer's) is assumed current.
struct SDL_Renderer;
struct SDL_Texture;

namespace eng::render::detail {

class FrameCopy {
public:
    // Readies `frame` (w × h, just made as a render target of `sdl`, nothing drawn into it yet)
    // for `present`; false when this renderer cannot (the texture is then as SDL made it).
    bool adopt(SDL_Renderer* sdl, SDL_Texture* frame, int w, int h);
    // Around drawing into the adopted frame (SDL's current target from `begin` to `end`): llvmpipe
    // draws textured quads into a BGRA target without depth by a faster path of its own whose
    // filtering rounds otherwise (a level off here and there) than into the window, which has
    // depth; a depth buffer while the frame is drawn gives the window's pixels. Taken off after,
    // since SDL shares the framebuffer among its targets of the size.
    void begin(SDL_Renderer* sdl);
    void end(SDL_Renderer* sdl);
    // Copies the adopted frame to the output, which must be SDL's current target.
    void present(SDL_Renderer* sdl);
    // Before the texture is destroyed (the renderer's context still there).
    void release();
    // The renderer went, and its context with everything made in it.
    void forget() { fbo_ = depth_ = lentTo_ = 0; }
    bool ready() const { return fbo_ != 0; }

private:
    bool load();

    // Our own framebuffer over the texture: SDL shares one among its targets of a size.
    unsigned fbo_ = 0;
    unsigned depth_ = 0;     // the renderbuffer `begin` lends SDL's framebuffer
    unsigned lentTo_ = 0;    // ... and the framebuffer it is attached to now
    int w_ = 0, h_ = 0;
    bool loaded_ = false, usable_ = false;
};

}  // namespace eng::render::detail
