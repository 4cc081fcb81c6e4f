/*
 * Exercises what the roll draws over its notes by writing tool, selection, scroll or camera path
 * straight into the view's state, painting into an image, and then reading the rectangles that the
 * paint recorded or the pixels it left. Notes go into the rig's sequence first and reach the roll
 * through resyncFromSequence, so that call has to come before the paint. The vibrato test skips
 * the rig and calls the box geometry directly, and the marker test asks the hit test without
 * painting. The pill tests also depend on a process-wide setting, which a small guard object holds
 * at a known value and puts back.
 */
#include "RollRig.h"

#include "pianoroll/mouse/BoxGeometry.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <iostream>

// The note box's warp pill and where it sits, the box cut by the view, boxes widened by LFOs, and
// the play-start marker's grab zones.

using rollrig::RollRig;
using namespace quillotone;

namespace
{
    constexpr int highlightTool = 2;

    // The four floats come as x, y, width and height, the order the Rectangle constructor takes.
    juce::Rectangle<float> visibleArea (RollRig& rig)
    {
        const auto a = rig.view().getNoteArea();
        return {a[0], a[1], a[2], a[3]};
    }

    // AppSettings is one shared instance that outlives a test, so a dismissal left behind would
    // hide the pill in whichever test runs next. The destructor puts the value back even when a
    // failed ASSERT returns early.
    struct WarpHintSetting
    {
        // A member initialiser runs before the constructor's body, so this holds the value from
        // before it was forced to false.
        bool before = AppSettings::instance().warpHintDismissed;
        WarpHintSetting() { AppSettings::instance().warpHintDismissed = false; }
        ~WarpHintSetting() { AppSettings::instance().warpHintDismissed = before; }
    };
} // namespace

TEST (SelectionOverlays, ABoxCutByTheViewsLeftEdgeHasNoLeftEdgeAndItsPillSitsInside)
{
    // Declared ahead of the rig and therefore destroyed after it: the setting stays forced for as
    // long as the roll exists.
    WarpHintSetting keep;
    RollRig rig (1200, 700);
    const int a = rig.addNote (72, 2.0, 4.0);
    rig->resyncFromSequence();
    rig->getState().currentTool = highlightTool;
    rig->getState().selection.noteIds = {a};
    rig.view().scrollX = 3.0f; // the note starts a beat left of the view
    const auto image = rig.paint();
    std::cout << "snapshot: " << rig.savePng (image, "cut-box.png").string() << "\n";
    const auto visible = visibleArea (rig);
    const auto& p = rig->getPanels();

    ASSERT_FALSE (p.warpHintChip.isEmpty());
    // The note starts at beat 2 but the view at beat 3, so the pill is placed from the visible
    // edge, 4 px in, and not from the note's own start.
    EXPECT_FLOAT_EQ (p.warpHintChip.getX(), visible.getX() + 4.0f);
    EXPECT_FLOAT_EQ (p.warpHintChip.getHeight(), 24.0f);
    // Trimming all but 24 px from the left leaves the pill's right end; with the height of 24
    // checked above, that is a square.
    EXPECT_EQ (p.warpHintDismiss, p.warpHintChip.withTrimmedLeft (p.warpHintChip.getWidth() - 24.0f));
    EXPECT_LT (p.warpHintChip.getBottom(), rig.view().pitchToY (72.0)) << "above the box";

    // No dashed edge and no handle along the view's left edge, where the box is cut (the top and
    // bottom edges run on to it, so only the rows between them are looked at).
    const auto& v = rig.view();
    // pitchToY gives the top of a pitch's row and y grows downwards, so these are 15% and 85% of
    // the way down the row of note 72. The loop takes 2 px more off both ends to keep clear of the
    // horizontal edges.
    const float top = v.pitchToY (72.0) + 0.15f * v.getRowHeight(), bottom = v.pitchToY (72.0) + 0.85f * v.getRowHeight();
    int blue = 0, amber = 0;
    for (int x = (int) visible.getX(); x < (int) visible.getX() + 6; ++x)
        for (int y = (int) top + 2; y <= (int) bottom - 2; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            blue += rollrig::nearColour (c, juce::Colour (0xFF52A0FFu), 50) ? 1 : 0;
            amber += rollrig::nearColour (c, juce::Colour (0xFFFBBF24u), 40) ? 1 : 0;
        }
    EXPECT_EQ (blue, 0);
    EXPECT_EQ (amber, 0);
    // The right side keeps its handle: white inside an amber outline at the edge's middle.
    const juce::Point<float> rightMiddle (v.beatToX (6.0), (top + bottom) / 2.0f);
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) rightMiddle.x, (int) rightMiddle.y), juce::Colours::white, 30));
    bool outline = false;
    // The outline may land on any of three columns 3 to 5 px right of the edge, at beat 2 + 4 = 6;
    // the first match ends the search.
    for (int dx = 3; dx <= 5 && !outline; ++dx)
        outline = rollrig::nearColour (image.getPixelAt ((int) rightMiddle.x + dx, (int) rightMiddle.y), juce::Colour (0xFFFBBF24u), 50);
    EXPECT_TRUE (outline);
    // The pill's own colours are there.
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) p.warpHintChip.getX() + 4, (int) p.warpHintChip.getCentreY()),
                                      juce::Colour (0xFF0F1523u), 20));
}

