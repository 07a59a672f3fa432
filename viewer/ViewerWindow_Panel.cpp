#include "ViewerWindow.h"

#include "NumberText.h"
#include "ObjectAccess.h"
#include "OptionText.h"
#include "PathPoints.h"
#include "SceneRender.h"
#include "ViewerText.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

namespace {
constexpr float kPanelMargin = 8.0f;     // screen coordinates around the panel
constexpr float kMinPanelWidth = 240.0f; // screen coordinates; the buttons of a row still fit
constexpr float kMaxPanelShare = 0.6f;   // of the window's width
constexpr float kObjectListHeight = 110.0f;
constexpr int kEditorButton = 12; // host editor kind: a one-shot button that returns to 0
constexpr int kEditorColor = 2;   // a colour swatch
const ImVec4 kErrorColour(1.0f, 0.45f, 0.4f, 1.0f);
constexpr float kStatusAlpha = 0.75f; // the status bar lets the globe show through a little

// What each parameter of the path does, in the words of someone placing a path on the globe.
struct ParameterHelp
{
    const char* name;
    const char* help;
};
constexpr ParameterHelp kParameterHelp[] = {
    {"Num Points", "How many points the path has (4 to 64). A new count (typed, or - and +) "
                   "resamples every point at equal arc length along the curve."},
    {"Flip Direction !", "Reverses the path: its last point becomes its first."},
    {"Curve Color", "The colour of the curve."},
    {"Points Color", "The colour of the point markers."},
    {"Drop to ground !", "Moves the points of the selected range straight down (or up) onto the "
                         "ground, plus Ground Offset."},
    {"Ground Offset", "Height in metres above the ground at which Drop to ground puts points."},
    {"Select Range Low", "First point of the selected range (highlighted on the path); Drop to "
                         "ground moves the points of this range."},
    {"Select Range High", "Last point of the selected range (highlighted on the path)."},
    {"Ground Reference", "Height of the ground in metres under each point (the terrain's, where "
                         "there is one); Drop to ground adds Ground Offset to it."},
};

const char* HelpOf(const std::string& name)
{
    for (const ParameterHelp& entry : kParameterHelp)
        if (name == entry.name)
            return entry.help;
    return "A parameter of the object.";
}

void Tooltip(const char* text)
{
    if (!ImGui::IsItemHovered())
        return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// A row of a two-column table: the label, wrapped in its column (never cut) with its tooltip;
// the editor goes in the second column.
void LabelCell(const char* label, const char* help)
{
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextWrapped("%s", label);
    Tooltip(help);
    ImGui::TableSetColumnIndex(1);
}

// The next item on this line when it fits beside the last one, else on the next line.
void SameLineIfRoom(const char* nextLabel)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float next = ImGui::CalcTextSize(nextLabel).x + 2.0f * style.FramePadding.x;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (ImGui::GetItemRectMax().x + style.ItemSpacing.x + next <= right)
        ImGui::SameLine();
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
    Vec3d v;
    std::string why;
    if (!ParseVector(text, v, why))
        return false;
    colour = Color(v.x, v.y, v.z);
    return true;
}

} // namespace

double ViewerWindow::PanelRight() const
{
    return m_panelWidth + 2.0 * kPanelMargin;
}

void ViewerWindow::Report(const std::string& message)
{
    m_status = message;
    m_statusError = true;
    std::cerr << "qzhost: " << message << std::endl;
}

void ViewerWindow::Inform(const std::string& message)
{
    m_status = message;
    m_statusError = false;
    std::cout << "qzhost: " << message << std::endl;
}

void ViewerWindow::ClearStatus()
{
    m_status.clear();
    m_statusError = false;
}

