/*
 * Arms gesture state by hand on a fake pointer roll, passes a made-up release through
 * release::run, and checks which step ended it and what state is left. The steps run in a fixed
 * order and the first armed one that ends the release wins, while the pitch wheel hint's step does
 * its work and lets the release go on. Most tests run no press first, so they fill in the fields
 * that the step reads themselves. Results are read back from the gesture state and from the fake's
 * own records, such as its saves, restarts and repeat copies.
 */
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quillotone;
using testenv::FakePointerRoll;

namespace
{
    // The distance from the press is given separately and not worked out from x and y, so a test
    // that leaves it at 0 describes a click wherever the release lands.
    PointerEvent releaseAt (float x, float y, float distance = 0.0f)
    {
        PointerEvent e;
        e.x = x;
        e.y = y;
        e.distanceFromPress = distance;
        return e;
    }

    const float gridX = FakePointerRoll::xOf (2.0), gridY = FakePointerRoll::rowCentre (60);

    // One row of the table: arm prepares a fresh roll, ended and exit are what release::run must
    // report, and cleared inspects the roll afterwards. arm may be empty, cleared may not, since
    // the loop calls it unchecked.
    struct Case
    {
        const char* name;
        std::function<void (FakePointerRoll&)> arm;
        const char* ended;
        bool exit;
        std::function<bool (FakePointerRoll&)> cleared; // the step's own state is gone afterwards
    };

    // Hands out a reference, so the same call serves to arm a field and to read it after the
    // release.
    DragStates& later (FakePointerRoll& r) { return r.gestures().later; }
} // namespace

