/*
 * Draws the parameter panel and the modal dialogs anew each frame and turns what the user does in
 * them into document calls. A changed widget goes through ParameterEdited, which opens one history
 * step and lets later changes join it, and then through SetParam, which stores the value and calls
 * Update. SetParameterText reaches the same SetParam from text, but checks the value first and
 * makes its own step. Dialogs are requested by raising a flag, from a button or a shortcut, and
 * DrawDialogs alone opens the popups and acts on the answers. Results and failures end up in the
 * status line.
 */
#include "ViewerWindow.h"

#include "OptionText.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace {
constexpr float kPanelWidth = 330.0f; // screen coordinates
constexpr float kPanelMargin = 8.0f;
constexpr int kEditorButton = 12;    // host editor kind: a one-shot button that returns to 0
constexpr int kEditorColor = 2;      // a colour swatch
constexpr double kHoverPixels = 8.0; // screen coordinates from a point that count as over it
const ImVec4 kErrorColour(1.0f, 0.45f, 0.4f, 1.0f);

// A linear search in which the first match wins. Empty slots are skipped, so an index returned
// here leads to a parameter that is not null.
int ParamIndex(const ParamObj& object, const std::string& name)
{
    for (int i = 0; i < object.NumParams(); ++i)
        if (object.GetParam(i) != nullptr && object.GetParam(i)->name == name)
            return i;
    return -1;
}

// The parameter path of the host's panel: the value, then Update with the index.
void SetParam(PreviewObject& object, int index, const std::function<void(Param&)>& set)
{
    Param* param = object.GetParam(index);
    if (param == nullptr)
        return;
    set(*param);
    // Update must come after the value is stored, as the object is told by index which parameter
    // has changed. An empty slot returned earlier, with no Update.
    object.Update(index, &globalCore.currentContext);
}

bool ParseColour(const std::string& text, Color& colour)
{
    // The three numbers of the vector become red, green and blue in that order. On text that does
    // not parse, colour keeps its old value.
    Vec3d v;
    std::string why;
    if (!ParseVector(text, v, why))
        return false;
    colour = Color(v.x, v.y, v.z);
    return true;
}
} // namespace

// The panel's width plus a margin on both sides: 330 + 2 * 8 = 346. Framing uses this to keep the
// scene clear of the panel.
double ViewerWindow::PanelRight() const
{
    return kPanelWidth + 2.0 * kPanelMargin;
}

// All checks come before Edit, so a refused text changes nothing and leaves no step in the
// history. Each refusal sets error to a message that names the cause.
bool ViewerWindow::SetParameterText(const std::string& name, const std::string& value,
                                    std::string& error)
{
    PreviewObject* object = m_document.SelectedObject();
    if (object == nullptr) {
        error = "no object is selected";
        return false;
    }
    const int index = ParamIndex(*object, name);
    if (index < 0) {
        error = "the object has no parameter \"" + name + "\"";
        return false;
    }
    // The dereference holds because ParamIndex never returns the index of an empty slot.
    Param& param = *object->GetParam(index);
    double number = 0.0;
    Color colour;
    // The parameter's type picks the parser: a colour needs a vector, anything else one finite
    // number.
    if (param.Type() == ParamType::Color ? !ParseColour(value, colour)
                                         : !ParseFiniteNumber(value, number)) {
        error = "\"" + value + "\" is not a value of \"" + name + "\"";
        return false;
    }
    // Out-of-range numbers are refused here, while the panel's number fields pull them to the
    // nearest limit. Colours have no range check.
    if (param.Type() != ParamType::Color &&
        (number < param.LowDouble() || number > param.HighDouble())) {
        error = "\"" + name + "\" takes values from " + std::to_string(param.LowDouble()) + " to " +
                std::to_string(param.HighDouble());
        return false;
    }
    // The change is made on the object that Edit hands to the callback, and the value and its
    // Update fall into the same step.
    m_document.Edit(static_cast<std::size_t>(m_document.Selected()), [&](PreviewObject& o) {
        SetParam(o, index, [&](Param& p) {
            if (p.Type() == ParamType::Color)
                p.SetColor(colour, &globalCore.currentContext);
            else if (p.Type() == ParamType::Int)
                p.SetInt(static_cast<int>(number), &globalCore.currentContext);
            else
                p.SetDouble(number, &globalCore.currentContext);
        });
    });
    return true;
}