TEST (SelectionOverlays, ADismissedPillStaysHiddenForLaterSelections)
{
    WarpHintSetting keep;
    RollRig rig (1200, 700);
    const int a = rig.addNote (72, 2.0, 1.0), b = rig.addNote (76, 5.0, 1.0);
    rig->resyncFromSequence();
    rig->getState().currentTool = highlightTool;
    rig->getState().selection.noteIds = {a};
    rig.paint();
    // A copy, because later paints rewrite the recorded rectangle while the press and release need
    // the place where the square was drawn.
    const auto close = rig->getPanels().warpHintDismiss;
    ASSERT_FALSE (close.isEmpty());

    // A press on the close square dismisses it for good.
    rig.press (close.getCentre());
    rig.release (close.getCentre());
    EXPECT_TRUE (AppSettings::instance().warpHintDismissed);
    // A different note alone and then both notes: the pill must not come back because the
    // selection changed.
    for (const auto& selection : {std::set<int> {b}, std::set<int> {a, b}})
    {
        rig->getState().selection.noteIds = selection;
        rig.paint();
        EXPECT_TRUE (rig->getPanels().warpHintChip.isEmpty());
        EXPECT_TRUE (rig->getPanels().warpHintDismiss.isEmpty());
    }
    // Nothing selected: nothing recorded, dismissed or not.
    AppSettings::instance().warpHintDismissed = false;
    // With the flag lowered again, an empty pill rectangle can only be due to the empty selection.
    rig->getState().selection.noteIds.clear();
    rig.paint();
    EXPECT_TRUE (rig->getPanels().warpHintChip.isEmpty());
}

TEST (SelectionOverlays, AWideVibratoWidensTheNoteBox)
{
    NoteData plain;
    plain.id = 1;
    plain.noteNumber = 60;
    plain.startBeat = 0.0;
    plain.lengthBeats = 2.0;
    plain.pitchPoints = {{0.0, 0.0}, {1.0, 0.0}};
    auto vibrato = plain;
    PitchLfo lfo;
    lfo.startTime = 0.0;
    lfo.endTime = 1.0;
    // With ten steps a cycle the samples miss the exact peak: i = 2 gives 3 * sin(0.4 pi), about
    // 2.85, so the curve spans roughly 57.15 to 62.85. The limits of 58 and 62 below leave room
    // for that.
    for (int i = 0; i <= 40; ++i) // four cycles of +/-3 semitones
        lfo.generatedPoints.push_back ({i / 40.0, 3.0 * std::sin (i / 40.0 * 8.0 * juce::MathConstants<double>::pi)});
    vibrato.pitchLfos = {lfo};

    const std::set<std::pair<int, int>> none;
    const std::set<int> selected {1};
    const auto bounds = [&] (const NoteData& n)
    {
        const NoteSequence::NoteList notes {n};
        const boxes::Inputs in {notes, selected, none, none, [] (double b) { return (float) b * 100.0f; },
                                [] (double p) { return (float) (127.0 - p) * 10.0f; }, 10.0f};
        return boxes::selectedNoteBounds (in);
    };
    const auto flat = bounds (plain), wide = bounds (vibrato);
    EXPECT_DOUBLE_EQ (flat.low, 60.0);
    EXPECT_DOUBLE_EQ (flat.high, 60.0);
    EXPECT_GT (wide.high, 62.0) << "sampled at 21 places through the LFO's curve";
    EXPECT_LT (wide.low, 58.0);
    EXPECT_DOUBLE_EQ (wide.start, 0.0);
    EXPECT_DOUBLE_EQ (wide.end, 2.0);
}

