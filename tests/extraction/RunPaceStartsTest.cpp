// A fast run's note taken up late, well past half-way between its neighbours' starts while those
// keep the run's pace, starts half-way between them, the note before ending there; a note on time
// or barely late, the run's ends, a run with a step lost, held notes and a short or broken run are
// left as read.

#include "extraction/RunPaceStarts.h"
#include "JobOnSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kStep = 0.1; // a run of ten notes a second

    struct Read
    {
        double startSec;
        double lengthSec = -1.0; // below 0: up to 10 ms before the next start, as a run is read
    };

    // Keys climbing by a whole tone, one read per start.
    std::vector<ExtractedNote> lineOf (const std::vector<Read>& reads)
    {
        std::vector<ExtractedNote> notes;
        int key = 60;
        for (size_t k = 0; k < reads.size(); ++k)
        {
            const auto& r = reads[k];
            const double end = r.lengthSec >= 0.0     ? r.startSec + r.lengthSec
                               : k + 1 < reads.size() ? reads[k + 1].startSec - 0.01
                                                      : r.startSec + 0.09;
            notes.push_back (jobtest::noteAt (key, r.startSec, end));
            key += 2;
        }
        return notes;
    }

    // Reads on the run's pace from 0.3 s, note k's start late by lateSec[k].
    std::vector<Read> runOf (int count, std::vector<double> lateSec = {}, double lengthSec = -1.0)
    {
        lateSec.resize ((size_t)count, 0.0);
        std::vector<Read> reads;
        for (int k = 0; k < count; ++k)
            reads.push_back ({0.3 + k * kStep + lateSec[(size_t)k], lengthSec});
        return reads;
    }
} // namespace

TEST (RunPaceStarts, ALateRunNoteStartsOnThePaceAndNothingElseMoves)
{
    struct Row
    {
        const char* what;
        std::vector<Read> reads;
        std::vector<double> expectedStartSec; // every note's start after the pass
    };
    const std::vector<Row> rows{
        {"a note 35 ms late inside the run", runOf (6, {0, 0, 0.035}), {0.3, 0.4, 0.5, 0.6, 0.7, 0.8}},
        {"a late note, its neighbours a little early and late",
         runOf (6, {0, 0, -0.005, 0.035, 0.005}),
         {0.3, 0.4, 0.495, 0.6, 0.705, 0.8}},
        // Each judged by its neighbours as read, not as moved.
        {"two late notes apart", runOf (7, {0, 0.03, 0, 0, 0.035}), {0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}},
        {"the shortest run, a note late", runOf (4, {0, 0.03}), {0.3, 0.4, 0.5, 0.6}},
        // Guards: stay exactly as read.
        {"a run on time", runOf (6), {0.3, 0.4, 0.5, 0.6, 0.7, 0.8}},
        {"a note barely late", runOf (6, {0, 0, 0.012}), {0.3, 0.4, 0.512, 0.6, 0.7, 0.8}},
        {"a note a little early", runOf (6, {0, 0, -0.02}), {0.3, 0.4, 0.48, 0.6, 0.7, 0.8}},
        {"the run's last note late", runOf (5, {0, 0, 0, 0, 0.035}), {0.3, 0.4, 0.5, 0.6, 0.735}},
        {"the run's first note late", runOf (5, {0.035}), {0.335, 0.4, 0.5, 0.6, 0.7}},
        // The neighbours three steps apart, or two and a half: a step lost beside the note.
        {"a step lost beside the note", {{0.3}, {0.4}, {0.55}, {0.7}, {0.8}, {0.9}}, {0.3, 0.4, 0.55, 0.7, 0.8, 0.9}},
        {"held notes at the same starts", runOf (6, {0, 0, 0.035}, 0.3), {0.3, 0.4, 0.535, 0.6, 0.7, 0.8}},
        {"a run of three", runOf (3, {0, 0.03}), {0.3, 0.43, 0.5}},
        // A rest after the second note leaves two runs too short to judge.
        {"a rest inside the run", {{0.3}, {0.4, 0.04}, {0.535}, {0.6}, {0.7}}, {0.3, 0.4, 0.535, 0.6, 0.7}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto notes = lineOf (row.reads);
        const auto before = notes;
        startLateRunNotesOnTheRunsPace (notes, 120.0);
        ASSERT_EQ (notes.size(), row.expectedStartSec.size()) << jobtest::describe (notes);
        for (size_t k = 0; k < notes.size(); ++k)
        {
            SCOPED_TRACE (k);
            EXPECT_NEAR (jobtest::startSec (notes[k]), row.expectedStartSec[k], 1e-9) << jobtest::describe (notes);
            // Only starts move: every note keeps its end unless the one after was moved to start before it.
            double end = jobtest::endSec (before[k]);
            if (k + 1 < notes.size() && notes[k + 1].startBeat != before[k + 1].startBeat)
                end = std::min (end, jobtest::startSec (notes[k + 1]));
            EXPECT_NEAR (jobtest::endSec (notes[k]), end, 1e-9) << jobtest::describe (notes);
            EXPECT_EQ (notes[k].midiNote, before[k].midiNote);
        }
    }
}

TEST (RunPaceStarts, TheNoteBeforeALateNoteEndsWhereItNowStarts)
{
    // Legato: the note before runs on to the late start, over the step the late note now takes.
    std::vector<Read> reads{{0.3, 0.1}, {0.4, 0.135}, {0.535, 0.065}, {0.6, 0.1}, {0.7, 0.09}};
    auto notes = lineOf (reads);
    startLateRunNotesOnTheRunsPace (notes, 120.0);
    ASSERT_EQ (notes.size(), 5u);
    EXPECT_NEAR (jobtest::startSec (notes[2]), 0.5, 1e-9) << jobtest::describe (notes);
    EXPECT_NEAR (jobtest::endSec (notes[1]), 0.5, 1e-9) << jobtest::describe (notes);
    EXPECT_NEAR (jobtest::endSec (notes[2]), 0.6, 1e-9) << jobtest::describe (notes);
}
