#include "engine/render/opaque_blit.hpp"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/render/gl_calls.hpp"

namespace eng::render::detail {

bool OpaqueBlit::load() { return loadGlCallsOnce(loaded_, usable_); }

bool OpaqueBlit::adopt(SDL_Renderer* sdl) {
    release();
#ifdef SS_GL_CALLS
    SDL_RendererInfo info;
    if (!sdl || SDL_GetRendererInfo(sdl, &info) != 0 || std::strcmp(info.name, "opengl") != 0) return false;
    if (!load()) {
        log::write("renderer: opaque pictures are drawn (no framebuffer blit in this OpenGL)");
        return false;
    }
    SDL_RenderFlush(sdl);
    clearGlErrors();
    GLuint own = 0;
    gl.genFramebuffers(1, &own);
    if (gl.getError() != GL_NO_ERROR || own == 0) {
        log::write("renderer: opaque pictures are drawn (no framebuffer for their blits)");
        return false;
    }
    sdl_ = sdl;
    fbo_ = own;
    return true;
#else
    (void)sdl;
    return false;
#endif
}

void OpaqueBlit::release() {
#ifdef SS_GL_CALLS
    if (fbo_) {
        const GLuint own = fbo_;
        gl.deleteFramebuffers(1, &own);
    }
#endif
    forget();
}

void swapRedBlue(SDL_Surface* surface) {
    if (!surface || surface->format->BytesPerPixel != 4 || SDL_MUSTLOCK(surface)) return;
    for (int y = 0; y < surface->h; ++y) {
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            std::uint32_t p;
            std::memcpy(&p, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
            p = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
            std::memcpy(row + static_cast<std::ptrdiff_t>(x) * 4, &p, 4);
        }
    }
}

SDL_Texture* OpaqueBlit::texture(SDL_Surface* surface, unsigned& name) {
    name = 0;
#ifdef SS_GL_CALLS
    if (!fbo_ || !surface || surface->format->format != SDL_PIXELFORMAT_RGBA32 || SDL_MUSTLOCK(surface) ||
        surface->w <= 0 || surface->h <= 0 || surface->pitch % 4 != 0)
        return nullptr;
    const int w = surface->w, h = surface->h;
    const int rowLength = surface->pitch != w * 4 ? surface->pitch / 4 : 0;
    // SDL's ARGB8888 is that order on a little-endian machine; what it stores is made anew below.
    SDL_Texture* t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    float tw = 0, th = 0;
    if (!t || SDL_GL_BindTexture(t, &tw, &th) != 0) {
        if (t) SDL_DestroyTexture(t);
        return nullptr;
    }
    clearGlErrors();
    GLint bound = 0;
    gl.getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // A rectangle texture (no 2D binding) or one padded to a power of two: made by SDL as usual.
    bool ok = bound != 0 && tw == 1.0f && th == 1.0f;
    if (ok) {
        // SDL asks for sized RGBA8, which Mesa stores RGBA whatever the data; unsized RGBA given
        // as BGRA is stored BGRA. SDL sets the unpacking before each of its own uploads.
        gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.pixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, surface->pixels);
        ok = gl.getError() == GL_NO_ERROR;
        gl.pixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    SDL_GL_UnbindTexture(t);
    if (!ok) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    GLint reading = 0;
    gl.getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(bound), 0);
    const bool complete = gl.checkFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading));
    // One the blit cannot read is still a texture of the picture: drawn.
    if (gl.getError() == GL_NO_ERROR && complete) name = static_cast<unsigned>(bound);
    return t;
#else
    (void)surface;
    return nullptr;
#endif
}

bool OpaqueBlit::begin(bool window, int targetHeight) {
#ifdef SS_GL_CALLS
    if (!fbo_) return false;
    SDL_RenderFlush(sdl_);
    GLint drawing = 0;
    gl.getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
    if ((drawing == 0) != window) return false;
    // SDL's state stays as it left it: its scissor and the framebuffer it reads.
    gl.getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading_);
    scissor_ = gl.isEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (scissor_) gl.disable(GL_SCISSOR_TEST);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    window_ = window;
    height_ = targetHeight;
    return true;
#else
    window_ = window;
    height_ = targetHeight;
    return false;
#endif
}

void OpaqueBlit::copy(unsigned name, PixelRect from, int x, int y) {
#ifdef SS_GL_CALLS
    if (name != attached_) {
        gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        attached_ = name;
    }
    const int w = from.x1 - from.x0, h = from.y1 - from.y0;
    // The window's rows count from the bottom in OpenGL's terms, the same rows in memory as the
    // picture's: a blit flipped there is the copy llvmpipe makes of memory.
    if (window_)
        gl.blitFramebuffer(from.x0, from.y0, from.x1, from.y1, x, height_ - y, x + w, height_ - y - h,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
    else
        gl.blitFramebuffer(from.x0, from.y0, from.x1, from.y1, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
#else
    (void)name;
    (void)from;
    (void)x;
    (void)y;
#endif
}

void OpaqueBlit::end() {
#ifdef SS_GL_CALLS
    // Left attached, a deleted texture would live on in our framebuffer, and its name, given
    // again to a new texture, would read the old one.
    if (attached_) gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    attached_ = 0;
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading_));
    if (scissor_) gl.enable(GL_SCISSOR_TEST);
#else
    attached_ = 0;
    reading_ = 0;
    scissor_ = false;
#endif
}

}  // namespace eng::render::detail
