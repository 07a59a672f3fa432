#pragma once

// The global allocation functions of a test program, replaced so that the program's tests can
// count allocations and refuse them. Include in exactly one source of the program; that source
// defines TestAllocation, which every operator new asks (nullptr: refused, so the throwing forms
// throw std::bad_alloc and the nothrow forms answer nullptr). The memory comes from malloc.

#include <cstdlib>
#include <new>

void* TestAllocation(std::size_t size);

void* operator new(std::size_t size)
{
    void* p = TestAllocation(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size)
{
    void* p = TestAllocation(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return TestAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return TestAllocation(size);
}
// The replacements pair malloc with free; GCC cannot see that they replace each other.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
