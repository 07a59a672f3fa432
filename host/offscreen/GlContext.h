#pragma once

#include <string>

// The platform's part of an offscreen context: an OpenGL compatibility-profile context that
// needs no visible surface (drawing goes to a framebuffer object), and the lookup of entry
// points newer than OpenGL 1.1. One source per platform (EGL, WGL).
struct GlContextHandle
{
    void* display = nullptr; // platform display or window, owned as the platform source says
    void* context = nullptr; // the GL context, owned
};

// Creates a context and makes it current on the calling thread; false with error set otherwise
// (nothing is left to release then).
bool CreateGlContext(GlContextHandle& handle, std::string& error);
bool MakeGlContextCurrent(const GlContextHandle& handle);
bool IsGlContextCurrent(const GlContextHandle& handle);
// Runs release with the context current (to delete its objects), puts back whatever context was
// current before and destroys the context.
void DestroyGlContext(GlContextHandle& handle, void (*release)(void* data), void* data);
// An OpenGL entry point by name, with a context current; null when there is none.
void* GlProcAddress(const char* name);
