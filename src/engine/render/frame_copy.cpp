/*
 * Shows a kept SDL target texture by an OpenGL framebuffer blit. adopt finds the texture behind
 * SDL's framebuffer, gives it new storage and builds a framebuffer and a depth renderbuffer of its
 * own. begin and end then lend that depth buffer to SDL's framebuffer while the frame is drawn,
 * and present blits the result to the current target. A zero fbo_ means nothing is adopted, and
 * begin and present then do nothing. GL state changed between SDL's calls is put back, because SDL
 * tracks its own bindings.
 */
#include "engine/render/frame_copy.hpp"

#include <SDL.h>

#include <cstring>

#include "engine/core/log.hpp"
#include "engine/render/gl_calls.hpp"

namespace eng::render::detail {

bool FrameCopy::load() { return loadGlCallsOnce(loaded_, usable_); }

void FrameCopy::release() {
#ifdef SS_GL_CALLS
    if (fbo_) {
        const GLuint own = fbo_;
        gl.deleteFramebuffers(1, &own);
    }
    if (depth_) {
        const GLuint d = depth_;
        gl.deleteRenderbuffers(1, &d);
    }
#endif
    // Clears the names after deleting them, so a second release deletes nothing.
    forget();
}

void FrameCopy::begin(SDL_Renderer* sdl) {
#ifdef SS_GL_CALLS
    if (!fbo_ || !depth_) return;
    // SDL queues its draws; those issued earlier must run before the attachment changes.
    SDL_RenderFlush(sdl);
    GLint drawing = 0;
    gl.getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
    // Framebuffer 0 is the window's own and takes no attachments.
    if (drawing == 0) return;
    lentTo_ = static_cast<unsigned>(drawing);
    gl.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
#else
    (void)sdl;
#endif
}

void FrameCopy::end(SDL_Renderer* sdl) {
#ifdef SS_GL_CALLS
    if (!lentTo_) return;
    // The queued draws must reach OpenGL while the depth buffer is still attached.
    SDL_RenderFlush(sdl);
    GLint drawing = 0;
    gl.getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
    // Attachments change on the bound framebuffer, so if SDL has moved to another target, the
    // borrowed one is bound for the detach and the current one restored after.
    if (static_cast<unsigned>(drawing) != lentTo_) gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, lentTo_);
    gl.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (static_cast<unsigned>(drawing) != lentTo_) gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawing));
    lentTo_ = 0;
#else
    (void)sdl;
#endif
}

bool FrameCopy::adopt(SDL_Renderer* sdl, SDL_Texture* frame, int w, int h) {
    // Drops an earlier adoption first, so its objects are not leaked and a failure below leaves
    // ready() false.
    release();
#ifdef SS_GL_CALLS
    SDL_RendererInfo info;
    if (!sdl || !frame || SDL_GetRendererInfo(sdl, &info) != 0 || std::strcmp(info.name, "opengl") != 0 || !load())
        return false;
    SDL_Texture* was = SDL_GetRenderTarget(sdl);
    // SDL binds the texture's framebuffer as it switches to it.
    if (SDL_SetRenderTarget(sdl, frame) != 0) return false;
    // Errors left from before would otherwise be read as failures of the steps below.
    clearGlErrors();
    GLint fbo = 0, type = 0, name = 0, bound = 0, tw = 0, th = 0;
    gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    gl.getFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                           &type);
    gl.getFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                           &name);
    bool ok = fbo != 0 && type == GL_TEXTURE && name != 0;
    if (ok) {
        gl.getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        gl.bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
        gl.getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
        gl.getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
        // A rectangle texture (no such binding) or another size: left as SDL made it.
        ok = gl.getError() == GL_NO_ERROR && tw == w && th == h;
        if (ok) {
            // Unsized RGBA given as BGRA is stored as BGRA, the back buffer's order.
            gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
            ok = gl.getError() == GL_NO_ERROR && gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            // If the new storage is refused or the framebuffer becomes incomplete, the texture
            // gets plain RGBA8 storage again so SDL can still draw into it.
            if (!ok) gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        gl.bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    GLuint own = 0, depth = 0;
    if (ok) {
        gl.genRenderbuffers(1, &depth);
        gl.bindRenderbuffer(GL_RENDERBUFFER, depth);
        // Has the frame's size, so it covers every pixel drawn while it is attached.
        gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
        gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
        ok = gl.getError() == GL_NO_ERROR;
        if (!ok && depth) gl.deleteRenderbuffers(1, &depth);
    }
    if (ok) {
        gl.genFramebuffers(1, &own);
        gl.bindFramebuffer(GL_FRAMEBUFFER, own);
        // Colour only: present copies nothing else, and the depth buffer is attached to SDL's
        // framebuffer instead.
        gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(name), 0);
        ok = gl.getError() == GL_NO_ERROR && gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // SDL's framebuffer is bound again before SDL switches targets, so the binding matches
        // what SDL last set.
        gl.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fbo));
        if (!ok && own) gl.deleteFramebuffers(1, &own);
        if (!ok) gl.deleteRenderbuffers(1, &depth);
    }
    clearGlErrors();
    // Reached on success and failure alike, so the caller's target comes back either way.
    SDL_SetRenderTarget(sdl, was);
    if (!ok) {
        log::write("renderer: the kept frame is shown by SDL's copy (no framebuffer blit for it)");
        return false;
    }
    // The members are set only once everything has succeeded; until then the names are local and
    // each failed step deletes what was made.
    fbo_ = own;
    depth_ = depth;
    w_ = w;
    h_ = h;
    return true;
#else
    (void)sdl;
    (void)frame;
    w_ = w;
    h_ = h;
    return load();
#endif
}

void FrameCopy::present(SDL_Renderer* sdl) {
#ifdef SS_GL_CALLS
    if (!fbo_) return;
    SDL_RenderFlush(sdl);
    // SDL's state stays as it left it: its scissor and the framebuffer it reads.
    GLint reading = 0;
    gl.getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
    const bool scissor = gl.isEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    // A blit is cut by the scissor rectangle, so one left on by SDL would copy only part of the
    // frame.
    if (scissor) gl.disable(GL_SCISSOR_TEST);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // Flipped in OpenGL's terms: the same rows in memory.
    gl.blitFramebuffer(0, 0, w_, h_, 0, h_, w_, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading));
    if (scissor) gl.enable(GL_SCISSOR_TEST);
#else
    (void)sdl;
#endif
}

}  // namespace eng::render::detail
