// The per-note groove mapping the Groove dialog previews and commits: one row per step of it
// (cell offsets and their blend, the tail on the length, the accent on odd cells, the cell wrap).

#include "model/RunningGroove.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
struct Row
{
    const char* name;
    double start, length;
    int velocity;
    int division;
    float swing, tighten, accent, tail;
    std::vector<float> offsets;
    double patternLength;
    double startAfter, lengthAfter;
    int velocityAfter;
};

NoteData grooved (const Row& r)
{
    GrooveSettings g;
    g.running = true;
    g.division = r.division;
    g.swing = r.swing;
    g.curve = r.tighten;
    g.velocityAccent = r.accent;
    g.endFollow = r.tail;
    g.offsets = r.offsets;
    g.cycleLength = r.patternLength;
    std::vector<NoteData> notes (1);
    notes[0].startBeat = r.start;
    notes[0].lengthBeats = r.length;
    notes[0].velocity = r.velocity;
    applyRunningGrooveToNotes (notes, g, false);
    return notes[0];
}
} // namespace

TEST (GrooveSteps, EachStepOfTheMappingOnOneNote)
{
    const double d = 1.0 / 12.0; // swing 1 moves an odd sixteenth by a third of a cell
    const std::vector<float> ramp { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f };
    const Row rows[] = {
        { "odd cell lands on the triplet", 0.25, 0.25, 100, 4, 1.0f, 0.0f, 0.0f, 1.0f, {}, 4.0, 0.25 + d, 0.25, 100 },
        { "a cell start lands on its own offset", 0.5, 0.25, 100, 4, 1.0f, 0.0f, 0.0f, 1.0f, {}, 4.0, 0.5, 0.25, 100 },
        { "between cells the offset blends", 0.0625, 0.25, 100, 4, 1.0f, 0.0f, 0.0f, 1.0f, {}, 4.0, 0.0833333, 0.25, 100 },
        { "tighten 1 bends the blend", 0.0625, 0.25, 100, 4, 1.0f, 1.0f, 0.0f, 1.0f, {}, 4.0, 0.0734, 0.25, 100 },
        { "tail 0 keeps the end", 0.25, 0.25, 100, 4, 1.0f, 0.0f, 0.0f, 0.0f, {}, 4.0, 0.25 + d, 0.25 - d, 100 },
        { "tail -1 shortens by 2d", 0.25, 0.25, 100, 4, 1.0f, 0.0f, 0.0f, -1.0f, {}, 4.0, 0.25 + d, 0.25 - 2 * d, 100 },
        { "tail -1 that would leave too little keeps the length", 0.25, 0.16, 100, 4, 1.0f, 0.0f, 0.0f, -1.0f, {}, 4.0,
          0.25 + d, 0.16, 100 },
        { "accent +1 adds 28 on an odd cell", 0.25, 0.25, 90, 4, 0.0f, 0.0f, 1.0f, 1.0f, {}, 4.0, 0.25, 0.25, 118 },
        { "capped at 127", 0.25, 0.25, 110, 4, 0.0f, 0.0f, 1.0f, 1.0f, {}, 4.0, 0.25, 0.25, 127 },
        { "accent -1 never below 1", 0.75, 0.25, 20, 4, 0.0f, 0.0f, -1.0f, 1.0f, {}, 4.0, 0.75, 0.25, 1 },
        { "downbeats keep their velocity", 0.5, 0.25, 90, 4, 0.0f, 0.0f, 1.0f, 1.0f, {}, 4.0, 0.5, 0.25, 90 },
        // Division 3: cell 12 sits at beat 4. Twelve cells in 4.0 beats wrap it to cell 0 (offset 0);
        // 12.3 cells in 4.1 beats do not, so it takes offset[12 mod 5] = 0.2 cell.
        { "12 cells wrap at 4.0", 4.0, 0.25, 100, 3, 0.0f, 0.0f, 0.0f, 1.0f, ramp, 4.0, 4.0, 0.25, 100 },
        { "12.3 cells do not wrap", 4.0, 0.25, 100, 3, 0.0f, 0.0f, 0.0f, 1.0f, ramp, 4.1, 4.0 + 0.2 / 3.0, 0.25, 100 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        const auto n = grooved (r);
        EXPECT_NEAR (n.startBeat, r.startAfter, 1e-4);
        EXPECT_NEAR (n.lengthBeats, r.lengthAfter, 1e-9);
        EXPECT_EQ (n.velocity, r.velocityAfter);
    }
}
