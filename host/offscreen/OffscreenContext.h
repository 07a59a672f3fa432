#pragma once

#include "GlContext.h"

#include <cstdint>
#include <string>
#include <vector>

// An OpenGL compatibility-profile context without a window, rendering into its own framebuffer
// object (RGBA colour, 8 bits per channel, and a depth buffer) of a fixed pixel size.
//
// The context is created on the calling thread and must be used from it. Create makes it current
// and binds the framebuffer with a viewport covering it, so immediate-mode drawing lands there.
class OffscreenContext
{
public:
    OffscreenContext() = default;
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // Creates the context and a framebuffer of width x height pixels (both at least 1); false
    // when the platform or OpenGL cannot provide them (ErrorText says why) or when called twice.
    bool Create(int width, int height);
    bool Valid() const { return m_context.context != nullptr; }
    // Makes this context current on the calling thread with its framebuffer bound.
    bool MakeCurrent();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::string& ErrorText() const { return m_error; }
    // The renderer string of the OpenGL implementation (for diagnostics).
    std::string Renderer() const;

    // The framebuffer as RGBA bytes, Width() * Height() * 4 of them, row 0 the top row of the
    // view (OpenGL's bottom-up rows are flipped). False, with pixels unchanged, without a context.
    bool ReadPixels(std::vector<std::uint8_t>& pixels);

private:
    bool Fail(const std::string& text);
    void Release();

    GlContextHandle m_context;  // owned
    unsigned m_framebuffer = 0; // GL names, owned by the context
    unsigned m_colourBuffer = 0;
    unsigned m_depthBuffer = 0;
    int m_width = 0;  // pixels
    int m_height = 0; // pixels
    std::string m_error;
};

// One pixel of a buffer read by OffscreenContext::ReadPixels (row 0 at the top).
struct Rgba
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
};
Rgba PixelAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y);
