#include "GlContext.h"

#include <windows.h>

#include <string>

namespace {
constexpr wchar_t kWindowClass[] = L"QZOffscreenGL";
constexpr int kWindowSide = 1; // pixels; never shown, only its device context is used

// One window class per process, registered on first use and kept.
bool RegisterWindowClass()
{
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.style = CS_OWNDC; // the window keeps one device context for the GL context
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

std::string SystemErrorText(const char* what)
{
    return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}
} // namespace

// The handle holds a hidden window (display) with its own device context, and the context made
// on it. Drawing goes to a framebuffer object, so the window's pixel format only has to accept
// OpenGL.
bool CreateGlContext(GlContextHandle& handle, std::string& error)
{
    if (!RegisterWindowClass()) {
        error = SystemErrorText("RegisterClassW");
        return false;
    }
    HWND window = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, kWindowSide, kWindowSide,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        error = SystemErrorText("CreateWindowExW (hidden window)");
        return false;
    }
    HDC device = GetDC(window);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    const int chosen = device != nullptr ? ChoosePixelFormat(device, &format) : 0;
    if (chosen == 0 || !SetPixelFormat(device, chosen, &format)) {
        error = SystemErrorText("ChoosePixelFormat/SetPixelFormat (OpenGL)");
        DestroyWindow(window);
        return false;
    }
    HGLRC context = wglCreateContext(device);
    if (context == nullptr) {
        error = SystemErrorText("wglCreateContext");
        DestroyWindow(window);
        return false;
    }
    if (!wglMakeCurrent(device, context)) {
        error = SystemErrorText("wglMakeCurrent");
        wglDeleteContext(context);
        DestroyWindow(window);
        return false;
    }
    handle.display = window;
    handle.context = context;
    return true;
}

bool MakeGlContextCurrent(const GlContextHandle& handle)
{
    if (wglGetCurrentContext() == static_cast<HGLRC>(handle.context))
        return true;
    return wglMakeCurrent(GetDC(static_cast<HWND>(handle.display)),
                          static_cast<HGLRC>(handle.context)) != FALSE;
}

bool IsGlContextCurrent(const GlContextHandle& handle)
{
    return handle.context != nullptr &&
           wglGetCurrentContext() == static_cast<HGLRC>(handle.context);
}

void DestroyGlContext(GlContextHandle& handle, void (*release)(void* data), void* data)
{
    HWND window = static_cast<HWND>(handle.display);
    HGLRC context = static_cast<HGLRC>(handle.context);
    HDC device = GetDC(window);

    // Another context current on this thread is put back afterwards.
    HGLRC previous = wglGetCurrentContext();
    HDC previousDevice = wglGetCurrentDC();
    if (wglMakeCurrent(device, context))
        release(data);
    if (previous != nullptr && previous != context)
        wglMakeCurrent(previousDevice, previous);
    else
        wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    DestroyWindow(window);
    handle = GlContextHandle();
}

void* GlProcAddress(const char* name)
{
    return reinterpret_cast<void*>(wglGetProcAddress(name));
}