TEST (SelectionOverlays, ThePlayStartMarkerIsGrabbedByItsTabAndItsLine)
{
    RollRig rig (1200, 700);
    rig->getState().playMarkerBeat = 4.0;
    // A reference, so beatToX follows scrollX when it is changed at the end of the test.
    const auto& v = rig.view();
    const float mx = v.beatToX (4.0), top = (float) v.noteAreaTop;
    // dx counts from the marker's line, while y is already a position in the roll. Taken together
    // the cases put the tab's half width between 7 and 8 px and the line's between 3 and 4 px.
    const struct
    {
        const char* where;
        float dx, y;
        bool grabs;
    } cases[] = {
        {"on the tab", 0.0f, top - 5.0f, true},
        {"tab, 7 px aside", 7.0f, top - 9.0f, true},
        {"tab, 8 px aside", 8.0f, top - 5.0f, false},
        {"above the tab", 0.0f, top - 11.0f, false},
        {"tab's lower end", -7.0f, top + 4.0f, true},
        {"line, 3 px aside", 3.0f, top + 200.0f, true},
        {"line, 4 px aside", -4.0f, top + 200.0f, false},
        {"5 px aside, in the grid", 5.0f, top + 5.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (rig->hitTestPlayStartMarker (mx + c.dx, c.y), c.grabs) << c.where;

    // A marker scrolled left of the keys is not there to grab.
    rig.view().scrollX = 8.0f;
    // The x is worked out again after the scroll, so it is where the marker would now be: four
    // beats left of the view's edge.
    EXPECT_FALSE (rig->hitTestPlayStartMarker (v.beatToX (4.0), top - 5.0f));
}

TEST (SelectionOverlays, OnePointIsNeverBoxedAndTwoOnlyAfterARectangleOrWithThePointTool)
{
    constexpr int pencil = 0, point = 1;
    RollRig rig (1200, 700);
    const int a = rig.addNote (72, 1.0, 2.0);
    rig.sequence.setPitchPoints (a, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}});
    rig->resyncFromSequence();
    auto& m = rig->getMouse();
    // The rule the table pins down: one point gets no box and three get one. Two get one if the
    // rectangle's set equals the selected set, or if the Point tool is active and no segment is
    // marked. A rectangle that took {1, 2} does not count for a selection of {0, 1}.
    const struct
    {
        const char* name;
        int tool;
        // The points are pairs of note id and index into that note's pitchPoints.
        std::set<std::pair<int, int>> points, segments, fromBox;
        bool boxed;
    } cases[] = {
        {"one point, Point tool", point, {{a, 1}}, {}, {}, false},
        {"one point from a rectangle", pencil, {{a, 1}}, {}, {{a, 1}}, false},
        {"two points, Pencil", pencil, {{a, 0}, {a, 1}}, {{a, 0}}, {}, false},
        {"two points, Point tool, a segment marked", point, {{a, 0}, {a, 1}}, {{a, 0}}, {}, false},
        {"two points, Point tool, nothing marked", point, {{a, 0}, {a, 2}}, {}, {}, true},
        {"two points a rectangle took, Pencil", pencil, {{a, 0}, {a, 1}}, {{a, 0}}, {{a, 0}, {a, 1}}, true},
        {"two points, another rectangle's", pencil, {{a, 0}, {a, 1}}, {{a, 0}}, {{a, 1}, {a, 2}}, false},
        {"three points, Pencil", pencil, {{a, 0}, {a, 1}, {a, 2}}, {}, {}, true},
    };
    for (const auto& c : cases)
    {
        rig->getState().currentTool = c.tool;
        m.selectedPoints = c.points;
        m.selectedSegments = c.segments;
        m.gestures.pointsFromBox = c.fromBox;
        const auto image = rig.paint();
        // Where the box would be, were it drawn: its centre carries the amber dot.
        const auto& v = rig.view();
        const boxes::Inputs in {rig->getModel().localNotes, rig->getState().selection.noteIds, c.points, {}, [&v] (double b) { return v.beatToX (b); },
                                [&v] (double p) { return v.pitchToY (p); }, v.getRowHeight(), true, true, true};
        const auto box = boxes::pointBox (in);
        // Two or more points must give a real rectangle here; otherwise a missing dot could come
        // from empty geometry and the unboxed cases would pass for the wrong reason.
        ASSERT_FALSE (c.points.size() >= 2 && box.isEmpty()) << c.name;
        const bool dot = !box.isEmpty() && rollrig::nearColour (image.getPixelAt ((int) box.getCentreX(), (int) box.getCentreY()), juce::Colour (0xFFFBBF24u), 40);
        EXPECT_EQ (dot, c.boxed) << c.name;
    }
}