// A widget's change: one host parameter change, inside one history step that lasts while the
// widget is held (a colour dragged across the picker is one step).
void ViewerWindow::ParameterEdited(const std::function<void(PreviewObject&)>& change)
{
    PreviewObject* object = m_document.SelectedObject();
    if (object == nullptr)
        return;
    // Only the first change of a series opens the step, and it must do so before the object
    // changes. A colour drag that alters the value on 30 frames calls BeginEdit once and change 30
    // times.
    if (!m_panelEditOpen) {
        m_document.BeginEdit(static_cast<std::size_t>(m_document.Selected()));
        m_panelEditOpen = true;
    }
    change(*object);
}

void ViewerWindow::DrawPanel()
{
    ImGuiIO& io = ImGui::GetIO();
    // Position and size are set on every frame, so the panel follows the window's height: at 720
    // it is 720 - 16 = 704 high.
    ImGui::SetNextWindowPos(ImVec2(kPanelMargin, kPanelMargin), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(kPanelWidth, io.DisplaySize.y - 2.0f * kPanelMargin),
                             ImGuiCond_Always);
    ImGui::Begin("Paths", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);

    if (ImGui::Button("Open..."))
        AskOpen();
    ImGui::SameLine();
    if (ImGui::Button("Save"))
        SaveCurrent();
    ImGui::SameLine();
    if (ImGui::Button("Save as..."))
        AskSaveAs();
    ImGui::SameLine();
    // The two calls must stay paired whatever the button does, so Undo runs between them and
    // EndDisabled is not conditional. The same holds for Redo below.
    ImGui::BeginDisabled(!m_document.CanUndo());
    if (ImGui::Button("Undo"))
        Undo();
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!m_document.CanRedo());
    if (ImGui::Button("Redo"))
        Redo();
    ImGui::EndDisabled();

    // The radio buttons work on an int, so the tool is copied out and written back each frame. A
    // change made by keyboard therefore shows up here on the next frame.
    int tool = m_tool == Tool::NewPath ? 1 : 0;
    ImGui::RadioButton("Select and edit", &tool, 0);
    ImGui::SameLine();
    ImGui::RadioButton("New path (N)", &tool, 1);
    m_tool = tool == 1 ? Tool::NewPath : Tool::Select;
    int view = m_textured ? 1 : 0;
    ImGui::RadioButton("Wire frame", &view, 0);
    ImGui::SameLine();
    ImGui::RadioButton("Textured (V)", &view, 1);
    m_textured = view == 1;

    ImGui::Separator();
    DrawObjectList();
    // Fetched only after the list is drawn, because a click there can select, duplicate or delete
    // objects, and a pointer taken earlier could be out of date.
    PreviewObject* selected = m_document.SelectedObject();
    if (selected != nullptr) {
        ImGui::Separator();
        DrawParameters(*selected);
    }
    for (const PanelSection& section : m_panelSections)
        section(*this);

    ImGui::Separator();
    // Read after the sections have run, so a message they report appears in the same frame. The
    // "%s" keeps percent signs in a message or file name from being taken as format codes.
    if (!m_status.empty())
        ImGui::TextColored(kErrorColour, "%s", m_status.c_str());
    ImGui::TextDisabled("%s", m_tool == Tool::NewPath
                                  ? "drag across the globe to place a new path"
                                  : "drag a point; Shift keeps its height; Ctrl adds or removes");
    ImGui::End();
}

void ViewerWindow::DrawObjectList()
{
    const std::vector<PreviewObject*>& objects = m_document.Objects();
    ImGui::Text("Objects (%zu)", objects.size());
    ImGui::BeginChild("objects", ImVec2(0.0f, 110.0f), true);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The index makes the widget identifiers distinct, so two objects with the same name can
        // be clicked separately.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(objects[i]->Name().c_str(),
                              static_cast<int>(i) == m_document.Selected()))
            m_document.Select(static_cast<int>(i));
        ImGui::PopID();
    }
    ImGui::EndChild();
    // Looked up after the loop, since a click in it may just have changed the selection.
    PreviewObject* selected = m_document.SelectedObject();
    if (selected == nullptr)
        return;
    const auto index = static_cast<std::size_t>(m_document.Selected());
    // The name field has its own buffer, which is refreshed from the object when the selection
    // changes or no widget is active. While the user types it is left alone; otherwise each frame
    // would overwrite the half-typed name. Text abandoned without Enter goes back to the object's
    // name.
    if (m_renameFor != m_document.Selected() || !ImGui::IsAnyItemActive()) {
        if (m_renameFor != m_document.Selected() || m_renameText != selected->Name())
            m_renameText = selected->Name();
        m_renameFor = m_document.Selected();
    }
    // The name is taken over on Enter only. An empty or unchanged name is ignored, so it adds no
    // step to the history.
    if (ImGui::InputText("Name", &m_renameText, ImGuiInputTextFlags_EnterReturnsTrue) &&
        !m_renameText.empty() && m_renameText != selected->Name()) {
        const std::string name = m_renameText;
        m_document.Edit(index, [&](PreviewObject& o) { o.SetName(name); });
    }
    std::string error;
    if (ImGui::Button("Duplicate") && !m_document.Duplicate(index, error))
        Report(error);
    ImGui::SameLine();
    // Comes last because the removal can invalidate both selected and index, and nothing after it
    // uses them.
    if (ImGui::Button("Delete"))
        m_document.Delete(index);
}

