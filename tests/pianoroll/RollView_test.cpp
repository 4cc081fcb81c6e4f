#include "pianoroll/RollRig.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/core/RollView.h"

#include <gtest/gtest.h>

#include <limits>

using quillotone::RollView;

namespace
{
RollView defaultView (int width = 1000, int height = 600)
{
    RollView v;
    v.width = width;
    v.height = height;
    return v;
}
} // namespace

TEST (RollView, DefaultViewMapsBeatsAndRowsToPixels)
{
    const auto v = defaultView();
    EXPECT_FLOAT_EQ (v.getPixelsPerBeat(), 29.8125f); // 954 px over 32 beats
    EXPECT_FLOAT_EQ (v.getRowHeight(), 20.48f);       // 512 px over 25 rows
    EXPECT_FLOAT_EQ (v.beatToX (0.0), 46.0f);
    EXPECT_FLOAT_EQ (v.noteNumberToY (72), 88.0f);
    EXPECT_FLOAT_EQ (v.pitchToY (72.0), 88.0f);
    EXPECT_EQ (v.beatToXInt (1.5), 90); // 46 + 44.71875, truncated
    EXPECT_EQ (v.yToNoteNumber (88.0f), 72);
    EXPECT_EQ (v.yToNoteNumber (88.0f + 20.0f), 72);
    EXPECT_EQ (v.yToNoteNumber (88.0f + 20.6f), 71);
    EXPECT_NEAR (v.yToCentredPitch (88.0f + 10.24f), 72.0, 1e-5); // a row's centre rounds to its note
    EXPECT_FLOAT_EQ (v.semitoneSpanToPixels (2.0), -40.96f);
    EXPECT_NEAR (v.pixelsToSemitones (-40.96f), 2.0, 1e-6);
}

// Repaint columns for beats far outside the view (a host position hours away, a stale playhead)
// land on the view's edge plus its margin instead of an int the conversion cannot hold.
TEST (RollView, WholePixelColumnsStayInsideTheViewAndItsMargin)
{
    auto v = defaultView();
    const int lo = -RollView::viewPixelMargin, hi = 1000 + RollView::viewPixelMargin;
    const struct
    {
        double beat;
        int x;
    } cases[] = {
        { 1.5, 90 },                                      // inside: truncated as before
        { -1.0, 16 },                                     // just left of the grid, still on screen
        { 1.0e12, hi },                                   // beyond INT_MAX pixels to the right
        { -1.0e12, lo },                                  // and to the left
        { 1.0e300, hi },                                  // beyond the float range
        { -std::numeric_limits<double>::infinity(), lo },
        { std::numeric_limits<double>::quiet_NaN(), lo },
    };
    for (const auto& c : cases)
        EXPECT_EQ (v.beatToXInt (c.beat), c.x) << c.beat;
    v.zoomX = 1.0e6f; // a huge zoom moves a modest beat out of range too
    EXPECT_EQ (v.beatToXInt (40.0), hi);
}

TEST (RollView, RoundTripsAgreeToFloatPrecision)
{
    auto v = defaultView();
    v.scrollX = 3.25f;
    v.zoomX = 3.7f;
    for (double beat : { -2.0, 0.0, 0.333, 7.125, 31.9 })
        EXPECT_NEAR (v.xToBeat (v.beatToX (beat)), beat, 1e-4) << beat;
    for (double pitch : { 0.0, 59.5, 72.0, 127.0 })
        EXPECT_NEAR (v.yToPitch (v.pitchToY (pitch)), pitch, 1e-4) << pitch;
}

TEST (RollView, NoteNumberLimitsAndBlackKeys)
{
    const auto v = defaultView();
    EXPECT_EQ (v.yToNoteNumber (-5000.0f), 127); // above row 127: truncation toward zero, then the limit
    EXPECT_EQ (v.yToNoteNumber (50000.0f), 0);
    struct Case { int note; bool black; };
    for (auto c : { Case { 61, true }, Case { 60, false }, Case { 70, true }, Case { 71, false }, Case { -1, false },
                    Case { -11, false }, Case { 127, false }, Case { 66, true } })
        EXPECT_EQ (RollView::isBlackKey (c.note), c.black) << c.note;
    EXPECT_TRUE (v.isYOutsideRows (v.noteNumberToY (127) - 1.0f));
    EXPECT_FALSE (v.isYOutsideRows (v.noteNumberToY (0) + 1.0f));
    EXPECT_TRUE (v.isYOutsideRows (v.noteNumberToY (0) + v.getRowHeight()));
}