// The camera path: one keyframe is drawn as its marker alone; from two on a line joins them.
TEST (SelectionOverlays, AOneKeyframeCameraPathDrawsOnlyItsMarker)
{
    RollRig rig (1200, 700);
    rig.paint();
    // The baseline is a second paint, so a change that happens only between the first and the
    // second is not counted as part of the path.
    const auto bare = rig.paint();
    const auto area = visibleArea (rig);
    const auto keyframeAt = [&] (const PitchPoint& p) {
        // A keyframe's value counts rows up from the middle of the note area, hence the minus: 2.0
        // is two row heights above the centre and -3.0 three below it.
        return juce::Point<float> (rig.view().beatToX (p.time), area.getCentreY() - (float) p.value * rig.view().getRowHeight());
    };
    struct Case
    {
        const char* what;
        std::vector<PitchPoint> path;
        bool joined;
    };
    const Case cases[] = {
        {"one keyframe", {{4.0, 2.0}}, false},
        {"two keyframes", {{4.0, 2.0}, {8.0, -3.0}}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig->getState().cameraPath = c.path;
        const auto image = rig.paint();
        int nearMarkers = 0, elsewhere = 0;
        for (int y = (int) area.getY(); y < (int) area.getBottom(); ++y)
            for (int x = (int) area.getX(); x < (int) area.getRight(); ++x)
            {
                if (image.getPixelAt (x, y) == bare.getPixelAt (x, y))
                    continue;
                float nearest = 1.0e9f;
                // Distance is taken from the pixel's centre to the closest keyframe; a changed
                // pixel within 9 px counts as marker and one further off as line.
                for (const auto& p : c.path)
                    nearest = std::min (nearest, keyframeAt (p).getDistanceFrom ({(float) x + 0.5f, (float) y + 0.5f}));
                (nearest <= 9.0f ? nearMarkers : elsewhere) += 1;
            }
        EXPECT_GT (nearMarkers, 40 * (int) c.path.size()) << "each keyframe's marker";
        // The line has to change more than four pixels, on average, for each pixel of horizontal
        // distance between the keyframes at beats 4 and 8. With one keyframe a single stray pixel
        // is already a failure.
        if (c.joined)
            EXPECT_GT (elsewhere, 4 * (int) (keyframeAt (c.path[1]).x - keyframeAt (c.path[0]).x)) << "the line between them";
        else
            EXPECT_EQ (elsewhere, 0) << "nothing but the marker";
    }
    rig->getState().cameraPath.clear();
}
