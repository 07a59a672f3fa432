#pragma once

#include "EditDocument.h"
#include "FileDialog.h"
#include "InputScript.h"
#include "OrbitCamera.h"
#include "VexaCore.h"

#include <functional>
#include <string>
#include <vector>

struct GLFWwindow;
struct GLFWcursor;

// The editing window: a GLFW window with an OpenGL compatibility context, the scene as the
// host's views draw it, the parameter panel (Dear ImGui) and the files and history of an
// EditDocument. The module's objects are driven only through the host interface: UI events at
// UI level 2 for the selected object, QuickHit to pick another, the creation drag for a new one
// and the host's parameter path for panel edits.
class ViewerWindow
{
public:
    // Something the panel shows below the object's parameters; called once a frame inside the
    // panel, with the window to reach the document and the selection through.
    using PanelSection = std::function<void(ViewerWindow&)>;

    explicit ViewerWindow(EditDocument& document);
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    // Opens the window at width x height screen coordinates; scripted windows take input from
    // their script only and never wait for events. False with a message when there is no display
    // or no OpenGL context.
    bool Create(int width, int height, bool scripted, std::string& error);
    // Runs until the user closes the window (after the question about unsaved changes).
    void Run();
    // Runs the script, one line per frame, then closes; false with a message naming the line
    // when a screenshot cannot be written.
    bool RunScript(const std::vector<ScriptLine>& lines, const std::string& scriptName,
                   std::string& error);
    // One frame: events, panel, scene, overlay, swap. With screenshot, the frame's pixels are
    // also written there as a PNG; false with error when they cannot be.
    bool Frame(const std::string* screenshot = nullptr, std::string* error = nullptr);
    // An input line of a script (a move, a button, a key, the wheel) through the callbacks
    // installed on the window, as GLFW delivers real input.
    void DeliverScriptLine(const ScriptLine& line);
    // The status line: an error (red, with its reason; also on standard error) or a piece of
    // information (the normal colour; also on standard output). The next action clears it.
    void Report(const std::string& message);
    void ReportGroundFault();
    void Inform(const std::string& message);
    void ClearStatus();
    const std::string& Status() const { return m_status; }

    void AddPanelSection(PanelSection section) { m_panelSections.push_back(std::move(section)); }
    EditDocument& Document() { return m_document; }
    GLFWwindow* Handle() const { return m_window; }
    // The camera of the last frame (and of the events that follow it).
    const Camera& ViewCamera() const { return m_camera; }
    void PlaceCamera(const Vec3d& eye, const Vec3d& target, double fovY);
    // With the given up (any vector not along the view) in place of the radial one.
    void PlaceCamera(const Vec3d& eye, const Vec3d& target, const Vec3d& up, double fovY);
    // The next frames are drawn at once instead of waiting for input: something moves.
    void KeepDrawing() { m_drawFrames = kSettleFrames; }
    void FrameAll();
    void FrameSelected();
    // A parameter edit as the panel makes it: the value, then Update with the parameter's index
    // and the core's current context; one history step. value is the panel's text of it; a
    // number outside the parameter's range is clamped to it and the status line says so.
    bool SetParameterText(const std::string& name, const std::string& value, std::string& error);
    // Moves user point index of the selected path to world position p as one history step: a
    // drag from the old position to the new one, so that the module's own rules apply. False
    // with error when there is no such point or the module did not put it there.
    bool MovePointTo(int index, const Vec3d& p, std::string& error);
    void SetSwapInterval(int interval);

    // Input, from the GLFW callbacks (real or scripted): window coordinates, GLFW codes.
    void OnCursor(double x, double y);
    void OnButton(int button, int action, int mods);
    void OnKey(int key, int action, int mods);
    void OnScroll(double steps);
    void OnClose();

private:
    enum class Tool { Select, NewPath };
    enum class Drag { None, Edit, Create, Orbit, Pan };
    enum class Question { None, Quit, Open };
    enum class Pointer { Arrow, Move, Insert, Delete, Orbit, Pan, Place, Count };

    // A text field of the panel while the user types into it: the text is the user's until the
    // field is left (Enter, Tab, a click elsewhere), which commits it; Escape drops it.
    struct TypedField
    {
        unsigned id = 0; // the panel's id of the field, 0 when none is being typed into
        std::string text;
        bool edited = false;
        std::function<void(const std::string&)> commit;
    };

