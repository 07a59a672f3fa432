/*
 * Supplies the EGL side of an offscreen OpenGL context, with no window or surface behind it.
 * Contexts share one display, opened on first use; a handle owns only its context and merely
 * borrows the display. Creating a context leaves it current on the calling thread, and destroying
 * one makes it current once more so that the caller's callback can delete GL objects. Since EGL
 * keeps the current context per thread, the other calls act on the calling thread only.
 */
#include "GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

namespace {
// The surfaceless display is opened once per process and never terminated: EGL displays are
// shared by every context of the process, so terminating one would pull the display from under
// the others, and it keeps the driver loaded until exit (its allocations stay attributable).
EGLDisplay OpenDisplay()
{
    // This is an extension function, so it is looked up at run time rather than linked.
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return EGL_NO_DISPLAY;
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE)
        return EGL_NO_DISPLAY;
    return display;
}

// The static initialiser runs OpenDisplay once even with several threads calling. A failure is
// kept too: later calls return EGL_NO_DISPLAY without another attempt.
EGLDisplay SharedDisplay()
{
    static const EGLDisplay display = OpenDisplay();
    return display;
}

// eglGetError reports the thread's latest EGL call and resets the code, so this must run before
// any further EGL call. A bad match, for example, reads "0x3009".
std::string EglErrorText(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}
} // namespace

bool CreateGlContext(GlContextHandle& handle, std::string& error)
{
    EGLDisplay display = SharedDisplay();
    if (display == EGL_NO_DISPLAY) {
        error = "no surfaceless EGL display (EGL_MESA_platform_surfaceless missing?)";
        return false;
    }
    // The bound API is per-thread state and starts as OpenGL ES; without this call
    // eglCreateContext would make an ES context.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        error = EglErrorText("eglBindAPI(EGL_OPENGL_API)");
        return false;
    }

    // Surface type 0: any configuration, none needs a surface since drawing goes to the FBO.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // eglChooseConfig can succeed and still match nothing, hence the count check. The fallback
    // asks for a context without a configuration; a driver that refuses it is reported by the
    // eglCreateContext check.
    if (eglChooseConfig(display, configAttributes, &config, 1, &configCount) != EGL_TRUE ||
        configCount < 1)
        config = EGL_NO_CONFIG_KHR;

    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = EglErrorText("eglCreateContext (OpenGL compatibility profile)");
        return false;
    }
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
        // The text is built before the context is destroyed, because eglDestroyContext would
        // replace the error code.
        error = EglErrorText("eglMakeCurrent (surfaceless)");
        eglDestroyContext(display, context);
        return false;
    }
    // The handle is written only after every step has succeeded, so a failed call leaves it as it
    // was.
    handle.display = display;
    handle.context = context;
    return true;
}

// Skips the switch when the context is already current. The handle must hold a context, which
// OffscreenContext::MakeCurrent checks first.
bool MakeGlContextCurrent(const GlContextHandle& handle)
{
    if (eglGetCurrentContext() == static_cast<EGLContext>(handle.context))
        return true;
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(static_cast<EGLDisplay>(handle.display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(handle.context)) == EGL_TRUE;
}

bool IsGlContextCurrent(const GlContextHandle& handle)
{
    // With no context current, EGL returns a null one, which would equal an empty handle's without
    // the first test.
    return handle.context != nullptr &&
           eglGetCurrentContext() == static_cast<EGLContext>(handle.context);
}

void DestroyGlContext(GlContextHandle& handle, void (*release)(void* data), void* data)
{
    EGLDisplay display = static_cast<EGLDisplay>(handle.display);
    EGLContext context = static_cast<EGLContext>(handle.context);

    // Another context current on this thread is put back afterwards.
    EGLContext previous = eglGetCurrentContext();
    // Display and surfaces are read before the switch below, after which they would describe this
    // context instead.
    EGLDisplay previousDisplay = eglGetCurrentDisplay();
    EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);

    eglBindAPI(EGL_OPENGL_API);
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE)
        release(data);
    // If this context was itself the current one, the thread ends with none. Either way it is no
    // longer current here, so eglDestroyContext need not defer the deletion.
    if (previous != EGL_NO_CONTEXT && previous != context)
        eglMakeCurrent(previousDisplay, previousDraw, previousRead, previous);
    else
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    handle = GlContextHandle();
}

void* GlProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
