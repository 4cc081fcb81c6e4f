#pragma once

#include "model/PitchPoint.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The ramp generator's settings and arithmetic, free of any interface: the drawn ramp curve (t 0..1
// across the ramp, v -1..+1 around the pitch it settles on) placed into a note span, the shape and
// time presets of its dialog, and the writing of a ramp into one note's pitch lane.
namespace quillotone
{

// Every ramp setting as one record: what the dialog's settings history stores and compares.
struct RampState
{
    std::vector<PitchPoint> curve;
    double depth = 7.0;      // full range in semitones, 1..48
    double timeBeats = 0.25; // ramp length
    bool freeTime = false;   // set on the slider rather than by a fixed chip
    bool extendMidi = false;
    bool anchorEnd = false;
    bool randomDepth = false;
    std::int32_t seed = 0;
    std::int32_t shapeIndex = 0;

    // Whether two states make different history entries: every field but the handles-broken flag,
    // which is a display choice of the editor.
    bool differsFrom (const RampState& other) const noexcept;
};

namespace ramp
{
    inline constexpr int shapeCount = 5;
    inline constexpr int timeChipCount = 7;

    // The default curve: a straight rise from half the depth below onto the base.
    std::vector<PitchPoint> defaultCurve();
    // Shape preset i (0..4, clamped): the curve it puts on the canvas, and its icon as x, y pairs.
    std::vector<PitchPoint> shapeCurve (int index);
    std::vector<float> shapeIcon (int index, bool mirrored);

    struct TimeChip
    {
        const char* label;
        double beats; // ignored by "FREE", which keeps the current time
        bool free;
    };
    const std::array<TimeChip, timeChipCount>& timeChips();
    // The chip counts as selected: "FREE" while the time is free, another while the fixed time is its value.
    bool isChipSelected (int chip, double timeBeats, bool freeTime) noexcept;

    // The curve placed into a span of lengthBeats, its values scaled by depth around baseValue; the
    // ramp covers min(timeBeats, lengthBeats) at the span's start, or its end when anchorEnd.
    // Empty for a span or time under 0.001 beat and for an empty curve.
    std::vector<PitchPoint> buildRampPoints (const std::vector<PitchPoint>& curve, double depth, double timeBeats,
                                             bool anchorEnd, double lengthBeats, double baseValue);

    // The curve mirrored in time (t -> 1 - t, handles swapped and negated), sorted again.
    void mirrorInTime (std::vector<PitchPoint>& curve);

    // The canvas's horizontal divisions for a depth: twice the rounded depth, 2..24.
    int gridRowsForDepth (double depth) noexcept;
    // A typed half depth: only digits and '.' count, the depth is twice the number; nothing when
    // that lies outside 1..48.
    std::optional<double> depthFromTyped (const std::string& text);
    // "±3.5": half the depth with one decimal (UTF-8).
    std::string halfDepthText (double depth);
    // The ramp time at a tempo: "125ms" under a second, then "1.25s" (trailing zeros dropped), "12.0s".
    std::string timeText (double timeBeats, double bpm);

    // The per-note random depth factor 0..1 of a 32-bit value, and the one of the i-th target under
    // a dialog's seed.
    double depthFactor (std::uint32_t x) noexcept;
    double depthFactorForTarget (int index, std::int32_t seed) noexcept;

    // The settings a ramp is written with.
    struct WriteSettings
    {
        std::vector<PitchPoint> curve;
        double depth = 7.0, timeBeats = 0.25;
        bool extendMidi = false, anchorEnd = false;
    };
    // One note's new pitch lane, start and length with the ramp in it. `changed` is false when the
    // note stays as it is (a ramp time under 0.001 beat without Extend MIDI); `resize` when its start
    // or length moves.
    struct WrittenNote
    {
        std::vector<PitchPoint> points;
        double start = 0.0, length = 0.0;
        bool changed = false, resize = false;
    };
    WrittenNote writeRamp (const std::vector<PitchPoint>& lane, double start, double length,
                           const WriteSettings& settings, double factor);
} // namespace ramp
} // namespace quillotone
