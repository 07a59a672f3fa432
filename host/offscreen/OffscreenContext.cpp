#include "OffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace {
constexpr int kBytesPerPixel = 4; // RGBA, 8 bits per channel

// Framebuffer-object entry points: newer than the OpenGL 1.1 the system library is guaranteed to
// export, so they are looked up through EGL once a context exists.
struct FramebufferFunctions
{
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;

    bool Load()
    {
        genFramebuffers =
            reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(eglGetProcAddress("glGenFramebuffers"));
        deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(
            eglGetProcAddress("glDeleteFramebuffers"));
        bindFramebuffer =
            reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglGetProcAddress("glBindFramebuffer"));
        genRenderbuffers =
            reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(eglGetProcAddress("glGenRenderbuffers"));
        deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(
            eglGetProcAddress("glDeleteRenderbuffers"));
        bindRenderbuffer =
            reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(eglGetProcAddress("glBindRenderbuffer"));
        renderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(
            eglGetProcAddress("glRenderbufferStorage"));
        framebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(
            eglGetProcAddress("glFramebufferRenderbuffer"));
        checkFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(
            eglGetProcAddress("glCheckFramebufferStatus"));
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers &&
               deleteRenderbuffers && bindRenderbuffer && renderbufferStorage &&
               framebufferRenderbuffer && checkFramebufferStatus;
    }
};

FramebufferFunctions& Framebuffers()
{
    static FramebufferFunctions functions;
    return functions;
}

// The surfaceless display is opened once per process and never terminated: EGL displays are
// shared by every context of the process, so terminating one would pull the display from under
// the others, and it keeps the driver loaded until exit (its allocations stay attributable).
EGLDisplay OpenDisplay()
{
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

EGLDisplay SharedDisplay()
{
    static const EGLDisplay display = OpenDisplay();
    return display;
}

std::string EglErrorText(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}
} // namespace

OffscreenContext::~OffscreenContext()
{
    Release();
}

bool OffscreenContext::Fail(const std::string& text)
{
    m_error = text;
    Release();
    return false;
}

bool OffscreenContext::Create(int width, int height)
{
    if (m_context != nullptr)
        return false;
    if (width < 1 || height < 1)
        return Fail("framebuffer size must be at least 1 x 1 pixels");

    EGLDisplay display = SharedDisplay();
    if (display == EGL_NO_DISPLAY)
        return Fail("no surfaceless EGL display (EGL_MESA_platform_surfaceless missing?)");
    m_display = display;
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
        return Fail(EglErrorText("eglBindAPI(EGL_OPENGL_API)"));

    // Surface type 0: any configuration, none needs a surface since drawing goes to the FBO.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (eglChooseConfig(display, configAttributes, &config, 1, &configCount) != EGL_TRUE ||
        configCount < 1)
        config = EGL_NO_CONFIG_KHR;

    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return Fail(EglErrorText("eglCreateContext (OpenGL compatibility profile)"));
    m_context = context;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
        return Fail(EglErrorText("eglMakeCurrent (surfaceless)"));

    FramebufferFunctions& fb = Framebuffers();
    if (!fb.Load())
        return Fail("the OpenGL implementation offers no framebuffer objects");
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width > maxSize || height > maxSize)
        return Fail("framebuffer size exceeds GL_MAX_RENDERBUFFER_SIZE");

    GLuint names[2] = {0, 0};
    fb.genFramebuffers(1, names);
    m_framebuffer = names[0];
    fb.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    fb.genRenderbuffers(2, names);
    m_colourBuffer = names[0];
    m_depthBuffer = names[1];
    fb.bindRenderbuffer(GL_RENDERBUFFER, m_colourBuffer);
    fb.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                               m_colourBuffer);
    fb.bindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
    fb.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
    fb.bindRenderbuffer(GL_RENDERBUFFER, 0);
    if (fb.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return Fail("the framebuffer object is incomplete");

    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, width, height);
    m_width = width;
    m_height = height;
    m_error.clear();
    return true;
}

bool OffscreenContext::MakeCurrent()
{
    if (m_context == nullptr)
        return false;
    if (eglGetCurrentContext() != static_cast<EGLContext>(m_context)) {
        eglBindAPI(EGL_OPENGL_API);
        if (eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                           static_cast<EGLContext>(m_context)) != EGL_TRUE)
            return false;
    }
    Framebuffers().bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    return true;
}

std::string OffscreenContext::Renderer() const
{
    if (m_context == nullptr || eglGetCurrentContext() != static_cast<EGLContext>(m_context))
        return std::string();
    const GLubyte* text = glGetString(GL_RENDERER);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

bool OffscreenContext::ReadPixels(std::vector<std::uint8_t>& pixels)
{
    if (!MakeCurrent())
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * kBytesPerPixel;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(m_height));

    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);

    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < m_height; ++row)
        std::memcpy(topDown.data() + static_cast<std::size_t>(row) * rowBytes,
                    bottomUp.data() + static_cast<std::size_t>(m_height - 1 - row) * rowBytes,
                    rowBytes);
    pixels = std::move(topDown);
    return true;
}

void OffscreenContext::Release()
{
    if (m_context == nullptr) {
        m_display = nullptr;
        return;
    }
    EGLDisplay display = static_cast<EGLDisplay>(m_display);
    EGLContext context = static_cast<EGLContext>(m_context);

    // Another context current on this thread is put back afterwards.
    EGLContext previous = eglGetCurrentContext();
    EGLDisplay previousDisplay = eglGetCurrentDisplay();
    EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);

    eglBindAPI(EGL_OPENGL_API);
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE) {
        FramebufferFunctions& fb = Framebuffers();
        if (fb.bindFramebuffer != nullptr) {
            fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
            const GLuint renderbuffers[2] = {m_colourBuffer, m_depthBuffer};
            if (m_framebuffer != 0)
                fb.deleteFramebuffers(1, &m_framebuffer);
            fb.deleteRenderbuffers(2, renderbuffers);
        }
    }
    if (previous != EGL_NO_CONTEXT && previous != context)
        eglMakeCurrent(previousDisplay, previousDraw, previousRead, previous);
    else
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);

    m_context = nullptr;
    m_display = nullptr;
    m_framebuffer = 0;
    m_colourBuffer = 0;
    m_depthBuffer = 0;
    m_width = 0;
    m_height = 0;
}

Rgba PixelAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y)
{
    Rgba pixel;
    if (width < 1 || x < 0 || y < 0 || x >= width)
        return pixel;
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) *
                           kBytesPerPixel;
    if (at + kBytesPerPixel > pixels.size())
        return pixel;
    pixel.r = pixels[at];
    pixel.g = pixels[at + 1];
    pixel.b = pixels[at + 2];
    pixel.a = pixels[at + 3];
    return pixel;
}
