/*
 * Replaces the global allocation functions so that heap use can be counted per thread. Every
 * operator new form here goes through one of two helpers, which add to a thread-local count while
 * at least one guard is alive on that thread. A guard remembers the count at its start and reports
 * the difference.
 */
#include "support/AllocationGuard.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local int guardDepth = 0;
thread_local long guardedCount = 0;

// Runs inside operator new, so it must not allocate itself. It counts the request before the
// outcome is known, so a failed one counts too.
inline void noteAllocation() noexcept
{
    if (guardDepth > 0)
        ++guardedCount;
}

void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    // malloc may return null for zero bytes, which would look like a failure here, so one byte is
    // requested instead.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t align)
{
    noteAllocation();
    auto a = static_cast<std::size_t> (align);
    // posix_memalign refuses an alignment smaller than a pointer, so smaller ones are raised.
    if (a < sizeof (void*))
        a = sizeof (void*);
    void* p = nullptr;
    if (posix_memalign (&p, a, size == 0 ? a : size) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace testenv
{
// Guards nest: if an outer one sees two allocations and then an inner one sees a third, the inner
// reports 1 and the outer 3. Create, query and destroy a guard on the same thread, as depth and
// count are thread-local.
ScopedAllocationGuard::ScopedAllocationGuard() : startCount (guardedCount) { ++guardDepth; }
ScopedAllocationGuard::~ScopedAllocationGuard() { --guardDepth; }
long ScopedAllocationGuard::allocations() const { return guardedCount - startCount; }
long guardedAllocationsOnThisThread() { return guardedCount; }
} // namespace testenv

// Replacement global allocation functions for every test program (this file is linked through
// the test main, so the replacement is always in place).
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateOrThrow (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateOrThrow (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
// Blocks from malloc and posix_memalign are both released with free, so size and alignment can be
// ignored.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
