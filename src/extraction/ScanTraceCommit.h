#pragma once

// A finished trace over a scan layer as the notes it puts in the sketch: the traced pieces joined
// into one note whose curve carries every piece, thinned by the trace smoothing and pulled towards
// the grid by the trace quantize amount.

#include "extraction/ClassicExtractor.h"
#include "model/GrooveMap.h"

#include <functional>
#include <vector>

namespace quillotone::extract
{
    // One note from the pieces, in start order: the first piece's pitch, velocity and confidence,
    // from the first start to the latest end, each piece's curve mapped onto it (no handles).
    ClassicNote joinTracePieces (std::vector<ClassicNote> pieces);

    // Inner pitch points within 2 x smoothing semitones of the line from the last kept point to
    // the next one go; the first and last stay. Nothing changes at smoothing 0.001 or below.
    void thinTracePoints (NoteData& note, double smoothing);

    // Start and end moved quantize of the way to their snapped beats (snap empty: time snap off).
    // With a running groove the ends snap in straight time: the groove comes off before the grid
    // and goes back on after it, so the note lands on the grooved grid line.
    void pullTraceToGrid (NoteData& note, double quantize, const std::function<double (double)>& snap,
                          const GrooveSettings* groove = nullptr);

    // The whole release: joined, converted, thinned and pulled; empty without pieces.
    std::vector<NoteData> traceNotesForSketch (const std::vector<ClassicNote>& pieces, double smoothing, double quantize,
                                               const std::function<double (double)>& snap,
                                               const GrooveSettings* groove = nullptr);
} // namespace quillotone::extract
