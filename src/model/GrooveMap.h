#pragma once

#include <cstdint>
#include <vector>

namespace quillotone
{

// A running groove: swing or a per-cell timing pattern that bends the time line. Snapping, drawing
// and note placement work in straight time and cross to grooved time through applyGrooveToBeat and
// back through removeGrooveFromBeat. Plain data; copying copies every field and the offset list.
struct GrooveSettings
{
    bool running = false;
    int division = 4;            // cells per beat, taken as at least 1
    float swing = 0.0f;          // 1.0 moves every odd cell a third of a cell late
    float strength = 1.0f;       // 0..1, multiplies every cell offset
    float curve = 0.0f;          // 0..1, the S-curve amount inside a cell
    float velocityAccent = 0.0f;
    float endFollow = 1.0f;      // -1..1
    std::vector<float> offsets;  // per-cell offsets in cells; may be empty
    double cycleLength = 4.0;    // beats
    double secondLength = 4.0;

    // Running, strength above 0.0001, and offsets, swing or accent to apply.
    bool isActive() const noexcept;

    bool operator== (const GrooveSettings&) const = default;
};

// The timing offset, in cells, of the start of cell k (cells wrap within a cycle holding a whole
// number of them).
double grooveCellOffset (std::int64_t k, const GrooveSettings&) noexcept;

// The S-curve on 0..1 (0, 0.5 and 1 stay put); a straight line at amount 0.0001 or below.
double grooveCurve (double x, float amount) noexcept;

// Straight beat to grooved beat, and back; both return the beat unchanged while inactive.
double applyGrooveToBeat (double beat, const GrooveSettings&) noexcept;
double removeGrooveFromBeat (double groovedBeat, const GrooveSettings&) noexcept;

} // namespace quillotone