    // Input helpers (ViewerWindow_Input.cpp).
    VexaUIState UIState(int level) const;
    void SendToSelected(int kind);
    void PressLeft();
    void ReleaseLeft();
    void CancelDrag();
    void EndOrbitOrPan(int button);
    int HoveredPoint() const; // the selected path's visible user point under the cursor, or -1
    void AfterInsertOrDelete(const std::vector<Vec3d>& before);
    void DeleteSelected();
    bool SurfaceUnderCursor(Vec3d& p) const;
    void SelectUnderCursor();
    // Picking what the view shows (ViewerWindow_Pick.cpp).
    bool HitHidden(PreviewObject& object) const;
    void HoverSelected();
    void DragSelected();
    void Shortcut(int key, bool shift);
    void Undo();
    void Redo();
    void SaveCurrent();

    // Files and questions (ViewerWindow_Panel.cpp).
    void DrawPanel();
    void DrawObjectList();
    void DrawParameters(PreviewObject& object);
    void DrawParameter(int index, Param& param);
    void DrawPointEditor(PreviewObject& object);
    void DrawStatus();
    void DrawDialogs();
    void DrawFileDialog();
    // A text field showing value that hands what was typed to commit when it is left (Enter,
    // Tab, a click elsewhere), not when Escape leaves it; width as ImGui's item widths.
    void TextField(const char* label, const std::string& value,
                   const std::function<void(const std::string&)>& commit, float width = -1.0f);
    void CommitTypedField();
    bool EscapeCloses(); // Escape closes the open question or dialog; false when none is open
    void ParameterEdited(const std::function<void(PreviewObject&)>& change);
    void AskOpen();
    void AskSaveAs();
    void OpenFile(const std::string& path);
    bool SaveAs(const std::string& path);

    // Help, cursor shapes and the window's own marks in the view (ViewerWindow_Help.cpp).
    void DrawHelp();
    void CreateCursors();
    void DestroyCursors();
    void UpdateCursor();
    void DrawMarks(const Camera& paths);
    // Panel width, kept between runs in the user's settings folder.
    void LoadSettings();
    void SaveSettings() const;

    // Drawing (ViewerWindow_Draw.cpp).
    void UpdateCamera();
    void FrameBox(const BBox3d& box);
    double PanelRight() const; // screen coordinates from the window's left edge
    void DrawScene(int width, int height);
    bool WriteScreenshot(const std::string& path, std::string& error);
    void UpdateTitle();

    EditDocument& m_document;
    GLFWwindow* m_window = nullptr; // owned
    bool m_glfwStarted = false;
    bool m_imguiStarted = false;
    bool m_scripted = false;
    bool m_delivering = false; // a scripted event is on its way through the callbacks
    bool m_closing = false;
    // Frames still to draw without waiting for input: a moving flight, or the frame after input
    // that shows what the input changed (the panel answers a click one frame later).
    static constexpr int kSettleFrames = 2;
    int m_drawFrames = 0;
    bool m_textured = true;
    bool m_dropLines = true; // lines from each point down to the ground (textured view)
    bool m_showHelp = false;
    Tool m_tool = Tool::Select;
    Drag m_drag = Drag::None;
    Question m_question = Question::None;
    FileDialog m_fileDialog;
    bool m_panelEditOpen = false;
    TypedField m_typed;
    int m_pointIndex = 0;           // the point the panel's point editor shows
    float m_panelWidth = 330.0f;    // screen coordinates, as the user left it
    float m_savedPanelWidth = 0.0f; // as the settings file has it
    GLFWcursor* m_cursors[static_cast<int>(Pointer::Count)] = {}; // owned; null: the arrow
    Pointer m_pointer = Pointer::Arrow;

    OrbitCamera m_orbit;
    Camera m_camera; // the core's current camera while the window lives
    Camera* m_previousCamera = nullptr;
    int m_windowWidth = 0; // screen coordinates
    int m_windowHeight = 0;
    int m_framebufferWidth = 0; // pixels
    int m_framebufferHeight = 0;
    double m_cursorX = 0.0; // window coordinates
    double m_cursorY = 0.0;
    double m_seenCursorX = 0.0; // where the dragged point was last seen (window coordinates)
    double m_seenCursorY = 0.0;
    bool m_buttons[3] = {false, false, false}; // left, right, middle held (scripted runs)
    bool m_shift = false;
    bool m_ctrl = false;
    bool m_alt = false;
    int m_dragButton = -1;      // the GLFW button that holds the orbit or the pan
    std::size_t m_creating = 0; // index of the object of the creation drag
    Vec3d m_createStart;        // the first and last surface points of the creation drag
    Vec3d m_createLast;

    std::string m_status;
    bool m_groundFaultShown = false; // a raster's read failure was reported
    bool m_statusError = false;
    std::string m_title;
    std::vector<PanelSection> m_panelSections;
};
