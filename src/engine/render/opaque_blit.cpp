#include "engine/render/opaque_blit.hpp"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.hpp"

#if !defined(__EMSCRIPTEN__) && !defined(__ANDROID__) && !defined(__IPHONEOS__)
#define SS_OPAQUE_BLIT 1
#include <SDL_opengl.h>
#endif

namespace eng::render::detail {

#ifdef SS_OPAQUE_BLIT
namespace {

// Looked up through SDL, which loaded the library; the game does not link OpenGL itself.
struct Gl {
    const GLubyte*(APIENTRY* getString)(GLenum);
    GLenum(APIENTRY* getError)();
    void(APIENTRY* getIntegerv)(GLenum, GLint*);
    GLboolean(APIENTRY* isEnabled)(GLenum);
    void(APIENTRY* enable)(GLenum);
    void(APIENTRY* disable)(GLenum);
    void(APIENTRY* pixelStorei)(GLenum, GLint);
    void(APIENTRY* texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void(APIENTRY* bindFramebuffer)(GLenum, GLuint);
    void(APIENTRY* genFramebuffers)(GLsizei, GLuint*);
    void(APIENTRY* deleteFramebuffers)(GLsizei, const GLuint*);
    void(APIENTRY* framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
    GLenum(APIENTRY* checkFramebufferStatus)(GLenum);
    void(APIENTRY* blitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
};
Gl gl{};

// Errors left by others (a bounded drain: a lost context may keep reporting).
void clearErrors() {
    for (int i = 0; i < 16 && gl.getError() != GL_NO_ERROR; ++i) {
    }
}

template <typename F>
bool find(F& f, const char* name) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return f != nullptr;
}

}  // namespace
#endif

bool OpaqueBlit::load() {
#ifdef SS_OPAQUE_BLIT
    if (loaded_) return usable_;
    loaded_ = true;
    if (!find(gl.getString, "glGetString")) return false;
    const auto* version = reinterpret_cast<const char*>(gl.getString(GL_VERSION));
    const int major = version ? std::atoi(version) : 0;
    const bool blits = major >= 3 || SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object");
    usable_ = blits && find(gl.getError, "glGetError") && find(gl.getIntegerv, "glGetIntegerv") &&
              find(gl.isEnabled, "glIsEnabled") && find(gl.enable, "glEnable") && find(gl.disable, "glDisable") &&
              find(gl.pixelStorei, "glPixelStorei") && find(gl.texImage2D, "glTexImage2D") &&
              find(gl.bindFramebuffer, "glBindFramebuffer") && find(gl.genFramebuffers, "glGenFramebuffers") &&
              find(gl.deleteFramebuffers, "glDeleteFramebuffers") &&
              find(gl.framebufferTexture2D, "glFramebufferTexture2D") &&
              find(gl.checkFramebufferStatus, "glCheckFramebufferStatus") &&
              find(gl.blitFramebuffer, "glBlitFramebuffer");
    return usable_;
#else
    loaded_ = true;
    return usable_ = false;
#endif
}

bool OpaqueBlit::adopt(SDL_Renderer* sdl) {
    release();
#ifdef SS_OPAQUE_BLIT
    SDL_RendererInfo info;
    if (!sdl || SDL_GetRendererInfo(sdl, &info) != 0 || std::strcmp(info.name, "opengl") != 0) return false;
    if (!load()) {
        log::write("renderer: opaque pictures are drawn (no framebuffer blit in this OpenGL)");
        return false;
    }
    SDL_RenderFlush(sdl);
    clearErrors();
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
#ifdef SS_OPAQUE_BLIT
    if (fbo_) {
        const GLuint own = fbo_;
        gl.deleteFramebuffers(1, &own);
    }
#endif
    forget();
}

SDL_Texture* OpaqueBlit::texture(SDL_Surface* surface, unsigned& name) {
    name = 0;
#ifdef SS_OPAQUE_BLIT
    if (!fbo_ || !surface || surface->format->format != SDL_PIXELFORMAT_RGBA32 || SDL_MUSTLOCK(surface) ||
        surface->w <= 0 || surface->h <= 0)
        return nullptr;
    const int w = surface->w, h = surface->h;
    // The texels as they are, in BGRA order: red and blue change places in each RGBA word.
    bgra_.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        std::uint32_t* to = bgra_.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            std::uint32_t p;
            std::memcpy(&p, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
            to[x] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
        }
    }
    // SDL's ARGB8888 is that order on a little-endian machine; what it stores is made anew below.
    SDL_Texture* t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    float tw = 0, th = 0;
    if (!t || SDL_GL_BindTexture(t, &tw, &th) != 0) {
        if (t) SDL_DestroyTexture(t);
        return nullptr;
    }
    clearErrors();
    GLint bound = 0;
    gl.getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // A rectangle texture (no 2D binding) or one padded to a power of two: made by SDL as usual.
    bool ok = bound != 0 && tw == 1.0f && th == 1.0f;
    if (ok) {
        // SDL asks for sized RGBA8, which Mesa stores RGBA whatever the data; unsized RGBA given
        // as BGRA is stored BGRA. SDL sets the unpacking before each of its own uploads.
        gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.pixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bgra_.data());
        ok = gl.getError() == GL_NO_ERROR;
    }
    SDL_GL_UnbindTexture(t);
    // Kept for the next picture up to a screen's worth; a bigger one's is given back.
    if (bgra_.size() > kKeep) std::vector<std::uint32_t>().swap(bgra_);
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
#ifdef SS_OPAQUE_BLIT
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
#ifdef SS_OPAQUE_BLIT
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
#ifdef SS_OPAQUE_BLIT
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
