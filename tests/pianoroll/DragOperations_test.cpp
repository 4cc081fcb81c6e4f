/*
 * Checks the arithmetic behind piano-roll drags: pitch stepping, row offsets, zoom about an
 * anchor, handle and slider limits, and the clean-up when a drag ends. The tests call free
 * functions directly, without a roll or pointer events, and compare the returned value or what was
 * written to a local sequence or settings object. Case tables cover the pure rules. The stateful
 * tests go step by step on one PitchDrag, marking stroke or set of panel drags, so their later
 * expectations depend on the earlier calls.
 */
#include "pianoroll/mouse/DragOperations.h"
#include "pianoroll/mouse/PitchDragSteps.h"
#include "pianoroll/mouse/RollServices.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::drag;
using namespace quillotone;
namespace drag = quillotone::drag;

namespace
{
    // The fields note and micro are compared only when applies is true, so the rows that expect no
    // step leave them at 0.
    struct FineCase
    {
        const char* name;
        FinePitchInput in;
        bool applies;
        int note;
        double micro;
    };

    // Starts from note 60 with the remaining fields at their defaults; a case sets further fields
    // on the returned copy.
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
    // The curve offset already applied is taken out of the delta before the micro pitch is added:
    // -0.2 - 0.2 - 0.2 = -0.6. The nearest row is then 59, which leaves 0.4.
    auto carried = fine (-0.2);
    carried.microPitch = -0.2;
    carried.accumulatedCurveOffset = 0.2;
    // 127 + 0.9 would round to row 128, so the note stays on 127 and the rest is cut to 0.5.
    auto top = fine (0.9);
    top.noteNumber = 127;

    // The total is split into the nearest row and a remainder: 60 + 0.7 is row 61 less 0.3. Where
    // the row may not change, the remainder stops at half a semitone, so 0.7 ends as 0.5.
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
        // ASSERT leaves the whole test at a mismatch, so r is read below only when a step was both
        // expected and returned.
        ASSERT_EQ (r.has_value(), c.applies);
        if (!r)
            continue;
        EXPECT_EQ (r->noteNumber, c.note);
        EXPECT_NEAR (r->microPitch, c.micro, 1e-9);
    }
}

// The same 0.7 step, now written through to the sequence: row and remainder change while the start
// beat stays. An id that is not in the sequence yields false.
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
    // With a table, the offset counts entries rather than semitones: from 12 at index 1, two rows
    // up is index 3, note 19. Outside the table each further row is one note, so 19 plus 2 gives
    // 21 and 10 minus 3 gives 7.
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
        // A default-constructed NoteSnap means no snapping. With the snap, 60 + 3 = 63 goes up to
        // 64.
        EXPECT_EQ (dragNoteToRowOffset (c.start, c.offset, c.table, c.startRow, c.snap ? NoteSnap (up) : NoteSnap{}),
                   c.expected);
    }
}

TEST (DragOperations, DragNoteToPitchSplitsTheSnappedPitch)
{
    NoteSequence seq;
    const int id = seq.addNote (60, 0.0, 1.0);
    // 60 + 1.6 = 61.6, times 3 is 184.8, which rounds to 185 and gives 61.667. Snapping has to
    // come before the split into note 62 and micro pitch -0.333; splitting the raw pitch would
    // leave -0.4.
    const PitchSnap thirdTones = [] (double p) { return std::round (p * 3.0) / 3.0; };
    dragNoteToPitch (seq, id, 60, 0.0, 1.6, 4.0, thirdTones);
    const auto n = seq.findNote (id);
    EXPECT_EQ (n->noteNumber, 62);
    EXPECT_NEAR (n->microPitch, 61.0 + 2.0 / 3.0 - 62.0, 1e-9);
    EXPECT_DOUBLE_EQ (n->startBeat, 4.0);
}

