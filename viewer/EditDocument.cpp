#include "EditDocument.h"

#include "ProjectFile.h"

#include <algorithm>
#include <utility>

namespace {
constexpr std::size_t kHistorySteps = 250; // undo steps kept; the oldest go first
const char kHistorySource[] = "the edit history";

// The object factory's name ("QZ_Nurbs 16": its word and a count of every object it ever made,
// snapshots included) with the number one above the highest that objects use with that word.
std::string NextName(const std::vector<PreviewObject*>& objects, const PreviewObject* made)
{
    const std::string& given = made->Name();
    const std::size_t space = given.find_last_of(' ');
    const std::string word = space == std::string::npos ? given : given.substr(0, space);
    unsigned long highest = 0;
    for (PreviewObject* object : objects) {
        if (object == made)
            continue;
        const std::string& name = object->Name();
        if (name.size() <= word.size() + 1 || name.compare(0, word.size() + 1, word + " ") != 0)
            continue;
        const std::string digits = name.substr(word.size() + 1);
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue; // not a number of ours; nine digits keep the number in range
        highest = std::max(highest, std::stoul(digits));
    }
    return word + " " + std::to_string(highest + 1);
}
} // namespace

PreviewObject* EditDocument::SelectedObject() const
{
    if (m_selected < 0 || static_cast<std::size_t>(m_selected) >= Objects().size())
        return nullptr;
    return Objects()[static_cast<std::size_t>(m_selected)];
}

void EditDocument::Select(int index)
{
    // An index out of range becomes no selection, so passing m_selected again after a removal is
    // enough to revalidate it.
    m_selected =
        index >= 0 && static_cast<std::size_t>(index) < Objects().size() ? index : kNoSelection;
}

bool EditDocument::Open(const std::string& path, std::string& error)
{
    const std::size_t previous = Objects().size();
    if (!m_session.LoadProject(path, error))
        return false;
    for (std::size_t i = 0; i < previous; ++i)
        m_session.DeleteObject(0);
    m_path = path;
    m_undo.clear();
    m_redo.clear();
    m_floorState = ++m_lastState;
    m_savedState = m_floorState;
    m_editIndex = -1;
    Select(Objects().empty() ? kNoSelection : 0);
    return true;
}

bool EditDocument::Save(const std::string& path, std::string& error)
{
    if (!m_session.SaveProject(path, error))
        return false;
    m_path = path;
    m_savedState = CurrentState();
    return true;
}

// Returns an empty record when saving fails. EndEdit compares these bytes, so an unchanged object
// must always save to the same ones.
EditDocument::Record EditDocument::Snapshot(PreviewObject& object)
{
    VexaMemoryOutputStream s;
    if (!SaveProjectToStream(s, {&object}, nullptr) || s.Failed())
        return {};
    return s.Bytes();
}

// Edits do not nest: a second call replaces the pending one, and a bad index leaves none open.
void EditDocument::BeginEdit(std::size_t index)
{
    m_editIndex = -1;
    if (index >= Objects().size())
        return;
    m_editIndex = static_cast<int>(index);
    m_editBefore = Snapshot(*Objects()[index]);
}

bool EditDocument::EndEdit()
{
    if (m_editIndex < 0)
        return false;
    const auto index = static_cast<std::size_t>(m_editIndex);
    m_editIndex = -1;
    if (index >= Objects().size())
        return false;
    Record after = Snapshot(*Objects()[index]);
    // An edit without effect adds no step, so it neither clears the redo steps nor marks the
    // document dirty.
    if (after == m_editBefore)
        return false;
    Step step;
    step.kind = Step::Change;
    step.index = index;
    step.before = std::move(m_editBefore);
    step.after = std::move(after);
    Push(std::move(step));
    return true;
}

bool EditDocument::Edit(std::size_t index, const std::function<void(PreviewObject&)>& change)
{
    if (index >= Objects().size())
        return false;
    BeginEdit(index);
    change(*Objects()[index]);
    return EndEdit();
}

