// A fast run's note, or two or three in a row, read an octave, a twelfth or two octaves off the
// run, leaping out of it and straight back, moves back into the run; a leap on held or spaced
// notes, one the interval would not bring within a run's step of both neighbours, and a longer
// stretch read off are left as read.

#include "extraction/RunHarmonicSlips.h"
#include "JobOnSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    struct Read
    {
        double pitch;
        double lengthSec = 0.1;
        double gapBeforeSec = 0.0;
    };

    // The reads one after another from 0.3 s, each after the one before by its gap.
    std::vector<ExtractedNote> lineOf (const std::vector<Read>& reads)
    {
        std::vector<ExtractedNote> notes;
        double t = 0.3;
        for (const auto& r : reads)
        {
            t += r.gapBeforeSec;
            auto n = jobtest::noteAt ((int)std::lround (r.pitch), t, t + r.lengthSec);
            n.centsOffset = (r.pitch - n.midiNote) * 100.0;
            notes.push_back (n);
            t += r.lengthSec;
        }
        return notes;
    }

    std::vector<Read> runOf (const std::vector<double>& pitches)
    {
        std::vector<Read> reads;
        for (const double p : pitches)
            reads.push_back ({p});
        return reads;
    }
} // namespace

TEST (RunHarmonicSlips, RunNotesReadAHarmonicAwayMoveIntoTheRunAndNothingElseDoes)
{
    struct Row
    {
        const char* what;
        std::vector<Read> reads;
        std::vector<double> expected; // every note's pitch after the pass
    };
    const std::vector<Row> rows{
        {"a run note read an octave under", runOf ({60, 62, 52.1, 65, 67}), {60, 62, 64.1, 65, 67}},
        {"a run note read an octave over", runOf ({67, 65, 76.2, 62, 60}), {67, 65, 64.2, 62, 60}},
        {"two run notes in a row read under", runOf ({58, 60, 50, 52, 65, 67}), {58, 60, 62, 64, 65, 67}},
        {"a run note read a twelfth over", runOf ({60, 62, 83.1, 65, 67}), {60, 62, 64.1, 65, 67}},
        {"a run note read two octaves under", runOf ({72, 74, 52.2, 77, 79}), {72, 74, 76.2, 77, 79}},
        {"a touch apart and a few cents off",
         {{60}, {62, 0.09, 0.02}, {52.3, 0.12, 0.03}, {65.1, 0.1, 0.01}},
         {60, 62, 64.3, 65.1}},
        // The right notes between two slips would read as a slip the other way between them.
        {"two slips with right notes between",
         runOf ({60, 62, 52, 65, 64, 62, 48, 59, 57}),
         {60, 62, 64, 65, 64, 62, 60, 59, 57}},
        // The first note has no note before to judge it by: the right notes after it would move.
        {"a slip opening the line, right notes, a slip",
         runOf ({52, 65, 64, 62, 48, 59, 57}),
         {52, 65, 64, 62, 60, 59, 57}},
        // Guards: stay exactly as read.
        {"an octave leap and back on a held note", {{60}, {62}, {50, 0.4}, {61}}, {60, 62, 50, 61}},
        {"a short note between held ones", {{62, 0.5}, {50, 0.1}, {61, 0.5}}, {62, 50, 61}},
        {"a rest before the leap", {{60}, {62}, {50, 0.1, 0.2}, {63}}, {60, 62, 50, 63}},
        {"the octave would not reach the note after", runOf ({60, 62, 50, 70, 72}), {60, 62, 50, 70, 72}},
        {"four notes in a row an octave off", runOf ({60, 62, 51, 52, 54, 55, 69}), {60, 62, 51, 52, 54, 55, 69}},
        {"a run that simply goes on an octave up", runOf ({60, 62, 64, 76, 77, 79}), {60, 62, 64, 76, 77, 79}},
        // The octave would land in the run, but outside MIDI range.
        {"a slip the octave would carry under key 0", runOf ({1, 0, 10.2, 0, 1}), {1, 0, 10.2, 0, 1}},
        {"a slip the octave would carry over key 127",
         runOf ({126, 127, 117.8, 127, 126}),
         {126, 127, 117.8, 127, 126}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto notes = lineOf (row.reads);
        const auto before = notes;
        moveRunNotesReadAHarmonicAwayBackIntoTheRun (notes, 120.0);
        ASSERT_EQ (notes.size(), row.expected.size()) << jobtest::describe (notes);
        for (size_t k = 0; k < notes.size(); ++k)
        {
            SCOPED_TRACE (k);
            EXPECT_NEAR (jobtest::pitchOf (notes[k]), row.expected[k], 1e-9) << jobtest::describe (notes);
            // Only keys move: the spans and the cents stay as read.
            EXPECT_DOUBLE_EQ (notes[k].startBeat, before[k].startBeat);
            EXPECT_DOUBLE_EQ (notes[k].lengthBeats, before[k].lengthBeats);
            EXPECT_DOUBLE_EQ (notes[k].centsOffset, before[k].centsOffset);
        }
    }
}

TEST (RunHarmonicSlips, ALineTooShortToHaveNeighboursEitherSideIsLeftAsRead)
{
    auto notes = lineOf (runOf ({60, 50}));
    moveRunNotesReadAHarmonicAwayBackIntoTheRun (notes, 120.0);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[1].midiNote, 50);
}