TEST (DragOperations, HorizontalZoomKeepsTheAnchorBeatWithinLimits)
{
    // Ignores its argument and gives a constant 256 beats, so the visible span is simply 256 /
    // zoom.
    const auto canvas = [] (double) { return 256.0; };
    const double keyWidth = 60.0, gridWidth = 800.0, anchorX = 460.0; // halfway across the grid
    const HorizontalView start{4.0, 32.0};                               // 64 beats visible
    // The beat under the anchor: 400 px at 12.5 px per beat is 32 beats, plus the scroll of 32
    // makes 64.
    const double anchorBeat = (anchorX - keyWidth) / (gridWidth / 64.0) + 32.0;

    // The amount is relative: 4 * (1 + 1.0) = 8, which shows 32 beats. The anchor is then 16 beats
    // into the view, so the scroll must become 48 to keep beat 64 under it.
    const auto in = zoomHorizontallyAt (start, 1.0, anchorX, keyWidth, gridWidth, canvas, false);
    EXPECT_DOUBLE_EQ (in.zoom, 8.0);
    const double visible = 256.0 / in.zoom;
    EXPECT_NEAR ((anchorX - keyWidth) / (gridWidth / visible) + in.scroll, anchorBeat, 1e-9);

    // 4 * 0.1 = 0.4 is raised to 1, the whole canvas in view; 4 * 1001 is cut to 256, a single
    // beat in view.
    EXPECT_DOUBLE_EQ (zoomHorizontallyAt (start, -0.9, anchorX, keyWidth, gridWidth, canvas, false).zoom, 1.0);
    EXPECT_DOUBLE_EQ (zoomHorizontallyAt (start, 1000.0, anchorX, keyWidth, gridWidth, canvas, false).zoom, 256.0);

    // Near the start the scroll clamp moves the anchor: never before 0, or a quarter view with the setting.
    const HorizontalView early{4.0, 0.0};
    // Zoom 2 shows 128 beats with the anchor 64 beats in. Keeping beat 32 there needs a scroll of
    // -32, which is cut to 0 without the setting and just reaches the limit of a quarter view with
    // it.
    EXPECT_DOUBLE_EQ (zoomHorizontallyAt (early, -0.5, anchorX, keyWidth, gridWidth, canvas, false).scroll, 0.0);
    const auto before = zoomHorizontallyAt (early, -0.5, anchorX, keyWidth, gridWidth, canvas, true);
    EXPECT_DOUBLE_EQ (before.scroll, -(256.0 / 2.0) / 4.0);
}

TEST (DragOperations, VerticalZoomClampsAndCentresAnEmptyRange)
{
    // 128 rows at zoom 0.5 leave room for 256, so no scroll can fill the view; (128 - 256) / 2 =
    // -64 leaves equal space on both sides.
    const auto wide = zoomVerticallyAt ({1.0, 0.0}, -0.5, 64.0, 0.5, 128);
    EXPECT_DOUBLE_EQ (wide.zoom, 0.5);
    EXPECT_DOUBLE_EQ (wide.scroll, -64.0); // 256 rows shown around 128: centred
    const auto narrowest = zoomVerticallyAt ({1.0, 0.0}, -0.9, 64.0, 0.5, 128);
    EXPECT_DOUBLE_EQ (narrowest.zoom, 0.5);
    EXPECT_DOUBLE_EQ (narrowest.scroll, -64.0);
    // Zoom 8 shows 16 rows. Pitch 70 stays a quarter of the way in, 4 rows, so the scroll is 66.
    const auto close = zoomVerticallyAt ({4.0, 0.0}, 1.0, 70.0, 0.25, 128);
    EXPECT_DOUBLE_EQ (close.zoom, 8.0);
    EXPECT_DOUBLE_EQ (close.scroll, 70.0 - 16.0 * 0.25);
    // 40 * 2 = 80 exceeds the upper zoom limit.
    EXPECT_DOUBLE_EQ (zoomVerticallyAt ({40.0, 0.0}, 1.0, 70.0, 0.25, 128).zoom, 42.0);
}

TEST (DragOperations, HandleLimitSliderFractionAndInsertRule)
{
    // The limit applies to dx, not to the length of the vector: dx 10 with limit 5 halves both
    // parts to 5 and 2. A negative limit acts as 0, which collapses a slanted handle but leaves a
    // vertical one whole, since dx 0 needs no scaling.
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
    // A track of zero width still gives a finite fraction: one pixel past its left edge counts as
    // full.
    EXPECT_DOUBLE_EQ (sliderFraction (101, 100, 0), 1.0);

    // A point may go in wherever another point follows, even into a gap of 0.001. The last index
    // and one beyond the vector are refused.
    std::vector<PitchPoint> pts (3);
    pts[0].time = 0.0;
    pts[1].time = 0.999;
    pts[2].time = 1.0;
    EXPECT_TRUE (canInsertAfter (pts, 0));
    EXPECT_TRUE (canInsertAfter (pts, 1));
    EXPECT_FALSE (canInsertAfter (pts, 2));
    EXPECT_FALSE (canInsertAfter (pts, 9));
}

