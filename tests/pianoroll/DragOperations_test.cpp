#include "pianoroll/mouse/DragOperations.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::drag;

namespace
{
    struct FineCase
    {
        const char* name;
        FinePitchInput in;
        bool applies;
        int note;
        double micro;
    };

    FinePitchInput fine (double delta, bool scaleSnap = false)
    {
        FinePitchInput in;
        in.noteNumber = 60;
        in.delta = delta;
        in.twelveToneScaleSnap = scaleSnap;
        return in;
    }
} // namespace

TEST (DragOperations, FinePitchStepsToNeighboursOrClamps)
{
    auto withOffset = fine (0.4);
    withOffset.startOffset = 0.3;
    auto curved = fine (0.2);
    curved.hasPitchPoints = true;
    auto ctrl = fine (0.2);
    ctrl.ctrlHeld = true;
    auto carried = fine (-0.2);
    carried.microPitch = -0.2;
    carried.accumulatedCurveOffset = 0.2;
    auto top = fine (0.9);
    top.noteNumber = 127;

    const FineCase cases[] = {
        {"plain note up one with the rest below", fine (0.7), true, 61, -0.3},
        {"12-tone scale snap keeps the row", fine (0.7, true), true, 60, 0.5},
        {"down one", fine (-0.8), true, 59, 0.2},
        {"start offset plus delta", withOffset, true, 61, -0.3},
        {"without start offset: delta less curve offset plus micro", carried, true, 59, 0.4},
        {"a pitch curve is not fine-stepped", curved, false, 0, 0},
        {"Ctrl turns it off", ctrl, false, 0, 0},
        {"no row above 127", top, true, 127, 0.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = finePitchStep (c.in);
        ASSERT_EQ (r.has_value(), c.applies);
        if (!r)
            continue;
        EXPECT_EQ (r->noteNumber, c.note);
        EXPECT_NEAR (r->microPitch, c.micro, 1e-9);
    }
}

TEST (DragOperations, FinePitchWritesTheStoredNote)
{
    NoteSequence seq;
    const int id = seq.addNote (60, 2.0, 1.0);
    ASSERT_TRUE (applyFinePitchDelta (seq, id, fine (0.7)));
    const auto n = seq.findNote (id);
    EXPECT_EQ (n->noteNumber, 61);
    EXPECT_NEAR (n->microPitch, -0.3, 1e-9);
    EXPECT_DOUBLE_EQ (n->startBeat, 2.0);
    EXPECT_FALSE (applyFinePitchDelta (seq, 999, fine (0.7)));
}

TEST (DragOperations, RowOffsetClampsSnapsAndFollowsTunedRows)
{
    const auto up = [] (int n) { return n % 2 == 0 ? n : n + 1; }; // a scale of even notes, rounding up
    const std::vector<int> rows{10, 12, 15, 19};
    struct Case
    {
        const char* name;
        int start, offset;
        std::vector<int> table;
        int startRow;
        bool snap;
        int expected;
    } cases[] = {
        {"plain offset", 60, 5, {}, 0, false, 65},
        {"clamped below", 3, -10, {}, 0, false, 0},
        {"clamped above", 120, 30, {}, 0, false, 127},
        {"scale snapped", 60, 3, {}, 0, true, 64},
        {"tuned row inside the table", 12, 2, rows, 1, false, 19},
        {"past the table's top continues linearly", 19, 2, rows, 3, false, 21},
        {"below the table's bottom", 10, -3, rows, 0, false, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (dragNoteToRowOffset (c.start, c.offset, c.table, c.startRow, c.snap ? NoteSnap (up) : NoteSnap{}),
                   c.expected);
    }
}

TEST (DragOperations, DragNoteToPitchSplitsTheSnappedPitch)
{
    NoteSequence seq;
    const int id = seq.addNote (60, 0.0, 1.0);
    const PitchSnap thirdTones = [] (double p) { return std::round (p * 3.0) / 3.0; };
    dragNoteToPitch (seq, id, 60, 0.0, 1.6, 4.0, thirdTones);
    const auto n = seq.findNote (id);
    EXPECT_EQ (n->noteNumber, 62);
    EXPECT_NEAR (n->microPitch, 61.0 + 2.0 / 3.0 - 62.0, 1e-9);
    EXPECT_DOUBLE_EQ (n->startBeat, 4.0);
}

TEST (DragOperations, HorizontalZoomKeepsTheAnchorBeatWithinLimits)
{
    const auto canvas = [] (double) { return 256.0; };
    const double keyWidth = 60.0, gridWidth = 800.0, anchorX = 460.0; // halfway across the grid
    const HorizontalView start{4.0, 32.0};                               // 64 beats visible
    const double anchorBeat = (anchorX - keyWidth) / (gridWidth / 64.0) + 32.0;

    const auto in = zoomHorizontallyAt (start, 1.0, anchorX, keyWidth, gridWidth, canvas, false);
    EXPECT_DOUBLE_EQ (in.zoom, 8.0);
    const double visible = 256.0 / in.zoom;
    EXPECT_NEAR ((anchorX - keyWidth) / (gridWidth / visible) + in.scroll, anchorBeat, 1e-9);

    EXPECT_DOUBLE_EQ (zoomHorizontallyAt (start, -0.9, anchorX, keyWidth, gridWidth, canvas, false).zoom, 1.0);
    EXPECT_DOUBLE_EQ (zoomHorizontallyAt (start, 1000.0, anchorX, keyWidth, gridWidth, canvas, false).zoom, 256.0);

    // Near the start the scroll clamp moves the anchor: never before 0, or a quarter view with the setting.
    const HorizontalView early{4.0, 0.0};
    EXPECT_DOUBLE_EQ (zoomHorizontallyAt (early, -0.5, anchorX, keyWidth, gridWidth, canvas, false).scroll, 0.0);
    const auto before = zoomHorizontallyAt (early, -0.5, anchorX, keyWidth, gridWidth, canvas, true);
    EXPECT_DOUBLE_EQ (before.scroll, -(256.0 / 2.0) / 4.0);
}

TEST (DragOperations, VerticalZoomClampsAndCentresAnEmptyRange)
{
    const auto wide = zoomVerticallyAt ({1.0, 0.0}, -0.5, 64.0, 0.5, 128);
    EXPECT_DOUBLE_EQ (wide.zoom, 0.5);
    EXPECT_DOUBLE_EQ (wide.scroll, -64.0); // 256 rows shown around 128: centred
    const auto narrowest = zoomVerticallyAt ({1.0, 0.0}, -0.9, 64.0, 0.5, 128);
    EXPECT_DOUBLE_EQ (narrowest.zoom, 0.5);
    EXPECT_DOUBLE_EQ (narrowest.scroll, -64.0);
    const auto close = zoomVerticallyAt ({4.0, 0.0}, 1.0, 70.0, 0.25, 128);
    EXPECT_DOUBLE_EQ (close.zoom, 8.0);
    EXPECT_DOUBLE_EQ (close.scroll, 70.0 - 16.0 * 0.25);
    EXPECT_DOUBLE_EQ (zoomVerticallyAt ({40.0, 0.0}, 1.0, 70.0, 0.25, 128).zoom, 42.0);
}

TEST (DragOperations, HandleLimitSliderFractionAndInsertRule)
{
    struct
    {
        double dx, dy, limit, ex, ey;
    } handles[] = {{10, 4, 5, 5, 2}, {-10, 4, 5, -5, 2}, {3, 4, 5, 3, 4}, {10, 4, -1, 0, 0}, {0, 7, -1, 0, 7}};
    for (const auto& h : handles)
    {
        const auto r = limitHandleLength (h.dx, h.dy, h.limit);
        EXPECT_DOUBLE_EQ (r.dx, h.ex);
        EXPECT_DOUBLE_EQ (r.dy, h.ey);
    }
    EXPECT_DOUBLE_EQ (sliderFraction (150, 100, 200), 0.25);
    EXPECT_DOUBLE_EQ (sliderFraction (50, 100, 200), 0.0);
    EXPECT_DOUBLE_EQ (sliderFraction (101, 100, 0), 1.0);

    std::vector<PitchPoint> pts (3);
    pts[0].time = 0.0;
    pts[1].time = 0.999;
    pts[2].time = 1.0;
    EXPECT_TRUE (canInsertAfter (pts, 0));
    EXPECT_TRUE (canInsertAfter (pts, 1));
    EXPECT_FALSE (canInsertAfter (pts, 2));
    EXPECT_FALSE (canInsertAfter (pts, 9));
}
