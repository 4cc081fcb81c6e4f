/*
 * The loop's rules are tested on plain state and view objects first, then through a whole roll
 * with menus, trigger cues and painting. Range, toggle and clear work on a RollState and report
 * through a status callback; the ruler menu is built from a small input struct, and its chosen id
 * goes back to the roll, which changes that same state. Making a trigger also adds a cue in the
 * processor, publishes it for audio and switches the playback mode. The flag tests compare pixels,
 * cursors and the lit flags kept in the state.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "pianoroll/menus/LoopMenu.h"
#include "pianoroll/mouse/RollServices.h"
#include "pianoroll/paint/LoopMarker.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/StandardCursors.h"

#include <gtest/gtest.h>

#include <array>

// The roll's loop: its four states and operations, the ruler's loop menu and the trigger it makes
// from the time selection, the flags as painted and lit under the pointer.

using namespace quillotone;

namespace
{
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    // Text and display time are joined into one string, so a single comparison checks both. Each
    // message overwrites the last one, and the string must outlive the returned function, which
    // keeps a reference to it.
    StatusFn recordInto (juce::String& said)
    {
        return [&said] (const juce::String& t, int ms) { said = t + "|" + juce::String (ms); };
    }

    // Being active is not enough for a selection to count: a range whose end equals its start is
    // treated as none.
    void select (RollState& s, double a, double b)
    {
        s.rulerRange.active = true;
        s.rulerRange.start = a;
        s.rulerRange.end = b;
    }

    // Order, wording, separators and the enabled state all end up in plain text, so one string
    // describes a whole menu.
    juce::StringArray textsOf (const menus::MenuEntries& m)
    {
        juce::StringArray out;
        for (const auto& e : m)
            out.add (e.separator ? juce::String ("---") : e.text + (e.enabled ? "" : " (disabled)"));
        return out;
    }

    // This is a roll on its own processor, painted once at the start so that the tests ask a
    // laid-out view for their pixel positions. Without the option the processor still exists, but
    // the rig gets a null pointer.
    struct Roll
    {
        explicit Roll (bool withProcessor = true) : rig (1200, 600, withProcessor ? &processor : nullptr) { rig.paint(); }
        RollState& state() { return rig->getState(); }
        float x (double beat) { return rig.view().beatToX (beat); }
        // The processor must stay declared before the rig: members are built in this order and
        // destroyed in reverse, so the rig's pointer to it is good for the rig's whole life.
        QuillotoneAudioProcessor processor;
        rollrig::RollRig rig;
    };
} // namespace

TEST (LoopMarkers, RangeClearAndTheNotesEnd)
{
    RollState s;
    juce::String said;
    // The start is raised to 0, and the end is then kept at least one beat after it, so -2 to -1
    // becomes 0 to 1. The same minimum turns 3.0 to 3.5 into 3.0 to 4.0.
    setLoopRange (s, -2.0, -1.0, recordInto (said));
    EXPECT_EQ (s.loopStart, 0.0);
    EXPECT_EQ (s.loopEnd, 1.0);
    EXPECT_EQ (loopKindOf (s), LoopKind::set);
    EXPECT_EQ (said, "Loop 0.00 - 1.00 b|4000");
    setLoopRange (s, 3.0, 3.5, recordInto (said));
    EXPECT_EQ (s.loopStart, 3.0);
    EXPECT_EQ (s.loopEnd, 4.0);
    EXPECT_TRUE (s.loopOn);

    clearLoopMarkers (s, recordInto (said));
    EXPECT_EQ (loopKindOf (s), LoopKind::none);
    EXPECT_EQ (s.loopStart, 0.0);
    // An end of -1 stands for no markers, which tells the state apart from a loop that is just
    // switched off and keeps its range.
    EXPECT_EQ (s.loopEnd, -1.0);
    EXPECT_FALSE (s.loopOn);
    EXPECT_EQ (said, "Loop markers cleared|4000");

    NoteSequence seq;
    EXPECT_EQ (getNotesEndInWholeBars (seq.getNotes(), 4.0), 16.0) << "four bars without notes";
    // The note ends at 4.5, which rounds up to two bars of 4, and to 6 in bars of 3. The note
    // added after it ends at 0.25 and changes nothing: the latest end counts, not the last note
    // added.
    seq.addNote (60, 4.0, 0.5);
    EXPECT_EQ (getNotesEndInWholeBars (seq.getNotes(), 4.0), 8.0);
    seq.addNote (60, 0.0, 0.25);
    EXPECT_EQ (getNotesEndInWholeBars (seq.getNotes(), 3.0), 6.0);
}

TEST (LoopMarkers, ToggleAndDescribeFollowTheStates)
{
    // The header's rows: what one click does and what the tooltip said before it.
    struct Row
    {
        const char* name;
        double start, end;
        bool manual, ghosted;
        std::optional<std::pair<double, double>> selection;
        const char* tipBefore;
        double startAfter, endAfter;
        bool ghostedAfter;
        const char* message;
    };
    // A click has three outcomes. A selection that differs from the loop, or lies on a ghosted
    // one, sets the range anew and reports it for 4000 ms. Otherwise an existing loop switches on
    // or off and keeps its range, reported for 1500 ms. With no markers the loop runs from the
    // stored start to the notes' end, here 2 to 8. The 5e-7 in one row shows that a selection
    // matches its loop within a small tolerance, and that switching off leaves the stored end as
    // it was.
    const Row rows[] = {
        {"switched off back on", 0.0, 16.0, true, true, {}, "Loop on", 0.0, 16.0, false, "Loop on  0.0 - 16.0 b|1500"},
        {"on switches off", 0.0, 16.0, true, false, {}, "Loop off  (0.0 - 16.0 b)", 0.0, 16.0, true, "Loop off|1500"},
        {"none: to the notes' end", 2.0, -1.0, false, true, {}, "Make a loop (to the last bar - then drag the ruler flags)", 2.0,
         8.0, false, "Loop 2.00 - 8.00 b|4000"},
        {"a selection makes a new loop", 0.0, 16.0, true, false, std::pair {2.0, 5.5}, "Loop the selection (2.0 - 5.5 b)", 2.0, 5.5,
         false, "Loop 2.00 - 5.50 b|4000"},
        {"the loop's own selection switches off", 2.0, 5.5 + 5e-7, true, false, std::pair {2.0, 5.5}, "Loop off  (2.0 - 5.5 b)", 2.0,
         5.5 + 5e-7, true, "Loop off|1500"},
        {"a ghosted loop under its selection is looped", 2.0, 5.5, true, true, std::pair {2.0, 5.5}, "Loop the selection (2.0 - 5.5 b)",
         2.0, 5.5, false, "Loop 2.00 - 5.50 b|4000"},
        {"an empty selection does not count", 0.0, 16.0, true, true, std::pair {3.0, 3.0}, "Loop on", 0.0, 16.0, false,
         "Loop on  0.0 - 16.0 b|1500"},
    };
    RollView v;
    NoteSequence seq;
    seq.addNote (60, 4.0, 3.0); // ends at 7: two bars
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        RollState s;
        s.loopStart = row.start;
        s.loopEnd = row.end;
        s.loopEndSet = s.loopRangeSet = row.manual;
        // The ghosted state is applied after the range fields, so each row starts from exactly the
        // state it names.
        setLoopGhosted (s, row.ghosted);
        if (row.selection)
            select (s, row.selection->first, row.selection->second);
        // The sketch length is a function over the live state: the tooltip gets its result now,
        // while the toggle gets the function itself and can ask for it when needed.
        const auto length = [&] { return getSketchLengthBeats (v, s, seq.getNotes(), false); };
        // The tooltip is checked before the click because it tells what the click is about to do.
        EXPECT_EQ (describeLoopState (s, length(), false), juce::String (row.tipBefore));
        // The last argument says that the host's loop is in charge, and that text wins over every
        // state in the table.
        EXPECT_EQ (describeLoopState (s, length(), true), "Loop: your DAW's loop is in charge while it plays");
        juce::String said;
        toggleLoop (s, getNotesEndInWholeBars (seq.getNotes(), v.beatsPerBar()), length, recordInto (said));
        EXPECT_DOUBLE_EQ (s.loopStart, row.startAfter);
        EXPECT_DOUBLE_EQ (s.loopEnd, row.endAfter);
        // The two flags are opposites after any toggle, and a click leaves the end marked as set,
        // even from the state without markers.
        EXPECT_EQ (s.unbounded, row.ghostedAfter);
        EXPECT_EQ (s.loopOn, !row.ghostedAfter);
        EXPECT_TRUE (s.loopEndSet);
        EXPECT_EQ (said, juce::String (row.message));
    }
}

TEST (LoopMarkers, BarPositionsAndFreeTriggerNotes)
{
    // Bars count from 1 and the fraction is the part of the bar: beat 9 is a quarter into the
    // third bar, so 3.25. Beat 36 guards the trimming of zeros, which must not turn bar 10 into 1.
    const std::pair<double, const char*> bars[] = {{0.0, "1"}, {2.0, "1.5"}, {9.0, "3.25"}, {36.0, "10"}, {6.0, "2.5"}};
    for (const auto& [beat, text] : bars)
        EXPECT_EQ (formatBarPosition (4.0, beat), juce::String (text)) << beat;

    std::vector<TriggerCue> cues;
    // The search starts at 48 and goes up, so with no cues 48 itself is free.
    EXPECT_EQ (firstFreeTriggerNote (cues), 48);
    TriggerCue c;
    c.note = 48;
    c.allOctaves = 0;
    cues.push_back (c);
    EXPECT_EQ (firstFreeTriggerNote (cues), 49);
    cues.clear();
    c.note = 60;
    c.allOctaves = 1;
    c.enabled = 1;
    cues.push_back (c);
    EXPECT_EQ (firstFreeTriggerNote (cues), 49) << "an all-octaves cue on 60 takes every C";
    // Eleven more all-octaves cues on 49 to 59 cover the other pitch classes, so with the one on
    // 60 all twelve are taken and the search gives -1.
    for (int n = 49; n < 60; ++n)
    {
        c.note = n;
        cues.push_back (c);
    }
    EXPECT_EQ (firstFreeTriggerNote (cues), -1) << "every pitch class taken";
    // The front cue is the one on 60. Once disabled it no longer claims the C in other octaves,
    // which frees 48.
    cues.front().enabled = 0;
    EXPECT_EQ (firstFreeTriggerNote (cues), 48) << "a disabled cue takes only its own note";
}

TEST (LoopMenu, ItemsForEachState)
{
    struct Row
    {
        const char* name;
        bool selection, processor, ghosted, noMarkers;
        int cues;
        const char* expected;
    };
    // Missing markers grey out both the switch and the clear item but keep them in the menu. The
    // trigger item, in contrast, is left out without a selection or without a processor. At
    // sixteen cues it stays visible but disabled, with the reason in its text.
    const Row rows[] = {
        {"none, nothing selected", false, true, true, true, 0,
         "Set loop markers on bar 3|Loop from bar 3 to the end|---|Enable loop (disabled)|Clear loop markers (disabled)"},
        {"set, with a selection", true, true, false, false, 0,
         "Set loop markers to the selection (2.0 - 6.0 b)|Set loop markers on bar 3|Loop from bar 3 to the end|---|Disable loop|"
         "Clear loop markers|---|Make MIDI trigger from the selection (C4)"},
        {"ghosted, selection, no processor", true, false, true, false, 0,
         "Set loop markers to the selection (2.0 - 6.0 b)|Set loop markers on bar 3|Loop from bar 3 to the end|---|Enable loop|"
         "Clear loop markers"},
        {"sixteen cues", true, true, false, false, 16,
         "Set loop markers to the selection (2.0 - 6.0 b)|Set loop markers on bar 3|Loop from bar 3 to the end|---|Disable loop|"
         "Clear loop markers|---|Make MIDI trigger (all 16 in use) (disabled)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        loopmenu::Input in;
        in.selectionCounts = row.selection;
        in.selectionStart = 2.0;
        in.selectionEnd = 6.0;
        // The index counts from 0, so 2 is shown as bar 3.
        in.barIndex = 2;
        in.ghosted = row.ghosted;
        in.noMarkers = row.noMarkers;
        in.hasProcessor = row.processor;
        in.cueCount = row.cues;
        // The free note is the same in every row, also with sixteen cues, so it is the cue count
        // that disables the trigger item there.
        in.freeNote = 48;
        in.freeNoteName = "C4";
        // Through a real popup menu, as it is shown.
        const auto shown = menus::readPopupMenu (menus::toPopupMenu (loopmenu::build (in)));
        EXPECT_EQ (textsOf (shown).joinIntoString ("|"), juce::String (row.expected));
    }
}

TEST (LoopMenu, RightClickInTheRulerOpensItAndItsItemsAct)
{
    Roll r;
    auto& s = r.state();
    // In 3/4 a bar is three beats long, so a bar length fixed at 4 would show up in the results
    // below.
    r.rig.view().numerator = 3;
    r.rig.view().denominator = 4;
    // Six pixels above the note area is inside the ruler, where a right click opens the loop menu.
    const float y = (float) r.rig.view().noteAreaTop - 6.0f;
    const juce::Point<float> overBar2 { r.x (4.0), y }; // 3/4: bar 2 spans beats 3..6
    r.rig.press (overBar2, right);
    r.rig.release (overBar2);
    ASSERT_EQ (r.rig.shownMenus.size(), 1u);
    const auto items = menus::readPopupMenu (r.rig.shownMenus.back().menu);
    // The lookup gives a null pointer for a missing id, so this has to stop the test before the
    // entry is read.
    ASSERT_NE (menus::findEntry (items, loopmenu::barLoop), nullptr);
    EXPECT_EQ (menus::findEntry (items, loopmenu::barLoop)->text, "Set loop markers on bar 2");
    EXPECT_FALSE (s.rulerRange.active && s.rulerRange.end > s.rulerRange.start) << "a click leaves no range";
    r.rig.chooseMenuItem (loopmenu::barLoop);
    // Bar 2 in 3/4 runs from beat 3 to 6, and the loop takes the whole bar although the click was
    // at beat 4.
    EXPECT_DOUBLE_EQ (s.loopStart, 3.0);
    EXPECT_DOUBLE_EQ (s.loopEnd, 6.0);
    EXPECT_EQ (loopKindOf (s), LoopKind::set);

    // Item 3: to the set end; when that lies before the bar, one beat from the bar start.
    r.rig->applyLoopMenuResult (loopmenu::barToEnd, 0.0, 3.0, -1);
    EXPECT_DOUBLE_EQ (s.loopStart, 0.0);
    EXPECT_DOUBLE_EQ (s.loopEnd, 6.0);
    r.rig->applyLoopMenuResult (loopmenu::barToEnd, 9.0, 3.0, -1);
    // The old end at 6 lies before the bar at 9, so the loop becomes 9 to 10, one beat long,
    // instead of running backwards.
    EXPECT_DOUBLE_EQ (s.loopStart, 9.0);
    EXPECT_DOUBLE_EQ (s.loopEnd, 10.0);
    // Without markers: the notes' end in whole bars.
    r.rig->clearLoopMarkers();
    r.rig.addNote (60, 0.0, 4.0);
    // The roll works on its own copy of the notes, so the new note does not count for the loop end
    // until this resync.
    r.rig->resyncFromSequence();
    ASSERT_EQ (r.rig->getLocalNotes().size(), 1u) << s.explicitSketchLengthSet << " " << s.explicitSketchLength;
    r.rig->applyLoopMenuResult (loopmenu::barToEnd, 3.0, 3.0, -1);
    // The note ends at beat 4, which rounds up to two bars of three beats.
    EXPECT_DOUBLE_EQ (s.loopEnd, 6.0);

    r.rig->applyLoopMenuResult (loopmenu::switchLoop, 0.0, 3.0, -1);
    EXPECT_EQ (loopKindOf (s), LoopKind::switchedOff);
    r.rig->applyLoopMenuResult (loopmenu::clearMarkers, 0.0, 3.0, -1);
    EXPECT_EQ (loopKindOf (s), LoopKind::none);
    // The menu greys this item out without markers, but a result can still be handed in directly,
    // so the handler has to refuse it as well.
    r.rig->applyLoopMenuResult (loopmenu::switchLoop, 0.0, 3.0, -1);
    EXPECT_EQ (loopKindOf (s), LoopKind::none) << "disabled in state none";
}

TEST (LoopMenu, MakesTriggersUpToSixteenAndIgnoresAGoneRoll)
{
    Roll r;
    auto& s = r.state();
    select (s, 2.0, 6.0);
    const float y = (float) r.rig.view().noteAreaTop - 6.0f;
    const auto before = r.processor.getTriggerStateVersion();
    // The click lands at beat 3, inside the selection of 2 to 6, which has to survive for the
    // trigger item to have a range.
    r.rig.press ({ r.x (3.0), y }, right);
    r.rig.release ({ r.x (3.0), y });
    ASSERT_EQ (r.rig.shownMenus.size(), 1u);
    EXPECT_TRUE (s.rulerRange.active) << "the selection survives the click";
    const auto entries = menus::readPopupMenu (r.rig.shownMenus.back().menu);
    const auto* item = menus::findEntry (entries, loopmenu::makeTrigger);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->text, "Make MIDI trigger from the selection (C4)");
    r.rig.chooseMenuItem (loopmenu::makeTrigger);

    auto& cues = r.processor.getTriggerCues();
    ASSERT_EQ (cues.size(), 1u);
    EXPECT_EQ (cues[0].note, 48);
    EXPECT_EQ (cues[0].beat, 2.0);
    EXPECT_EQ (cues[0].endBeat, 6.0);
    // The loop length is the width of the selection, 6 - 2 = 4 beats.
    EXPECT_EQ (cues[0].loopDur, 4.0);
    EXPECT_EQ (cues[0].loopBack, -1.0);
    EXPECT_EQ (cues[0].name, "Trigger 1");
    EXPECT_FALSE (cues[0].allOctaves || cues[0].anyKey);
    EXPECT_GT (r.processor.getTriggerStateVersion(), before) << "published for the audio thread";
    EXPECT_TRUE (r.processor.getSketchSettings().triggerEnabled);
    EXPECT_EQ (r.processor.getPlaybackMode(), 1);
    EXPECT_EQ (r.rig->getPanels().topBar.playbackMode, 1);
    // Beats 2 and 6 in bars of four are half way through bars 1 and 2, written 1.5 and 2.5.
    EXPECT_EQ (r.rig->getStatusToast().title, "Trigger on C4: bars 1.5 - 2.5");
    EXPECT_EQ (r.rig->getStatusToast().subtitle, "Playback switched to TRIGGER - click AUTO to go back.");
    // Pinning gives access to the cues as published, apart from the editable list. The pointer is
    // for use up to releaseCues, so all the checks on it come before that call.
    const auto* published = r.processor.getTriggerBlock().publisher.pinCues();
    ASSERT_NE (published, nullptr);
    EXPECT_EQ (published->count, 1);
    EXPECT_EQ (published->entries[0].note, 48);
    r.processor.getTriggerBlock().publisher.releaseCues();

    // The next cue: the next free note, the toast for a roll already in TRIGGER.
    r.rig->makeTriggerFromSelection (firstFreeTriggerNote (cues));
    ASSERT_EQ (cues.size(), 2u);
    EXPECT_EQ (cues[1].note, 49);
    EXPECT_EQ (cues[1].name, "Trigger 2");
    EXPECT_EQ (cues[1].colorIndex, 1);
    EXPECT_EQ (r.rig->getStatusToast().subtitle, "Play C#4 to start it.");

    // Each call asks for the free note again, because the cue just made has taken the previous
    // one. The loop stops at fifteen so that the sixteenth, the last one allowed, and the refused
    // seventeenth are each checked alone.
    while (cues.size() < 15)
        r.rig->makeTriggerFromSelection (firstFreeTriggerNote (cues));
    r.rig->makeTriggerFromSelection (firstFreeTriggerNote (cues));
    EXPECT_EQ (cues.size(), 16u) << "the sixteenth can be made";
    r.rig->makeTriggerFromSelection (firstFreeTriggerNote (cues));
    EXPECT_EQ (cues.size(), 16u);
    // This reads the menu input from the roll as it is now, without opening a menu, so it sees the
    // full cue list.
    const auto in = r.rig->loopMenuInput (r.x (3.0));
    EXPECT_EQ (menus::findEntry (loopmenu::build (in), loopmenu::makeTrigger)->text, "Make MIDI trigger (all 16 in use)");
    EXPECT_FALSE (menus::findEntry (loopmenu::build (in), loopmenu::makeTrigger)->enabled);

    // A result after the roll is gone does nothing.
    cues.clear();
    r.rig.press ({ r.x (3.0), y }, right);
    r.rig.release ({ r.x (3.0), y });
    // The callback is copied out before the roll is destroyed, as a popup menu may still deliver
    // its result afterwards. The list checked at the end belongs to the processor, which is still
    // alive.
    auto callback = r.rig.shownMenus.back().callback;
    r.rig.roll.reset();
    callback (loopmenu::makeTrigger);
    // JUCE reports 0 when a menu is closed without a choice, so this path has to cope with the
    // missing roll too.
    callback (0);
    EXPECT_TRUE (cues.empty());
}

TEST (LoopMenu, AnOpenTriggerDialogShowsTheNewCue)
{
    Roll r;
    // The dialog is opened before the cue is made, so its contents have to be refreshed while it
    // is showing.
    r.rig->toggleTriggerDialog();
    auto* dialog = r.rig->getTriggerDialog();
    ASSERT_NE (dialog, nullptr);
    r.processor.getTriggerCues().clear();
    select (r.state(), 0.0, 4.0);
    r.rig->makeTriggerFromSelection (50);
    ASSERT_EQ (dialog->cues.size(), 1u);
    EXPECT_EQ (dialog->cues[0].note, 50);
    EXPECT_TRUE (dialog->triggerEnabled);
    // The new cue is also selected, ready to be edited, and index 0 is the one entry left after
    // the list was cleared.
    EXPECT_EQ (dialog->selectedCue(), 0);
}

TEST (LoopMarkerPaint, FlagsGhostedLooksAndTheHostLabel)
{
    Roll r;
    auto& s = r.state();
    const float T = (float) r.rig.view().noteAreaTop;
    const auto accent = juce::Colour (0xFF22C55E);
    // Each colour channel may differ by the tolerance, since the edges of a flag are blended with
    // what lies behind them.
    const auto near = [] (juce::Colour a, juce::Colour b, int tol)
    { return std::abs (a.getRed() - b.getRed()) <= tol && std::abs (a.getGreen() - b.getGreen()) <= tol && std::abs (a.getBlue() - b.getBlue()) <= tol; };
    // The marker is drawn alone on plain mid grey, with a brightness of about 0.5. Any other value
    // in the image therefore comes from the marker: darker is shading, coloured is a flag.
    const auto paintPass = [&]
    {
        juce::Image image (juce::Image::ARGB, 1200, 600, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF808080));
        RollFrame frame { .view = r.rig.view(), .model = r.rig->getModel(), .state = s, .colours = {} };
        frame.processor = &r.processor;
        HitZones zones;
        drawLoopMarker (g, frame, zones);
        return image;
    };
    setLoopRange (s, 4.0, 12.0, {});
    auto on = paintPass();
    r.rig.savePng (on, "loop_on.png");
    const float xs = r.x (4.0), xe = r.x (12.0);
    // The probes sit a few pixels from each mast, to the right of the start and to the left of the
    // end, so each flag is found on the side it points to.
    EXPECT_TRUE (near (on.getPixelAt ((int) xs + 3, (int) T + 7), accent, 40)) << "start flag points right";
    EXPECT_TRUE (near (on.getPixelAt ((int) xe - 4, (int) T + 7), accent, 40)) << "end flag points left";
    EXPECT_LT (on.getPixelAt ((int) xe + 30, (int) T + 100).getBrightness(), 0.45f) << "shaded after the end";
    EXPECT_LT (on.getPixelAt ((int) xs - 30, (int) T + 100).getBrightness(), 0.45f) << "shaded before the start";
    EXPECT_NEAR (on.getPixelAt ((int) (xs + xe) / 2, (int) T + 100).getBrightness(), 0.5f, 0.02f) << "the loop is clear";

    setLoopGhosted (s, true);
    auto off = paintPass();
    r.rig.savePng (off, "loop_off.png");
    EXPECT_NEAR (off.getPixelAt ((int) xe + 30, (int) T + 100).getBrightness(), 0.5f, 0.02f) << "no shading while off";
    EXPECT_FALSE (near (off.getPixelAt ((int) xe - 4, (int) T + 7), accent, 40)) << "the end flag is ghosted";
    EXPECT_NE (off.getPixelAt ((int) xe - 4, (int) T + 7), juce::Colour (0xFF808080)) << "but drawn";

    // "HOST" only for a plug-in's processor while its host loops.
    setLoopGhosted (s, false);
    // This counts bright pixels in the ruler strip just right of the end flag, where the host
    // label goes. The grey background stays under the 0.55 limit, so an empty strip gives exactly
    // 0.
    const auto labelArea = [&] (const juce::Image& img)
    {
        int lit = 0;
        for (int yy = (int) T - r.rig.view().timelineHeight; yy < (int) T; ++yy)
            for (int xx = (int) xe + 4; xx < (int) xe + 38; ++xx)
                lit += img.getPixelAt (xx, yy).getBrightness() > 0.55f ? 1 : 0;
        return lit;
    };
    EXPECT_EQ (labelArea (paintPass()), 0);
    r.processor.setHostLoopForTests (true);
    // A standalone program has no host, so even a reported host loop must not take charge there,
    // and the label is looked for only in the other case.
    EXPECT_EQ (r.rig->isHostLoopInCharge(), !r.processor.runsAsStandaloneProgram());
    if (!r.processor.runsAsStandaloneProgram())
    {
        auto host = paintPass();
        r.rig.savePng (host, "loop_host.png");
        EXPECT_GT (labelArea (host), 5);
    }
}

// The pointer over a flag lights that flag alone and shows the pointing hand; off the flags, or
// once the pointer leaves the roll, none is lit. The lit look reaches the painted roll (the notes'
// composite is made again).
TEST (LoopFlagHover, TheFlagUnderThePointerLightsWithTheHand)
{
    struct Row
    {
        const char* name;
        bool makeLoop;  // a set loop 4..12; else state none (the ghost flag only)
        double flagBeat;
        float dx;       // from the flag's mast into its triangle
        LoopFlag flag;
        float probeDx, probeDy; // a pixel below the grid top that the lit look changes
    };
    // The offsets follow the way each flag points: right from the start mast, left from the end
    // mast. The ghost flag stands 16 px right of beat 0 and points left, so its offsets are taken
    // back from 16. The mast probes lie 100 px down, clear of the triangle and of the pointer's
    // place.
    const Row rows[] = {
        { "start flag", true, 4.0, 6.0f, LoopFlag::start, 0.0f, 100.0f },   // its mast, alpha 0.8 lit
        { "end flag", true, 12.0, -6.0f, LoopFlag::end, 0.0f, 100.0f },     // its mast, alpha 0.8 lit
        { "ghost flag", false, 0.0, 16.0f - 5.0f, LoopFlag::ghost, 16.0f - 4.0f, 7.0f }, // its body, alpha 1 lit
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Roll r;
        auto& s = r.state();
        if (row.makeLoop)
            setLoopRange (s, 4.0, 12.0, {});
        else
            EXPECT_EQ (loopKindOf (s), LoopKind::none) << "a new roll has no loop markers";
        const float T = (float) r.rig.view().noteAreaTop;
        const float mast = r.x (row.flagBeat);
        const juce::Point<float> probe (mast + row.probeDx, T + row.probeDy);
        const auto lit = [&] { return std::array<bool, 3> { s.loopStartFlagLit, s.loopEndFlagLit, s.loopGhostFlagLit }; };
        // Just one of the three is true in each row, so comparing the whole array also catches a
        // second flag being lit.
        const std::array<bool, 3> want { row.flag == LoopFlag::start, row.flag == LoopFlag::end, row.flag == LoopFlag::ghost };

        // The unlit picture must be taken before the first move, as it is the reference for the
        // brightness comparison.
        const auto unlitShot = r.rig.paint();
        // A move returns the cursor the roll shows afterwards, so the cursor and the lit flags
        // come from the same event.
        const auto move = [&] (juce::Point<float> p)
        {
            r.rig->mouseMove (r.rig.mouseAt (p));
            return r.rig->getMouseCursor();
        };

        EXPECT_EQ (move ({ mast + row.dx, T + 7.0f }), standardCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_EQ (lit(), want);
        const auto litShot = r.rig.paint();
        r.rig.savePng (litShot, "flag_lit.png");
        const auto before = rollrig::pixel (unlitShot, probe.x, probe.y), after = rollrig::pixel (litShot, probe.x, probe.y);
        EXPECT_GT (after.getBrightness(), before.getBrightness() + 0.03f) << "the flag is drawn lit";

        // Below the flag's band, in the grid: nothing lit, the tool's cursor back.
        EXPECT_NE (move ({ mast + row.dx, T + 60.0f }), standardCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_EQ (lit(), (std::array<bool, 3> {}));

        // The flag is lit again first, so that it is the exit and not the earlier move that has to
        // clear it.
        move ({ mast + row.dx, T + 7.0f });
        EXPECT_EQ (lit(), want);
        r.rig->mouseExit (r.rig.mouseAt ({ -5.0f, -5.0f }));
        EXPECT_EQ (lit(), (std::array<bool, 3> {})) << "the pointer left the roll";
        EXPECT_LT (rollrig::pixel (r.rig.paint(), probe.x, probe.y).getBrightness(), after.getBrightness() - 0.03f)
            << "and the flag is drawn unlit again";
    }
}

// Only the triangle's place counts: a pointer beside a flag, or a flag scrolled out of the grid,
// lights nothing.
TEST (LoopFlagHover, FlagPlacesFollowTheStates)
{
    // A bare view and state are enough here, because the places are worked out from them and the
    // notes without painting anything.
    RollView v;
    v.width = 1200;
    v.height = 600;
    RollState s;
    clearLoopMarkers (s, {});
    NoteSequence seq;
    const float T = (float) v.noteAreaTop;
    // The points lie 7 px below the grid top, inside the height of the triangles, so the sideways
    // offset alone decides whether a flag is hit.
    const auto at = [&] (double beat, float dx) { return juce::Point<float> (v.beatToX (beat) + dx, T + 7.0f); };

    auto spots = loopFlagSpots (v, s, seq.getNotes());
    EXPECT_FALSE (spots.start.has_value()) << "state none: the ghost flag only";
    EXPECT_FALSE (spots.end.has_value());
    ASSERT_TRUE (spots.ghost.has_value());
    EXPECT_FLOAT_EQ (*spots.ghost, v.beatToX (0.0) + 16.0f);

    setLoopRange (s, 4.0, 12.0, {});
    spots = loopFlagSpots (v, s, seq.getNotes());
    ASSERT_TRUE (spots.start && spots.end);
    EXPECT_FALSE (spots.ghost.has_value());
    EXPECT_EQ (loopFlagAt (spots, T, at (4.0, 10.0f)), LoopFlag::start);
    EXPECT_EQ (loopFlagAt (spots, T, at (4.0, -10.0f)), LoopFlag::none) << "the start flag points right";
    EXPECT_EQ (loopFlagAt (spots, T, at (12.0, -10.0f)), LoopFlag::end);
    EXPECT_EQ (loopFlagAt (spots, T, at (12.0, 10.0f)), LoopFlag::none) << "the end flag points left";
    // Twenty pixels more makes 27 px below the top, which is under the triangle even though the
    // sideways place is right.
    EXPECT_EQ (loopFlagAt (spots, T, at (12.0, -10.0f) + juce::Point<float> (0.0f, 20.0f)), LoopFlag::none) << "below it";

    setLoopGhosted (s, true);
    spots = loopFlagSpots (v, s, seq.getNotes());
    EXPECT_FALSE (spots.start.has_value()) << "switched off: no start flag";
    ASSERT_TRUE (spots.end.has_value()) << "the ghosted end flag stays";
    EXPECT_FLOAT_EQ (*spots.end, v.beatToX (12.0));

    setLoopGhosted (s, false);
    // The end is placed far beyond the 1200 px width, so it has no spot on screen and cannot be
    // hit.
    setLoopRange (s, 4.0, 100000.0, {});
    EXPECT_FALSE (loopFlagSpots (v, s, seq.getNotes()).end.has_value()) << "an end beyond the roll's right edge";
}