TEST (RollView, FoldedRowsArePiecewiseLinear)
{
    auto v = defaultView();
    v.setFoldedRows ({ 60, 72, 67 });
    ASSERT_EQ (v.foldedRows, (std::vector<int> { 72, 67, 60 }));
    EXPECT_NEAR (v.pitchToRowPosition (70.0), 0.4, 1e-12);
    EXPECT_NEAR (v.pitchToRowPosition (80.0), -8.0, 1e-12);
    EXPECT_NEAR (v.pitchToRowPosition (67.0), 1.0, 1e-12);
    EXPECT_NEAR (v.pitchToRowPosition (55.0), 7.0, 1e-12); // (n − 1) + (60 − 55)
    EXPECT_NEAR (v.rowPositionToPitch (3.0), 59.0, 1e-12);
    EXPECT_NEAR (v.rowPositionToPitch (0.4), 70.0, 1e-12);
    EXPECT_NEAR (v.rowPositionToPitch (-2.0), 74.0, 1e-12);
    EXPECT_EQ (v.rowToNoteNumber (1), 67);
    EXPECT_EQ (v.rowToNoteNumber (4), 58);
    EXPECT_EQ (v.rowToNoteNumber (-1), 73);
    // The row under a y is a folded row's note, and the centred pitch is that note.
    v.scrollY = 0.0f;
    const float row1 = v.noteNumberToY (67);
    EXPECT_EQ (v.yToNoteNumber (row1 + 1.0f), 67);
    EXPECT_EQ (v.yToCentredPitch (row1 + 1.0f), 67.0);
    EXPECT_EQ (v.yToNoteNumber (-1000.0f), 72);
    EXPECT_EQ (v.yToNoteNumber (10000.0f), 60);
    // Spans follow the folded axis: 72 → 67 is one row.
    EXPECT_NEAR (v.pitchSpanToPixels (72.0, -5.0), v.getRowHeight(), 1e-3);
    EXPECT_NEAR (v.pixelsToPitchSpan (72.0, v.getRowHeight()), -5.0, 1e-4);
}

TEST (RollView, ScrollClamps)
{
    auto v = defaultView();
    v.zoomY = 1.0f; // 128 visible rows over 128: a quarter screen of slack each way
    EXPECT_FLOAT_EQ (v.clampVerticalScroll (-100.0f), -32.0f);
    EXPECT_FLOAT_EQ (v.clampVerticalScroll (100.0f), 32.0f);
    EXPECT_FLOAT_EQ (v.clampVerticalScroll (5.0f), 5.0f);

    v.setFoldedRows ({ 60, 62, 64, 65, 67, 69, 71, 72, 74, 76 }); // 10 rows under 128 visible: bounds cross
    EXPECT_FLOAT_EQ (v.clampVerticalScroll (-100.0f), v.clampVerticalScroll (100.0f));
    EXPECT_FLOAT_EQ (v.clampVerticalScroll (0.0f), (-32.0f + (10.0f - 128.0f + 32.0f)) / 2.0f);

    auto h = defaultView();
    h.viewBeforeBarOne = true;
    EXPECT_FLOAT_EQ (h.clampHorizontalScroll (-100.0f, 32.0f), -8.0f);
    EXPECT_FLOAT_EQ (h.clampHorizontalScroll (100.0f, 32.0f), 32.0f);
    h.viewBeforeBarOne = false;
    EXPECT_FLOAT_EQ (h.clampHorizontalScroll (-1.0f, 32.0f), 0.0f);
    EXPECT_FLOAT_EQ (h.clampHorizontalScroll (5.0f, -3.0f), 0.0f); // a negative maximum never undercuts the minimum
}

