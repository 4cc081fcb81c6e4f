#pragma once

// Counts the C allocation calls (malloc, calloc, realloc, aligned forms) of the current thread while
// a counter is alive. The project's allocation guard sees operator new only; the framework's own
// heap blocks (MIDI messages with long data, growing MIDI buffers) go through malloc and would
// slip past it. Linked into one test program only; under a sanitizer (which owns malloc itself)
// counting is unavailable and the tests that need it skip.
namespace testenv
{
    bool mallocCountingAvailable();

    class ScopedMallocCounter
    {
    public:
        ScopedMallocCounter();
        ~ScopedMallocCounter();
        ScopedMallocCounter (const ScopedMallocCounter&) = delete;
        ScopedMallocCounter& operator= (const ScopedMallocCounter&) = delete;
        long count() const;

    private:
        long start;
    };
} // namespace testenv