bool ViewerWindow::SetParameterText(const std::string& name, const std::string& value,
                                    std::string& error)
{
    PreviewObject* object = m_document.SelectedObject();
    if (object == nullptr) {
        error = "no object is selected";
        return false;
    }
    const int index = FindParam(*object, name);
    if (index < 0) {
        error = "the object has no parameter \"" + name + "\"";
        return false;
    }
    Param& param = *object->GetParam(index);
    double number = 0.0;
    Color colour;
    std::string clamped;
    std::string why;
    if (param.Type() == ParamType::Color) {
        if (!ParseColour(value, colour)) {
            error = name + ": \"" + value + "\" is not a colour (R,G,B from 0 to 1)";
            return false;
        }
    } else if (!RangeValue(value, param.LowDouble(), param.HighDouble(),
                           param.Type() == ParamType::Int, number, clamped, why)) {
        error = name + ": " + why;
        return false;
    }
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
    if (!clamped.empty())
        Inform(name + ": " + clamped);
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

void ViewerWindow::TextField(const char* label, const std::string& value,
                             const std::function<void(const std::string&)>& commit, float width)
{
    const ImGuiID id = ImGui::GetID(label);
    const bool typing = m_typed.id == id;
    std::string text = typing ? m_typed.text : value;
    ImGui::SetNextItemWidth(width);
    const bool changed = ImGui::InputText(label, &text, ImGuiInputTextFlags_AutoSelectAll);
    if (ImGui::IsItemActivated() && !typing) {
        CommitTypedField(); // another field still typed into: left for this one
        m_typed.id = id;
        m_typed.text = value;
        m_typed.edited = false;
        m_typed.commit = commit;
    }
    if (m_typed.id != id)
        return;
    if (changed) {
        m_typed.text = text;
        m_typed.edited = true;
    }
    if (ImGui::IsItemDeactivated()) {
        // Escape gives the field back its value: nothing is committed.
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
            m_typed = TypedField();
        else
            CommitTypedField();
    }
}

// Commits what was typed into the field being edited; called when the field is left, and
// before a press in the view acts (a click elsewhere is a commit too, and comes first).
void ViewerWindow::CommitTypedField()
{
    TypedField typed = std::move(m_typed);
    m_typed = TypedField();
    if (typed.id != 0 && typed.edited && typed.commit)
        typed.commit(typed.text);
}

void ViewerWindow::DrawPanel()
{
    ImGuiIO& io = ImGui::GetIO();
    const float height = io.DisplaySize.y - 2.0f * kPanelMargin;
    const float widest = std::max(kMinPanelWidth, io.DisplaySize.x * kMaxPanelShare);
    ImGui::SetNextWindowPos(ImVec2(kPanelMargin, kPanelMargin), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(std::clamp(m_panelWidth, kMinPanelWidth, widest), height),
                             ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(kMinPanelWidth, height), ImVec2(widest, height));
    ImGui::Begin("Paths", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse);
    m_panelWidth = ImGui::GetWindowWidth();

    if (ImGui::Button("Open..."))
        AskOpen();
    Tooltip("Open a project (Ctrl+O)");
    SameLineIfRoom("Save");
    if (ImGui::Button("Save"))
        SaveCurrent();
    Tooltip("Save the project (Ctrl+S)");
    SameLineIfRoom("Save as...");
    if (ImGui::Button("Save as..."))
        AskSaveAs();
    Tooltip("Save the project under another name (Ctrl+Shift+S)");
    SameLineIfRoom("Undo");
    ImGui::BeginDisabled(!m_document.CanUndo());
    if (ImGui::Button("Undo"))
        Undo();
    Tooltip("Undo the last edit (Ctrl+Z)");
    ImGui::EndDisabled();
    SameLineIfRoom("Redo");
    ImGui::BeginDisabled(!m_document.CanRedo());
    if (ImGui::Button("Redo"))
        Redo();
    Tooltip("Redo what was undone (Ctrl+Shift+Z or Ctrl+Y)");
    ImGui::EndDisabled();
    SameLineIfRoom("Help (F1)");
    if (ImGui::Button("Help (F1)"))
        m_showHelp = !m_showHelp;
    Tooltip("Every mouse action and key (F1 or ?)");

    int tool = m_tool == Tool::NewPath ? 1 : 0;
    ImGui::RadioButton("Select and edit", &tool, 0);
    Tooltip("Click a path to select it; drag its points (Escape leaves the new-path tool)");
    SameLineIfRoom("New path (N)");
    ImGui::RadioButton("New path (N)", &tool, 1);
    Tooltip("Drag across the globe from the new path's start to its end");
    m_tool = tool == 1 ? Tool::NewPath : Tool::Select;
    int view = m_textured ? 1 : 0;
    ImGui::RadioButton("Wire frame", &view, 0);
    Tooltip("Lines only; the selected range is marked (V)");
    SameLineIfRoom("Textured (V)");
    ImGui::RadioButton("Textured (V)", &view, 1);
    Tooltip("The shaded globe with filled markers (V)");
    m_textured = view == 1;
    ImGui::Checkbox("Drop lines (G)", &m_dropLines);
    Tooltip("In the textured view, a line from each point straight down to the ground, so that "
            "heights show");

    ImGui::Separator();
    DrawObjectList();
    PreviewObject* selected = m_document.SelectedObject();
    if (selected != nullptr) {
        ImGui::Separator();
        DrawParameters(*selected);
        ImGui::Separator();
        DrawPointEditor(*selected);
    }
    for (const PanelSection& section : m_panelSections)
        section(*this);
    ImGui::End();
    DrawStatus();
}

// The status line: a bar along the bottom of the view, right of the panel, always in sight.
void ViewerWindow::DrawStatus()
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float left = static_cast<float>(PanelRight());
    ImGui::SetNextWindowPos(ImVec2(left, display.y), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowSize(ImVec2(std::max(display.x - left - kPanelMargin, 1.0f), 0.0f),
                             ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(kStatusAlpha);
    ImGui::Begin("##status", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_AlwaysAutoResize);
    if (!m_status.empty()) {
        if (m_statusError)
            ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
        ImGui::TextWrapped("%s", m_status.c_str());
        if (m_statusError)
            ImGui::PopStyleColor();
    }
    PreviewObject* selected = m_document.SelectedObject();
    const int hovered = selected != nullptr && m_tool == Tool::Select ? HoveredPoint() : -1;
    if (hovered >= 0) {
        const Vec3d p = ToWorld(*selected, selected->GetGlobalPoint(hovered));
        double latitude = 0.0;
        double longitude = 0.0;
        double radius = 0.0;
        SphereCoordinates(p, latitude, longitude, radius);
        ImGui::TextWrapped("Point %d: %s, %s above the ground", hovered,
                           LatitudeLongitudeText(latitude, longitude).c_str(),
                           LengthText(HeightAboveGround(p)).c_str());
    }
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", m_tool == Tool::NewPath
                                 ? "Drag across the globe to place a new path; Escape cancels."
                                 : "Drag a point to move it (Shift keeps its height); Ctrl+click "
                                   "adds or removes a point; right drag orbits; F1 lists every "
                                   "action.");
    ImGui::PopStyleColor();
    ImGui::End();
}

void ViewerWindow::DrawObjectList()
{
    const std::vector<PreviewObject*>& objects = m_document.Objects();
    ImGui::Text("Objects (%zu)", objects.size());
    ImGui::BeginChild("objects", ImVec2(0.0f, kObjectListHeight), true);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const std::string& name = objects[i]->Name();
        if (ImGui::Selectable(name.c_str(), static_cast<int>(i) == m_document.Selected()))
            m_document.Select(static_cast<int>(i));
        // A name wider than the list is cut there; the whole of it shows on hovering.
        if (ImGui::IsItemHovered() &&
            ImGui::CalcTextSize(name.c_str()).x > ImGui::GetItemRectSize().x)
            ImGui::SetTooltip("%s", name.c_str());
        ImGui::PopID();
    }
    ImGui::EndChild();
    PreviewObject* selected = m_document.SelectedObject();
    if (selected == nullptr)
        return;
    const auto index = static_cast<std::size_t>(m_document.Selected());
    ImGui::TextUnformatted("Name");
    ImGui::PushID(static_cast<int>(index));
    TextField("##name", selected->Name(), [this, index](const std::string& name) {
        if (name.empty()) {
            Report("a path needs a name: the name is as it was");
            return;
        }
        if (index < m_document.Objects().size() && name != m_document.Objects()[index]->Name())
            m_document.Edit(index, [&](PreviewObject& o) { o.SetName(name); });
    });
    ImGui::PopID();
    Tooltip("The path's name; Enter, Tab or a click elsewhere keeps a new one, Escape drops it");
    std::string error;
    if (ImGui::Button("Duplicate") && !m_document.Duplicate(index, error))
        Report(error);
    Tooltip("A copy of the path, placed after it in the list");
    ImGui::SameLine();
    if (ImGui::Button("Delete"))
        DeleteSelected();
    Tooltip("Delete the path (Delete); Ctrl+Z brings it back");
}