bool EditDocument::CancelEdit(std::string& error)
{
    if (m_editIndex < 0)
        return true;
    const auto index = static_cast<std::size_t>(m_editIndex);
    m_editIndex = -1;
    if (Snapshot(*Objects()[index]) == m_editBefore)
        return true;
    return PutRecord(index, m_editBefore, true, error);
}

PreviewObject* EditDocument::CreateObject(std::string& error)
{
    m_editIndex = -1;
    PreviewObject* made = m_session.CreateObject(error);
    if (made != nullptr)
        made->SetName(NextName(Objects(), made));
    return made;
}

void EditDocument::AddedObject(std::size_t index)
{
    if (index >= Objects().size())
        return;
    Step step;
    step.kind = Step::Add;
    step.index = index;
    step.after = Snapshot(*Objects()[index]);
    Push(std::move(step));
    Select(static_cast<int>(index));
}

void EditDocument::DiscardObject(std::size_t index)
{
    if (index >= Objects().size())
        return;
    m_session.DeleteObject(index);
    Select(m_selected);
}

bool EditDocument::Duplicate(std::size_t index, std::string& error)
{
    if (index >= Objects().size())
        return false;
    Plugged* made = Objects()[index]->Clone(0, 0);
    auto* copy = dynamic_cast<PreviewObject*>(made);
    if (copy == nullptr) {
        delete made;
        error = "the object could not be duplicated";
        return false;
    }
    m_session.InsertObject(index + 1, copy);
    AddedObject(index + 1);
    return true;
}

void EditDocument::Delete(std::size_t index)
{
    if (index >= Objects().size())
        return;
    Step step;
    step.kind = Step::Remove;
    step.index = index;
    step.before = Snapshot(*Objects()[index]);
    m_session.DeleteObject(index);
    Push(std::move(step));
    // Selects the object that moved into the gap, or the new last one: deleting index 2 of 3
    // selects 1.
    Select(Objects().empty() ? kNoSelection
                             : static_cast<int>(std::min(index, Objects().size() - 1)));
}

void EditDocument::Push(Step step)
{
    step.state = ++m_lastState;
    m_undo.push_back(std::move(step));
    while (m_undo.size() > kHistorySteps) {
        m_floorState = m_undo.front().state;
        m_undo.pop_front();
    }
    m_redo.clear();
}

bool EditDocument::PutRecord(std::size_t index, const Record& record, bool replace,
                             std::string& error)
{
    if (index > Objects().size() || (replace && index == Objects().size())) {
        error = std::string(kHistorySource) + ": the object is no longer in the scene";
        return false;
    }
    if (!m_session.LoadProjectBytes(record, kHistorySource, error))
        return false;
    // The record was loaded as the last object. Loading comes before the deletion, so a record
    // that fails to load leaves the old object in place.
    PreviewObject* restored = m_session.ReleaseObject(Objects().size() - 1);
    if (replace)
        m_session.DeleteObject(index);
    m_session.InsertObject(index, restored);
    return true;
}

bool EditDocument::Apply(const Step& step, bool forward, std::string& error)
{
    // True for redoing an Add and for undoing a Remove, the two cases that bring an object back.
    const bool adds = (step.kind == Step::Add) == forward;
    if (step.kind != Step::Change && !adds) {
        if (step.index >= Objects().size()) {
            error = std::string(kHistorySource) + ": the object is no longer in the scene";
            return false;
        }
        m_session.DeleteObject(step.index);
        Select(m_selected);
        return true;
    }
    const Record& record = step.kind == Step::Change ? (forward ? step.after : step.before)
                           : step.kind == Step::Add  ? step.after
                                                     : step.before;
    if (!PutRecord(step.index, record, step.kind == Step::Change, error))
        return false;
    Select(static_cast<int>(step.index));
    return true;
}

bool EditDocument::Undo(std::string& error)
{
    m_editIndex = -1;
    if (m_undo.empty())
        return false;
    if (!Apply(m_undo.back(), false, error))
        return false;
    m_redo.push_back(std::move(m_undo.back()));
    m_undo.pop_back();
    return true;
}

bool EditDocument::Redo(std::string& error)
{
    m_editIndex = -1;
    if (m_redo.empty())
        return false;
    if (!Apply(m_redo.back(), true, error))
        return false;
    m_undo.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
    return true;
}