TEST (DragOperations, APitchDragRestoresStartOffsetsUntilNotesMoveAndShiftsCurvesInFineMode)
{
    NoteSequence seq;
    const int main = seq.addNote (60, 0.0, 1.0);
    const int other = seq.addNote (64, 0.0, 1.0);
    const int curved = seq.addNote (67, 0.0, 1.0);
    seq.insertPitchPoint (curved, 0.5, 1.0);

    drag::PitchDrag d;
    d.mainNoteId = main;
    d.notesInDrag = 3;
    d.mainStartOffset = 0.9; // ignored: three notes are dragged, the map holds the main note too
    // The main note has 0.25 here and 0.9 in mainStartOffset, so the lookups below show which
    // source was used.
    d.startOffsets = {{main, 0.25}, {other, -0.2}, {curved, 0.3}};
    EXPECT_EQ (drag::findDragStartOffset (d, main), 0.25);
    d.notesInDrag = 1;
    EXPECT_EQ (drag::findDragStartOffset (d, main), 0.9);
    EXPECT_FALSE (drag::findDragStartOffset (d, 99).has_value());
    d.notesInDrag = 3;

    // While moved is still false, applying the drag puts each plain note's start offset back as
    // its micro pitch.
    for (int id : {main, other, curved})
        drag::applyPitchDragToNote (seq, d, id);
    EXPECT_DOUBLE_EQ (seq.findNote (main)->microPitch, 0.25);
    EXPECT_DOUBLE_EQ (seq.findNote (other)->microPitch, -0.2);
    EXPECT_DOUBLE_EQ (seq.findNote (curved)->microPitch, 0.0) << "a curved note keeps its curve's pitch";

    d.moved = true;
    drag::applyPitchDragToNote (seq, d, main);
    EXPECT_TRUE (d.notesMoved);
    EXPECT_DOUBLE_EQ (seq.findNote (main)->microPitch, 0.0) << "once notes moved the offset goes";

    // Fine mode: plain notes step by the rule, curved notes shift their points.
    d.finePitchMode = true;
    d.delta = 0.9;
    // With no start offset to find, the note's own micro pitch counts, here the -0.2 set earlier:
    // 64 - 0.2 + 0.9 = 64.7, stored as 65 and -0.3.
    d.startOffsets.clear();
    d.notesInDrag = 2;
    drag::applyPitchDragToNote (seq, d, other);
    EXPECT_EQ (seq.findNote (other)->noteNumber, 65);
    EXPECT_NEAR (seq.findNote (other)->microPitch, -0.3, 1e-9) << "-0.2 + 0.9 is one up and -0.3";
    const double before = seq.findNote (curved)->pitchPoints[0].value;
    drag::applyPitchDragToNote (seq, d, curved);
    EXPECT_NEAR (seq.findNote (curved)->pitchPoints[0].value, before + 0.9, 1e-9);

    // Undoing the curve offset shifts the points back by what was accumulated.
    d.accumulatedCurveOffset = 0.9;
    EXPECT_TRUE (drag::undoCurveOffset (seq, d, curved));
    EXPECT_NEAR (seq.findNote (curved)->pitchPoints[0].value, before, 1e-9);
    EXPECT_FALSE (drag::undoCurveOffset (seq, d, other)) << "a plain note takes the fine rule instead";
}