TEST (RollView, CanvasLengthGrowsByWholeBarsAndNeverShrinks)
{
    struct Case { int numerator, denominator; double noteEnd; int expected; };
    for (auto c : { Case { 4, 4, 0.0, 64 }, Case { 4, 4, 30.0, 64 }, Case { 4, 4, 70.0, 104 }, Case { 7, 8, 70.0, 98 },
                    Case { 7, 8, 0.0, 64 }, Case { 3, 4, 61.0, 87 } })
    {
        auto v = defaultView();
        v.numerator = c.numerator;
        v.denominator = c.denominator;
        std::vector<NoteData> notes;
        if (c.noteEnd > 0.0)
        {
            NoteData n;
            n.startBeat = c.noteEnd - 1.0;
            n.lengthBeats = 1.0;
            notes.push_back (n);
        }
        EXPECT_EQ (v.computeCanvasLengthBeats (notes, 0.0), c.expected) << c.numerator << "/" << c.denominator << " " << c.noteEnd;
        // Removing the notes does not shrink the canvas again.
        EXPECT_EQ (v.computeCanvasLengthBeats ({}, 0.0), c.expected);
    }
    EXPECT_DOUBLE_EQ (defaultView().beatsPerBar(), 4.0);
    auto seven = defaultView();
    seven.numerator = 7;
    seven.denominator = 8;
    EXPECT_DOUBLE_EQ (seven.beatsPerBar(), 3.5);
    EXPECT_FLOAT_EQ (defaultView().getMaxZoomX(), 128.0f);

    // Scrolling right extends the canvas to the view's end plus 4 beats, in whole bars.
    auto scrolled = defaultView();
    scrolled.scrollX = 60.0f;
    EXPECT_EQ (scrolled.computeCanvasLengthBeats ({}, 0.0), 96); // ceil((32 + 60 + 4) / 4) × 4
}

TEST (RollView, TopBarFollowsTheInterfaceScale)
{
    struct Case { float scale; bool optionalRow; int nav, timeline, top; };
    for (auto c : { Case { 1.0f, true, 40, 26, 88 }, Case { 1.5f, true, 60, 39, 121 }, Case { 1.5f, false, 60, 39, 99 },
                    Case { 1.25f, true, 50, 32, 104 } })
    {
        RollView v;
        v.layoutTopBar (c.scale, c.optionalRow);
        EXPECT_EQ (v.navBarHeight, c.nav) << c.scale;
        EXPECT_EQ (v.timelineHeight, c.timeline) << c.scale;
        EXPECT_EQ (v.noteAreaTop, c.top) << c.scale;
    }
}

TEST (RollView, NoteAreaMakesRoomForTheRevealedExpressionPanel)
{
    auto v = defaultView();
    auto area = v.getNoteArea();
    EXPECT_FLOAT_EQ (area[0], 46.0f);
    EXPECT_FLOAT_EQ (area[1], 88.0f);
    EXPECT_FLOAT_EQ (area[2], 954.0f);
    EXPECT_FLOAT_EQ (area[3], 600.0f - 40.0f - 88.0f);
    v.expressionPanelReveal = 0.5f; // smoothstep 0.5 → half of 168 px
    EXPECT_FLOAT_EQ (v.getNoteArea()[3], 600.0f - 40.0f - 88.0f - 84.0f);
    v.expressionPanelReveal = 1.0f;
    EXPECT_FLOAT_EQ (v.getNoteArea()[3], 600.0f - 40.0f - 88.0f - 168.0f);
}

TEST (RollView, TranspositionFollowsOnlyWhenTheSelectionLeavesTheView)
{
    auto v = defaultView();
    v.scrollY = 43.0f; // rows 84 .. 60 visible
    EXPECT_EQ (v.visibleTopNote(), 84);
    EXPECT_EQ (v.visibleBottomNote(), 60);
    using quillotone::shouldFollowTransposition;
    EXPECT_FALSE (shouldFollowTransposition (v, 1, 62, 64, 63, 65)); // stays in view
    EXPECT_TRUE (shouldFollowTransposition (v, 1, 62, 64, 50, 52));  // left it downwards
    EXPECT_TRUE (shouldFollowTransposition (v, 1, 80, 82, 86, 88));  // left it upwards
    EXPECT_FALSE (shouldFollowTransposition (v, 0, 62, 64, 20, 22));
    EXPECT_TRUE (shouldFollowTransposition (v, 2, 62, 64, 63, 65));
    EXPECT_FALSE (shouldFollowTransposition (v, 1, 10, 12, 11, 13)); // moving up but still below the view
}

