/*
 * Runs the note menu in its three stages on a test roll: makeSelectionMenuContext freezes the
 * click into a context, buildNoteMenu turns that into entries, and handleNoteMenuResult carries
 * out one entry's id. Most tests call the stages one by one through SelectionRoll, and some go
 * through the presenter to have a menu really open. A context is used again on purpose after the
 * roll has changed, to show what a menu does with an old snapshot. Where a test edits the sequence
 * itself, it calls resyncFromSequence before taking the next context, since the roll works on its
 * own state of the notes.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/dialogs/ChopDialog.h"
#include "pianoroll/menus/NoteMenu.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ToolCatalog.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>

// The note menu as a right click on a note opens it: the snapshot it is built from (the click
// along the note, the LFO and chop ranges, the duplicate note underneath), the items that follow
// from it, and the actions on a roll, each read back from the notes, the selection and the undo
// history.

using namespace quillotone;
using menus::MenuEntries;

namespace
{
    // A rig with one shortcut for each menu stage. context, build and choose need no open menu, so
    // a test can hold a context, change the roll and then choose from it; pick takes the whole way
    // through the presenter. The selection is written straight into the roll's state, without
    // mouse gestures.
    struct SelectionRoll
    {
        // The processor may stay null for tests that don't touch its settings. When one is given
        // it must outlive this object.
        explicit SelectionRoll (QuillotoneAudioProcessor* processor = nullptr) : rig (1000, 600, processor)
        {
            // Replaces the menus' showing check with a fixed yes, so that the result doesn't hang
            // on a window being on screen.
            rig->getMenus().isShowing = [] { return true; };
        }
        // Resyncs at once, so the note can be clicked and selected right after the call.
        int add (int pitch, double start, double length)
        {
            const int id = rig.addNote (pitch, start, length);
            rig->resyncFromSequence();
            return id;
        }
        // Replaces the whole selection, and the first id listed becomes the primary note. select
        // ({a, b}) makes a primary, and an empty list leaves -1.
        void select (std::initializer_list<int> ids)
        {
            auto& s = rig->getState().selection;
            s.clear();
            s.noteIds.insert (ids.begin(), ids.end());
            s.primaryNoteId = ids.size() > 0 ? *ids.begin() : -1;
        }
        MenuTarget target() { return menus::menuTargetOf (*rig); }
        // beat is a place on the timeline, not along the note: on a note over beats 1 to 3, beat
        // 2.2 is (2.2 - 1) / 2 = 0.6 of the way. The selection counts as it is at this moment, so
        // call select first.
        menus::SelectionMenuContext context (int noteId, double beat, double pitch)
        {
            auto t = target();
            return menus::makeSelectionMenuContext (t, noteId, rig.at (beat, pitch));
        }
        MenuEntries build (const menus::SelectionMenuContext& c)
        {
            auto t = target();
            return menus::buildNoteMenu (t, c);
        }
        // Takes the context as it is and doesn't build the menu, so an id can be chosen even when
        // its entry would be disabled or left out. The tests use this to show that the action
        // itself checks its preconditions.
        void choose (const menus::SelectionMenuContext& c, int id)
        {
            auto t = target();
            menus::handleNoteMenuResult (t, c, id);
        }
        // Opens the menu through the presenter at a click on the note and picks an item.
        void pick (int noteId, double beat, double pitch, int id)
        {
            auto t = target();
            // The presenter gets only the note id and reads the click from the pointer, so the
            // pointer must be placed before the menu is shown.
            t.mouse.pointerAt = rig.at (beat, pitch);
            menus::showSelectionContextMenu (t, noteId);
            rig.chooseMenuItem (id);
        }
        // Dereferences the lookup without a check, so the id must still exist. Where a note may be
        // gone, ask findNote itself.
        NoteData note (int id) { return *rig.sequence.findNote (id); }
        int depth() { return rig.sequence.getUndoDepth(); }
        // Sorted copies, so tests can name notes by index whatever order the sequence keeps them
        // in. Notes equal in both start and pitch come in no fixed order.
        std::vector<NoteData> byStart()
        {
            auto notes = rig.sequence.getNotes();
            std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b)
                       { return a.startBeat != b.startBeat ? a.startBeat < b.startBeat : a.noteNumber < b.noteNumber; });
            return notes;
        }

        rollrig::RollRig rig;
    };

    // Times run from 0 to 1 along the note and values are semitones relative to its note number.
    // Other fields keep their defaults.
    std::vector<PitchPoint> pointsAt (std::initializer_list<std::pair<double, double>> tv)
    {
        std::vector<PitchPoint> out;
        for (const auto& [t, v] : tv)
        {
            PitchPoint p;
            p.time = t;
            p.value = v;
            out.push_back (p);
        }
        return out;
    }

    bool has (const MenuEntries& m, int id) { return menus::findEntry (m, id) != nullptr; }

    // Searches by the beginning of the title because a title can carry a value, as in "Channel
    // (3)". The pointer leads into m and is good only as long as m is neither changed nor
    // destroyed.
    const menus::MenuEntry* submenu (const MenuEntries& m, const juce::String& startsWith)
    {
        for (const auto& e : m)
            if (e.isSubmenu && e.text.startsWith (startsWith))
                return &e;
        return nullptr;
    }
} // namespace

// Where the click falls along the clicked note decides the LFO range, the segment and which LFO
// and chop items are offered.
TEST (SelectionMenu, TheClickAlongTheNoteGivesTheRangesAndTheItems)
{
    struct Case
    {
        const char* name;
        std::vector<PitchPoint> points;
        bool lfo;        // a pitch LFO over 0.25..0.75
        double clickBeat; // the note spans beats 1..3
        // Indexes into the note's points. For a note without points, 0 and 1 with needsEndpoints
        // set mean the two end points that have yet to be added.
        int lfoFirst, lfoLast;
        bool needsEndpoints;
        int lfoIndex, segmentFirst, segmentSecond;
    };
    // On the note over beats 1 to 3 these points lie at beats 1.5, 2.0 and 2.5.
    const auto three = pointsAt ({{0.25, 0.0}, {0.5, 1.0}, {0.75, 0.0}});
    // A click at beat 1.2 is 0.1 along, before the first point at 0.25, so the range is the whole
    // curve, 0 to 2, and no segment is hit. A click at 2.2 is 0.6 along, between points 1 and 2,
    // so range and segment are both 1 and 2.
    const Case cases[] = {
        {"no points", {}, false, 2.0, 0, 1, true, -1, -1, -1},
        {"left of the first point", three, false, 1.2, 0, 2, false, -1, -1, -1},
        {"right of the last point", three, false, 2.9, 0, 2, false, -1, -1, -1},
        {"inside the second segment", three, false, 2.2, 1, 2, false, -1, 1, 2},
        {"on the LFO", three, true, 2.2, 1, 2, false, 0, 1, 2},
        {"left of the LFO", three, true, 1.2, 0, 2, false, -1, -1, -1},
    };
    for (const auto& c : cases)
    {
        SelectionRoll roll;
        const int id = roll.add (60, 1.0, 2.0);
        roll.rig.sequence.setPitchPoints (id, c.points);
        // Only the time span is set here, with no anchors and no generated points. The span alone
        // decides whether the click is on the LFO.
        if (c.lfo)
            roll.rig.sequence.editNote (id, [] (NoteData& n)
            {
                PitchLfo l;
                l.startTime = 0.25;
                l.endTime = 0.75;
                n.pitchLfos.push_back (l);
            });
        roll.rig->resyncFromSequence();
        roll.select ({id});
        // Copied before the context is made, so the comparison at the end covers both taking the
        // snapshot and building the entries.
        const auto before = roll.rig.sequence.getNotes();
        const auto ctx = roll.context (id, c.clickBeat, 60);
        EXPECT_EQ (ctx.lfoFirst, c.lfoFirst) << c.name;
        EXPECT_EQ (ctx.lfoLast, c.lfoLast) << c.name;
        EXPECT_EQ (ctx.needsEndpoints, c.needsEndpoints) << c.name;
        EXPECT_EQ (ctx.lfoIndex, c.lfoIndex) << c.name;
        EXPECT_EQ (ctx.segmentFirst, c.segmentFirst) << c.name;
        EXPECT_EQ (ctx.segmentSecond, c.segmentSecond) << c.name;
        const auto m = roll.build (ctx);
        const bool onLfo = c.lfoIndex >= 0;
        // Adding an LFO and working on an existing one exclude each other: on the LFO the add item
        // gives way to edit, bake and delete.
        EXPECT_EQ (has (m, menus::addLfo), !onLfo) << c.name;
        if (!onLfo)
        {
            EXPECT_EQ (menus::findEntry (m, menus::addLfo)->text, "LFO...  (Ctrl+L)");
        }
        for (int lfoItem : {menus::editLfo, menus::bakeLfo, menus::deleteLfo})
            EXPECT_EQ (has (m, lfoItem), onLfo) << c.name << " " << lfoItem;
        EXPECT_EQ (roll.rig.sequence.getNotes(), before) << "building changes nothing: " << c.name;
    }
}

TEST (SelectionMenu, OneNoteLabelsDuplicatesOpacityAndChannel)
{
    SelectionRoll roll;
    const int a = roll.add (60, 1.0, 1.0);
    const int twin = roll.add (60, 1.0, 1.0); // stacked on it: a duplicate pair
    // 0.745 is not a preset value but close to 75%, so the tick has to tolerate a small
    // difference. Channel 3 must show up both in the submenu's title and as its tick.
    roll.rig.sequence.editNote (a, [] (NoteData& n)
    {
        n.opacity = 0.745f;
        n.outputChannel = 3;
    });
    roll.rig->resyncFromSequence();
    roll.select ({a});
    auto m = roll.build (roll.context (a, 1.5, 60));
    EXPECT_EQ (menus::findEntry (m, menus::deleteNotes)->text, "Delete 1 note");
    EXPECT_EQ (menus::findEntry (m, menus::changeDesign)->text, "Change Design...");
    EXPECT_EQ (menus::findEntry (m, menus::arpeggiate)->text, "Arpeggiate 1 note");
    ASSERT_TRUE (has (m, menus::removeDuplicates));
    EXPECT_EQ (menus::findEntry (m, menus::removeDuplicates)->text, "Remove duplicate notes");
    EXPECT_FALSE (has (m, menus::tune));
    EXPECT_FALSE (has (m, menus::resetColour)) << "the clicked note has no custom colours";

    const auto* opacity = submenu (m, "Opacity");
    ASSERT_NE (opacity, nullptr);
    // Walks the five presets by id and expects one tick, at the second, so a value near one preset
    // can't tick its neighbours.
    for (int id = menus::opacityFull; id <= menus::opacityFull + 4; ++id)
        EXPECT_EQ (menus::findEntry (opacity->submenu, id)->ticked, id == menus::opacityFull + 1) << id;
    EXPECT_EQ (menus::findEntry (opacity->submenu, menus::opacityFull + 1)->text, "75%");
    EXPECT_TRUE (menus::findEntry (opacity->submenu, menus::opacityReset)->enabled);

    const auto* channel = submenu (m, "Channel");
    ASSERT_NE (channel, nullptr);
    EXPECT_EQ (channel->text, "Channel  (3)");
    ASSERT_EQ (channel->submenu.size(), 17u) << "Auto, a separator and fifteen channels";
    // Ids count up from channelAuto, so channelAuto + ch is channel ch and 0 is Auto. The
    // separator takes a place in the list but no id in this run.
    for (int ch = 0; ch <= 15; ++ch)
        EXPECT_EQ (menus::findEntry (channel->submenu, menus::channelAuto + ch)->ticked, ch == 3) << ch;
    EXPECT_EQ (menus::findEntry (channel->submenu, menus::channelAuto + 15)->text, "Channel 15");

    // Just short of full: nothing to reset; an Auto note has the plain title and Auto ticked.
    roll.rig.sequence.editNote (a, [] (NoteData& n)
    {
        n.opacity = 0.9995f;
        n.outputChannel = 0;
    });
    // Colours of its own are what bring in the reset item that was absent above.
    roll.rig.sequence.setNoteColours (a, 0xFFFF0000, 0xFF00FF00);
    roll.rig->resyncFromSequence();
    m = roll.build (roll.context (a, 1.5, 60));
    // m has been replaced by a new menu, so the opacity and channel pointers from before must not
    // be used any more. The submenus are looked up again.
    EXPECT_FALSE (menus::findEntry (submenu (m, "Opacity")->submenu, menus::opacityReset)->enabled);
    EXPECT_TRUE (menus::findEntry (submenu (m, "Opacity")->submenu, menus::opacityFull)->ticked);
    EXPECT_EQ (submenu (m, "Channel")->text, "Channel");
    EXPECT_TRUE (menus::findEntry (submenu (m, "Channel")->submenu, menus::channelAuto)->ticked);
    EXPECT_TRUE (has (m, menus::resetColour));

    // Two selected: plural labels, Tune offered.
    roll.select ({a, twin});
    // The click is still on a. The plural labels and Tune follow from the selection now holding
    // two notes.
    m = roll.build (roll.context (a, 1.5, 60));
    EXPECT_EQ (menus::findEntry (m, menus::removeDuplicates)->text, "Remove duplicates in selection");
    EXPECT_EQ (menus::findEntry (m, menus::tune)->text, "Tune 2 notes (JI)");
    EXPECT_EQ (menus::findEntry (m, menus::changeDesign)->text, "Change Design (2 notes)...");
}

// The note underneath is the first duplicate-marked note under the click in the roll's order; the
// item is left out when that note is the clicked one.
TEST (SelectionMenu, SelectNoteUnderneathOnlyForAnotherMarkedNote)
{
    SelectionRoll roll;
    const int first = roll.add (62, 2.0, 1.0);
    const int second = roll.add (62, 2.0, 1.0);
    const int apart = roll.add (65, 2.0, 1.0);
    roll.select ({first});
    auto ctx = roll.context (first, 2.5, 62);
    // The context reports the marked note even when it is the clicked one. It is the menu that
    // leaves the item out, by comparing the two ids.
    EXPECT_EQ (ctx.underneathId, first);
    EXPECT_FALSE (has (roll.build (ctx), menus::selectUnderneath)) << "the clicked note is the first marked one";

    roll.select ({second});
    ctx = roll.context (second, 2.5, 62);
    EXPECT_EQ (ctx.underneathId, first);
    ASSERT_TRUE (has (roll.build (ctx), menus::selectUnderneath));
    // The selection moves from the clicked note to the one below it, and that note also becomes
    // primary.
    roll.choose (ctx, menus::selectUnderneath);
    EXPECT_EQ (roll.rig->getState().selection.noteIds, (std::set<int> {first}));
    EXPECT_EQ (roll.rig->getState().selection.primaryNoteId, first);
    EXPECT_EQ (roll.rig.statusMessages.strings.getLast(), "Selected the note underneath (it draws on top while selected)");
    EXPECT_EQ (roll.rig.statusDurations.back(), 4000);

    roll.select ({apart});
    ctx = roll.context (apart, 2.5, 65);
    EXPECT_EQ (ctx.underneathId, -1);
    EXPECT_TRUE (has (roll.build (ctx), menus::removeDuplicates)) << "the roll has a duplicate pair elsewhere";

    // Remove duplicates on one selected note: the whole pattern, one undo step and its count.
    const int depth = roll.depth();
    // Only the note at 65 is selected, and it has no twin. The pair at 62 is still reduced to one,
    // which takes the roll from three notes to two.
    roll.choose (ctx, menus::removeDuplicates);
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 2);
    EXPECT_EQ (roll.depth(), depth + 1);
    EXPECT_EQ (roll.rig.statusMessages.strings.getLast(), "Removed 1 duplicate note");
}

// The keys shown come from the tool catalogue at each build.
TEST (SelectionMenu, ReboundToolKeysShowAtTheNextBuild)
{
    SelectionRoll roll;
    const int id = roll.add (60, 1.0, 2.0);
    roll.rig.sequence.setPitchPoints (id, pointsAt ({{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}}));
    roll.rig->resyncFromSequence();
    roll.select ({id});
    // Two selected points are what put Join Points at the head of the menu, with a separator after
    // it.
    roll.rig->getMouse().selectedPoints = {{id, 0}, {id, 1}};
    // The catalogue is shared by the whole process, so keys changed here would reach later tests
    // unless they are put back.
    auto& catalog = ToolCatalog::instance();
    const auto keyOf = [&] (int tool) { return catalog.getTool (tool).key; };
    const auto join = keyOf (7), chop = keyOf (11), unison = keyOf (12);
    catalog.assignToolKey (7, (juce::juce_wchar) 'y');
    catalog.assignToolKey (11, (juce::juce_wchar) 'k');
    catalog.assignToolKey (12, (juce::juce_wchar) 'u');
    const auto m = roll.build (roll.context (id, 1.5, 60));
    // Restored right after the build and before the first ASSERT, because a failing ASSERT leaves
    // the test at once. The checks below read the texts already stored in m, so the restored keys
    // don't affect them.
    catalog.assignToolKey (7, (juce::juce_wchar) join);
    catalog.assignToolKey (11, (juce::juce_wchar) chop);
    catalog.assignToolKey (12, (juce::juce_wchar) unison);
    ASSERT_TRUE (has (m, menus::joinPoints)) << "two points are selected";
    EXPECT_EQ (m.front().id, menus::joinPoints);
    EXPECT_TRUE (m[1].separator);
    // The key was assigned in lower case and is shown in upper case. The same tool key stands
    // behind joining points and joining notes, so both labels show Y.
    EXPECT_EQ (menus::findEntry (m, menus::joinPoints)->text, "Join Points  (Y)");
    EXPECT_EQ (menus::findEntry (m, menus::chop)->text, "Chop...  (Ctrl+K)");
    EXPECT_EQ (menus::findEntry (m, menus::unison)->text, "Detuned Unison...  (U)");
    EXPECT_EQ (menus::findEntry (m, menus::join)->text, "Join 1 note  (Y)");
    // The whole-selection tools stay on the menu.
    for (int id2 : {menus::strum, menus::join, menus::flipVertical, menus::flipHorizontal, menus::timeStretch, menus::deleteLfos})
        EXPECT_TRUE (has (m, id2)) << id2;
}

TEST (SelectionMenuActions, DuplicateAfterAndToTheRulerSelection)
{
    SelectionRoll roll;
    const int a = roll.add (60, 2.0, 1.0), b = roll.add (64, 4.0, 1.0); // spanning beats 2..5
    roll.select ({a, b});
    const int depth = roll.depth();
    roll.pick (a, 2.5, 60, menus::duplicateAfter);
    EXPECT_EQ (roll.depth(), depth + 1);
    auto notes = roll.byStart();
    ASSERT_EQ (notes.size(), 4u);
    // The selection spans 5 - 2 = 3 beats and the copies move by that much: 2 becomes 5 and 4
    // becomes 7. The gap between the notes is kept.
    EXPECT_DOUBLE_EQ (notes[2].startBeat, 5.0);
    EXPECT_DOUBLE_EQ (notes[3].startBeat, 7.0);
    EXPECT_EQ (notes[2].noteNumber, 60);
    EXPECT_EQ (notes[3].noteNumber, 64);
    const auto& selection = roll.rig->getState().selection;
    // This matters for the next part too, which duplicates the copies and not the originals.
    EXPECT_EQ (selection.noteIds, (std::set<int> {notes[2].id, notes[3].id})) << "the copies are selected";
    {
        // Held in a block of its own so that the snapshot is given back before the notes are
        // edited again.
        auto published = roll.rig.sequence.acquireNotesSnapshot();
        ASSERT_TRUE (published);
        EXPECT_EQ (published.notes().size(), 4u);
    }

    // From the copies at 5..8 to a ruler selection starting at 16.
    auto& ruler = roll.rig->getState().rulerRange;
    ruler.active = true;
    ruler.start = 16.0;
    ruler.end = 20.0;
    // Taken after the ruler range is set. The same item id now has another label and another
    // destination.
    const auto ctx = roll.context (notes[2].id, 5.5, 60);
    EXPECT_EQ (menus::findEntry (roll.build (ctx), menus::duplicateAfter)->text, "Duplicate to Ruler Selection");
    EXPECT_EQ (menus::findEntry (roll.build (ctx), menus::duplicateLinked)->text, "Duplicate to Ruler Selection  (Smart-Linked)");
    roll.choose (ctx, menus::duplicateAfter);
    notes = roll.byStart();
    ASSERT_EQ (notes.size(), 6u);
    // The earliest selected note goes to the ruler's start: 5 becomes 16, a move of 11 beats, so 7
    // becomes 18. The ruler's end at 20 doesn't shorten or stretch anything.
    EXPECT_DOUBLE_EQ (notes[4].startBeat, 16.0);
    EXPECT_DOUBLE_EQ (notes[5].startBeat, 18.0);
    EXPECT_EQ (notes[4].stackGroup, 0);
    // One undo for each duplication, from six notes to four and then to two.
    roll.rig.sequence.undo();
    roll.rig.sequence.undo();
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 2);
}

TEST (SelectionMenuActions, SmartLinkedPutsSourceAndCopyInOneNewGroup)
{
    SelectionRoll roll;
    const int a = roll.add (60, 1.0, 1.0);
    const int other = roll.add (67, 6.0, 1.0);
    roll.select ({a});
    ASSERT_EQ (roll.note (a).stackGroup, 0);
    roll.pick (a, 1.5, 60, menus::duplicateLinked);
    const auto notes = roll.byStart();
    ASSERT_EQ (notes.size(), 3u);
    // Sorted by start these are the source at beat 1, its copy at beat 2 and the unrelated note at
    // beat 6. Group 0 means not linked, so a new group has to be above 0.
    EXPECT_GT (notes[0].stackGroup, 0);
    EXPECT_EQ (notes[1].stackGroup, notes[0].stackGroup);
    EXPECT_DOUBLE_EQ (notes[1].startBeat, 2.0);
    EXPECT_EQ (roll.note (other).stackGroup, 0);
    roll.rig.sequence.undo();
    EXPECT_EQ (roll.note (a).stackGroup, 0) << "the new group is part of the one step";
}

TEST (SelectionMenuActions, CopyPitchThenPasteIt)
{
    SelectionRoll roll;
    const int source = roll.add (60, 1.0, 1.0);
    const int plain = roll.add (55, 3.0, 1.0);
    const int curved = roll.add (62, 5.0, 1.0);
    roll.rig.sequence.setPitchPoints (source, pointsAt ({{0.0, -0.5}, {1.0, 0.0}}));
    roll.rig.sequence.setPitchPoints (curved, pointsAt ({{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.3}}));
    roll.rig->resyncFromSequence();
    roll.select ({source});
    auto ctx = roll.context (source, 1.5, 60);
    // The entry is listed but disabled while the clipboard is empty. Choosing it all the same must
    // not push an undo step.
    EXPECT_FALSE (menus::findEntry (roll.build (ctx), menus::pastePitch)->enabled);
    const int depth = roll.depth();
    roll.choose (ctx, menus::pastePitch);
    EXPECT_EQ (roll.depth(), depth) << "nothing copied yet";
    roll.choose (ctx, menus::copyPitch);
    // The pitch copied is the sounding one at the note's start, 60 - 0.5 = 59.5, and not the note
    // number. Copying changes no note and so adds no step.
    EXPECT_DOUBLE_EQ (roll.rig->getMenus().pitchClipboard, 59.5);
    EXPECT_EQ (roll.depth(), depth);
    EXPECT_TRUE (menus::findEntry (roll.build (ctx), menus::pastePitch)->enabled);

    roll.select ({plain, curved});
    ctx = roll.context (plain, 3.5, 55);
    roll.choose (ctx, menus::pastePitch);
    EXPECT_EQ (roll.depth(), depth + 1);
    // A note without a curve can only take a whole number, so 59.5 is rounded. A note with a curve
    // keeps its number and gets the exact pitch through its points.
    EXPECT_EQ (roll.note (plain).noteNumber, 60) << "59.5 rounds away from zero";
    EXPECT_DOUBLE_EQ (roll.note (plain).startBeat, 3.0);
    const auto c = roll.note (curved);
    EXPECT_EQ (c.noteNumber, 62);
    ASSERT_EQ (c.pitchPoints.size(), 3u);
    // Each point becomes 59.5 - 62 = -2.5, which flattens the curve onto the copied pitch. The
    // times stay as they were.
    for (const auto& p : c.pitchPoints)
        EXPECT_DOUBLE_EQ (p.value, -2.5);
    EXPECT_DOUBLE_EQ (c.pitchPoints[1].time, 0.5);
}

TEST (SelectionMenuActions, ChannelSetsTheNotesAndTellsWhenMultiChannelIsOff)
{
    // Declared before the roll, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the processor goes last.
    QuillotoneAudioProcessor processor;
    SelectionRoll roll (&processor);
    const int a = roll.add (60, 1.0, 1.0), b = roll.add (64, 2.0, 1.0);
    roll.select ({a, b});
    const auto ctx = roll.context (a, 1.5, 60);
    const int depth = roll.depth();
    // Both selected notes change in one undo step, and the channel is remembered in the menus'
    // lastOutputChannel.
    roll.choose (ctx, menus::channelAuto + 2);
    EXPECT_EQ (roll.note (a).outputChannel, 2);
    EXPECT_EQ (roll.note (b).outputChannel, 2);
    EXPECT_EQ (roll.depth(), depth + 1);
    EXPECT_EQ (roll.rig->getMenus().lastOutputChannel, 2);
    ASSERT_FALSE (roll.rig.statusMessages.isEmpty());
    EXPECT_EQ (roll.rig.statusMessages.strings.getLast(),
               "Channel 2 set  -  it plays once Multi-channel is on (click the MPE pill in the header)");
    EXPECT_EQ (roll.rig.statusDurations.back(), 5000);

    // From here on the count of messages must stay the same: Auto doesn't need multi-channel
    // output, and after it is switched on there is nothing left to tell.
    const int messages = roll.rig.statusMessages.size();
    roll.choose (ctx, menus::channelAuto);
    EXPECT_EQ (roll.note (a).outputChannel, 0);
    EXPECT_EQ (roll.rig.statusMessages.size(), messages) << "Auto never tells";

    processor.getSketchSettings().multiChannelOut = true;
    // The setting is only written into the settings object above. This call puts it into effect
    // before the next choice.
    processor.applySketchSettings();
    roll.choose (ctx, menus::channelAuto + 15);
    EXPECT_EQ (roll.note (b).outputChannel, 15);
    EXPECT_EQ (roll.rig.statusMessages.size(), messages) << "multi-channel output is on";
}

TEST (SelectionMenuActions, OpacityFollowAndAlignNoteOn)
{
    SelectionRoll roll;
    const int a = roll.add (60, 1.0, 1.0), b = roll.add (64, 2.0, 1.0);
    roll.select ({a});
    // The clicked note joins the selection's edit.
    const auto ctx = roll.context (b, 2.5, 64);
    int depth = roll.depth();
    // The fourth preset is 25%. Note a comes from the selection and b from the click, and both
    // change in one step.
    roll.choose (ctx, menus::opacityFull + 3);
    EXPECT_FLOAT_EQ (roll.note (a).opacity, 0.25f);
    EXPECT_FLOAT_EQ (roll.note (b).opacity, 0.25f);
    EXPECT_EQ (roll.depth(), depth + 1);
    roll.choose (ctx, menus::opacityReset);
    EXPECT_FLOAT_EQ (roll.note (b).opacity, 1.0f);

    // Acts on the clicked note b alone: mode 3 goes together with its id. Choosing it again while
    // b is followed resets both fields, mode to 0 and id to -1.
    roll.choose (ctx, menus::followNote);
    EXPECT_EQ (roll.rig->getState().followPlayhead, 3);
    EXPECT_EQ (roll.rig->getState().followedNoteId, b);
    EXPECT_EQ (menus::findEntry (roll.build (ctx), menus::followNote)->text, "Stop Following Note");
    // The stop label belongs to the followed note only. A click on a still offers to follow it.
    EXPECT_EQ (menus::findEntry (roll.build (roll.context (a, 1.5, 60)), menus::followNote)->text, "Follow Note");
    roll.choose (ctx, menus::followNote);
    EXPECT_EQ (roll.rig->getState().followPlayhead, 0);
    EXPECT_EQ (roll.rig->getState().followedNoteId, -1);

    // Aligned curves (and a plain note): no step from the menu or the N key.
    roll.rig.sequence.setPitchPoints (a, pointsAt ({{0.0, 0.2}, {1.0, 1.0}}));
    roll.rig->resyncFromSequence();
    // The curve starts at 0.2, which rounds to 0 semitones, and b has no curve, so there is
    // nothing to move. An action without effect must leave the undo history alone.
    roll.select ({a, b});
    depth = roll.depth();
    const auto before = roll.rig.sequence.getNotes();
    roll.choose (ctx, menus::alignNoteOn);
    EXPECT_EQ (roll.depth(), depth);
    roll.rig.key (juce::KeyPress ('n'));
    EXPECT_EQ (roll.depth(), depth) << "the N key pushes no step either";
    EXPECT_EQ (roll.rig.sequence.getNotes(), before);

    // A curve starting two semitones up moves them into the note number, as one step.
    roll.rig.sequence.setPitchPoints (a, pointsAt ({{0.0, 2.1}, {1.0, 3.0}}));
    roll.rig->resyncFromSequence();
    roll.choose (ctx, menus::alignNoteOn);
    EXPECT_EQ (roll.depth(), depth + 1);
    // The start of 2.1 rounds to 2: the note goes from 60 to 62 and the points drop by 2, so 2.1
    // becomes 0.1. The sound stays the same, only its split between number and curve changes.
    EXPECT_EQ (roll.note (a).noteNumber, 62);
    EXPECT_NEAR (roll.note (a).pitchPoints.front().value, 0.1, 1e-9);
}

TEST (SelectionMenuActions, LfoItemsOnTheClickedNote)
{
    SelectionRoll roll;
    const int id = roll.add (60, 1.0, 2.0);
    roll.select ({id});
    std::map<juce::String, int> calls;
    juce::Array<int> opened;
    auto& commands = roll.rig->getKeys().commands;
    // Takes the place of the command that would open the LFO dialog, and records the note and
    // point range the menu left in entryRange for it.
    commands["LFO on Range"] = [&]
    {
        const auto& r = roll.rig->getMenus().entryRange;
        opened.addArray ({r.noteId, r.first, r.last});
    };
    // No points: the end points come first as one step, then the LFO on (0, 1).
    auto ctx = roll.context (id, 2.0, 60);
    int depth = roll.depth();
    roll.choose (ctx, menus::addLfo);
    // The indexes 0 and 1 are those the context gave before the points existed. They are right
    // only because the end points are added before the command runs.
    EXPECT_EQ (opened, (juce::Array<int> {id, 0, 1}));
    EXPECT_EQ (roll.depth(), depth + 1);
    EXPECT_GE (roll.note (id).pitchPoints.size(), 2u);

    // An LFO over 0.25..0.75 with its anchors among the points: Edit opens on them.
    roll.rig.sequence.setPitchPoints (id, pointsAt ({{0.0, 0.0}, {0.25, 0.0}, {0.5, 0.0}, {0.75, 0.0}, {1.0, 0.0}}));
    roll.rig.sequence.editNote (id, [] (NoteData& n)
    {
        PitchLfo l;
        l.startTime = 0.2520;
        l.endTime = 0.7460;
        l.generatedPoints = pointsAt ({{0.25, 0.0}, {0.375, 1.0}, {0.5, 0.0}, {0.625, -1.0}, {0.75, 0.0}});
        n.pitchLfos.push_back (l);
    });
    roll.rig->resyncFromSequence();
    ctx = roll.context (id, 2.0, 60);
    ASSERT_EQ (ctx.lfoIndex, 0);
    // addArray appends, so without this the first call's three values would still be in front.
    opened.clear();
    roll.choose (ctx, menus::editLfo);
    // The LFO's ends, 0.2520 and 0.7460, are slightly off the points at 0.25 and 0.75. Edit must
    // still find points 1 and 3 and not demand equal times.
    EXPECT_EQ (opened, (juce::Array<int> {id, 1, 3}));

    depth = roll.depth();
    // Baking removes the LFO and writes its shape into the pitch points, so there are more than
    // the five from before.
    roll.choose (ctx, menus::bakeLfo);
    EXPECT_EQ (roll.depth(), depth + 1);
    EXPECT_TRUE (roll.note (id).pitchLfos.empty());
    EXPECT_GT (roll.note (id).pitchPoints.size(), 5u);
    // The LFO is gone now: the snapshot's index matches nothing, so Delete changes nothing.
    roll.choose (ctx, menus::deleteLfo);
    EXPECT_EQ (roll.depth(), depth + 1);
    // Undo brings the LFO back at index 0, so the same context fits again and Delete now works. It
    // removes the LFO and leaves the five points.
    roll.rig.sequence.undo();
    roll.rig->resyncFromSequence();
    ASSERT_EQ (roll.note (id).pitchLfos.size(), 1u);
    roll.choose (ctx, menus::deleteLfo);
    EXPECT_TRUE (roll.note (id).pitchLfos.empty());
    EXPECT_EQ (roll.note (id).pitchPoints.size(), 5u);
}

// What a menu acts on was fixed when it opened: a change of selection or of the clicked note's
// curve while it is open does not move its items onto other notes or points.
TEST (SelectionMenuActions, TheSnapshotHoldsWhileTheMenuIsOpen)
{
    SelectionRoll roll;
    const int clicked = roll.add (60, 1.0, 2.0);
    const int other = roll.add (64, 4.0, 2.0);
    roll.rig.sequence.setPitchPoints (clicked, pointsAt ({{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}}));
    roll.rig->resyncFromSequence();
    roll.select ({clicked});
    juce::Array<int> opened;
    // Stands in for the chop dialog and records the range handed to it.
    roll.rig->getKeys().commands["Chop on Range"] = [&]
    {
        const auto& r = roll.rig->getMenus().entryRange;
        opened.addArray ({r.noteId, r.first, r.last});
    };
    auto t = roll.target();
    // Beat 2.5 is 0.75 along the note, between the points at 0.5 and 1.0, which gives the segment
    // 1 to 2.
    t.mouse.pointerAt = roll.rig.at (2.5, 60); // the second segment
    menus::showSelectionContextMenu (t, clicked);
    ASSERT_EQ (roll.rig.shownMenus.size(), 1u);
    // Meanwhile: the other note is selected and the pointer moves on.
    roll.select ({other});
    // A context worked out at choice time would find the pointer on the other note and give
    // another range or none.
    roll.rig->getMouse().pointerAt = roll.rig.at (4.2, 64);
    roll.rig.chooseMenuItem (menus::chop);
    EXPECT_EQ (opened, (juce::Array<int> {clicked, 1, 2})) << "the clicked note's segment under the click";
    EXPECT_EQ (roll.rig->getState().selection.noteIds, (std::set<int> {clicked})) << "the clicked note, no longer selected, became the selection";

    // Edit Chop selects the clicked note alone, whatever the selection became.
    roll.rig->getKeys().commands["Chop"] = [&] { opened.add (-7); };
    auto again = roll.target();
    again.mouse.pointerAt = roll.rig.at (2.5, 60);
    // The edit item needs a chop on the note, so the flag is set and synced before the second menu
    // opens.
    roll.rig.sequence.editNote (clicked, [] (NoteData& n) { n.chopOn = true; });
    roll.rig->resyncFromSequence();
    menus::showSelectionContextMenu (again, clicked);
    roll.select ({other});
    roll.rig.chooseMenuItem (menus::editChop);
    EXPECT_EQ (opened.getLast(), -7);
    EXPECT_EQ (roll.rig->getState().selection.noteIds, (std::set<int> {clicked}));
}

// One chop baked from the menu and from the chop dialog's Bake gives the same notes: both thin the
// slices' sampled curves the same way, so a vibrato peak stays.
TEST (SelectionMenuActions, BakeChopFromTheMenuMatchesTheDialogsBake)
{
    // Makes the same chopped note in each roll: seven sine cycles of 0.6 semitone over 97 points,
    // with the chop saved from the dialog's own defaults. Returns the note's id.
    const auto prepare = [] (SelectionRoll& roll)
    {
        const int id = roll.add (60, 1.0, 4.0);
        std::vector<PitchPoint> points;
        for (int i = 0; i <= 96; ++i)
            points.push_back (pointsAt ({{i / 96.0, 0.6 * std::sin (i / 96.0 * juce::MathConstants<double>::twoPi * 7.0)}}).front());
        roll.rig.sequence.setPitchPoints (id, points);
        roll.rig->resyncFromSequence();
        roll.select ({id});
        // The chop the dialog makes by default, saved onto the note.
        roll.rig->openChopDialog();
        auto* d = roll.rig->getChopDialog();
        EXPECT_NE (d, nullptr);
        // The lambda returns an id, and ASSERT works only in functions returning void. So a
        // missing dialog is reported by EXPECT and guarded against by hand.
        if (d != nullptr)
        {
            EXPECT_TRUE (d->pressButton ("Save"));
        }
        // The dialog doesn't have to be gone when the button press returns, so wait for it before
        // reading the note.
        testenv::waitFor ([&] { return roll.rig->getChopDialog() == nullptr; });
        roll.rig->resyncFromSequence();
        return id;
    };
    // Reduces the notes to start, length, number and curve, which is what two separate rolls can
    // be compared by. Ids are left out.
    const auto shapes = [] (SelectionRoll& roll)
    {
        std::vector<std::tuple<double, double, int, std::vector<PitchPoint>>> out;
        for (const auto& n : roll.byStart())
            out.emplace_back (n.startBeat, n.lengthBeats, n.noteNumber, n.pitchPoints);
        return out;
    };

    SelectionRoll menu;
    const int viaMenu = prepare (menu);
    ASSERT_TRUE (menu.note (viaMenu).chopOn);
    const auto ctx = menu.context (viaMenu, 2.0, 60);
    ASSERT_TRUE (has (menu.build (ctx), menus::bakeChop));
    const int depth = menu.depth();
    menu.choose (ctx, menus::bakeChop);
    EXPECT_EQ (menu.depth(), depth + 1);
    const auto baked = shapes (menu);
    ASSERT_GE (baked.size(), 2u);
    EXPECT_EQ (menu.rig->getState().selection.noteIds.size(), baked.size()) << "the slices are selected";
    // Finds the slice with the most points. With seven cycles in four beats a slice needs plenty
    // of points to keep its peaks, so a fixed cap of ten would show here.
    size_t most = 0;
    for (const auto& slice : baked)
        most = std::max (most, std::get<3> (slice).size());
    EXPECT_GT (most, 10u) << "thinned within 0.02 semitone, not to ten points";

    SelectionRoll dialog;
    const int viaDialog = prepare (dialog);
    dialog.rig->openChopDialog();
    auto* d = dialog.rig->getChopDialog();
    ASSERT_NE (d, nullptr);
    ASSERT_TRUE (d->pressButton ("Bake"));
    testenv::waitFor ([&] { return dialog.rig->getChopDialog() == nullptr; });
    dialog.rig->resyncFromSequence();
    // Baking replaces the note by its slices, so the old id must be gone. note() can't be used for
    // this check, as it needs an existing id.
    EXPECT_FALSE (dialog.rig.sequence.findNote (viaDialog).has_value());
    EXPECT_EQ (shapes (dialog), baked);

    // Delete Chop: the chop goes, one step; on a note without one nothing happens.
    SelectionRoll removal;
    const int chopped = prepare (removal);
    const auto rctx = removal.context (chopped, 2.0, 60);
    const int before = removal.depth();
    removal.choose (rctx, menus::deleteChop);
    EXPECT_FALSE (removal.note (chopped).chopOn);
    EXPECT_EQ (removal.depth(), before + 1);
    // The context was taken while the chop was there. Both actions look at the note again, find no
    // chop and push no step.
    removal.choose (rctx, menus::deleteChop);
    removal.choose (rctx, menus::bakeChop);
    EXPECT_EQ (removal.depth(), before + 1);
}

TEST (SelectionMenuActions, VibratoCaptureAndTheCleanUpsActOnTheMenuTargets)
{
    SelectionRoll roll;
    const int a = roll.add (60, 1.0, 4.0), b = roll.add (64, 6.0, 2.0);
    std::vector<PitchPoint> wave;
    // 22 cycles of 0.5 semitone over 161 points, about seven points to a cycle, regular enough to
    // be recognised as vibrato.
    for (int i = 0; i <= 160; ++i)
        wave.push_back (pointsAt ({{i / 160.0, 0.5 * std::sin (i / 160.0 * juce::MathConstants<double>::twoPi * 22.0)}}).front());
    roll.rig.sequence.setPitchPoints (a, wave);
    roll.rig.sequence.setPitchPoints (b, pointsAt ({{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}}));
    roll.rig->resyncFromSequence();
    // b is selected, a is clicked outside the selection: the targets are a alone.
    roll.select ({b});
    // Unlike the opacity item above, which edits the selection and the clicked note together,
    // these items act on the clicked note only when it is outside the selection.
    const auto ctx = roll.context (a, 2.0, 60);
    const auto m = roll.build (ctx);
    EXPECT_TRUE (menus::findEntry (m, menus::captureVibrato)->enabled);
    int depth = roll.depth();
    roll.choose (ctx, menus::captureVibrato);
    EXPECT_FALSE (roll.note (a).pitchLfos.empty()) << roll.rig.statusMessages.joinIntoString (" | ");
    EXPECT_EQ (roll.depth(), depth + 1);
    EXPECT_TRUE (roll.note (b).pitchLfos.empty());

    depth = roll.depth();
    // Uses the same context again after the capture. The target is still a, so its points go while
    // b, though selected, keeps its three.
    roll.choose (ctx, menus::removePitchPoints);
    EXPECT_TRUE (roll.note (a).pitchPoints.empty());
    EXPECT_EQ (roll.note (b).pitchPoints.size(), 3u) << "the unclicked selection is no target";
    EXPECT_EQ (roll.depth(), depth + 1);
}
