#pragma once

// Run-time choice between a kernel built for AVX2 with FMA and the same kernel built for the
// baseline target. A kernel body is an always-inline function; a wide and a baseline wrapper each
// call it, and the caller picks one with wideVectors().

namespace quillotone::vector
{
    // True when the processor runs AVX2 and FMA code. Decided once; no allocation, no lock after the
    // first call (a function-local static of a trivial type).
    inline bool wideVectors() noexcept
    {
        static const bool wide = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        return wide;
    }
} // namespace quillotone::vector

#define QUILLOTONE_WIDE_TARGET gnu::target ("avx2,fma")
