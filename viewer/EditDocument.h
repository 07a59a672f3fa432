#pragma once

#include "HostSession.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// The scene the window edits: the session's objects, the selection, the project file it came
// from and the edit history. Every completed edit (a drag, an insert, a delete, a parameter
// change, a new, duplicated or deleted path) is one history step, kept as the object's stored
// record before and after (a one-object project as the host's project file writes it). Undo
// reads the earlier record back through the project loader, which calls the object's Load and
// PostLoad, so the object's record afterwards is the earlier one byte for byte.
class EditDocument
{
public:
    using Record = std::vector<std::uint8_t>;
    static constexpr int kNoSelection = -1;

    explicit EditDocument(HostSession& session) : m_session(session) {}
    EditDocument(const EditDocument&) = delete;
    EditDocument& operator=(const EditDocument&) = delete;

    const std::vector<PreviewObject*>& Objects() const { return m_session.Objects(); }
    int Selected() const { return m_selected; } // an object index or kNoSelection
    PreviewObject* SelectedObject() const;
    void Select(int index); // out of range: no selection

    // The project file: Open replaces the scene only when the whole file loads (otherwise the
    // scene is kept and error says why); Save writes through the project's atomic save and then
    // edits the file at path. Both mark the scene as it is now as the saved one; Open also clears
    // the history.
    bool Open(const std::string& path, std::string& error);
    bool Save(const std::string& path, std::string& error);
    const std::string& Path() const { return m_path; } // empty for a scene never saved
    // True unless the scene is the one last opened or saved: undo and redo back to that state
    // clear it again.
    bool Dirty() const { return CurrentState() != m_savedState; }

    // An edit of the object at index made by the caller between the two calls (mouse events, a
    // parameter change). EndEdit records one history step when the record changed and answers
    // whether it did; an edit without an end is dropped by the next BeginEdit.
    void BeginEdit(std::size_t index);
    bool EndEdit();
    // Puts the record the open edit began with back in place of the object, with no history
    // step (a drag given up); false with error when it cannot be read back.
    bool CancelEdit(std::string& error);
    bool Editing() const { return m_editIndex >= 0; }
    // BeginEdit, change, EndEdit.
    bool Edit(std::size_t index, const std::function<void(PreviewObject&)>& change);

    // A new object from the module's factory at the end of the list, named with the next free
    // number of its kind ("QZ_Nurbs 3" after "QZ_Nurbs 1" and "QZ_Nurbs 2"); null with error
    // otherwise.
    // It becomes a history step with AddedObject once the caller has made it (the creation drag);
    // DiscardObject removes one that never became a path.
    PreviewObject* CreateObject(std::string& error);
    void AddedObject(std::size_t index);
    void DiscardObject(std::size_t index);
    // Clone of the object at index, placed after it and selected.
    bool Duplicate(std::size_t index, std::string& error);
    void Delete(std::size_t index);

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    bool Undo(std::string& error);
    bool Redo(std::string& error);
    std::size_t UndoSteps() const { return m_undo.size(); }

    // The object's stored record; empty when it cannot be saved.
    static Record Snapshot(PreviewObject& object);

private:
    struct Step
    {
        enum Kind { Change, Add, Remove };
        Kind kind = Change;
        std::uint64_t state = 0; // names the scene after the step; unique within the document
        std::size_t index = 0;
        Record before; // empty for Add
        Record after;  // empty for Remove
    };

    void Push(Step step);
    // Puts record in place of the object at index (replace) or inserts it there.
    bool PutRecord(std::size_t index, const Record& record, bool replace, std::string& error);
    bool Apply(const Step& step, bool forward, std::string& error);
    std::uint64_t CurrentState() const
    {
        return m_undo.empty() ? m_floorState : m_undo.back().state;
    }

    HostSession& m_session;
    std::string m_path;
    std::uint64_t m_lastState = 0;  // the last state number given to a step
    std::uint64_t m_floorState = 0; // the scene below the oldest step kept
    std::uint64_t m_savedState = 0; // the scene last opened or saved
    int m_selected = kNoSelection;
    int m_editIndex = -1; // the object of the open edit, or -1
    Record m_editBefore;
    std::deque<Step> m_undo; // oldest first, at most kHistorySteps
    std::vector<Step> m_redo;
};
