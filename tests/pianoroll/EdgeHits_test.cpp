/*
 * Checks which note's start or end edge the mouse takes, on a linear geometry where x is beats
 * times pixels per beat and a pitch row is 10 px high. endEdgeCandidate finds an end near the
 * pointer, and resolve then settles a start and an end that compete for one place.
 */
#include "pianoroll/mouse/EdgeHits.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    edges::Geometry geometry (float ppb)
    {
        edges::Geometry g;
        g.pixelsPerBeat = ppb;
        g.rowHeight = 10.0f;
        g.beatToX = [ppb] (double b) { return static_cast<float> (b * ppb); };
        g.pitchToY = [] (double p) { return static_cast<float> ((127.0 - p) * 10.0); };
        return g;
    }
    NoteData note (int id, int number, double start, double length)
    {
        NoteData n;
        n.id = id;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = length;
        return n;
    }
    // Pitch 60 maps to y 670, so this is y 675, and adding 10 leaves the row.
    constexpr float row60 = (127.0f - 60.0f) * 10.0f + 5.0f;
} // namespace

TEST (EdgeHits, EndToleranceIsThreeToSixPixels)
{
    struct
    {
        // The values fit 15 percent of the width held between 3 and 6: 30 px gives 4.5, while 5 px
        // would give 0.75 and is raised to 3.
        float width, tolerance;
    } cases[] = {{5, 3}, {20, 3}, {30, 4.5f}, {40, 6}, {400, 6}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (edges::endTolerance (c.width), c.tolerance) << c.width;

    const auto g = geometry (100.0f); // a one-beat note is 100 px wide: 6 px each side
    // The note ends at x 200, so 194 and 206 are the outermost hits and 193 misses.
    NoteSequence::NoteList notes{note (1, 60, 1.0, 1.0)};
    EXPECT_EQ (edges::endEdgeCandidate (notes, g, 194.0f, row60), 1);
    EXPECT_EQ (edges::endEdgeCandidate (notes, g, 206.0f, row60), 1);
    EXPECT_EQ (edges::endEdgeCandidate (notes, g, 193.0f, row60), -1);
    EXPECT_EQ (edges::endEdgeCandidate (notes, g, 200.0f, row60 + 10.0f), -1) << "another row";

    notes[0].pitchPoints = {{0.0, 0.0}, {1.0, 2.0}};
    EXPECT_EQ (edges::endEdgeCandidate (notes, g, 200.0f, row60), -1) << "curved notes resize by their tail instead";
}

TEST (EdgeHits, TouchingNotesSplitAtTheMidpoint)
{
    const auto g = geometry (100.0f);
    // The first ends at x 200, the second starts at x 202.
    const NoteSequence::NoteList notes{note (1, 60, 1.0, 1.0), note (2, 60, 2.02, 1.0)};
    // Start candidate first, then end candidate. The midpoint of 200 and 202 is 201, which already
    // belongs to the later note.
    const edges::Candidates both{2, 1};
    EXPECT_EQ (edges::resolve (notes, g, both, 200.5f).endNote, 1);
    EXPECT_EQ (edges::resolve (notes, g, both, 200.5f).startNote, -1);
    EXPECT_EQ (edges::resolve (notes, g, both, 201.0f).startNote, 2) << "on the midpoint: the later note's start";
    EXPECT_EQ (edges::resolve (notes, g, both, 201.0f).endNote, -1);

    const NoteSequence::NoteList apart{note (1, 60, 1.0, 1.0), note (2, 60, 2.05, 1.0)};
    const auto kept = edges::resolve (apart, g, both, 200.5f);
    EXPECT_EQ (kept.startNote, 2);
    EXPECT_EQ (kept.endNote, 1) << "5 px apart: both stay for the press to order";
}
