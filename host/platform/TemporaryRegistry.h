#pragma once

#include <csignal>
#include <cstddef>
#include <string>

namespace platform {

// The paths of temporary files (or folders) that a termination signal's handler removes, in
// slots of static storage that the handler reads without locks: a slot's path is complete before
// its flag is set, and its flag is cleared only once the path is renamed or removed, so the
// handler at worst removes a name that is already gone. Char is the platform's path character
// (wchar_t on Windows); kPathChars counts the final zero. Both platforms keep theirs in this one
// form; only the calls that make and remove the paths differ.
template <typename Char, int kSlots, std::size_t kPathChars> class TemporaryRegistry
{
public:
    static constexpr std::size_t kMaxPathChars = kPathChars;

    // A slot whose flag is clear, or -1 when all are in use. Its path buffer is the caller's
    // until Use; the caller blocks the signals between taking a slot and using it.
    int FreeSlot() const
    {
        for (int i = 0; i < kSlots; ++i)
            if (m_used[i] == 0)
                return i;
        return -1;
    }
    Char* Path(int slot) { return m_paths[slot]; }
    // The path in the slot is complete: from now on the handler removes it.
    void Use(int slot) { m_used[slot] = 1; }
    // path is renamed or removed: its slot is free again.
    void Forget(const std::basic_string<Char>& path)
    {
        for (int i = 0; i < kSlots; ++i)
            if (m_used[i] != 0 && path == m_paths[i])
                m_used[i] = 0;
    }
    // Calls remove(path) for every path in use; async-signal-safe when remove is.
    template <typename Remove> void ForEachUsed(Remove remove) const
    {
        for (int i = 0; i < kSlots; ++i)
            if (m_used[i] != 0)
                remove(m_paths[i]);
    }

private:
    Char m_paths[kSlots][kPathChars];
    volatile std::sig_atomic_t m_used[kSlots];
};

} // namespace platform