// The editor the parameter's attributes ask for; a change goes the host's parameter path.
void ViewerWindow::DrawParameter(int i, Param& parameter)
{
    Param* param = &parameter;
    ImGui::PushID(i);
    const char* label = param->name.c_str();
    // The editor kind is tested before the type: a button is set through SetInt, so by type alone
    // it could end up as a number field.
    if (param->editorKind == kEditorButton) {
        if (ImGui::Button(label))
            ParameterEdited([&](PreviewObject& o) {
                SetParam(o, i, [](Param& p) { p.SetInt(1, &globalCore.currentContext); });
            });
    } else if (param->Type() == ParamType::Color || param->editorKind == kEditorColor) {
        const Color c = param->GetColor(&globalCore.currentContext);
        float rgb[3] = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
        if (ImGui::ColorEdit3(label, rgb))
            ParameterEdited([&](PreviewObject& o) {
                // The lambdas may capture locals such as rgb by reference because ParameterEdited
                // and SetParam call them before returning.
                SetParam(o, i, [&](Param& p) {
                    p.SetColor(Color(rgb[0], rgb[1], rgb[2]), &globalCore.currentContext);
                });
            });
    } else if (param->Type() == ParamType::Int) {
        int value = param->GetInt();
        // The limits are doubles, and converting a double outside the range of int is undefined.
        // They are cut to that range first: a high limit of 1e12 becomes 2147483647.
        const int low =
            static_cast<int>(std::max(param->LowDouble(), double(std::numeric_limits<int>::min())));
        const int high = static_cast<int>(
            std::min(param->HighDouble(), double(std::numeric_limits<int>::max())));
        if (ImGui::InputInt(label, &value, 1, 1, ImGuiInputTextFlags_EnterReturnsTrue)) {
            // With limits 2 and 10, a typed 50 becomes 10. If the parameter already holds 10, the
            // comparison below drops the change and no history step is opened.
            value = std::clamp(value, low, high);
            if (value != param->GetInt())
                ParameterEdited([&](PreviewObject& o) {
                    SetParam(o, i, [&](Param& p) { p.SetInt(value, &globalCore.currentContext); });
                });
        }
    } else {
        // The two zero steps leave out the plus and minus buttons. The finite test is needed
        // because clamp lets a NaN through, and a NaN differs from every value, so it would be
        // stored.
        double value = param->GetDouble();
        if (ImGui::InputDouble(label, &value, 0.0, 0.0, "%.6g",
                               ImGuiInputTextFlags_EnterReturnsTrue) &&
            std::isfinite(value)) {
            value = std::clamp(value, param->LowDouble(), param->HighDouble());
            if (value != param->GetDouble())
                ParameterEdited([&](PreviewObject& o) {
                    SetParam(o, i,
                             [&](Param& p) { p.SetDouble(value, &globalCore.currentContext); });
                });
        }
    }
    ImGui::PopID();
}

void ViewerWindow::DrawParameters(PreviewObject& object)
{
    for (int i = 0; i < object.NumParams(); ++i)
        if (object.GetParam(i) != nullptr)
            DrawParameter(i, *object.GetParam(i));
    // The count is read after the editors have run, so a change made in this frame is already
    // included. Without the parameter the count is 0 and the search below finds nothing.
    const int countIndex = ParamIndex(object, "Num Points");
    const int count = countIndex < 0 ? 0 : object.GetParam(countIndex)->GetInt();
    ImGui::Text("Length %.6g, %d points", object.CurveLength(), count);
    // The object tells the host what lies under the cursor only through its overlay; the panel
    // shows the point nearest the cursor's last hover among the user points on screen.
    const VexaUIState s = UIState(0);
    // Screen positions are shares of the window, so the differences are scaled to screen
    // coordinates and compared as squares, which needs no root. A point 6 to the right and 5 below
    // gives 36 + 25 = 61, within 8 * 8 = 64, and counts; 6 and 6 gives 72 and does not. At equal
    // distance the lower index wins.
    int hovered = -1;
    double best = 0.0;
    for (int i = 0; i < count; ++i) {
        Vec2d screen;
        const Vec3d p = object.GetGlobalPoint(i) * object.Transform();
        if (!m_camera.WorldToScreen(p, screen))
            continue;
        const double dx = (screen.x - s.x) * m_windowWidth;
        const double dy = (screen.y - s.y) * m_windowHeight;
        const double d = dx * dx + dy * dy;
        if (d <= kHoverPixels * kHoverPixels && (hovered < 0 || d < best)) {
            hovered = i;
            best = d;
        }
    }
    if (hovered >= 0)
        ImGui::Text("Point under the cursor: %d", hovered);
    else
        ImGui::TextDisabled("Point under the cursor: none");
}

