#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

// Adjust Timing's arithmetic: moving the selected notes, or selected curve points inside their
// notes, by an exact amount ("Move by") or to an exact position ("Move to"). Pure functions over a
// snapshot of the targeted notes; nothing here touches the note model. Message thread (no state).
namespace quillotone
{

// What the user chose in the Adjust Timing panel. The roll keeps one between openings.
struct AdjustTimingParams
{
    std::uint32_t mode = 0;           // 0 Move by, 1 Move to
    double amount = -10.0;            // Move by, in `unit`; negative is earlier
    std::uint32_t unit = 0;           // 0..5: ms, ticks, Grid, 1/16, 1/32, 1/64
    std::uint32_t whatMoves = 0;      // notes only: 0 Whole note, 1 Start only, 2 End only
    std::uint32_t positionFormat = 0; // 0 bar.beat.tick, 1 seconds
    juce::String positionText;        // the Move to position as typed
};

namespace adjusttiming
{
    inline const std::array<const char*, 2> modeLabels { "Move by", "Move to" };
    inline const std::array<const char*, 6> unitLabels { "ms", "ticks", "Grid", "1/16", "1/32", "1/64" };
    inline const std::array<const char*, 3> whatMovesLabels { "Whole note", "Start only", "End only" };
    inline const std::array<const char*, 2> formatLabels { "Bar.beat.tick", "Seconds" };

    enum Target : std::uint32_t
    {
        notes = 0,
        pitchPoints = 1,
        lanePoints = 2
    };

    // The message a success carries when some note's points stopped at their neighbours.
    inline constexpr const char* stoppedMark = "~";
    inline constexpr double ticksPerQuarter = 960.0;
} // namespace adjusttiming

// The roll's time frame the positions and amounts are read in.
struct AdjustTimingClock
{
    double tempo = 120.0; // BPM (the caller gives 120 when it has no tempo above 1)
    int numerator = 4, denominator = 4;
    double startBar = 1.0;      // the ruler's bar at beat 0 (at least 1, may have a fraction)
    double gridStepBeats = 0.25;

    double beatsPerBar() const noexcept { return numerator * 4.0 / std::max (1, denominator); }
    double signatureBeat() const noexcept { return 4.0 / std::max (1, denominator); }
};

// What the computation works on: the snapshot taken at opening and the targeted points.
struct AdjustTimingInput
{
    std::uint32_t target = adjusttiming::notes;
    std::uint32_t lane = 1;                    // target 2: 1 pressure, 2 slide, 3 pan
    std::vector<NoteData> originals;           // in the roll's note order
    std::set<std::pair<int, int>> points;      // (note id, point index), targets 1 and 2
};

// Fixed-point text with the given decimals, trailing zeros and a trailing "." removed, "-0" as "0".
juce::String formatTrimmedNumber (double value, int decimals);
// "bar.beat.tick" of a position in beats as the ruler counts it (bars from the start bar).
juce::String formatBarBeatTick (double beats, const AdjustTimingClock&);
// The position text in its format; false when it does not read or lies before the sketch.
bool parseAdjustTimingPosition (const AdjustTimingParams&, const AdjustTimingClock&, double& beats);
// The position in the params' format: seconds with 3 decimals, or bar.beat.tick.
juce::String formatAdjustTimingPosition (double beats, std::uint32_t positionFormat, const AdjustTimingClock&);
// The Move by amount in beats.
double adjustAmountToBeats (const AdjustTimingParams&, const AdjustTimingClock&);
// The leading decimal number of a text ("1.2.3" reads 1.2, "-" and "" read 0).
double leadingDecimal (const juce::String&);

// The adjusted copies of the targeted notes (notes left out stay as they are) and a message: on
// failure the text to show (the notes must be ignored), on success empty or "~".
bool computeAdjustTiming (const AdjustTimingParams&, const AdjustTimingClock&, const AdjustTimingInput&,
                          std::vector<NoteData>& outNotes, juce::String& outMessage);

// The remembered settings ("adjustTimingLast"): "mode,amount,unit,whatMoves,format" with the
// amount in 6 decimals. Reading needs five pieces (else nothing changes), clamps the indices, and
// takes an amount that is not finite or beyond 1e9 as the default -10.
juce::String writeAdjustTimingLast (const AdjustTimingParams&);
void readAdjustTimingLast (const juce::String& text, AdjustTimingParams&);

} // namespace quillotone
