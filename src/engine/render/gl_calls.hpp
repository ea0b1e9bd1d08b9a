#pragma once
// The few raw OpenGL calls the renderer makes past SDL (framebuffer blits), looked up through
// SDL, which loaded the library: the game does not link OpenGL itself. Desktop OpenGL only.

#if !defined(__EMSCRIPTEN__) && !defined(__ANDROID__) && !defined(__IPHONEOS__)
#define SS_GL_CALLS 1
#include <SDL_opengl.h>

namespace eng::render::detail {

struct GlCalls {
    const GLubyte*(APIENTRY* getString)(GLenum);
    GLenum(APIENTRY* getError)();
    void(APIENTRY* getIntegerv)(GLenum, GLint*);
    GLboolean(APIENTRY* isEnabled)(GLenum);
    void(APIENTRY* enable)(GLenum);
    void(APIENTRY* disable)(GLenum);
    void(APIENTRY* pixelStorei)(GLenum, GLint);
    void(APIENTRY* bindTexture)(GLenum, GLuint);
    void(APIENTRY* getTexLevelParameteriv)(GLenum, GLint, GLenum, GLint*);
    void(APIENTRY* texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void(APIENTRY* bindFramebuffer)(GLenum, GLuint);
    void(APIENTRY* genFramebuffers)(GLsizei, GLuint*);
    void(APIENTRY* deleteFramebuffers)(GLsizei, const GLuint*);
    void(APIENTRY* framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
    void(APIENTRY* genRenderbuffers)(GLsizei, GLuint*);
    void(APIENTRY* deleteRenderbuffers)(GLsizei, const GLuint*);
    void(APIENTRY* bindRenderbuffer)(GLenum, GLuint);
    void(APIENTRY* renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
    void(APIENTRY* framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
    GLenum(APIENTRY* checkFramebufferStatus)(GLenum);
    void(APIENTRY* getFramebufferAttachmentParameteriv)(GLenum, GLenum, GLenum, GLint*);
    void(APIENTRY* blitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
};
inline GlCalls gl{};

// Looks every call up in the current context; false when one is missing or the context has no
// framebuffer blits (before OpenGL 3 without the framebuffer extension).
bool loadGlCalls();

// Errors left by others (a bounded drain: a lost context may keep reporting).
void clearGlErrors();

}  // namespace eng::render::detail
#endif

namespace eng::render::detail {
// Once per holder: the first call looks the calls up, later ones give its answer (false where
// there is no desktop OpenGL).
bool loadGlCallsOnce(bool& loaded, bool& usable);
}  // namespace eng::render::detail
