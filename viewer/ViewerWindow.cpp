#include "ViewerWindow.h"

#include "GroundRasters.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>

#include <dlfcn.h>
#include <filesystem>
#include <iostream>
#include <link.h>

namespace {
constexpr double kIdleWait = 0.25; // seconds an interactive window sleeps without events
const char kTitle[] = "qzhost view";

std::string g_glfwError; // the last message of GLFW's error callback

void GlfwError(int, const char* description)
{
    g_glfwError = description != nullptr ? description : "unknown error";
}

// Mesa's drivers (its GLX library, the DRI driver and the gallium core) keep heap blocks that
// only their static data points to; unloading them when the window's display closes would turn
// those into leaks. Loaded once, they stay for the life of the process, which therefore opens
// one window: a second one after glfwTerminate finds no GLX configuration.
int KeepDriverLoaded(dl_phdr_info* info, std::size_t, void*)
{
    const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    const bool driver = name.find("_dri.so") != std::string::npos ||
                        name.find("libgallium") != std::string::npos ||
                        name.find("libGLX_mesa") != std::string::npos;
    if (driver)
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

ViewerWindow* Owner(GLFWwindow* window)
{
    return static_cast<ViewerWindow*>(glfwGetWindowUserPointer(window));
}

void CursorCallback(GLFWwindow* window, double x, double y)
{
    Owner(window)->OnCursor(x, y);
}
void ButtonCallback(GLFWwindow* window, int button, int action, int mods)
{
    Owner(window)->OnButton(button, action, mods);
}
void KeyCallback(GLFWwindow* window, int key, int, int action, int mods)
{
    Owner(window)->OnKey(key, action, mods);
}
void ScrollCallback(GLFWwindow* window, double, double y)
{
    Owner(window)->OnScroll(y);
}
void CloseCallback(GLFWwindow* window)
{
    Owner(window)->OnClose();
}
} // namespace

ViewerWindow::ViewerWindow(EditDocument& document) : m_document(document)
{
    m_previousCamera = globalCore.currentCamera;
    globalCore.currentCamera = &m_camera;
}

ViewerWindow::~ViewerWindow()
{
    globalCore.currentCamera = m_previousCamera;
    if (m_window != nullptr)
        SaveSettings();
    if (m_imguiStarted) {
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }
    DestroyCursors();
    if (m_window != nullptr)
        glfwDestroyWindow(m_window);
    if (m_glfwStarted)
        glfwTerminate();
}

bool ViewerWindow::Create(int width, int height, bool scripted, std::string& error)
{
    m_scripted = scripted;
    glfwSetErrorCallback(GlfwError);
    if (glfwInit() != GLFW_TRUE) {
        error = "cannot open the window: " + g_glfwError;
        return false;
    }
    m_glfwStarted = true;
    // The module draws with OpenGL 1.1 immediate mode: any compatibility context does.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    m_window = glfwCreateWindow(width, height, kTitle, nullptr, nullptr);
    if (m_window == nullptr) {
        error = "cannot open the window: " + g_glfwError;
        return false;
    }
    glfwSetWindowUserPointer(m_window, this);
    glfwMakeContextCurrent(m_window);
    dl_iterate_phdr(KeepDriverLoaded, nullptr);
    SetSwapInterval(scripted ? 0 : 1);

    // Ours first: the panel's backend chains to them, so that every event reaches both.
    glfwSetCursorPosCallback(m_window, CursorCallback);
    glfwSetMouseButtonCallback(m_window, ButtonCallback);
    glfwSetKeyCallback(m_window, KeyCallback);
    glfwSetScrollCallback(m_window, ScrollCallback);
    glfwSetWindowCloseCallback(m_window, CloseCallback);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr; // no layout file next to the user's project
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForOpenGL(m_window, true);
    ImGui_ImplOpenGL2_Init();
    m_imguiStarted = true;
    CreateCursors();
    LoadSettings();

    UpdateCamera(); // the window's size, which framing needs
    if (m_document.Objects().empty())
        m_orbit.FramePlanet(globalCore.PlanetRadius());
    else
        FrameAll();
    UpdateCamera();
    UpdateTitle();
    return true;
}

void ViewerWindow::SetSwapInterval(int interval)
{
    glfwSwapInterval(interval);
}

void ViewerWindow::Run()
{
    while (!m_closing) {
        if (m_drawFrames > 0)
            --m_drawFrames; // Frame() polls the events
        else
            glfwWaitEventsTimeout(kIdleWait);
        Frame();
    }
}

bool ViewerWindow::Frame(const std::string* screenshot, std::string* error)
{
    // In a scripted run this is window-system traffic only: real input is ignored.
    glfwPollEvents();

    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    if (m_scripted) {
        // The backend reads the pointer and the buttons from the X server; a scripted run has its
        // own.
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(static_cast<float>(m_cursorX), static_cast<float>(m_cursorY));
        for (int i = 0; i < 3; ++i)
            io.MouseDown[i] = io.MouseDown[i] || m_buttons[i];
    }
    ImGui::NewFrame();
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f || ImGui::IsAnyMouseDown() ||
        io.InputQueueCharacters.Size > 0 || ImGui::IsMouseReleased(ImGuiMouseButton_Left))
        KeepDrawing(); // dragging, or input whose answer shows in the next frame
    UpdateCursor();
    DrawPanel();
    DrawDialogs();
    ImGui::Render();

