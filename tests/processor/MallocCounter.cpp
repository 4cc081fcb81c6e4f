/*
 * Defines the C allocation functions anew so that they raise a per-thread counter while a counter
 * object is alive on that thread, then forwards to glibc's __libc_ functions. Under
 * AddressSanitizer or ThreadSanitizer the replacements are left out and counting reports itself
 * unavailable.
 */
#include "MallocCounter.h"

// No C library header here: their declarations of malloc and friends carry attributes that the
// definitions below would have to repeat exactly.
#include <cerrno>
#include <cstddef>

namespace
{
    thread_local int depth = 0;
    thread_local long counted = 0;

    inline void note() noexcept
    {
        if (depth > 0)
            ++counted;
    }
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
namespace testenv
{
    bool mallocCountingAvailable()
    {
        return false;
    }
} // namespace testenv
#else
// C linkage lets these definitions stand in for the library's own symbols. free needs no
// counterpart, as the blocks still come from glibc's heap.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t n)
    {
        note();
        return __libc_malloc (n);
    }
    void* calloc (std::size_t count, std::size_t size)
    {
        note();
        return __libc_calloc (count, size);
    }
    void* realloc (void* p, std::size_t n)
    {
        note();
        return __libc_realloc (p, n);
    }
    void* memalign (std::size_t alignment, std::size_t n)
    {
        note();
        return __libc_memalign (alignment, n);
    }
    void* aligned_alloc (std::size_t alignment, std::size_t n)
    {
        note();
        return __libc_memalign (alignment, n);
    }
    int posix_memalign (void** out, std::size_t alignment, std::size_t n)
    {
        note();
        void* p = __libc_memalign (alignment, n);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }
}

namespace testenv
{
    bool mallocCountingAvailable()
    {
        return true;
    }
} // namespace testenv
#endif

namespace testenv
{
    // The running total is never reset, so remembering its value here lets nested counters
    // overlap: with 5 counted at construction and 8 now, count() gives 3.
    ScopedMallocCounter::ScopedMallocCounter() : start (counted)
    {
        ++depth;
    }
    ScopedMallocCounter::~ScopedMallocCounter()
    {
        --depth;
    }
    long ScopedMallocCounter::count() const
    {
        return counted - start;
    }
} // namespace testenv
