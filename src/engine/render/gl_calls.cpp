/*
 * Fills the shared gl table of function pointers through SDL and remembers whether that worked.
 * loadGlCallsOnce is the guarded entry, with its two flags kept by the caller; the pointers may be
 * used only after it has answered true. Without SS_GL_CALLS only that entry exists, and it answers
 * false.
 */
#include "engine/render/gl_calls.hpp"

#ifdef SS_GL_CALLS
#include <SDL.h>

#include <cstdlib>

namespace eng::render::detail {
namespace {

template <typename F>
bool find(F& f, const char* name) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return f != nullptr;
}

}  // namespace

bool loadGlCalls() {
    // Fetched first because the version check below calls through it.
    if (!find(gl.getString, "glGetString")) return false;
    const auto* version = reinterpret_cast<const char*>(gl.getString(GL_VERSION));
    // atoi stops at the first non-digit, so "4.6.0" gives 4; a null version counts as 0 and leaves
    // the decision to the extension.
    const int major = version ? std::atoi(version) : 0;
    const bool blits = major >= 3 || SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object");
    // The chain stops at the first missing call, leaving the pointers after it unassigned.
    return blits && find(gl.getError, "glGetError") && find(gl.getIntegerv, "glGetIntegerv") &&
           find(gl.isEnabled, "glIsEnabled") && find(gl.enable, "glEnable") && find(gl.disable, "glDisable") &&
           find(gl.pixelStorei, "glPixelStorei") && find(gl.bindTexture, "glBindTexture") &&
           find(gl.getTexLevelParameteriv, "glGetTexLevelParameteriv") && find(gl.texImage2D, "glTexImage2D") &&
           find(gl.bindFramebuffer, "glBindFramebuffer") && find(gl.genFramebuffers, "glGenFramebuffers") &&
           find(gl.deleteFramebuffers, "glDeleteFramebuffers") &&
           find(gl.framebufferTexture2D, "glFramebufferTexture2D") &&
           find(gl.genRenderbuffers, "glGenRenderbuffers") && find(gl.deleteRenderbuffers, "glDeleteRenderbuffers") &&
           find(gl.bindRenderbuffer, "glBindRenderbuffer") && find(gl.renderbufferStorage, "glRenderbufferStorage") &&
           find(gl.framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           find(gl.checkFramebufferStatus, "glCheckFramebufferStatus") &&
           find(gl.getFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameteriv") &&
           find(gl.blitFramebuffer, "glBlitFramebuffer");
}

void clearGlErrors() {
    for (int i = 0; i < 16 && gl.getError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace eng::render::detail
#endif

namespace eng::render::detail {
bool loadGlCallsOnce(bool& loaded, bool& usable) {
    if (loaded) return usable;
    // Set before the lookup, so a failure is remembered too and not retried.
    loaded = true;
#ifdef SS_GL_CALLS
    usable = loadGlCalls();
#else
    usable = false;
#endif
    return usable;
}
}  // namespace eng::render::detail
