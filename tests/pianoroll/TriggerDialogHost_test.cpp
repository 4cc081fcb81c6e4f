/*
 * Drives the MIDI trigger dialog through the roll that owns it and compares three places: the
 * dialog's own fields, the roll's top bar, and the processor's cues, settings and playback mode. A
 * test builds a Host, opens the dialog with toggleTriggerDialog, writes to the dialog's fields and
 * then calls onChanged or onClose, as the dialog does after a user's action. The fields are a
 * working copy, so the processor sees an edit when one of those callbacks or a close hands it
 * over. Closing detaches the dialog from the roll at once, while its deletion is posted and waits
 * for runPostedCalls.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/UiScale.h"

#include "support/PostedCalls.h"
#include <gtest/gtest.h>

// The roll hosting the MIDI trigger dialog: what opening copies in, what edits and closing hand to
// the processor, docking and popping out, and the range a new cue takes.

using namespace quillotone;

namespace
{
    struct Host
    {
        // The height stays at 600, which the docking test's centring counts on. With withProcessor
        // false the roll gets a null pointer, although the processor member still exists.
        explicit Host (int width = 1000, bool withProcessor = true)
            : rig (width, 600, withProcessor ? &processor : nullptr)
        {
        }
        PianoRollEditor& roll() { return *rig.roll; }
        // For use while the dialog is open. The reference belongs to that one opening, so fetch it
        // again after a close.
        MidiTriggerDialog& dialog()
        {
            auto* d = roll().getTriggerDialog();
            EXPECT_NE (d, nullptr);
            return *d;
        }
        // Must stay above rig: members are built in this order and destroyed in reverse, so the
        // processor exists before the roll receives its address and outlives it.
        QuillotoneAudioProcessor processor;
        rollrig::RollRig rig;
    };

    // The fields not set here keep TriggerCue's defaults.
    TriggerCue cueOn (int note, const char* name)
    {
        TriggerCue c;
        c.note = note;
        c.name = name;
        return c;
    }
} // namespace

TEST (TriggerDialogHost, OpeningWithoutCuesShowsTriggerOneAndClosingStoresIt)
{
    Host h;
    ASSERT_TRUE (h.processor.getTriggerCues().empty());
    h.roll().toggleTriggerDialog();
    auto& d = h.dialog();
    ASSERT_EQ (d.cues.size(), 1u);
    const auto& cue = d.cues[0];
    EXPECT_EQ (cue.name, "Trigger 1");
    EXPECT_EQ (cue.note, 60);
    EXPECT_EQ (cue.beat, 0.0);
    EXPECT_EQ (cue.endBeat, -1.0);
    EXPECT_EQ (cue.loopDur, -1.0);
    EXPECT_EQ (cue.loopBack, -1.0);
    EXPECT_TRUE (cue.allOctaves && cue.anyKey && cue.enabled);
    EXPECT_EQ (cue.sync, 0);
    EXPECT_EQ (d.processor, &h.processor);
    EXPECT_EQ (d.getParentComponent(), &h.roll());
    EXPECT_TRUE (d.isVisible());
    EXPECT_TRUE (h.processor.getTriggerCues().empty()) << "opening hands nothing over";

    // Read after the opening, so the increase checked below can come from the close alone.
    const auto versionBefore = h.processor.getTriggerStateVersion();
    h.roll().toggleTriggerDialog(); // the second gear click closes and commits
    EXPECT_EQ (h.roll().getTriggerDialog(), nullptr);
    ASSERT_EQ (h.processor.getTriggerCues().size(), 1u);
    EXPECT_EQ (h.processor.getTriggerCues()[0].name, "Trigger 1");
    EXPECT_GT (h.processor.getTriggerStateVersion(), versionBefore);
    ASSERT_TRUE (testenv::runPostedCalls()); // the posted deletion runs
}

TEST (TriggerDialogHost, OpeningCopiesTheProcessorsStateAndTheStartBar)
{
    Host h;
    // Set before the dialog opens, because opening takes the copy.
    h.processor.getTriggerCues() = { cueOn (64, "Verse"), cueOn (67, "Chorus") };
    auto& sketch = h.processor.getSketchSettings();
    sketch.triggerEnabled = true;
    sketch.triggerLoopWhileHeld = false;
    sketch.triggerTieAtLoop = true;
    h.rig.view().numerator = 3;
    h.rig.view().denominator = 4;
    // Bars count from 1, so bar 3 starts at (3 - 1) * 3 = beat 6. Counting from 0 would give 9.
    h.roll().getState().playbackStartBar = 3.0;
    h.roll().toggleTriggerDialog();
    auto& d = h.dialog();
    ASSERT_EQ (d.cues.size(), 2u) << "no default cue beside real ones";
    EXPECT_EQ (d.cues[1].name, "Chorus");
    EXPECT_TRUE (d.triggerEnabled);
    EXPECT_FALSE (d.loopWhileHeld);
    EXPECT_TRUE (d.tieAtLoop);
    EXPECT_DOUBLE_EQ (d.playbackStartBeat, 6.0); // 3 beats a bar, two bars in
    EXPECT_GT (d.sketchLengthBeats, 0.0);
    // The dialog is itself the cue list the top bar points to. The cast turns its address into
    // that base type so both sides compare alike. After the close the pointer must be null, or the
    // ruler would edit a dialog that is gone.
    EXPECT_EQ (h.roll().getPanels().topBar.triggerList.get(), static_cast<TriggerCueList*> (&d)) << "the ruler edits these cues";
    h.roll().closeTriggerDialog();
    EXPECT_EQ (h.roll().getPanels().topBar.triggerList.get(), nullptr);
}

TEST (TriggerDialogHost, DocksAtTheRightEdgeCentredByTheScale)
{
    for (const int width : { 600, 1000 })
    {
        SCOPED_TRACE (width);
        Host h (width);
        h.roll().toggleTriggerDialog();
        auto& d = h.dialog();
        // At scale 1 the dialog is 492 wide and keeps 52 clear at the right: 1000 - 492 - 52 =
        // 456, and 600 - 492 - 52 = 56.
        const int w = juce::roundToInt (492.0f * currentUiScaleFactor());
        EXPECT_EQ (d.getWidth(), w);
        EXPECT_EQ (d.getX(), width - w - 52);
        EXPECT_EQ (d.getY(), (600 - d.getHeight()) / 2);
        if (width == 600)
        {
            // The literal 56 below holds at scale 1 alone, so the scale is asserted first.
            ASSERT_EQ (currentUiScaleFactor(), 1.0f) << "tests paint at scale 1";
            EXPECT_EQ (d.getX(), 56);
        }
    }
}

TEST (TriggerDialogHost, EveryEditIsHandedOverAndSetsTheMode)
{
    Host h;
    h.roll().toggleTriggerDialog();
    auto& d = h.dialog();
    // The mode is 1 while trigger mode is on or a cue waits for a key, and 0 otherwise. The steps
    // share one Host, so step two must keep mode 1 although the learn has ended, and step three
    // must bring it back to 0.
    struct Step
    {
        const char* what;
        bool triggerOn;
        // Index of the cue waiting for a key, -1 when none waits.
        int learn;
        int mode; // the roll's and the processor's afterwards
        int armed;
    };
    const Step steps[] = {
        { "a cue waits for a key", false, 0, 1, 0 },
        { "trigger mode on, the key came", true, -1, 1, -1 },
        { "trigger mode off", false, -1, 0, -1 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        // Taken anew in each step, so every edit has to raise the version by itself.
        const auto version = h.processor.getTriggerStateVersion();
        d.triggerEnabled = s.triggerOn;
        d.learnCueIndex = s.learn;
        // Kept opposite to triggerEnabled, so swapping the two flags on the way to the processor
        // would fail the checks.
        d.loopWhileHeld = !s.triggerOn;
        // One default cue plus one per step gives 2, 3 and 4 cues.
        d.cues.push_back (cueOn (70, "More"));
        d.onChanged();
        EXPECT_EQ (h.processor.getTriggerCues().size(), d.cues.size());
        EXPECT_EQ (h.processor.getSketchSettings().triggerEnabled, s.triggerOn);
        EXPECT_EQ (h.processor.getSketchSettings().triggerLoopWhileHeld, !s.triggerOn);
        // The flag lives in the sketch settings and again as an atomic in the trigger block, and
        // one edit has to update both.
        EXPECT_EQ (h.processor.getTriggerBlock().loopWhileHeld.load(), !s.triggerOn);
        EXPECT_EQ (h.processor.getArmedCueLearn(), s.armed);
        EXPECT_GT (h.processor.getTriggerStateVersion(), version) << "published";
        EXPECT_EQ (h.roll().getPanels().topBar.playbackMode, s.mode);
        EXPECT_EQ (h.processor.getPlaybackMode(), s.mode);
        EXPECT_NE (h.roll().getTriggerDialog(), nullptr) << "the dialog stays open";
    }
}

TEST (TriggerDialogHost, ClosingWhileACueWaitsEndsTheLearnAndKeepsTriggerOnlyWithTriggerMode)
{
    for (const bool triggerOn : { false, true })
    {
        SCOPED_TRACE (triggerOn);
        Host h;
        h.roll().toggleTriggerDialog();
        auto& d = h.dialog();
        d.triggerEnabled = triggerOn;
        d.learnCueIndex = 0;
        d.onChanged();
        // Both runs start from mode 1, since the waiting cue forces it even with trigger mode off.
        // A 0 after the close is therefore the close's doing.
        ASSERT_EQ (h.processor.getArmedCueLearn(), 0);
        ASSERT_EQ (h.processor.getPlaybackMode(), 1);
        h.processor.offerLearnedNote (65); // a key caught, not yet taken by the cue
        ASSERT_EQ (h.processor.getPendingLearnedNote(), 65);
        // The dialog makes this call on itself, so it has to outlive the call. That is why its
        // deletion is posted.
        d.onClose();
        EXPECT_EQ (h.roll().getTriggerDialog(), nullptr);
        EXPECT_EQ (h.processor.getArmedCueLearn(), -1);
        EXPECT_EQ (h.processor.getPendingLearnedNote(), -1) << "the caught key is dropped";
        EXPECT_EQ (h.processor.getPlaybackMode(), triggerOn ? 1 : 0);
        EXPECT_EQ (h.roll().getPanels().topBar.playbackMode, triggerOn ? 1 : 0);
        ASSERT_TRUE (testenv::runPostedCalls());
    }
}

TEST (TriggerDialogHost, EscapeClosesWithoutModifiersAndIsTakenWithoutAListener)
{
    Host h;
    h.roll().toggleTriggerDialog();
    auto& d = h.dialog();
    // Shift+Escape is reported as not handled and leaves the dialog open.
    EXPECT_FALSE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NE (h.roll().getTriggerDialog(), nullptr);
    d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (h.roll().getTriggerDialog(), nullptr);
    ASSERT_TRUE (testenv::runPostedCalls());

    // No roll has set a close callback here, and Escape still counts as handled.
    MidiTriggerDialog alone;
    EXPECT_TRUE (alone.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST (TriggerDialogHost, WithoutAProcessorTheDialogKeepsItsDefaults)
{
    Host h (1000, false);
    h.roll().toggleTriggerDialog();
    auto& d = h.dialog();
    ASSERT_EQ (d.cues.size(), 1u);
    EXPECT_EQ (d.processor, nullptr);
    EXPECT_TRUE (d.loopWhileHeld);
    EXPECT_EQ (d.sketchLengthBeats, 16.0);
    d.learnCueIndex = 0;
    // With a processor the same edit would set mode 1, as in the steps above.
    d.onChanged(); // reaches no processor
    EXPECT_EQ (h.roll().getPanels().topBar.playbackMode, 0);
    h.roll().toggleTriggerDialog();
    EXPECT_EQ (h.roll().getTriggerDialog(), nullptr);
    ASSERT_TRUE (testenv::runPostedCalls());
}

TEST (TriggerDialogHost, TheSelectionRangeForANewCue)
{
    Host h;
    auto& roll = h.roll();
    // The first note spans beats 2.0 to 3.0, the second 5.0 to 7.5.
    const int a = h.rig.addNote (60, 2.0, 1.0), b = h.rig.addNote (62, 5.0, 2.5);
    roll.resyncFromSequence();
    auto& state = roll.getState();
    struct Case
    {
        const char* what;
        bool rangeActive;
        double start, end;
        std::set<int> selected;
        std::pair<double, double> expected;
    };
    // An active time selection with some length wins. Otherwise the range runs from the earliest
    // start to the latest end of the selected notes, so both notes give 2.0 to 5.0 + 2.5 = 7.5.
    // With neither, both ends are -1.
    const Case cases[] = {
        { "nothing", false, 0.0, 0.0, {}, { -1.0, -1.0 } },
        { "a time selection", true, 1.0, 3.5, { a }, { 1.0, 3.5 } },
        { "an empty time selection falls through to the notes", true, 4.0, 4.0, { a, b }, { 2.0, 7.5 } },
        { "an inactive time selection", false, 1.0, 3.5, { b }, { 5.0, 7.5 } },
        { "an empty time selection and no notes", true, 4.0, 4.0, {}, { -1.0, -1.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        state.rulerRange.active = c.rangeActive;
        state.rulerRange.start = c.start;
        state.rulerRange.end = c.end;
        state.selection.clear();
        state.selection.noteIds = c.selected;
        EXPECT_EQ (roll.getTriggerSelectionRange(), c.expected);
    }
    // The dialog asks through its callback.
    roll.toggleTriggerDialog();
    // Changed after the dialog opened, so the callback must read the roll's selection when asked
    // and not a copy from the opening.
    state.rulerRange = {};
    state.selection.noteIds = { b };
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // pair type.
    EXPECT_EQ (h.dialog().getSelectionRange(), (std::pair<double, double> (5.0, 7.5)));
    roll.closeTriggerDialog();
    ASSERT_TRUE (testenv::runPostedCalls());
}
