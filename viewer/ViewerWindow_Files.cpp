#include "ViewerWindow.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

namespace {
const char kQuestionTitle[] = "Unsaved changes";
} // namespace

void ViewerWindow::AskOpen()
{
    if (m_document.Dirty()) {
        m_question = Question::Open;
        return;
    }
    m_fileDialog.Show(FileDialog::Mode::Open, m_document.Path());
}

void ViewerWindow::AskSaveAs()
{
    m_fileDialog.Show(FileDialog::Mode::Save, m_document.Path());
}

void ViewerWindow::OpenFile(const std::string& path)
{
    std::string error;
    if (!m_document.Open(path, error)) {
        Report(error);
        return;
    }
    m_pointIndex = 0;
    Inform("opened " + path);
    FrameAll();
}

bool ViewerWindow::SaveAs(const std::string& path)
{
    std::string error;
    if (!m_document.Save(path, error)) {
        Report("not saved, the file is as it was: " + error);
        return false;
    }
    Inform("saved " + path);
    return true;
}

// Escape answers the open question with Cancel and closes the file dialog or the help.
bool ViewerWindow::EscapeCloses()
{
    if (m_question != Question::None) {
        m_question = Question::None;
        return true;
    }
    if (m_fileDialog.Visible()) {
        m_fileDialog.Close();
        return true;
    }
    if (m_showHelp) {
        m_showHelp = false;
        return true;
    }
    return false;
}

void ViewerWindow::DrawDialogs()
{
    const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
    if (m_question != Question::None && !ImGui::IsPopupOpen(kQuestionTitle))
        ImGui::OpenPopup(kQuestionTitle);
    ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::BeginPopupModal(kQuestionTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("The scene has changes that are not saved.");
        const Question question = m_question;
        bool answered = m_question == Question::None; // Escape cancelled it
        bool proceed = false;
        if (ImGui::Button("Save")) {
            answered = true;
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
        ImGui::TextDisabled("Escape cancels.");
        if (answered) {
            m_question = Question::None;
            ImGui::CloseCurrentPopup();
            if (proceed && question == Question::Quit)
                m_closing = true;
            if (proceed && question == Question::Open)
                m_fileDialog.Show(FileDialog::Mode::Open, m_document.Path());
        }
        ImGui::EndPopup();
    }
    DrawFileDialog();
    DrawHelp();
}

void ViewerWindow::DrawFileDialog()
{
    std::string path;
    if (!m_fileDialog.Draw(path))
        return;
    if (m_fileDialog.GetMode() == FileDialog::Mode::Open)
        OpenFile(path);
    else
        SaveAs(path);
}