// The editor the parameter's attributes ask for; a change goes the host's parameter path. The
// label stands on its own line, so that a narrow panel never cuts it.
void ViewerWindow::DrawParameter(int i, Param& parameter)
{
    Param* param = &parameter;
    ImGui::PushID(i);
    const std::string name = param->name;
    const char* help = HelpOf(name);
    LabelCell(name.c_str(), help);
    if (param->editorKind == kEditorButton) {
        // The host's button names end in " !"; the cell beside the name says what it does.
        const std::string action = name.size() > 2 && name.compare(name.size() - 2, 2, " !") == 0
                                       ? name.substr(0, name.size() - 2)
                                       : name;
        if (ImGui::Button(action.c_str(), ImVec2(-1.0f, 0.0f)))
            ParameterEdited([&](PreviewObject& o) {
                SetParam(o, i, [](Param& p) { p.SetInt(1, &globalCore.currentContext); });
            });
        Tooltip(help);
    } else if (param->Type() == ParamType::Color || param->editorKind == kEditorColor) {
        const Color c = param->GetColor(&globalCore.currentContext);
        float rgb[3] = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::ColorEdit3("##colour", rgb))
            ParameterEdited([&](PreviewObject& o) {
                SetParam(o, i, [&](Param& p) {
                    p.SetColor(Color(rgb[0], rgb[1], rgb[2]), &globalCore.currentContext);
                });
            });
        Tooltip(help);
    } else {
        const bool whole = param->Type() == ParamType::Int;
        const double value = whole ? param->GetInt() : param->GetDouble();
        const auto commit = [this, name](const std::string& text) {
            std::string error;
            if (!SetParameterText(name, text, error))
                Report(error + "; the value is as it was");
        };
        if (whole) {
            const float button = ImGui::GetFrameHeight();
            const float spacing = ImGui::GetStyle().ItemSpacing.x;
            TextField("##value", NumberText(value), commit,
                      ImGui::GetContentRegionAvail().x - 2.0f * (button + spacing));
            Tooltip(help);
            for (const int step : {-1, 1}) {
                ImGui::SameLine();
                if (ImGui::Button(step < 0 ? "-" : "+", ImVec2(button, 0.0f)))
                    commit(NumberText(value + step));
                Tooltip(help);
            }
        } else {
            TextField("##value", NumberText(value), commit);
            Tooltip(help);
        }
    }
    ImGui::PopID();
}
