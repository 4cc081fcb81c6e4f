#pragma once

// What the passes that re-key a low voice's short notes from their harmonics read alike: which
// notes, and the spectrum they read them from.

namespace quillotone::extract::shortlow
{
    // Above this key a low string's stray partial lies too far under the key's harmonics to be
    // read for it.
    constexpr int kHighestKey = 62;
    // Longer notes are read from their settled body, where the stray partial has faded; shorter
    // ones hold too few periods to part the harmonics.
    constexpr double kShortestSec = 0.03;
    constexpr double kLongestSec = 0.3;
    // A short note's spectrum is taken from kAttackSec in (past the pluck's click) to its end,
    // zero-padded to bins at most kBinHz apart.
    constexpr double kAttackSec = 0.005;
    constexpr double kBinHz = 48000.0 / 16384.0;
    // A harmonic's level is the strongest bin within kTolerance of its frequency, in dB under the
    // strongest bin from kLowestHz to kHighestHz.
    constexpr double kTolerance = 0.015;
    constexpr double kLowestHz = 60.0;
    constexpr double kHighestHz = 3000.0;
} // namespace quillotone::extract::shortlow
