#include "FileDialog.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
const char kProjectExtension[] = ".qzp";
constexpr float kListingHeight = 220.0f; // screen coordinates
constexpr float kDialogWidth = 460.0f;

const char* Title(FileDialog::Mode mode)
{
    return mode == FileDialog::Mode::Open ? "Open project" : "Save project as";
}
} // namespace

bool FileDialog::List(const std::string& folder, bool allFiles, std::vector<Entry>& entries,
                      std::string& why)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        why = folder + ": " + error.message();
        return false;
    }
    std::vector<Entry> folders;
    std::vector<Entry> files;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            why = folder + ": " + error.message();
            return false;
        }
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.push_back(Entry{name, true});
        else if (allFiles || it->path().extension() == kProjectExtension)
            files.push_back(Entry{name, false});
    }
    const auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    entries = std::move(folders);
    return true;
}

std::string FileDialog::Resolve(const std::string& folder, const std::string& typed, Mode mode)
{
    fs::path path(typed);
    if (path.is_relative())
        path = fs::path(folder) / path;
    if (mode == Mode::Save && !path.has_extension() && path.has_filename())
        path += kProjectExtension;
    return path.lexically_normal().string();
}

void FileDialog::Show(Mode mode, const std::string& startPath)
{
    m_mode = mode;
    m_visible = true;
    ++m_shown;
    m_appearing = true;
    m_replacing.clear();
    std::error_code error;
    fs::path start = startPath.empty() ? fs::path() : fs::absolute(startPath, error);
    if (error)
        start.clear();
    m_name =
        start.has_filename() ? start.filename().string() : (mode == Mode::Save ? "path.qzp" : "");
    Enter(start.has_parent_path() ? start.parent_path().string()
                                  : fs::current_path(error).string());
}

void FileDialog::Enter(const std::string& folder)
{
    m_folder = fs::path(folder).lexically_normal().string();
    m_listError.clear();
    if (!List(m_folder, m_allFiles, m_entries, m_listError))
        m_entries.clear();
}

bool FileDialog::Confirm(std::string& path)
{
    if (m_name.empty())
        return false;
    const std::string resolved = Resolve(m_folder, m_name, m_mode);
    std::error_code error;
    if (fs::is_directory(resolved, error)) {
        m_name.clear();
        Enter(resolved);
        return false;
    }
    if (m_mode == Mode::Save && m_replacing != resolved && fs::exists(resolved, error)) {
        m_replacing = resolved; // asked below the field; a second confirmation replaces it
        m_appearing = true;     // the field keeps the keys, so that Enter is that confirmation
        return false;
    }
    path = resolved;
    m_visible = false;
    return true;
}

bool FileDialog::Draw(std::string& path)
{
    const char* title = Title(m_mode);
    if (m_visible && !ImGui::IsPopupOpen(title))
        ImGui::OpenPopup(title);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(kDialogWidth, 0.0f), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(title, nullptr, 0))
        return false;
    if (!m_visible) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return false;
    }
    bool chosen = false;
    ImGui::TextWrapped("%s", m_folder.c_str());
    if (ImGui::Button("Up"))
        Enter(fs::path(m_folder).parent_path().string());
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("The folder that holds this one");
    ImGui::SameLine();
    if (ImGui::Checkbox("All files", &m_allFiles))
        Enter(m_folder);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("List every file, not only projects (.qzp)");

    ImGui::BeginChild("listing", ImVec2(0.0f, kListingHeight), true);
    if (!m_listError.empty())
        ImGui::TextWrapped("%s", m_listError.c_str());
    std::string enter;
    for (const Entry& entry : m_entries) {
        const std::string shown = entry.folder ? entry.name + "/" : entry.name;
        if (ImGui::Selectable(shown.c_str(), !entry.folder && entry.name == m_name,
                              ImGuiSelectableFlags_AllowDoubleClick)) {
            if (entry.folder) {
                enter = (fs::path(m_folder) / entry.name).string();
            } else {
                m_name = entry.name;
                m_replacing.clear();
                if (ImGui::IsMouseDoubleClicked(0))
                    chosen = Confirm(path);
            }
        }
    }
    ImGui::EndChild();
    if (!enter.empty())
        Enter(enter);

    if (m_appearing) {
        ImGui::SetKeyboardFocusHere();
        m_appearing = false;
    }
    ImGui::SetNextItemWidth(-1.0f);
    const std::string before = m_name;
    // A field of its own each time the dialog opens: the panel keeps a field's text and cursor
    // while it has the keys, and the dialog may close while the field still had them.
    ImGui::PushID(m_shown);
    const bool entered =
        ImGui::InputText("##file", &m_name,
                         ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    ImGui::PopID();
    if (m_name != before)
        m_replacing.clear();
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("A file name in the folder above, or a whole path");
    if (!m_replacing.empty())
        ImGui::TextWrapped("%s exists: save again to replace it.", m_replacing.c_str());
    const char* confirm = m_mode == Mode::Open ? "Open" : m_replacing.empty() ? "Save" : "Replace";
    const bool confirmed = ImGui::Button(confirm) || entered;
    ImGui::SameLine();
    if (ImGui::Button("Cancel"))
        m_visible = false;
    if (confirmed && !chosen)
        chosen = Confirm(path);
    if (!m_visible)
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return chosen;
}