// With unsaved changes only the question is raised. The name dialog then follows from DrawDialogs,
// if the answer allows it.
void ViewerWindow::AskOpen()
{
    if (m_document.Dirty()) {
        m_question = Question::Open;
        return;
    }
    m_nameText = m_document.Path();
    m_askOpenName = true;
}

void ViewerWindow::AskSaveAs()
{
    m_nameText = m_document.Path().empty() ? "path.qzp" : m_document.Path();
    m_askSaveName = true;
}

// The camera is reframed only after a successful open; on failure the view stays where it was and
// the error is reported.
void ViewerWindow::OpenFile(const std::string& path)
{
    std::string error;
    if (!m_document.Open(path, error)) {
        Report(error);
        return;
    }
    m_status = "opened " + path;
    FrameAll();
}

// The result matters to the question about unsaved changes, which goes on to quit or open only
// when the file was written.
bool ViewerWindow::SaveAs(const std::string& path)
{
    std::string error;
    if (!m_document.Save(path, error)) {
        Report("not saved, the file is as it was: " + error);
        return false;
    }
    m_status = "saved " + path;
    return true;
}

void ViewerWindow::DrawDialogs()
{
    const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
    // The popup is opened only when it is not open yet. As long as the question stands, a popup
    // that was closed without an answer comes back on the next frame.
    if (m_question != Question::None && !ImGui::IsPopupOpen("Unsaved changes"))
        ImGui::OpenPopup("Unsaved changes");
    ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("The scene has changes that are not saved.");
        // Copied because m_question is reset before the answer is acted on.
        const Question question = m_question;
        bool answered = false;
        bool proceed = false;
        if (ImGui::Button("Save")) {
            answered = true;
            // With no path yet, the save dialog takes over and proceed stays false, so the quit or
            // open does not go ahead.
            if (m_document.Path().empty())
                AskSaveAs();
            else
                proceed = SaveAs(m_document.Path());
        }
        ImGui::SameLine();
        if (ImGui::Button("Discard")) {
            answered = true;
            proceed = true;
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel"))
            answered = true;
        if (answered) {
            m_question = Question::None;
            ImGui::CloseCurrentPopup();
            if (proceed && question == Question::Quit)
                m_closing = true;
            // The flag is raised directly because AskOpen would find the document still dirty
            // after Discard and ask again. Nothing is thrown away yet: cancelling the name dialog
            // keeps the changes.
            if (proceed && question == Question::Open) {
                m_nameText = m_document.Path();
                m_askOpenName = true;
            }
        }
        ImGui::EndPopup();
    }

    for (const bool opening : {true, false}) {
        // A reference to the member, so clearing it below lowers the flag itself.
        bool& asking = opening ? m_askOpenName : m_askSaveName;
        const char* title = opening ? "Open project" : "Save project as";
        if (asking && !ImGui::IsPopupOpen(title))
            ImGui::OpenPopup(title);
        ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
        // EndPopup may be called only when this returned true, hence the skip.
        if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
            continue;
        // Puts the keyboard in the file field on the first frame only; doing so on each frame
        // would hold the focus there.
        if (ImGui::IsWindowAppearing())
            ImGui::SetKeyboardFocusHere();
        const bool entered =
            ImGui::InputText("File", &m_nameText, ImGuiInputTextFlags_EnterReturnsTrue);
        // The button stands left of || so that it is drawn even on the frame in which Enter was
        // pressed.
        const bool confirmed = ImGui::Button(opening ? "Open" : "Save") || entered;
        ImGui::SameLine();
        const bool cancelled = ImGui::Button("Cancel");
        // Confirming an empty name leaves the dialog open, while Cancel works with any text.
        if ((confirmed && !m_nameText.empty()) || cancelled) {
            // The flag must go down along with the popup, or the test above would open it again on
            // the next frame. The dialog is already closing when the file is handled, so a failure
            // shows in the status line.
            asking = false;
            ImGui::CloseCurrentPopup();
            if (!cancelled) {
                if (opening)
                    OpenFile(m_nameText);
                else
                    SaveAs(m_nameText);
            }
        }
        ImGui::EndPopup();
    }
}
