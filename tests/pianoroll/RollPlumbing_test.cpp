// The roll's plumbing on the one roll rig: dialog slots and their deferred deletion, the edit
// guards, the defaults a drawn note takes, the model switch, parameter lanes and the point
// selection queries.

#include "pianoroll/RollRig.h"

#include "dialogs/ConfirmDialog.h"
#include "pianoroll/core/RollPlumbing.h"
#include "pianoroll/menus/NoteDesign.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "processor/instances/InstanceRegistry.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Runs what was posted (deletions, results) and what those post in turn.
    void pump() { ASSERT_TRUE (testenv::runPostedCalls (2)); }

    // A dialog that closes itself from its own Cancel handler and then keeps writing its members,
    // as the real dialogs' handlers do; it reports its deletion.
    struct SelfClosingDialog : juce::Component
    {
        // Keeps a reference to the caller's flag and writes through it in the destructor, so the
        // flag must outlive the dialog.
        explicit SelfClosingDialog (bool& deletedFlag) : deleted (deletedFlag) {}
        ~SelfClosingDialog() override { deleted = true; }

        // Calls the handler first and writes its own members second. The handler may empty the
        // slot that owns this object, so a closer that deleted at once would leave the two writes
        // below on freed memory.
        void cancel()
        {
            if (onCancel)
                onCancel();
            // Still running after the close: the members must still be there.
            answer = "cancelled";
            ++handled;
        }

        bool& deleted;
        std::function<void()> onCancel;
        juce::String answer;
        int handled = 0;
    };

    TEST (RollDialogSlots, ACancelHandlerClosesItsOwnSlotAndTheDialogGoesAfterwards)
    {
        rollrig::RollRig rig;
        bool deleted = false;
        // Held by reference, so the check after the close sees the slot itself become null.
        auto& slot = rig->getPlumbing().dialogs.quantize;
        slot = std::make_unique<SelfClosingDialog> (deleted);
        // A plain pointer that stays usable after the slot lets go, up to the posted deletion that
        // pump() runs.
        auto* dialog = static_cast<SelfClosingDialog*> (slot.get());
        rig->addAndMakeVisible (*dialog);
        // Counted with the dialog already added, so a successful close must leave one child fewer.
        const int children = rig->getNumChildComponents();
        dialog->onCancel = [&rig] { rig->closeQuantizeDialog(); };

        // The whole chain runs inside this call: cancel() calls onCancel, which calls the closer,
        // which empties the slot and takes the dialog off the roll, and then cancel() resumes on
        // the detached dialog.
        dialog->cancel();
        EXPECT_EQ (slot, nullptr);
        EXPECT_EQ (rig->getNumChildComponents(), children - 1);
        EXPECT_EQ (dialog->getParentComponent(), nullptr);
        // An assertion that ends the test, because the checks after it read the dialog's members.
        ASSERT_FALSE (deleted) << "deleted while its own handler ran";
        EXPECT_EQ (dialog->answer, "cancelled");
        EXPECT_EQ (dialog->handled, 1);

        pump();
        EXPECT_TRUE (deleted);
        // The empty slot closed again, twice, does nothing.
        rig->closeQuantizeDialog();
        rig->closeQuantizeDialog();
        EXPECT_EQ (rig->getNumChildComponents(), children - 1);
    }

    TEST (RollDialogSlots, EverySlotHasItsCloserAndADialogNeverAddedIsStillDeleted)
    {
        rollrig::RollRig rig;
        auto& d = rig->getPlumbing().dialogs;
        // Pairs a slot with the member function that closes it, so one loop can cover all eight.
        // The reference member still lets the loop assign a new dialog to the slot through a const
        // Slot.
        struct Slot
        {
            std::unique_ptr<juce::Component>& slot;
            void (PianoRollEditor::*close)();
        };
        const Slot slots[] = {
            { d.arp, &PianoRollEditor::closeArpDialog },           { d.tune, &PianoRollEditor::closeTuneDialog },
            { d.strum, &PianoRollEditor::closeStrumDialog },       { d.unison, &PianoRollEditor::closeUnisonDialog },
            { d.quantize, &PianoRollEditor::closeQuantizeDialog }, { d.groove, &PianoRollEditor::closeGrooveDialog },
            { d.simplify, &PianoRollEditor::closeSimplifyDialog }, { d.pitchSimplify, &PianoRollEditor::closePitchSimplifyDialog },
        };
        // A vector of bool packs its elements and cannot hand out a bool&, so each dialog gets a
        // separate flag on the heap and its result is copied in here.
        std::vector<bool> deleted (std::size (slots), false);
        const int children = rig->getNumChildComponents();
        for (size_t i = 0; i < std::size (slots); ++i)
        {
            const Slot& s = slots[i];
            bool& flag = *new bool (false); // outlives the dialog; freed below
            s.slot = std::make_unique<SelfClosingDialog> (flag);
            // Indices 0, 2, 4 and 6 (arp, strum, quantize, simplify) become children of the roll.
            // The other four are owned by their slot alone, so their closer has no parent to take
            // them from.
            if (i % 2 == 0)
                rig->addChildComponent (*s.slot); // the odd ones are never added
            (rig.roll.get()->*s.close)();
            EXPECT_EQ (s.slot, nullptr) << i;
            // False here and true after pump() shows that the deletion is posted even for a dialog
            // that never had a parent.
            EXPECT_FALSE (flag) << i;
            pump();
            // Copied after pump(), when the dialog's destructor has written the flag, and before
            // the flag is freed.
            deleted[i] = flag;
            delete &flag;
        }
        for (size_t i = 0; i < deleted.size(); ++i)
            EXPECT_TRUE (deleted[i]) << "slot " << i << " was not deleted after the loop ran";
        // The four dialogs that were added must all have left the roll again, so the count is back
        // where it started.
        EXPECT_EQ (rig->getNumChildComponents(), children);
    }

    TEST (RollDialogSlots, RequestsReachADialogOnlyWhileItExists)
    {
        int opened = 0;
        auto kept = std::make_unique<juce::Component>();
        auto gone = std::make_unique<juce::Component>();
        postWhileAlive<juce::Component> (kept.get(), [&opened] (juce::Component&) { ++opened; });
        // The two steps differ in size so that the sum tells who was reached: 1 means the living
        // component alone, 101 would mean both, 0 neither.
        postWhileAlive<juce::Component> (gone.get(), [&opened] (juce::Component&) { opened += 100; });
        // Destroyed after its call was posted but before the queue runs, which is the case the
        // posting helper has to catch.
        gone.reset();
        pump();
        EXPECT_EQ (opened, 1);
    }

    TEST (RollDialogSlots, ConfirmDialogAndTheOverwriteAnswer)
    {
        const auto dialog = makeConfirmDialog ("Delete?", "It goes for good.", "Delete", true);
        EXPECT_EQ (dialog->getTitle(), "Delete?");
        EXPECT_EQ (dialog->getConfirmText(), "Delete");
        // No cancel text was passed in, so this one comes from the dialog's own default.
        EXPECT_EQ (dialog->getCancelText(), "Cancel");

        std::vector<juce::String> saved;
        auto preset = std::make_shared<int> (7); // counts who holds it
        // Watches the number without keeping it alive, so expired() tells when the last holder has
        // let go.
        std::weak_ptr<int> watch = preset;
        {
            auto answer = makeOverwriteAnswer<std::shared_ptr<int>> (preset, [&saved] (const std::shared_ptr<int>& p)
                                                                     { saved.push_back (juce::String (*p)); });
            // Drops the test's own hold. From here the number lives only through what the answer
            // captured.
            preset.reset();
            answer (0);
            EXPECT_TRUE (saved.empty()) << "0 is the user's no";
            // Any holding must survive the first answer: the 0 above saved nothing, and this 1
            // still finds the 7 and saves it as text.
            answer (1);
            EXPECT_EQ (saved, std::vector<juce::String> { "7" });
            EXPECT_FALSE (watch.expired());
        }
        EXPECT_TRUE (watch.expired()) << "the answer released what it held";
    }

    //==============================================================================================
    TEST (RollEditGuards, TheFirstReasonWins)
    {
        struct Case
        {
            EditBlockInputs in;
            const char* text;
        };
        // The flags rank from left to right: the first gives the Free Transform text, the second
        // the LFO text, the third the Link text, and the fourth or fifth the recording text. With
        // { false, true, true, true, false } the second is the first one set, so the LFO text wins
        // over Link and recording.
        const Case cases[] = {
            { {}, "" },
            { { true, true, true, true, true }, "Apply or cancel Free Transform first (Enter / Esc)" },
            { { true, false, false, true, false }, "Apply or cancel Free Transform first (Enter / Esc)" },
            { { false, true, true, true, false }, "Close the LFO Generator first" },
            { { false, false, true, false, true }, "Switch back from the Link edit first - states are per instance" },
            { { false, false, false, true, false }, "Stop recording first" },
            { { false, false, false, false, true }, "Stop recording first" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (editBlockedText (c.in), c.text);
    }

    TEST (RollEditGuards, TheRollReadsItsOwnStateForTheGuard)
    {
        rollrig::RollRig rig;
        EXPECT_EQ (rig->checkEditBlocked(), "");
        // The states are raised from the lowest rank to the highest and none is cleared again, so
        // each new text also proves that its reason beats those set before it.
        rig->getState().performCapturing = true;
        EXPECT_EQ (rig->checkEditBlocked(), "Stop recording first");
        // A bare component will do, since the guard reacts to the slot being filled.
        rig->getPlumbing().dialogs.lfoGenerator = std::make_unique<juce::Component>();
        EXPECT_EQ (rig->checkEditBlocked(), "Close the LFO Generator first");
        rig->getPlumbing().freeTransformActive = true;
        EXPECT_EQ (rig->checkEditBlocked(), "Apply or cancel Free Transform first (Enter / Esc)");
    }

    //==============================================================================================
    TEST (RollNoteDefaults, DesignStopsGiveColoursOrAGradient)
    {
        rollrig::RollRig rig;
        // A reference into the roll's menus, so every change below is what the next
        // applyNoteDefaults() call reads.
        auto& design = rig->getMenus().defaultDesign;
        design.custom = true;
        design.colourA = 0xFF112233;
        design.colourB = 0xFF445566;
        design.lineWidth = 0.75f;

        const int two = rig.addNote (60, 0.0, 1.0);
        // The two stops carry the same values as colourA and colourB, so the expected colours are
        // the same whichever of the two descriptions is read.
        design.stops = { { 0.0f, 0xFF112233 }, { 1.0f, 0xFF445566 } };
        rig->applyNoteDefaults (two);
        // A copy taken after the defaults were applied. A copy taken earlier would not show them.
        const auto a = *rig.sequence.findNote (two);
        EXPECT_EQ (a.colourA, 0xFF112233u);
        EXPECT_EQ (a.colourB, 0xFF445566u);
        EXPECT_LT (a.colourStops.size(), 3u) << "two stops are colours, not a gradient";
        EXPECT_TRUE (a.designDefault);
        EXPECT_FLOAT_EQ (a.lineWidth, 0.75f);

        const int three = rig.addNote (62, 0.0, 1.0);
        // Three stops are the smallest list that counts as a gradient, and it must arrive on the
        // note unchanged, positions included.
        design.stops = { { 0.0f, 0xFFFF0000 }, { 0.5f, 0xFF00FF00 }, { 1.0f, 0xFF0000FF } };
        rig->applyNoteDefaults (three);
        EXPECT_EQ (rig.sequence.findNote (three)->colourStops, design.stops);

        // Design defaults off: the theme's note gradient, still marked as following the design.
        design.custom = false;
        const int plain = rig.addNote (64, 0.0, 1.0);
        rig->applyNoteDefaults (plain);
        // The expected colours are read from the current theme instead of being written out, so
        // the test holds for whichever theme is active.
        const auto theme = design::ThemeDesign::current();
        const auto p = *rig.sequence.findNote (plain);
        EXPECT_TRUE (p.designDefault);
        EXPECT_EQ (p.colourA, theme.colourA());
        // Fewer than three stops make no gradient, as with the two-stop design above, so the lists
        // are compared only from three on.
        if (theme.stops.size() >= 3)
        {
            EXPECT_EQ (p.colourStops, theme.stops);
        }
    }

    TEST (RollNoteDefaults, MpeDefaultsAreFlatTwoPointCurves)
    {
        rollrig::RollRig rig;
        const int id = rig.addNote (60, 0.0, 2.0);
        rig->applyMpeDefaultsToNote (id);
        const auto n = *rig.sequence.findNote (id);
        struct Lane
        {
            // Refers to the vectors inside the copied note n, which therefore has to stay in scope
            // as long as the lanes are used.
            const std::vector<PitchPoint>& points;
            double value;
        };
        const Lane lanes[] = { { n.pressurePoints, 1.0 }, { n.slidePoints, 0.5 }, { n.panPoints, 0.5 } };
        for (const auto& lane : lanes)
        {
            ASSERT_EQ (lane.points.size(), 2u);
            EXPECT_DOUBLE_EQ (lane.points[0].time, 0.0);
            // The note is two beats long and its last point still sits at 1.0, so point times do
            // not count beats.
            EXPECT_DOUBLE_EQ (lane.points[1].time, 1.0);
            for (const auto& p : lane.points)
            {
                EXPECT_DOUBLE_EQ (p.value, lane.value);
                EXPECT_EQ (p.handleInX, 0.0);
                EXPECT_EQ (p.handleOutX, 0.0);
            }
        }
        // The manual values when the defaults do not follow the last edit.
        auto& audition = rig->getMouse().audition;
        audition.mpeDefaultsMode = 1;
        // Entry 0 feeds the pressure lane, so its 0.25 must take the place of the 1.0 checked
        // above.
        audition.mpeManualDefaults[0] = 0.25;
        rig->applyMpeDefaultsToNote (id);
        // Looked up again because n is a copy from before the second call and still holds the old
        // curve.
        EXPECT_DOUBLE_EQ (rig.sequence.findNote (id)->pressurePoints.front().value, 0.25);
    }

    TEST (RollNoteDefaults, ADrawnNoteTakesTheDefaults)
    {
        rollrig::RollRig rig;
        auto& design = rig->getMenus().defaultDesign;
        design.custom = true;
        design.colourA = 0xFF123456;
        design.colourB = 0xFF654321;
        rig->setTool (0);
        // Press and release at one spot, with no drag between them, are enough for tool 0 to add a
        // note. The sequence starts empty, so exactly one note is expected.
        rig.press (rig.at (2.0, 72.0));
        rig.release (rig.at (2.0, 72.0));
        const auto notes = rig.sequence.getNotes();
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].colourA, 0xFF123456u);
        EXPECT_EQ (notes[0].colourB, 0xFF654321u);
        // The colours show that the design defaults were applied, and the two points show that the
        // MPE defaults were applied as well.
        EXPECT_EQ (notes[0].pressurePoints.size(), 2u);
    }

    //==============================================================================================
    TEST (RollParameterLane, ANamelessParameterLaneIsMadeOnceAndShown)
    {
        rollrig::RollRig rig;
        rig->showParameterLane (4, "");
        auto lanes = rig.sequence.getCCLanes();
        ASSERT_EQ (lanes.size(), 1u);
        // A parameter's lane is stored under -1000 minus its index, so index 4 gives -1004 and
        // index 0 further down gives -1000. The made-up name counts from one, hence "Param 5" for
        // index 4.
        EXPECT_EQ (lanes[0].ccNumber, -1004);
        EXPECT_EQ (lanes[0].name, "Param 5");
        EXPECT_EQ (rig->getState().expressionLaneShown, 4);
        EXPECT_EQ (rig->getState().expressionCcLaneId, lanes[0].id);
        EXPECT_TRUE (rig->getState().expressionPanelOpen);

        // Cleared so that the second call has to find the lane and set the id again. Otherwise the
        // check below could pass on the value left by the first call.
        rig->getState().expressionCcLaneId = -1;
        rig->showParameterLane (4, "Cutoff");
        lanes = rig.sequence.getCCLanes();
        ASSERT_EQ (lanes.size(), 1u) << "the parameter's lane is reused";
        EXPECT_EQ (rig->getState().expressionCcLaneId, lanes[0].id);

        rig->showParameterLane (0, "Cutoff");
        lanes = rig.sequence.getCCLanes();
        // Another index gets a lane of its own, even though the name is the same as in the call
        // before.
        ASSERT_EQ (lanes.size(), 2u);
        EXPECT_EQ (lanes[1].ccNumber, -1000);
        EXPECT_EQ (lanes[1].name, "Cutoff");
    }

    TEST (RollSelectionRange, SpansTheSelectedNotesThatExist)
    {
        rollrig::RollRig rig;
        const int a = rig.addNote (60, 1.0, 2.0);
        const int b = rig.addNote (64, 0.5, 1.0);
        double start = -1, end = -1;
        EXPECT_FALSE (rig->getSelectionBeatRange (start, end));
        // An id that no note has. A selection made only of such ids counts as having no range,
        // just like an empty one.
        rig->getState().selection.noteIds = { 999 };
        EXPECT_FALSE (rig->getSelectionBeatRange (start, end)) << "no selected id names a note";
        rig->getState().selection.noteIds = { a, b, 999 };
        ASSERT_TRUE (rig->getSelectionBeatRange (start, end));
        // Note a covers beats 1.0 to 3.0 and note b covers 0.5 to 1.5, so the start comes from b
        // and the end from a. The unknown id 999 is passed over.
        EXPECT_DOUBLE_EQ (start, 0.5);
        EXPECT_DOUBLE_EQ (end, 3.0);
    }

    //==============================================================================================
    TEST (RollModelSwitch, TheSamePairKeepsDialogsAnotherSequenceResyncsEverything)
    {
        rollrig::RollRig rig;
        rig.addNote (60, 0.0, 1.0);
        // Brings the added note into the roll's local copy before the switch is tried.
        rig->resyncFromSequence();
        auto& d = rig->getPlumbing().dialogs;
        bool deleted = false;
        d.arp = std::make_unique<SelfClosingDialog> (deleted);
        rig->addChildComponent (*d.arp);
        rig->getState().selection.noteIds = { 1 };
        rig->getMouse().selectedPoints = { { 1, 0 } };

        // Same sequence and same offset as now, so this call must leave the dialog and the
        // selection alone.
        rig->setNoteSequence (&rig.sequence, rig->getPatternOffsetBeats());
        EXPECT_NE (d.arp, nullptr) << "the same sequence and key keep every dialog";
        EXPECT_FALSE (rig->getState().selection.noteIds.empty());

        // Declared after the rig and so destroyed before it, which is why the roll has to be
        // handed its first sequence back before the test ends.
        NoteSequence other;
        other.addNote (70, 0.0, 1.0);
        other.addNote (71, 1.0, 1.0);
        rig->setNoteSequence (&other, 8.0);
        EXPECT_EQ (d.arp, nullptr);
        // The selected ids and points belong to notes of the old sequence and would name the wrong
        // notes, or none, in the new one.
        EXPECT_TRUE (rig->getState().selection.noteIds.empty());
        EXPECT_TRUE (rig->getMouse().selectedPoints.empty());
        EXPECT_EQ (&rig->getSequence(), &other);
        EXPECT_DOUBLE_EQ (rig->getPatternOffsetBeats(), 8.0);
        // Ends the test on a wrong count, because the next line indexes the list.
        ASSERT_EQ (rig->getLocalNotes().size(), 2u);
        EXPECT_EQ (rig->getLocalNotes()[0].noteNumber, 70);
        pump();
        EXPECT_TRUE (deleted);
        rig->setNoteSequence (&rig.sequence, 0.0); // back before the other sequence goes
    }

    //==============================================================================================
    TEST (RollPointSelection, RunsGroupsAndHighlights)
    {
        // Each pair is a note id and an index on that note. The point set is still empty here, so
        // the runs below are derived from the segments alone.
        std::set<std::pair<int, int>> points, segments = { { 5, 1 }, { 5, 2 }, { 5, 3 }, { 5, 7 }, { 6, 0 } };
        PointSelectionView v { points, segments };
        // Segment k joins points k and k + 1, so a run ends one past its last segment: segments 1,
        // 2 and 3 give points 1 to 4, and the lone segment 7 gives points 7 to 8.
        const std::vector<std::pair<int, int>> runs { { 1, 4 }, { 7, 8 } };
        EXPECT_EQ (v.selectedPointRuns (5), runs);
        EXPECT_EQ (v.selectedPointRuns (6), (std::vector<std::pair<int, int>> { { 0, 1 } }));
        EXPECT_TRUE (v.selectedPointRuns (9).empty());

        // Two points from one clicked segment are no group; the same two from a box are.
        points = { { 5, 1 }, { 5, 2 } };
        segments = { { 5, 1 } };
        struct Case
        {
            int tool;
            bool box;
            bool group;
        };
        // Two points with their segment selected group only when they came from a box, and then
        // only under tools 0 and 1. Tools 5 and 6 refuse the group even for a boxed selection.
        const Case cases[] = { { 0, false, false }, { 0, true, true }, { 1, true, true }, { 5, true, false }, { 6, true, false } };
        for (const auto& c : cases)
        {
            PointSelectionView q { points, segments, { -1, -1 }, c.box, c.tool };
            EXPECT_EQ (q.hasGroupSelection(), c.group) << "tool " << c.tool << " box " << c.box;
            // The point's own query asks only how the points were chosen.
            EXPECT_EQ (q.isPointInGroupSelection (5, 1), c.box) << c.tool;
            // Point 4 is not in the selected set, so the box flag alone does not make it part of a
            // group.
            EXPECT_FALSE (q.isPointInGroupSelection (5, 4)) << "not selected";
        }
        // The Point tool with no segment selected groups two points; three always do (tools 0, 1).
        segments.clear();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_TRUE ((PointSelectionView { points, segments, { -1, -1 }, false, 1 }.hasGroupSelection()));
        points.insert ({ 5, 3 });
        EXPECT_TRUE ((PointSelectionView { points, segments, { -1, -1 }, false, 0 }.hasGroupSelection()));
        EXPECT_FALSE ((PointSelectionView { points, segments, { -1, -1 }, true, 5 }.hasGroupSelection())) << "Stamp";

        // The third member is a pressed segment. Segment 2 of note 8 lights its two ends, points 2
        // and 3, and not the neighbours 1 and 4, while point 3 of note 5 lights because it is
        // selected.
        const PointSelectionView pressed { points, segments, { 8, 2 } };
        EXPECT_TRUE (pressed.isPitchPointHighlighted (5, 3));
        EXPECT_TRUE (pressed.isPitchPointHighlighted (8, 2));
        EXPECT_TRUE (pressed.isPitchPointHighlighted (8, 3));
        EXPECT_FALSE (pressed.isPitchPointHighlighted (8, 4));
        EXPECT_FALSE (pressed.isPitchPointHighlighted (8, 1));
    }

    TEST (RollPointSelection, TheRollTakesABoxedSelectionAsAGroup)
    {
        rollrig::RollRig rig;
        auto& m = rig->getMouse();
        // No note with id 3 exists in this rig. The group queries work from the selection sets
        // alone.
        m.selectedPoints = { { 3, 0 }, { 3, 1 } };
        m.selectedSegments = { { 3, 0 } };
        rig->setTool (0);
        EXPECT_FALSE (rig->hasGroupSelection());
        // Recording the same points as taken by a box is the only change, and it turns the
        // two-point selection into a group.
        m.gestures.pointsFromBox = m.selectedPoints;
        EXPECT_TRUE (rig->hasGroupSelection());
        EXPECT_TRUE (rig->isPointInGroupSelection (3, 1));
        rig->setTool (5);
        EXPECT_FALSE (rig->hasGroupSelection());
    }
} // namespace

