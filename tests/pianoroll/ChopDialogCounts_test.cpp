// The chop dialog's note-value boxes (the slice count each offers at each feel), its timing line,
// and the slice count's range.

#include "pianoroll/dialogs/ChopDialog.h"

#include <gtest/gtest.h>

using namespace quillotone;

TEST (ChopDialogCounts, EachNoteValueBoxOffersTheNoteOverItsBeatsAtTheFeel)
{
    struct Row
    {
        int feel;
        int counts[4]; // 1/4, 1/8, 1/16, 1/32
    };
    // A 3-beat note; with Trip "1/4" is 4.5 slices, rounded half away from zero.
    const Row rows[] = { { 0, { 3, 6, 12, 24 } }, { 1, { 5, 9, 18, 36 } }, { 2, { 2, 4, 8, 16 } } };
    ChopDialog d;
    d.noteLengthBeats = 3.0;
    for (const auto& row : rows)
    {
        d.feel = row.feel;
        for (int box = 0; box < 4; ++box)
            EXPECT_EQ (d.quickSliceCount (box), row.counts[box]) << "feel " << row.feel << ", box " << box;
    }
    d.feel = 0;
    EXPECT_EQ (d.quickSliceCount (9), d.quickSliceCount (3)) << "boxes past the last are the last";
}

TEST (ChopDialogCounts, TheTimingLineAndTheSliceRange)
{
    ChopDialog d;
    d.noteLengthBeats = 4.0;
    d.tempoBpm = 120.0;
    d.setSlices (4);
    EXPECT_EQ (d.timingLine(), "4.00 beats  |  4 slices  |  1.000 beats each  |  500.0 ms at 120.0 BPM");
    d.noteLengthBeats = 3.0;
    d.tempoBpm = 90.0;
    d.setSlices (8);
    EXPECT_EQ (d.timingLine(), "3.00 beats  |  8 slices  |  0.375 beats each  |  250.0 ms at 90.0 BPM");
    d.setSlices (300);
    EXPECT_EQ ((int) d.slices, 256);
    d.setSlices (1);
    EXPECT_EQ ((int) d.slices, 2);
}