TEST (RollRoll, FirstUsableSizeCentresOnceAndKeepsARestoredScroll)
{
    rollrig::RollRig rig (1000, 0);
    EXPECT_FLOAT_EQ (rig.view().scrollY, 55.0f); // height 0 does not centre
    EXPECT_FALSE (rig->getState().initialScrollDone);
    rig->setSize (1000, 600);
    EXPECT_FLOAT_EQ (rig.view().scrollY, 43.0f);
    rig.view().scrollY = 55.0f;
    rig->setSize (1000, 700);
    EXPECT_FLOAT_EQ (rig.view().scrollY, 55.0f); // only once

    rollrig::RollRig restored (1000, 0);
    restored.view().scrollY = 20.0f;
    restored->setSize (1000, 600);
    EXPECT_FLOAT_EQ (restored.view().scrollY, 20.0f);

    // Everything fits at zoom 1: the clamp still holds, so the centred scroll is 55 − 64 + 0.5.
    rollrig::RollRig wide (1000, 0);
    wide.view().zoomY = 1.0f;
    wide->setSize (1000, 600);
    EXPECT_FLOAT_EQ (wide.view().scrollY, -8.5f);

    // Only when the bounds cross (over twice as many visible rows as rows) both become their mean:
    // 25 visible over three folded rows gives -6.25 and 3 - 25 + 6.25 = -15.75, so -11.
    rollrig::RollRig folded (1000, 0);
    folded.view().setFoldedRows ({ 72, 67, 60 });
    folded->setSize (1000, 600);
    EXPECT_FLOAT_EQ (folded.view().scrollY, -11.0f);
}

TEST (RollRoll, HostedDialogsStayInsideTheNoteArea)
{
    rollrig::RollRig rig (1000, 600);
    juce::Component dialog, plain;
    quillotone::markAsHostedNoteDialog (dialog);
    rig->addAndMakeVisible (dialog);
    rig->addAndMakeVisible (plain);

    dialog.setBounds (-40, 20, 200, 100); // off the left and above the note area
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 88, 200, 100));
    dialog.setBounds (900, 560, 200, 100); // past the right (1000 − 52) and the bottom
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (748, 500, 200, 100));
    dialog.setBounds (10, 10, 990, 100); // wider than the free area: left alone
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (10, 10, 990, 100));
    plain.setBounds (-40, 0, 50, 50); // not a hosted dialog
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (-40, 0, 50, 50));

    // Shrinking the roll pulls the dialog back in.
    dialog.setBounds (700, 400, 200, 100);
    rig->setSize (800, 500);
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (548, 400, 200, 100));
}

TEST (RollView, KeyColumnEdgeAndWidth)
{
    auto v = defaultView();
    const juce::Rectangle<float> none;
    struct Case { float x, y; bool over; };
    for (auto c : { Case { 40.0f, 200.0f, true }, Case { 45.9f, 200.0f, true }, Case { 46.0f, 200.0f, false },
                    Case { 39.9f, 200.0f, false }, Case { 42.0f, 87.0f, false }, Case { 42.0f, 559.0f, true },
                    Case { 42.0f, 560.0f, false } })
        EXPECT_EQ (v.isOverKeyboardResizeEdge (c.x, c.y, none), c.over) << c.x << "," << c.y;
    EXPECT_FALSE (v.isOverKeyboardResizeEdge (42.0f, 300.0f, { 30.0f, 290.0f, 20.0f, 20.0f })); // the strip's buttons win

    v.updateKeyColumnWidth ({ 20.0f, 61.5f }, 0);
    EXPECT_EQ (v.keyColumnWidth, 71);
    v.updateKeyColumnWidth ({}, 0);
    EXPECT_EQ (v.keyColumnWidth, 46);
    v.updateKeyColumnWidth ({ 100.0f }, 30); // a user width replaces it
    EXPECT_EQ (v.keyColumnWidth, 30);
}