// The roll's own link colour, read afresh by every paint: transparent alone, the followed
// instance's registry colour once the notes follow it, transparent again when that one goes.
TEST (RollOwnLinkColour, TheFollowedInstancesColourUntilItGoes)
{
    // Declared before the rig, so it is destroyed after the roll that was built on it.
    QuillotoneAudioProcessor follower;
    auto source = std::make_unique<QuillotoneAudioProcessor>();
    rollrig::RollRig rig (800, 500, &follower);
    rig.paint();
    EXPECT_EQ (rig->getPanels().ownLinkColour, 0u);

    ASSERT_TRUE (follower.getLinks().linkNotesTo (source->getLinks().getKey()));
    // Zero also stands for "not found", so the assertion after the loop stops the test if the
    // source is not listed. Without it a missing entry could match a colour that was never set.
    std::uint32_t expected = 0;
    for (const auto& info : InstanceRegistry::get().listInstances (follower.getLinks().getKey()))
        if (info.key == source->getLinks().getKey())
            expected = info.colour;
    ASSERT_NE (expected, 0u);
    rig.paint();
    EXPECT_EQ (rig->getPanels().ownLinkColour, expected);

    // Destroys the followed instance while the follower still has its link. The colour is checked
    // after another paint, because painting is what refreshes it.
    source.reset();
    rig.paint();
    EXPECT_EQ (rig->getPanels().ownLinkColour, 0u);
}
