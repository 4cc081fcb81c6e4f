#pragma once

#include <cstdint>
#include <utility>

// Time signatures packed into one 32-bit word (numerator in the upper 16 bits, denominator in the
// lower 16), so the audio thread can read the current one with a single atomic load.

constexpr std::uint32_t packTimeSignature (int numerator, std::uint16_t denominator) noexcept
{
    return (static_cast<std::uint32_t> (numerator) << 16) | static_cast<std::uint32_t> (denominator);
}

constexpr std::pair<int, int> unpackTimeSignature (std::uint32_t packed) noexcept
{
    return {static_cast<int> (packed >> 16), static_cast<int> (packed & 0xFFFFu)};
}

// Numerator 1..32 over a denominator of 1, 2, 4, 8, 16 or 32.
constexpr bool isValidTimeSignature (int numerator, std::uint32_t denominator) noexcept
{
    const bool denominatorOk = denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8 ||
                               denominator == 16 || denominator == 32;
    return numerator >= 1 && numerator <= 32 && denominatorOk;
}

// Quarter-note beats in one bar, and in one unit of the denominator. Callers pass valid signatures;
// a denominator below 1 gives 0 rather than a division by zero.
constexpr double beatsPerBar (int numerator, int denominator) noexcept
{
    return denominator >= 1 ? numerator * 4.0 / denominator : 0.0;
}

constexpr double beatsPerTimeSigUnit (int /*numerator*/, int denominator) noexcept
{
    return denominator >= 1 ? 4.0 / denominator : 0.0;
}
