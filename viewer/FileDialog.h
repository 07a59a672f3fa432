#pragma once

#include <string>
#include <vector>

// The window's Open and Save as dialog, drawn with Dear ImGui: the listing of one folder (its
// subfolders, then the project files ending in .qzp, or every file when asked), a click on a
// folder enters it, a click on a file takes its name; a typed path is taken as it is (relative
// to the folder shown). Saving over an existing file asks first.
class FileDialog
{
public:
    enum class Mode { Open, Save };
    struct Entry
    {
        std::string name;
        bool folder = false;
    };

    // Opens the dialog in the folder of startPath (the working folder when it has none), with
    // its file name in the field.
    void Show(Mode mode, const std::string& startPath);
    void Close() { m_visible = false; }
    bool Visible() const { return m_visible; }
    Mode GetMode() const { return m_mode; }
    const std::string& Folder() const { return m_folder; }

    // Draws the open dialog (a modal popup); true with path when the user confirms a file,
    // which closes the dialog.
    bool Draw(std::string& path);

    // The entries of folder: folders first, then files ending in .qzp (any file with allFiles),
    // each group sorted by name; names starting with "." are left out. False with why when the
    // folder cannot be read.
    static bool List(const std::string& folder, bool allFiles, std::vector<Entry>& entries,
                     std::string& why);
    // The file that typed names: as typed when absolute, otherwise inside folder; saving adds
    // ".qzp" to a name that has no extension.
    static std::string Resolve(const std::string& folder, const std::string& typed, Mode mode);

private:
    void Enter(const std::string& folder);
    bool Confirm(std::string& path); // the typed name: a folder is entered, a file is chosen

    bool m_visible = false;
    int m_shown = 0; // times the dialog was opened
    bool m_appearing = false;
    bool m_allFiles = false;
    Mode m_mode = Mode::Open;
    std::string m_folder; // absolute, lexically normal
    std::string m_name;   // the field: a name or a path
    std::vector<Entry> m_entries;
    std::string m_listError; // why the folder could not be listed, or empty
    std::string m_replacing; // the existing file a save waits to replace, or empty
};
