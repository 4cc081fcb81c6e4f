#pragma once

// Counts heap allocations made by the current thread while a guard is alive. Audio-path tests
// wrap their render calls in one and expect zero: the audio thread must never allocate.
//
//     testenv::ScopedAllocationGuard guard;
//     engine.render (buffer);
//     EXPECT_EQ (guard.allocations(), 0);
namespace testenv
{
class ScopedAllocationGuard
{
public:
    ScopedAllocationGuard();
    ~ScopedAllocationGuard();
    ScopedAllocationGuard (const ScopedAllocationGuard&) = delete;
    ScopedAllocationGuard& operator= (const ScopedAllocationGuard&) = delete;

    // Allocations (operator new, any form) on this thread since the guard was made.
    long allocations() const;

private:
    long startCount;
};

// Allocations counted on this thread while any guard was active.
long guardedAllocationsOnThisThread();
} // namespace testenv

#define EXPECT_NO_ALLOCATION(statement)                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        testenv::ScopedAllocationGuard quillotoneAllocGuard_;                                                          \
        statement;                                                                                                     \
        EXPECT_EQ (quillotoneAllocGuard_.allocations(), 0) << "allocation in: " #statement;                          \
    } while (false)
