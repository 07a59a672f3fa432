#include "AllocationHook.h"

namespace {
AllocationRefusal g_refusal = nullptr; // set only by tests, before objects are made
} // namespace

void SetAllocationRefusal(AllocationRefusal refusal)
{
    g_refusal = refusal;
}

bool AllocationRefused(std::size_t bytes)
{
    return g_refusal != nullptr && g_refusal(bytes);
}