    glfwGetFramebufferSize(m_window, &m_framebufferWidth, &m_framebufferHeight);
    UpdateCamera();
    DrawScene(m_framebufferWidth, m_framebufferHeight);
    ReportGroundFault();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    bool written = true;
    if (screenshot != nullptr)
        written = WriteScreenshot(*screenshot, *error);
    glfwSwapBuffers(m_window);
    if (m_panelEditOpen && !ImGui::IsAnyItemActive()) {
        m_panelEditOpen = false;
        m_document.EndEdit();
    }
    UpdateTitle();
    return written;
}

// A raster block that could not be read shows as the sphere, and a drop there lands on it: the
// user is told once, as the commands refuse to write over such ground.
void ViewerWindow::ReportGroundFault()
{
    const GroundRasters* ground = GroundRasters::Installed();
    if (m_groundFaultShown || ground == nullptr)
        return;
    const std::string fault = ground->ReadFault();
    if (fault.empty())
        return;
    m_groundFaultShown = true;
    Report(fault + "; the ground there reads as the sphere, and drops onto it land there");
}

void ViewerWindow::OnClose()
{
    glfwSetWindowShouldClose(m_window, GLFW_FALSE);
    if (m_scripted || !m_document.Dirty()) {
        m_closing = true;
        return;
    }
    m_question = Question::Quit;
}

void ViewerWindow::UpdateTitle()
{
    const std::string& path = m_document.Path();
    const std::string name =
        path.empty() ? "untitled" : std::filesystem::path(path).filename().string();
    const std::string title = (m_document.Dirty() ? "*" : "") + name + " - " + kTitle;
    if (title != m_title) {
        m_title = title;
        glfwSetWindowTitle(m_window, m_title.c_str());
    }
}

// The events go through the callbacks installed on the window (the panel's, which pass them on
// to ours), exactly as GLFW delivers real input.
void ViewerWindow::DeliverScriptLine(const ScriptLine& line)
{
    m_delivering = true;
    switch (line.kind) {
    case ScriptLine::Move: {
        GLFWcursorposfun installed = glfwSetCursorPosCallback(m_window, nullptr);
        glfwSetCursorPosCallback(m_window, installed);
        installed(m_window, line.x, line.y);
        break;
    }
    case ScriptLine::Press:
    case ScriptLine::Release: {
        GLFWmousebuttonfun installed = glfwSetMouseButtonCallback(m_window, nullptr);
        glfwSetMouseButtonCallback(m_window, installed);
        const int mods = (m_shift ? GLFW_MOD_SHIFT : 0) | (m_ctrl ? GLFW_MOD_CONTROL : 0) |
                         (m_alt ? GLFW_MOD_ALT : 0);
        installed(m_window, line.code, line.kind == ScriptLine::Press ? GLFW_PRESS : GLFW_RELEASE,
                  mods);
        break;
    }
    case ScriptLine::KeyDown:
    case ScriptLine::KeyUp:
    case ScriptLine::KeyTap: {
        GLFWkeyfun installed = glfwSetKeyCallback(m_window, nullptr);
        glfwSetKeyCallback(m_window, installed);
        const int scancode = glfwGetKeyScancode(line.code);
        const auto send = [&](int action) {
            const int mods = (m_shift ? GLFW_MOD_SHIFT : 0) | (m_ctrl ? GLFW_MOD_CONTROL : 0) |
                             (m_alt ? GLFW_MOD_ALT : 0);
            installed(m_window, line.code, scancode, action, mods);
        };
        if (line.kind != ScriptLine::KeyUp)
            send(GLFW_PRESS);
        if (line.kind != ScriptLine::KeyDown)
            send(GLFW_RELEASE);
        break;
    }
    case ScriptLine::Type: {
        GLFWcharfun installed = glfwSetCharCallback(m_window, nullptr);
        glfwSetCharCallback(m_window, installed);
        for (const unsigned char c : line.text)
            if (installed != nullptr)
                installed(m_window, c); // the scripts' text is ASCII
        break;
    }
    case ScriptLine::Scroll: {
        GLFWscrollfun installed = glfwSetScrollCallback(m_window, nullptr);
        glfwSetScrollCallback(m_window, installed);
        installed(m_window, 0.0, line.x);
        break;
    }
    default:
        break;
    }
    m_delivering = false;
}

bool ViewerWindow::RunScript(const std::vector<ScriptLine>& lines, const std::string& scriptName,
                             std::string& error)
{
    Frame(); // the first frame lays out the panel before any input arrives
    for (const ScriptLine& line : lines) {
        const std::string where = scriptName + ":" + std::to_string(line.line) + ": ";
        std::string why;
        switch (line.kind) {
        case ScriptLine::WaitFrames:
            for (int i = 1; i < line.frames; ++i)
                Frame();
            break;
        case ScriptLine::Screenshot:
            break;
        case ScriptLine::SetParam:
            ClearStatus();
            if (!SetParameterText(line.text, line.value, why))
                Report(where + why);
            break;
        case ScriptLine::PlaceCamera:
            PlaceCamera(line.eye, line.target, line.fovY);
            break;
        case ScriptLine::SaveAs:
            ClearStatus();
            SaveAs(line.text);
            break;
        case ScriptLine::Open:
            ClearStatus();
            OpenFile(line.text);
            break;
        case ScriptLine::KeyTap: {
            // A tap holds the key down for one frame: the panel sees keys only in frames.
            ScriptLine half = line;
            half.kind = ScriptLine::KeyDown;
            DeliverScriptLine(half);
            Frame();
            half.kind = ScriptLine::KeyUp;
            DeliverScriptLine(half);
            break;
        }
        default:
            DeliverScriptLine(line);
            break;
        }
        if (!Frame(line.kind == ScriptLine::Screenshot ? &line.text : nullptr, &why)) {
            error = where + why;
            return false;
        }
        if (m_closing)
            break;
    }
    return true;
}