TEST (ReleaseSteps, EachArmedStateEndsAtItsStepAndIsCleared)
{
    // exit is false for the first four rows (scrub, panel button, preview clip, preview restart)
    // and true for the others, including the last, where nothing is armed and the release falls
    // through to commonEnding.
    const Case cases[] = {
        {"scrub", [] (auto& r) { r.gestures().scrubActive = true; }, "scrub", false, [] (auto& r) { return !r.gestures().scrubActive; }},
        {"pressed panel button",
         [] (auto& r) { later (r).panelButtonPressed[2] = true; },
         "panelButton",
         false,
         [] (auto& r) { return !later (r).panelButtonPressed[2]; }},
        {"preview clip", [] (auto& r) { later (r).previewClipPressed = true; }, "previewClip", false,
         [] (auto& r) { return !later (r).previewClipPressed; }},
        {"preview restart logs the restart",
         [] (auto& r) { later (r).previewRestartPressed = true; },
         "previewRestart",
         false,
         [] (auto& r) { return !later (r).previewRestartPressed && r.restarts == 1; }},
        {"Scan Audio open", [] (auto& r) { r.openPanels.insert (RollPanel::scanAudio); later (r).scanAudioButtonPressed = true; },
         "scanAudioModal", true, [] (auto& r) { return !later (r).scanAudioButtonPressed; }},
        {"a modal's slider saves",
         [] (auto& r)
         {
             // Two slider indices are armed under one open panel, yet saves must come out as
             // exactly 1: both go back to -1 and the release saves once.
             r.openPanels.insert (RollPanel::mpeDefaults);
             later (r).settingsSliderIndex = 2;
             later (r).mpeDefaultsSlider = 1;
         },
         "modalPanel",
         true,
         [] (auto& r) { return later (r).settingsSliderIndex == -1 && later (r).mpeDefaultsSlider == -1 && r.saves == 1; }},
        {"scan band edge", [] (auto& r) { later (r).scanBandEdgeDragging = true; }, "scanBandEdge", true,
         [] (auto& r) { return !later (r).scanBandEdgeDragging; }},
        {"repeat handle click makes one copy",
         [] (auto& r)
         {
             // The dragged count of 5 must be ignored here: the release has distance 0, so it
             // counts as a click on the handle and makes one copy.
             later (r).repeatHandleState = 3;
             later (r).repeatDraggedCount = 5;
         },
         "repeatSpan",
         true,
         [] (auto& r) { return later (r).repeatHandleState == 0 && r.repeatCopies == std::vector<int>{1}; }},
        {"unison rail without depth drops the preview",
         [] (auto& r)
         {
             // No detune is set, which is what separates this row from the test with a detune of
             // 0.4 below, where unison stays on and the tool gets the release.
             r.unison = true;
             later (r).unisonRailPressed = true;
         },
         "unison",
         true,
         [] (auto& r) { return !r.unison && !later (r).unisonRailPressed; }},
        {"scan offset back to its start says nothing",
         [] (auto& r)
         {
             // A delta of 1e-7 counts as no move at all. The offset is compared with == 0.0, so
             // even adding that tiny delta to it would fail the row.
             r.scanLoaded = true;
             r.gestures().scanOffset.active = true;
             r.gestures().scanOffset.delta = 1e-7;
         },
         "scanOffset",
         true,
         [] (auto& r) { return !r.gestures().scanOffset.active && r.status.isEmpty() && r.scanOffset == 0.0; }},
        {"shortcuts scroll thumb", [] (auto& r) { r.gestures().shortcutsScrollDrag = true; }, "shortcutsScroll", true,
         [] (auto& r) { return !r.gestures().shortcutsScrollDrag; }},
        {"top-bar button", [] (auto& r) { later (r).topBarButtonPressed[1] = true; }, "topBarButton", true,
         [] (auto& r) { return !later (r).topBarButtonPressed[1]; }},
        {"trace", [] (auto& r) { later (r).traceActive = true; }, "trace", true, [] (auto& r) { return !later (r).traceActive; }},
        {"LFO depth point syncs its note's group",
         [] (auto& r)
         {
             // The idle values differ: the point index goes back to -1, the handle side to 0.
             later (r).lfoDepthPointIndex = 1;
             later (r).lfoDepthHandleSide = 1;
         },
         "lfoDrag",
         true,
         [] (auto& r) { return later (r).lfoDepthPointIndex == -1 && later (r).lfoDepthHandleSide == 0; }},
        {"key column width below 1 px is automatic",
         [] (auto& r)
         {
             // A width of 0.5 is stored as 0 and not raised to 28, so the check for automatic has
             // to come before the width is limited to its range.
             later (r).keyColumnResizing = true;
             r.keyWidth = 0.5f;
         },
         "keyColumnWidth",
         true,
         [] (auto& r) { return !later (r).keyColumnResizing && r.storedKeyWidth == 0; }},
        {"key column width is kept within 28..240",
         [] (auto& r)
         {
             // 400 is over the upper limit and is stored as 240.
             later (r).keyColumnResizing = true;
             r.keyWidth = 400.0f;
         },
         "keyColumnWidth",
         true,
         [] (auto& r) { return r.storedKeyWidth == 240; }},
        {"expression header", [] (auto& r) { later (r).exprHeaderDragging = true; }, "expressionHeader", true,
         [] (auto& r) { return !later (r).exprHeaderDragging; }},
        {"CC lane box", [] (auto& r) { later (r).ccLaneBoxActive = true; }, "expressionLane", true,
         [] (auto& r) { return !later (r).ccLaneBoxActive; }},
        {"nothing armed", {}, "commonEnding", true, [] (auto&) { return true; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakePointerRoll roll;
        // The row with nothing armed has an empty function, and calling an empty std::function
        // throws.
        if (c.arm)
            c.arm (roll);
        const auto out = release::run (roll, releaseAt (gridX, gridY));
        // ended is a plain C string, so the text is compared and not the pointer.
        EXPECT_STREQ (out.ended, c.ended);
        EXPECT_EQ (out.exit, c.exit);
        EXPECT_TRUE (c.cleared (roll));
    }
}

TEST (ReleaseSteps, TheStepsRunInTheirOrderAndTheEarlierArmedStepWins)
{
    // The order is read from the list of names and not by running releases, so steps that the
    // table above does not arm are covered as well.
    const auto names = release::stepNames();
    const auto at = [&] (const char* name)
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (std::strcmp (names[i], name) == 0)
                return (int) i;
        // For a name after the first in the list below, -1 can't be greater than the index before
        // it, so a step that was renamed or dropped fails the comparison.
        return -1;
    };
    const char* order[] = {"exportButton", "strokePointAndHint", "scrub", "pitchWheelHint", "eraseStroke", "panelButton",
                           "previewClip", "previewRestart", "scanAudioModal", "modalPanel", "scanBandEdge", "freeTransform",
                           "repeatSpan", "unison", "scanOffset", "shortcutsScroll", "pendingSegmentClick", "topBarButton",
                           "trace", "linkDrop", "exportModal", "hoverLeftovers", "lfoDrag", "keyColumnWidth",
                           "expressionHeader", "expressionLane", "commonEnding"};
    // Only neighbours are compared, which is enough to fix the whole order, and a new step placed
    // between two of them does not break the test.
    for (size_t i = 0; i + 1 < std::size (order); ++i)
        EXPECT_LT (at (order[i]), at (order[i + 1])) << order[i] << " before " << order[i + 1];

    // Two states armed by a lost release: the earlier step ends the release, the later stays.
    FakePointerRoll roll;
    // The trace is armed first and still loses, because the order of the steps decides and not the
    // order of arming. The second release then finds the panel button cleared and reaches the
    // trace.
    later (roll).traceActive = true;
    later (roll).panelButtonPressed[0] = true;
    EXPECT_STREQ (release::run (roll, releaseAt (gridX, gridY)).ended, "panelButton");
    EXPECT_TRUE (later (roll).traceActive);
    EXPECT_STREQ (release::run (roll, releaseAt (gridX, gridY)).ended, "trace");
}

TEST (ReleaseSteps, ThePitchWheelHintGoesAndTheReleaseGoesOn)
{
    FakePointerRoll roll;
    later (roll).pitchWheelHint = 12;
    later (roll).pitchWheelHintByte = 3;
    // The erase stroke gives the release a later step to end at, which shows that clearing the
    // hint did not end it.
    roll.gestures().erase.strokeActive = true;
    EXPECT_STREQ (release::run (roll, releaseAt (gridX, gridY)).ended, "eraseStroke");
    EXPECT_EQ (later (roll).pitchWheelHint, -1);
    EXPECT_EQ (later (roll).pitchWheelHintByte, 0);
}

TEST (ReleaseSteps, ScanOffsetMovesTheLayerAndSaysWhereItIs)
{
    // As the start handle's press and drag leave it: the offset at the press and the delta gathered.
    FakePointerRoll roll;
    roll.scanLoaded = true;
    roll.scanOffset = 0.5;
    auto& drag = roll.gestures().scanOffset;
    drag.active = true;
    drag.offsetAtPress = 0.5;
    // 0.5 at the press plus 0.254 gives 0.754, kept in full as the offset but shown with two
    // decimals as 0.75.
    drag.delta = 0.254;
    later (roll).scanLayerDragActive = true;
    roll.gestures().dragMode = DragMode::scanOffset;
    // One side is made a juce::String so that EXPECT_EQ compares text; two char pointers would be
    // compared by address.
    EXPECT_EQ (release::run (roll, releaseAt (gridX, gridY)).ended, juce::String ("scanOffset"));
    EXPECT_DOUBLE_EQ (roll.scanOffset, 0.754);
    EXPECT_EQ (roll.status, "Scan offset 0.75 b");
    EXPECT_EQ (roll.gestures().dragMode, DragMode::none);
    EXPECT_FALSE (roll.gestures().scanOffset.active);
    EXPECT_FALSE (later (roll).scanLayerDragActive);

    // Without an active layer the offset is dropped, silently.
    FakePointerRoll none;
    // scanLoaded is not set on this roll, so the delta of 2.0 has no layer to move.
    none.gestures().scanOffset.active = true;
    none.gestures().scanOffset.delta = 2.0;
    release::run (none, releaseAt (gridX, gridY));
    EXPECT_TRUE (none.status.isEmpty());
    EXPECT_FALSE (none.gestures().scanOffset.active);

    // A drag mode left over without its gesture is only cleared.
    FakePointerRoll stale;
    // A layer is loaded but scanOffset.active is not set, so the mode alone must neither change
    // the offset nor write a status.
    stale.scanLoaded = true;
    stale.gestures().dragMode = DragMode::scanOffset;
    release::run (stale, releaseAt (gridX, gridY));
    EXPECT_EQ (stale.gestures().dragMode, DragMode::none);
    EXPECT_DOUBLE_EQ (stale.scanOffset, 0.0);
    EXPECT_TRUE (stale.status.isEmpty());
}

TEST (ReleaseSteps, ARepeatHandleDraggedPastThreePixelsUsesTheDraggedCount)
{
    // The two distances bracket the limit: 3.4 is still a click and makes one copy, 3.6 is a drag
    // and makes the 4 copies that were dragged out.
    for (const auto& [distance, copies] : {std::pair{3.4f, 1}, std::pair{3.6f, 4}})
    {
        FakePointerRoll roll;
        later (roll).repeatHandleState = 3;
        later (roll).repeatDraggedCount = 4;
        release::run (roll, releaseAt (gridX, gridY, distance));
        EXPECT_EQ (roll.repeatCopies, std::vector<int>{copies}) << distance;
    }
}

// The tool itself arms or cancels (its own tests show how); the step hands the release over once.
TEST (ReleaseSteps, UnisonWithDepthHandsTheReleaseToTheToolAndStaysArmed)
{
    FakePointerRoll roll;
    roll.unison = true;
    roll.detune = 0.4;
    later (roll).unisonRailPressed = true;
    EXPECT_STREQ (release::run (roll, releaseAt (gridX, gridY)).ended, "unison");
    EXPECT_TRUE (roll.unison);
    EXPECT_EQ (roll.detuneReleases, 1);
    EXPECT_FALSE (later (roll).unisonRailPressed);
    // unison is still on here, so it is the cleared unisonRailPressed that keeps the second
    // release from the tool.
    release::run (roll, releaseAt (gridX, gridY));
    EXPECT_EQ (roll.detuneReleases, 1) << "a later release without a press of the tool does not reach it";
}

TEST (ReleaseSteps, ANewLfoPulledLessThanSixPixelsIsRemovedAndAFurtherOneIsSelected)
{
    for (const auto& [pull, kept] : {std::pair{5.0f, false}, std::pair{20.0f, true}})
    {
        FakePointerRoll roll;
        const int id = roll.seq.addNote (60, 1.0, 2.0);
        PitchLfo lfo;
        lfo.depth = 0.5;
        roll.seq.addPitchLfo (id, lfo);
        roll.resync();
        // The pull is measured from the height of the press, which no press has set here. The
        // release's own distance is 0 in both rounds, so only the y values tell them apart.
        roll.gestures().pressY = gridY;
        later (roll).newLfoNoteId = id;
        later (roll).newLfoIndex = 0;
        release::run (roll, releaseAt (gridX, gridY - pull));
        EXPECT_EQ (roll.seq.findNote (id)->pitchLfos.size(), kept ? 1u : 0u) << pull;
        // The extra parentheses are needed: the preprocessor would take the commas inside the
        // braces as separators between macro arguments.
        EXPECT_EQ (roll.lfoSelected, (kept ? std::pair{id, 0} : std::pair{-1, -1})) << pull;
        EXPECT_EQ (later (roll).newLfoNoteId, -1);
    }
}

TEST (ReleaseSteps, ThePressedAndDraggedNotesAreRemembered)
{
    FakePointerRoll roll;
    const int id = roll.seq.addNote (60, 2.0, 1.0);
    roll.resync();
    // Beat 2.5 lies inside the note, which runs from 2.0 to 3.0, so the press chain finds it.
    PointerEvent press = releaseAt (FakePointerRoll::xOf (2.5), gridY);
    press.left = true;
    presses::run (roll, press);
    EXPECT_TRUE (roll.gestures().pressedOnNote);
    // Stands in for the drag between press and release; the release takes the pressed note as the
    // dragged one while this mode is set.
    roll.gestures().dragMode = DragMode::move;
    release::run (roll, releaseAt (FakePointerRoll::xOf (2.5), gridY));
    EXPECT_EQ (roll.gestures().lastPressedNoteId, id);
    EXPECT_EQ (roll.gestures().lastDraggedNoteId, id);
}
