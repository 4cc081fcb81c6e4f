/*
 * Drives copy, paste and delete in the roll's lane panel through key presses and checks the
 * resulting points, clips and undo depth. Each test builds a rig, sets lane state directly (shown
 * kind, range, marker or selected points), then sends Ctrl+C, Ctrl+V or Delete. That state decides
 * what a key acts on, so it has to be in place before the press. The results are read back from
 * the sequence or from the clips held by the roll's key handler.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/keys/LaneClipboard.h"
#include "settings/ToolCatalog.h"

#include <gtest/gtest.h>

using rollrig::RollRig;
using MK = juce::ModifierKeys;
using quillotone::RollLanes;

namespace
{
// Takes a lowercase letter: the key code is its capital and the text character is the matching
// control code, so 'c' gives 'C' with 3 and 'v' gives 'V' with 22.
juce::KeyPress ctrlKey (char c) { return juce::KeyPress (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) c), MK (MK::ctrlModifier), (juce::juce_wchar) (c - 'a' + 1)); }
juce::KeyPress deleteKey() { return juce::KeyPress (juce::KeyPress::deleteKey); }

PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

std::vector<double> times (const std::vector<PitchPoint>& points)
{
    std::vector<double> out;
    for (const auto& p : points)
        out.push_back (p.time);
    return out;
}

// Resets the tool catalogue on construction because it is a shared instance, and changes made by
// an earlier test would otherwise carry over.
struct LaneRig : RollRig
{
    LaneRig() { ToolCatalog::instance().resetToDefaults(); }
    RollLanes& lanes() { return roll->getKeys().lanes; }
    int ccLane (std::vector<PitchPoint> points)
    {
        const int id = sequence.addCCLane (74, "Cutoff", 0);
        sequence.setCCLanePoints (id, std::move (points));
        return id;
    }
    void showCC (int id)
    {
        lanes().panelOpen = true;
        lanes().shownKind = RollLanes::cc;
        lanes().shownCCLane = id;
    }
    // Returns a copy, so call it again after a key press to see the change. The id must belong to
    // an existing lane, as the lookup result is dereferenced unchecked.
    std::vector<PitchPoint> ccPoints (int id) { return sequence.findCCLane (id)->points; }
};
} // namespace

TEST (LaneClipboard, ACcRangeWithoutInnerPointsCopiesItsTwoEndValues)
{
    LaneRig rig;
    const int lane = rig.ccLane ({ pt (0.0, 0.0), pt (8.0, 1.0) });
    rig.showCC (lane);
    rig.lanes().ccRangeActive = true;
    rig.lanes().ccRangeA = 4.0;
    rig.lanes().ccRangeB = 2.0; // either order
    EXPECT_TRUE (rig.key (ctrlKey ('c')));
    const auto& clip = rig.roll->getKeys().ccClip;
    ASSERT_EQ (clip.points.size(), 2u);
    // The lane rises from 0 to 1 over 8 beats, so beat 2 reads 2/8 = 0.25 and beat 4 reads 4/8 =
    // 0.5. The lower beat comes first although the range was set from 4 to 2.
    EXPECT_DOUBLE_EQ (clip.points[0].value, 0.25);
    EXPECT_DOUBLE_EQ (clip.points[1].value, 0.5);
    EXPECT_DOUBLE_EQ (clip.span, 2.0);
    EXPECT_EQ (rig.roll->getKeys().noteClip.points.size(), 2u) << "every copy fills both clips";
}

TEST (LaneClipboard, PressurePastedIntoAnotherNotesSlideKeepsItsValues)
{
    LaneRig rig;
    const int a = rig.addNote (60, 0.0, 2.0), b = rig.addNote (64, 4.0, 2.0);
    rig.sequence.setPressurePoints (a, { pt (0.0, 0.2), pt (0.5, 0.9), pt (1.0, 0.4) });
    auto& lanes = rig.lanes();
    lanes.panelOpen = true;
    lanes.shownKind = RollLanes::pressure;
    lanes.noteRangeActive = true;
    lanes.noteRangeA = 0.0;
    lanes.noteRangeB = 1.0;
    lanes.noteRangeNote = a;
    EXPECT_TRUE (rig.key (ctrlKey ('c')));

    // The shown kind now selects Slide as the destination. The range is switched off so that the
    // marker at the start of note b sets the place.
    lanes.shownKind = RollLanes::slide;
    lanes.noteRangeActive = false;
    lanes.noteMarkerActive = true;
    lanes.noteMarkerNote = b;
    lanes.noteMarkerTime = 0.0;
    rig.roll->getState().selection.primaryNoteId = b;
    EXPECT_TRUE (rig.key (ctrlKey ('v')));
    // The pasted values follow each other in Slide (the note's own end points stay beside them).
    std::vector<double> values;
    const auto pastedInto = rig.sequence.findNote (b);
    ASSERT_TRUE (pastedInto.has_value());
    for (const auto& p : pastedInto->slidePoints)
        values.push_back (p.value);
    const std::vector<double> pasted { 0.2, 0.9, 0.4 };
    // Searches for the three values as one unbroken run, so a point left between them would fail
    // the test.
    EXPECT_NE (std::search (values.begin(), values.end(), pasted.begin(), pasted.end()), values.end());
    EXPECT_EQ (rig.sequence.getUndoDepth(), 1);
}

TEST (LaneClipboard, ACcClipLandsAtTheMarkerOrThePlayMarkerKeepingItsBeats)
{
    for (const bool marker : { true, false })
    {
        // A fresh rig for each pass keeps the first paste out of the second pass's lane.
        LaneRig rig;
        // No point starts at beats 8, 10, 12 or 14, so finding one there later shows that the
        // paste put it there.
        const int lane = rig.ccLane ({ pt (0.0, 0.0), pt (1.0, 1.0), pt (20.0, 0.0) });
        rig.showCC (lane);
        auto& lanes = rig.lanes();
        lanes.ccRangeActive = true;
        lanes.ccRangeA = 0.0;
        lanes.ccRangeB = 2.0;
        ASSERT_TRUE (rig.key (ctrlKey ('c')));
        lanes.ccRangeActive = false;
        lanes.ccMarkerActive = marker;
        lanes.ccMarkerBeat = 8.0;
        rig.roll->getState().playMarkerBeat = 12.0;
        ASSERT_TRUE (rig.key (ctrlKey ('v')));
        const double at = marker ? 8.0 : 12.0;
        const auto t = times (rig.ccPoints (lane));
        EXPECT_TRUE (std::find (t.begin(), t.end(), at) != t.end()) << at;
        EXPECT_TRUE (std::find (t.begin(), t.end(), at + 2.0) != t.end()) << "the clip keeps its two beats";
    }
}

TEST (LaneClipboard, APasteBesideAKeptPointMovesInwards)
{
    LaneRig rig;
    const int lane = rig.ccLane ({ pt (0.0, 0.0), pt (4.0, 1.0) });
    rig.showCC (lane);
    auto& keys = rig.roll->getKeys();
    keys.ccClip = { { pt (0.0, 0.3), pt (1.0, 0.6) }, lane, 1.0 };
    keys.lanes.ccRangeActive = true;
    keys.lanes.ccRangeA = 4.0005;
    keys.lanes.ccRangeB = 5.0;
    // The active range gives the paste its start, 4.0005. The shift is added to that time, giving
    // 4.0005 + 0.002 = 4.0025, and the 1e-9 tolerance tells this apart from 4.002, which is 0.002
    // after the kept point.
    ASSERT_TRUE (rig.key (ctrlKey ('v')));
    const auto t = times (rig.ccPoints (lane));
    EXPECT_TRUE (std::any_of (t.begin(), t.end(), [] (double x) { return std::abs (x - 4.0025) < 1e-9; }))
        << "the first pasted point lies 0.0005 beside the kept 4.0 and moves 0.002 later";
}

TEST (LaneClipboard, DeletesKeepTwoPointsAndTwoPointLanesLeaveTheNotes)
{
    LaneRig rig;
    const int lane = rig.ccLane ({ pt (0.0, 0.0), pt (1.0, 1.0), pt (2.0, 0.5) });
    rig.showCC (lane);
    auto& lanes = rig.lanes();
    lanes.selectedCCLane = lane;
    // All three points are selected, yet two must survive the delete.
    lanes.selectedCCPoints = { 0, 1, 2 };
    const int note = rig.addNote (60, 0.0, 1.0);
    rig.roll->resyncFromSequence();
    rig.roll->getState().selection.noteIds = { note };
    EXPECT_TRUE (rig.key (deleteKey()));
    EXPECT_EQ (rig.ccPoints (lane).size(), 2u);
    EXPECT_EQ (rig.sequence.getNoteCount(), 1) << "the lane took the key";

    // Selects a point again so that the second press also starts with a lane selection. The lane
    // is now at its two-point minimum, so the key passes on to the note, which has stayed selected
    // since before the first press.
    lanes.selectedCCPoints = { 0 };
    EXPECT_TRUE (rig.key (deleteKey()));
    EXPECT_EQ (rig.ccPoints (lane).size(), 2u);
    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "a two-point lane lets the key delete the selected notes";
}
