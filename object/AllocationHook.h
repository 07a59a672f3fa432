#pragma once

#include <cstddef>
#include <new>
#include <utility>

// The module's allocations whose failure it reports to the host (a null factory, a null object,
// a refused curve) ask this hook before they allocate, so tests can run out of memory on every
// platform: a test program's replacement operator new reaches a DLL only where the loader
// interposes symbols, which Windows does not.
using AllocationRefusal = bool (*)(std::size_t bytes);

// Installs refusal (null: none) for the calling process; tests only.
void SetAllocationRefusal(AllocationRefusal refusal);
bool AllocationRefused(std::size_t bytes);

// new (std::nothrow) T(args...), or null when the hook refuses sizeof(T) bytes.
template <class T, class... Args> T* NewOrNull(Args&&... args)
{
    if (AllocationRefused(sizeof(T)))
        return nullptr;
    return new (std::nothrow) T(std::forward<Args>(args)...);
}