TEST (DragOperations, CcPointsUnderANoteMarksAndDesignSliderEnds)
{
    NoteSequence seq;
    const int lane = seq.addCCLane (1, "Mod", 0);
    for (double t : {0.5, 1.0, 1.5, 2.0, 3.5})
        seq.insertCCPoint (lane, t, 0.5);
    const int id = seq.addNote (60, 1.0, 1.0);
    std::vector<NoteSequence::CCPointRef> moving;
    // Both ends count: a note from 1.0 to 2.0 takes the points at 1.0, 1.5 and 2.0. The second
    // call appends without clearing, so the point at 3.5 makes four.
    drag::collectCcPointsUnderNote (seq, lane, id, 1.0, moving);
    ASSERT_EQ (moving.size(), 3u);
    EXPECT_DOUBLE_EQ (moving.front().time, 1.0);
    EXPECT_DOUBLE_EQ (moving.back().time, 2.0);
    drag::collectCcPointsUnderNote (seq, lane, 999, 3.0, moving); // gone: one beat
    EXPECT_EQ (moving.size(), 4u);

    // The set keeps the ids already handled, so a pointer crossing a note repeatedly marks it
    // once. The result is true only for a newly marked note, and -1 from find means no note is
    // there.
    std::set<int> stroke;
    std::vector<int> marked;
    const auto find = [] (float x, float) { return x < 10.0f ? 7 : -1; };
    const auto mark = [&marked] (int n) { marked.push_back (n); };
    EXPECT_TRUE (drag::markNoteAt (5, 5, find, stroke, mark));
    EXPECT_FALSE (drag::markNoteAt (6, 5, find, stroke, mark)) << "already in this stroke";
    EXPECT_FALSE (drag::markNoteAt (50, 5, find, stroke, mark));
    EXPECT_EQ (marked, std::vector<int> ({7}));

    const auto a = juce::Rectangle<float> (0, 0, 10, 10), b = a.translated (0, 20), c = a.translated (0, 40);
    EXPECT_EQ (drag::draggedMpeDefaultSliderRect (1, a, b, c), b);
    // An index beyond the three rectangles ends at the last one.
    EXPECT_EQ (drag::draggedMpeDefaultSliderRect (5, a, b, c), c);

    std::map<juce::String, float> tones;
    float shading = 2.7f;
    int saves = 0;
    drag::DesignPanelDrags drags;
    drags.gridTone = drags.shading = true;
    drags.otherSliders[2] = true;
    drags.pressedButtons[1] = 1;
    // The settings point at the locals above, which must outlive them. Ending the drags limits
    // -1.4 to -1 and 2.7 to 2, clears the flags and saves once for the whole set.
    drag::DesignPanelSettings settings{"Midnight", -1.4f, &tones, &shading, [&saves] { ++saves; }};
    EXPECT_TRUE (drag::endDesignPanelDrags (drags, settings));
    EXPECT_EQ (tones["Midnight"], -1.0f);
    EXPECT_EQ (shading, 2.0f);
    EXPECT_EQ (saves, 1);
    EXPECT_FALSE (drags.otherSliders[2] || drags.pressedButtons[1] != 0);
    EXPECT_FALSE (drag::endDesignPanelDrags (drags, settings)) << "nothing dragged: nothing saved";
    EXPECT_EQ (saves, 1);
}

TEST (RollServices, LoopRangeAndTheNotesEndInWholeBars)
{
    RollState state;
    juce::String said;
    // The start is raised to 0 before the end is worked out, so the end becomes max(-1.5, 0 + 1) =
    // 1.
    setLoopRange (state, -2.0, -1.5, [&said] (const juce::String& t, int ms) { said = t + "|" + juce::String (ms); });
    EXPECT_EQ (state.loopStart, 0.0);
    EXPECT_EQ (state.loopEnd, 1.0) << "at least a beat after the clamped start";
    EXPECT_TRUE (state.loopOn);
    EXPECT_EQ (said, "Loop 0.00 - 1.00 b|4000");
    setLoopRange (state, 4.0, 8.5, [&said] (const juce::String& t, int) { said = t; });
    EXPECT_EQ (said, "Loop 4.00 - 8.50 b");

    NoteSequence seq;
    EXPECT_EQ (getNotesEndInWholeBars (seq.getNotes(), 4.0), 16.0) << "four bars without notes";
    seq.addNote (60, 3.0, 1.0);
    // An end exactly on a bar line adds no bar. The next note ends at 4.25, which needs two bars:
    // 8 beats with bars of 4, 6 with bars of 3.
    EXPECT_EQ (getNotesEndInWholeBars (seq.getNotes(), 4.0), 4.0);
    seq.addNote (60, 4.0, 0.25);
    EXPECT_EQ (getNotesEndInWholeBars (seq.getNotes(), 4.0), 8.0);
    EXPECT_EQ (getNotesEndInWholeBars (seq.getNotes(), 3.0), 6.0);

    int restarts = 0;
    juce::String line;
    // The restart callback must run exactly once; the logged line only has to contain something.
    logRestartAudition ([&restarts] { ++restarts; }, [&line] (const juce::String& l) { line = l; });
    EXPECT_EQ (restarts, 1);
    EXPECT_FALSE (line.isEmpty());
}
