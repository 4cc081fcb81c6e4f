/*
 * Drives the note context menu, the solo item and the ghost note menu on a test roll, from
 * building the entries to the edits a choice makes. Edits go into the rig's sequence, and the roll
 * works from its own note list, so setup done directly on the sequence is followed by
 * resyncFromSequence before the menus are used. Choices are sent either through the shown popup's
 * callback or straight to the result handler. Undo depth is compared with a value read after
 * setup, so that only the menu's own steps count.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/menus/NoteSolo.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"

#include <gtest/gtest.h>

using namespace quillotone;
using menus::MenuEntries;
using menus::MenuEntry;

namespace
{
    // A roll with three notes, all selected, and its menu target.
    struct MenuRoll
    {
        explicit MenuRoll (QuillotoneAudioProcessor* processor = nullptr) : rig (1000, 600, processor)
        {
            // The notes span beats 1 to 2, 2 to 3 and 3 to 3.5; later tests rely on these starts
            // and lengths.
            ids = {rig.addNote (60, 1.0, 1.0), rig.addNote (64, 2.0, 1.0), rig.addNote (67, 3.0, 0.5)};
            rig->resyncFromSequence();
            // A fixed answer keeps the tests from depending on whether the roll is really on a
            // screen.
            rig->getMenus().isShowing = [] { return true; };
            for (int id : ids)
                selection().insert (id);
        }
        std::set<int>& selection() { return rig->getState().selection.noteIds; }
        MenuTarget target() { return menus::menuTargetOf (*rig); }
        MenuEntries build (int noteId)
        {
            auto t = target();
            return menus::buildNoteMenu (t, noteId);
        }
        void choose (int noteId, int id)
        {
            auto t = target();
            menus::handleNoteMenuResult (t, noteId, id);
        }
        // Searches the roll's own list, not the sequence, so it also shows that an edit has
        // reached the roll. The pointer goes into that list: fetch it again after an edit instead
        // of keeping it. Null means the roll has no note with this id.
        const NoteData* local (int id)
        {
            for (const auto& n : rig->getLocalNotes())
                if (n.id == id)
                    return &n;
            return nullptr;
        }

        rollrig::RollRig rig;
        std::vector<int> ids;
    };

    // Puts id and label in one string, so a single comparison covers order, ids, texts and
    // separators.
    juce::StringArray textsOf (const MenuEntries& entries)
    {
        juce::StringArray out;
        for (const auto& e : entries)
            out.add (e.separator ? juce::String ("---") : juce::String (e.id) + " " + e.text);
        return out;
    }
} // namespace

TEST (NoteMenu, ThreeNoteMenuItemsInOrderThroughThePresenter)
{
    MenuRoll roll;
    auto t = roll.target();
    menus::showSelectionContextMenu (t, roll.ids[0]);
    ASSERT_EQ (roll.rig.shownMenus.size(), 1u);
    const auto shown = menus::readPopupMenu (roll.rig.shownMenus.back().menu);
    const auto& catalog = ToolCatalog::instance();
    // Key labels come from the catalog because tool keys can be reassigned; writing them out would
    // tie the list to one binding.
    const auto k = [&] (int tool) { return catalog.getToolKeyLabel (tool); };
    const juce::StringArray expected {
        "1 Delete 3 notes", "---", "17 Cut  (Ctrl+X)", "16 Copy  (Ctrl+C)", "18 Paste  (Ctrl+V)", "51 Duplicate After",
        "52 Duplicate After  (Smart-Linked)", "---", "8 LFO...  (Ctrl+L)", "---", "23 Chop...  (Ctrl+" + k (11) + ")",
        "24 Save as Chop Rhythm...", "---", "53 Quantize...  (Shift+Q)", "54 Adjust Timing...  (Ctrl+Shift+T)", "2 Arpeggiate 3 notes",
        "80 Strum 3 notes  (Ctrl+" + k (10) + ")", "81 Join 3 notes  (" + k (7) + ")", "3 Tune 3 notes (JI)",
        "13 Detuned Unison...  (" + k (12) + ")", "---", "10 Set Pitch...", "40 Copy Pitch", "15 Paste Pitch",
        "9 Simplify Pitch Points  (Ctrl+Q)", "48 Convert vibrato to LFO", "49 Polish Take", "55 Remove Pitch Points", "86 Delete LFOs",
        "25 Align Note-On  (N)", "---", "6 Change Design (3 notes)...", "0 Opacity", "0 Channel", "4 Ghost 3 notes", "---",
        "5 Follow Note", "27 Save as Pattern...", "50 Free Transform...  (Ctrl+T)", "82 Flip Vertical", "83 Flip Horizontal (Reverse)",
        "84 Time-Stretch (BPM match)...", "---", "70 Solo 3 notes" };
    EXPECT_EQ (textsOf (shown), expected);
    // Entries read back from the popup must equal those built directly, which lets the other tests
    // check build() without showing a menu.
    EXPECT_EQ (shown, roll.build (roll.ids[0]));
    // Paste waits for a clipboard, Paste Pitch for a copied pitch; the curve items for pitch points and LFOs.
    for (int id : {18, 15, 48, 49, 55, 86, 25})
        EXPECT_FALSE (menus::findEntry (shown, id)->enabled) << id;
    EXPECT_TRUE (menus::findEntry (shown, 1)->enabled);
    // Item 26 is left out, not greyed, while none of the notes has pitch points; the next test
    // adds a point and finds it.
    EXPECT_EQ (menus::findEntry (shown, 26), nullptr);
}

TEST (NoteMenu, ItemsFollowTheSelectionAndThePanel)
{
    MenuRoll roll;
    // One ghosted note among the three is enough to turn the label into Unghost.
    roll.rig.sequence.setGhosted (roll.ids[1], true);
    roll.rig.sequence.insertPitchPoint (roll.ids[2], 0.5, 1.0);
    roll.rig->resyncFromSequence();
    auto entries = roll.build (roll.ids[0]);
    EXPECT_EQ (menus::findEntry (entries, 4)->text, "Unghost 3 notes");
    EXPECT_TRUE (menus::findEntry (entries, 49)->enabled);
    ASSERT_NE (menus::findEntry (entries, 26), nullptr);
    EXPECT_EQ (menus::findEntry (entries, 26)->text, "Convert to Standard MIDI");
    EXPECT_EQ (menus::findEntry (entries, 85), nullptr);

    auto& lanes = roll.rig->getKeys().lanes;
    lanes.panelOpen = true;
    const std::pair<int, const char*> shown[] = {{1, "Simplify Pressure Points  (Ctrl+Q)"}, {2, "Simplify Slide Points  (Ctrl+Q)"},
                                                 {3, "Simplify Pan Points  (Ctrl+Q)"}, {4, nullptr}, {0, nullptr}};
    // Kinds 1 to 3 each give item 85 its own label, while 4 and 0 leave the item out even with the
    // panel open.
    for (const auto& [kind, text] : shown)
    {
        lanes.shownKind = kind;
        entries = roll.build (roll.ids[0]);
        const auto* item = menus::findEntry (entries, 85);
        if (text == nullptr)
            EXPECT_EQ (item, nullptr) << kind;
        else
        {
            ASSERT_NE (item, nullptr) << kind;
            EXPECT_EQ (item->text, text);
            // It sits right after the pitch simplify item.
            const auto at = std::find (entries.begin(), entries.end(), *item);
            // Stepping back one entry is valid only because the item was found above and is not
            // the first one.
            EXPECT_EQ ((at - 1)->id, 9);
        }
    }

    // Two notes: plural, and a rebound Strum key shows in its label.
    roll.selection().erase (roll.ids[2]);
    auto& catalog = ToolCatalog::instance();
    // The catalog is shared by the whole process, so the old key is put back straight after the
    // build and before the checks. The entries already hold their label text, so restoring the key
    // doesn't change what is tested.
    const auto before = catalog.getTool (10).key;
    catalog.assignToolKey (10, (juce::juce_wchar) 'q');
    entries = roll.build (roll.ids[0]);
    catalog.assignToolKey (10, (juce::juce_wchar) before);
    EXPECT_EQ (menus::findEntry (entries, 1)->text, "Delete 2 notes");
    EXPECT_TRUE (menus::findEntry (entries, 80)->text.endsWith ("(Ctrl+Q)")) << menus::findEntry (entries, 80)->text;
}

TEST (NoteMenu, DeleteIsOneUndoStepWithAPopPerNote)
{
    MenuRoll roll;
    // Adding the notes may have left undo steps of its own, so the depth is read here and only the
    // difference is checked.
    const int depth = roll.rig.sequence.getUndoDepth();
    auto t = roll.target();
    menus::showSelectionContextMenu (t, roll.ids[0]);
    roll.rig.chooseMenuItem (1);
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 0);
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_TRUE (roll.selection().empty());
    EXPECT_EQ (roll.rig->getState().selection.primaryNoteId, -1);
    EXPECT_EQ (roll.rig->getMenus().pops.images.size(), 3u);
    roll.rig.sequence.undo();
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 3);
}

TEST (NoteMenu, CopyThenPasteLandsAtThePasteCursorInGroupZero)
{
    MenuRoll roll;
    // A group other than zero on one source note gives the group check after the paste something
    // to detect.
    roll.rig.sequence.editNote (roll.ids[1], [] (NoteData& n) { n.stackGroup = 3; });
    roll.rig->resyncFromSequence();
    roll.choose (roll.ids[0], 16);
    const auto& clip = roll.rig->getKeys().clipboard;
    ASSERT_EQ (clip.size(), 3u);
    // The starts 1, 2 and 3 are stored less the earliest one, as 0, 1 and 2.
    EXPECT_DOUBLE_EQ (clip[0].startBeat, 0.0); // relative to the earliest selected start
    EXPECT_DOUBLE_EQ (clip[2].startBeat, 2.0);
    EXPECT_TRUE (menus::findEntry (roll.build (roll.ids[0]), 18)->enabled);

    roll.rig->getState().playMarkerBeat = 8.0;
    const int depth = roll.rig.sequence.getUndoDepth();
    roll.choose (roll.ids[0], 18);
    // The second paste uses the same cursor and clipboard, so pasting neither moves the marker nor
    // empties the clipboard. Three notes plus two pastes of three make nine, with one undo step
    // per paste.
    roll.choose (roll.ids[0], 18);
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 2);
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 9);
    {
        // The audio side's snapshot holds the copies too.
        auto published = roll.rig.sequence.acquireNotesSnapshot();
        ASSERT_TRUE (published);
        EXPECT_EQ (published.notes().size(), 9u);
    }
    // Only the last paste is selected; the copies sit at the cursor, out of any group.
    ASSERT_EQ (roll.selection().size(), 3u);
    std::vector<double> starts;
    for (int id : roll.selection())
    {
        const auto* n = roll.local (id);
        ASSERT_NE (n, nullptr);
        EXPECT_EQ (n->stackGroup, 0);
        starts.push_back (n->startBeat);
        EXPECT_EQ (std::count (roll.ids.begin(), roll.ids.end(), id), 0);
    }
    std::sort (starts.begin(), starts.end());
    // Marker beat 8 plus the stored offsets 0, 1 and 2.
    EXPECT_EQ (starts, (std::vector<double> {8.0, 9.0, 10.0}));
    // Each paste puts its first note on beat 8, so two notes there prove that the first paste is
    // still in place. Exact comparison works because these beats are whole numbers.
    int atCursor = 0;
    for (const auto& n : roll.rig.sequence.getNotes())
        atCursor += n.startBeat == 8.0 ? 1 : 0;
    EXPECT_EQ (atCursor, 2);

    // Cut: copied, removed in one step.
    roll.choose (roll.ids[0], 17);
    // The clicked note is not in the selection now, yet three notes go: cut works on the
    // selection, here the last paste, and leaves six.
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 6);
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 3);
    EXPECT_EQ (roll.rig->getKeys().clipboard.size(), 3u);
}

TEST (NoteMenu, GhostResetColourAndUnknownIds)
{
    MenuRoll roll;
    roll.rig.sequence.setGhosted (roll.ids[0], true);
    roll.rig.sequence.setNoteColours (roll.ids[1], 0xFFFF0000, 0xFF00FF00);
    roll.rig->resyncFromSequence();
    const int depth = roll.rig.sequence.getUndoDepth();
    roll.choose (roll.ids[0], 4); // mixed: every note unghosted
    for (int id : roll.ids)
        EXPECT_FALSE (roll.local (id)->ghosted);
    // With none ghosted any more, the same item now ghosts all three. Each choice is one undo step
    // however many notes it changes.
    roll.choose (roll.ids[0], 4);
    for (int id : roll.ids)
        EXPECT_TRUE (roll.local (id)->ghosted);
    roll.choose (roll.ids[1], 7);
    EXPECT_FALSE (roll.local (roll.ids[1])->customColours);
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 3);

    const auto before = roll.rig.sequence.getNotes();
    // 0 is the result of a dismissed menu and also the id the Opacity and Channel entries carry,
    // so it must not edit anything. The other two match no item.
    for (int id : {0, 999, -3})
        roll.choose (roll.ids[0], id);
    EXPECT_EQ (roll.rig.sequence.getNotes(), before);
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 3);
}

TEST (NoteMenu, DismissedMenuAndAGoneRollDoNothing)
{
    // Declared outside the block so that the callback outlives the roll it was made for.
    std::function<void (int)> callback;
    juce::Component::SafePointer<juce::Component> rollAlive;
    {
        MenuRoll roll;
        rollAlive = roll.rig.operator->();
        auto t = roll.target();
        const auto before = roll.rig.sequence.getNotes();
        const int depth = roll.rig.sequence.getUndoDepth();
        menus::showSelectionContextMenu (t, roll.ids[0]);
        roll.rig.chooseMenuItem (0);
        EXPECT_EQ (roll.rig.sequence.getNoteCount(), 3);
        EXPECT_EQ (roll.rig.sequence.getNotes(), before) << "a dismissed menu changes nothing";
        EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth);
        // Copied out while the rig still exists, since its list of shown menus is destroyed with
        // it.
        callback = roll.rig.shownMenus.back().callback;
        ASSERT_TRUE (callback != nullptr);
    }
    // Confirms that the roll really was destroyed; otherwise the call below would prove nothing
    // about a dead roll.
    ASSERT_EQ (rollAlive.getComponent(), nullptr);
    callback (1); // the roll is gone: the safe pointer is empty (the sanitizer build sees any touch)
}

TEST (NoteMenu, EntryPointItemsCallTheirCommandOnce)
{
    MenuRoll roll;
    std::map<juce::String, int> calls;
    const int ids[] = {menus::arpeggiate, menus::strum, menus::join, menus::tune, menus::simplifyPitch, menus::simplifyLane,
                       menus::deleteLfos, menus::unison, menus::flipVertical, menus::flipHorizontal, menus::adjustTiming,
                       menus::freeTransform, menus::quantize, menus::editChop, menus::chop, menus::saveAsPattern,
                       menus::joinPoints, menus::removeDuplicates, menus::addLfo};
    auto& commands = roll.rig->getKeys().commands;
    for (int id : ids)
    {
        // The handler finds the command by this name. Two ids sharing a name would share a
        // counter, which would reach 2 and fail the check below, so the names have to differ.
        const juce::String name (menus::noteMenuEntryPoint (id));
        ASSERT_TRUE (name.isNotEmpty()) << id;
        commands[name] = [&calls, name] { ++calls[name]; };
    }
    // These choices go straight to the handler, without asking whether the menu for these notes
    // would offer the item or have it enabled.
    for (int id : ids)
        roll.choose (roll.ids[0], id);
    for (int id : ids)
        EXPECT_EQ (calls[menus::noteMenuEntryPoint (id)], 1) << id;
    // The counting stubs replaced the real commands, so a changed note count would mean the
    // handler had edited the notes itself as well.
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 3);
}

TEST (NoteMenu, ConvertToStandardMidiFollowsTheCurveInSemitones)
{
    MenuRoll roll;
    auto& s = roll.rig.sequence;
    // A flat curve: one note of the same span.
    s.setPitchPoints (roll.ids[0], {{0.0, 0.0}, {1.0, 0.0}});
    // A curve that steps up a semitone halfway: two notes meeting at the first sample after the step.
    s.setPitchPoints (roll.ids[1], {{0.0, 0.0}, {0.49, 0.0}, {0.51, 1.0}, {1.0, 1.0}});
    // A velocity set on purpose shows that the converted notes take it from the note they replace.
    s.setVelocity (roll.ids[1], 90);
    roll.rig->resyncFromSequence();
    const int depth = s.getUndoDepth();
    roll.choose (roll.ids[0], 26);
    EXPECT_EQ (s.getUndoDepth(), depth + 1);
    // Collects everything except the third note, which has no pitch points and is not converted.
    // The flat curve gives one note and the stepped one two, so three are expected.
    std::vector<NoteData> made;
    for (const auto& n : s.getNotes())
        if (n.id != roll.ids[2])
            made.push_back (n);
    // Sorted by start so that the checks don't depend on the order in which the sequence stores
    // new notes.
    std::sort (made.begin(), made.end(), [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
    ASSERT_EQ (made.size(), 3u);
    EXPECT_EQ (made[0].noteNumber, 60);
    EXPECT_DOUBLE_EQ (made[0].startBeat, 1.0);
    EXPECT_NEAR (made[0].endBeat(), 2.0, 1e-9); // the note it replaced ended at 2
    EXPECT_TRUE (made[0].pitchPoints.empty());
    EXPECT_EQ (made[1].noteNumber, 64);
    // The written pitch 64 plus the one semitone the curve has risen.
    EXPECT_EQ (made[2].noteNumber, 65);
    EXPECT_EQ (made[1].velocity, 90);
    EXPECT_NEAR (made[1].startBeat, 2.0, 1e-9);
    EXPECT_NEAR (made[2].startBeat, made[1].endBeat(), 1e-9);
    // The note starts at beat 2 and lasts one beat, so the rise from 0.49 to 0.51 covers beats
    // 2.49 to 2.51. The split at 2.5 lies in the middle of that rise and already belongs to the
    // upper note.
    EXPECT_NEAR (made[2].startBeat, 2.5, 1e-9); // the first 0.05 sample past the step at 2.5
    EXPECT_NEAR (made[2].endBeat(), 3.0, 1e-9);
    // The new notes are the selection; the untouched plain note left it.
    EXPECT_EQ (roll.selection().size(), 3u);
    EXPECT_EQ (roll.selection().count (roll.ids[2]), 0u);
}

TEST (NoteSolo, LabelsTogglesAndTheProcessorCount)
{
    // Declared before the roll so that it is destroyed after it; the roll is given a pointer to
    // it.
    QuillotoneAudioProcessor processor;
    MenuRoll roll (&processor);
    const int outside = roll.rig.addNote (72, 6.0, 1.0);
    roll.rig->resyncFromSequence();
    auto t = roll.target();
    // A clicked note inside the selection stands for all of it; one outside stands only for
    // itself, as the next label shows.
    EXPECT_EQ (solo::getSoloMenuLabel (t, roll.ids[0]), "Solo 3 notes");
    EXPECT_EQ (solo::getSoloMenuLabel (t, outside), "Solo Note");

    roll.choose (outside, 70); // the unselected note alone
    EXPECT_EQ (processor.getSoloCount(), 1);
    EXPECT_TRUE (roll.local (outside)->solo);
    EXPECT_EQ (roll.rig.statusMessages.strings.getLast(), "Solo: every other note is muted. Right-click to unsolo.");

    roll.choose (roll.ids[0], 70);
    // Three and not four: a new solo replaces the earlier one instead of adding to it.
    EXPECT_EQ (processor.getSoloCount(), 3);
    EXPECT_FALSE (roll.local (outside)->solo); // earlier solos end
    EXPECT_EQ (roll.rig.statusMessages.strings.getLast(), "Solo 3 notes: every other note is muted. Right-click to unsolo.");
    auto after = roll.target();
    EXPECT_EQ (solo::getSoloMenuLabel (after, roll.ids[1]), "Unsolo 3 notes");
    EXPECT_TRUE (solo::isSoloActive (after));
    EXPECT_EQ (menus::findEntry (roll.build (roll.ids[1]), 70)->text, "Unsolo 3 notes");

    // All three selected notes are soloed by now, so the same item ends the solo.
    roll.choose (roll.ids[1], 70);
    EXPECT_EQ (processor.getSoloCount(), 0);
    EXPECT_EQ (roll.rig.statusMessages.strings.getLast(), "Solo off");
    for (const auto& n : roll.rig.sequence.getNotes())
        EXPECT_FALSE (n.solo);
}

TEST (NoteSolo, WithoutAProcessorNothingChanges)
{
    MenuRoll roll;
    roll.choose (roll.ids[0], 70);
    // Without a processor even the notes' own solo flags stay unset, so the roll can't show a solo
    // that nothing plays.
    for (const auto& n : roll.rig.sequence.getNotes())
        EXPECT_FALSE (n.solo);
    auto t = roll.target();
    EXPECT_FALSE (solo::isSoloActive (t));
}

TEST (GhostNoteMenu, TwoItemsUnghostOrDelete)
{
    MenuRoll roll;
    // Takes neither a target nor a note: the two entries are the same whatever is selected.
    const auto entries = menus::buildGhostNoteMenu();
    EXPECT_EQ (textsOf (entries), (juce::StringArray {"1 Unghost Note", "2 Delete Note"}));
    roll.rig.sequence.setGhosted (roll.ids[0], true);
    roll.rig->resyncFromSequence();
    auto t = roll.target();
    const int depth = roll.rig.sequence.getUndoDepth();
    // This menu has its own numbering. Here 1 unghosts, while in the note menu 1 deletes, so a
    // result must go to the handler of the menu it came from.
    menus::handleGhostNoteMenuResult (t, roll.ids[0], 1);
    EXPECT_FALSE (roll.local (roll.ids[0])->ghosted);
    // Unghosting also narrows the selection from three notes to this one and makes it the primary
    // note.
    EXPECT_EQ (roll.selection(), (std::set<int> {roll.ids[0]}));
    EXPECT_EQ (roll.rig->getState().selection.primaryNoteId, roll.ids[0]);
    auto again = roll.target();
    menus::handleGhostNoteMenuResult (again, roll.ids[0], 2);
    EXPECT_EQ (roll.local (roll.ids[0]), nullptr);
    // The note was the only one selected, so deleting it has to take its id out of the selection
    // too.
    EXPECT_TRUE (roll.selection().empty());
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 2);
}

TEST (GhostNoteMenu, DeletingAnotherGhostLeavesTheCurrentNote)
{
    MenuRoll roll;
    roll.rig.sequence.setGhosted (roll.ids[0], true);
    roll.rig->resyncFromSequence();
    // A reference, so the checks after the deletion read the roll's current selection and not a
    // copy from before it.
    auto& selection = roll.rig->getState().selection;
    selection.primaryNoteId = roll.ids[1];
    selection.noteIds = {roll.ids[0], roll.ids[1]};
    auto t = roll.target();
    menus::handleGhostNoteMenuResult (t, roll.ids[0], 2);
    EXPECT_EQ (roll.local (roll.ids[0]), nullptr);
    // Only the deleted note's id leaves the selection; the primary note was a different one and
    // keeps its place.
    EXPECT_EQ (selection.primaryNoteId, roll.ids[1]);
    EXPECT_EQ (selection.noteIds, (std::set<int> {roll.ids[1]}));
}
