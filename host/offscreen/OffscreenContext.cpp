/*
 * Renders into a framebuffer object of fixed size and copies the result into memory as RGBA bytes,
 * top row first. Create builds the context, then the framebuffer with its colour and depth
 * renderbuffers; drawing and reading back need it to have succeeded. MakeCurrent selects both
 * context and framebuffer, and ReadPixels goes through it. Failures in Create pass through Fail,
 * which tears down whatever exists by the same Release the destructor uses. The looked-up entry
 * points are shared by all objects.
 */
#include "OffscreenContext.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace {
constexpr int kBytesPerPixel = 4; // RGBA, 8 bits per channel

// Framebuffer-object entry points: newer than the OpenGL 1.1 the system library is guaranteed to
// export, so they are looked up through the platform once a context exists.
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

    // Needs a current context for the lookups. One missing entry point makes the whole load fail,
    // so code after a successful Load calls them without null checks.
    bool Load()
    {
        genFramebuffers =
            reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(GlProcAddress("glGenFramebuffers"));
        deleteFramebuffers =
            reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(GlProcAddress("glDeleteFramebuffers"));
        bindFramebuffer =
            reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(GlProcAddress("glBindFramebuffer"));
        genRenderbuffers =
            reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(GlProcAddress("glGenRenderbuffers"));
        deleteRenderbuffers =
            reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(GlProcAddress("glDeleteRenderbuffers"));
        bindRenderbuffer =
            reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(GlProcAddress("glBindRenderbuffer"));
        renderbufferStorage =
            reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(GlProcAddress("glRenderbufferStorage"));
        framebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(
            GlProcAddress("glFramebufferRenderbuffer"));
        checkFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(
            GlProcAddress("glCheckFramebufferStatus"));
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers &&
               deleteRenderbuffers && bindRenderbuffer && renderbufferStorage &&
               framebufferRenderbuffer && checkFramebufferStatus;
    }
};

// One table for the process, filled again by each Create that gets as far as a context.
FramebufferFunctions& Framebuffers()
{
    static FramebufferFunctions functions;
    return functions;
}

// Deletes the framebuffer object and its renderbuffers of the context (data), which is current.
void ReleaseFramebuffer(void* data)
{
    // The order is framebuffer, colour, depth, as Release fills it. Names still 0 come from a
    // Create that stopped early; OpenGL ignores 0 when deleting renderbuffers.
    const auto* names = static_cast<const unsigned*>(data);
    FramebufferFunctions& fb = Framebuffers();
    if (fb.bindFramebuffer == nullptr)
        return;
    fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLuint renderbuffers[2] = {names[1], names[2]};
    if (names[0] != 0)
        fb.deleteFramebuffers(1, &names[0]);
    fb.deleteRenderbuffers(2, renderbuffers);
}
} // namespace

OffscreenContext::~OffscreenContext()
{
    Release();
}

// Release does not touch m_error, so the message outlives the teardown. Returning false lets
// Create fail in one statement.
bool OffscreenContext::Fail(const std::string& text)
{
    m_error = text;
    Release();
    return false;
}

bool OffscreenContext::Create(int width, int height)
{
    // A live context is refused without going through Fail, which would destroy it; m_error stays
    // unchanged as well.
    if (m_context.context != nullptr)
        return false;
    if (width < 1 || height < 1)
        return Fail("framebuffer size must be at least 1 x 1 pixels");
    std::string error;
    if (!CreateGlContext(m_context, error))
        return Fail(error);

    FramebufferFunctions& fb = Framebuffers();
    if (!fb.Load())
        return Fail("the OpenGL implementation offers no framebuffer objects");
    // The limit can be queried only with the context current, so this check comes after its
    // creation, unlike the one for sizes below 1.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width > maxSize || height > maxSize)
        return Fail("framebuffer size exceeds GL_MAX_RENDERBUFFER_SIZE");

    GLuint names[2] = {0, 0};
    fb.genFramebuffers(1, names);
    // Each name goes into its member as soon as it exists, so that a later Fail can delete it
    // through Release.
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
    // Completeness can be judged only once both attachments have storage; the two share one size,
    // width x height.
    if (fb.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return Fail("the framebuffer object is incomplete");

    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A new context takes its viewport from its window surface, which is missing or tiny here, so
    // it has to be set to the framebuffer's size.
    glViewport(0, 0, width, height);
    m_width = width;
    m_height = height;
    m_error.clear();
    return true;
}

// The framebuffer is bound again even if the context was already current, since other code may
// have bound a different one meanwhile.
bool OffscreenContext::MakeCurrent()
{
    if (m_context.context == nullptr || !MakeGlContextCurrent(m_context))
        return false;
    Framebuffers().bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    return true;
}

// Does not switch contexts: the result is empty unless this object's context is already current on
// the calling thread.
std::string OffscreenContext::Renderer() const
{
    if (!IsGlContextCurrent(m_context))
        return std::string();
    const GLubyte* text = glGetString(GL_RENDERER);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// On failure pixels keeps its old content; on success it is replaced by width * height * 4 bytes.
bool OffscreenContext::ReadPixels(std::vector<std::uint8_t>& pixels)
{
    if (!MakeCurrent())
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * kBytesPerPixel;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(m_height));

    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // Rows must be packed without padding to fit bottomUp. At an alignment of 8, a 3-pixel row of
    // 12 bytes would take 16 and overrun the buffer. The previous value is restored afterwards for
    // other code using the context.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);

    std::vector<std::uint8_t> topDown(bottomUp.size());
    // OpenGL returns the bottom row first, so the rows are reversed: with a height of 3, row 0 is
    // copied from row 2, row 1 from itself and row 2 from row 0.
    for (int row = 0; row < m_height; ++row)
        std::memcpy(topDown.data() + static_cast<std::size_t>(row) * rowBytes,
                    bottomUp.data() + static_cast<std::size_t>(m_height - 1 - row) * rowBytes,
                    rowBytes);
    pixels = std::move(topDown);
    return true;
}

// Can be called repeatedly: DestroyGlContext empties the handle, so a second call only resets the
// members to zero. Create may be called again afterwards.
void OffscreenContext::Release()
{
    if (m_context.context != nullptr) {
        unsigned names[3] = {m_framebuffer, m_colourBuffer, m_depthBuffer};
        DestroyGlContext(m_context, &ReleaseFramebuffer, names);
    }
    m_framebuffer = 0;
    m_colourBuffer = 0;
    m_depthBuffer = 0;
    m_width = 0;
    m_height = 0;
}

// Expects tightly packed rows as ReadPixels delivers them. Coordinates outside the image give a
// default-constructed Rgba.
Rgba PixelAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y)
{
    Rgba pixel;
    if (width < 1 || x < 0 || y < 0 || x >= width)
        return pixel;
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) *
                           kBytesPerPixel;
    // No height is passed, so this catches a y that is too large. With width 4 and 32 bytes, (1,
    // 1) starts at byte 20 and fits, while (0, 2) starts at 32 and is rejected.
    if (at + kBytesPerPixel > pixels.size())
        return pixel;
    pixel.r = pixels[at];
    pixel.g = pixels[at + 1];
    pixel.b = pixels[at + 2];
    pixel.a = pixels[at + 3];
    return pixel;
}
