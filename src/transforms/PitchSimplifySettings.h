#pragma once

#include <cstdint>

namespace quillotone
{
// What the pitch-curve simplify dialog edits and the roll remembers between its openings, so the
// next opening starts from the values last used. Plain data: copying copies every field.
struct PitchSimplifySettings
{
    std::int32_t mode = 0;        // 0 musical, 1 geometric
    double strength = 0.5;        // 0..1; higher simplifies more
    bool curveFit = true;         // musical mode: refit the reduced curve with the take polisher
    double quantizeStep = 0.0;    // semitones the values snap to; 0 off
    bool levelsOnly = false;      // quantize inside the curve fit instead of rounding every point
    double snapReachBeats = 0.0;  // how far a point's time may move onto the grid; 0 time snap off
    double snapGridBeats = 0.25;  // the time snap's beat grid
    double quantizeOffset = 0.0;  // semitones that anchor the step grid at an absolute pitch

    bool operator== (const PitchSimplifySettings&) const = default;
};
} // namespace quillotone
