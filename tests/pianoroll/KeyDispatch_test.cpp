/*
 * Sends made-up key presses to a piano roll and checks what they change: tool, selection, notes,
 * view, undo depth and messages. Tests put notes straight into the sequence, call
 * resyncFromSequence so the roll's local notes match, set a selection and then press the key. Tool
 * keys come from the ToolCatalog singleton, which outlives a single test, so bindings changed in
 * one test have to be reset before the next. Notes added directly leave no undo step, so the depth
 * counts what the keys did.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/keys/KeyDispatch.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"

#include <gtest/gtest.h>

using rollrig::RollRig;
using MK = juce::ModifierKeys;

namespace
{
// A key as the framework delivers it on X11: Ctrl+letter carries a control character as its text.
juce::KeyPress keyOf (juce::juce_wchar c, int mods = 0)
{
    // Both letter cases end up with the same upper-case key code, so 'v' and Shift+'V' differ only
    // in modifiers and text.
    const bool ctrl = (mods & MK::ctrlModifier) != 0;
    const bool letter = juce::CharacterFunctions::isLetter (c);
    // Ctrl is tested before Shift. For 'f' the text is 102 - 97 + 1 = 6, and Ctrl+Z and
    // Ctrl+Shift+Z both carry 26, so those two can be told apart only by their modifiers.
    const juce::juce_wchar text = ctrl && letter ? (juce::juce_wchar) (juce::CharacterFunctions::toLowerCase (c) - 'a' + 1)
                                                 : ((mods & MK::shiftModifier) && letter ? juce::CharacterFunctions::toUpperCase (c) : c);
    return juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (c), MK (mods), text);
}
// For keys such as arrows, Delete and Return, which are recognised by code and carry no text.
juce::KeyPress codeKey (int code, int mods = 0) { return juce::KeyPress (code, MK (mods), 0); }

// A roll without a processor, plus shortcuts to the state the tests read and set. Tests that need
// a processor use RollRig directly and do not get the catalogue reset made here.
struct Rig : RollRig
{
    Rig() : RollRig (1000, 600) { ToolCatalog::instance().resetToDefaults(); }
    // Also runs when an ASSERT leaves a test early, so a rebound key does not reach the tests that
    // follow.
    ~Rig() { ToolCatalog::instance().resetToDefaults(); }
    quillotone::RollState& state() { return roll->getState(); }
    quillotone::RollSelection& sel() { return state().selection; }
    // Resyncs first, so the result shows the sequence as it is now, and gives null once the id is
    // gone. The pointer leads into the roll's local notes: fetch it again after anything that may
    // rebuild them, another call of this method included.
    const NoteData* note (int id)
    {
        roll->resyncFromSequence();
        for (const auto& n : roll->getLocalNotes())
            if (n.id == id)
                return &n;
        return nullptr;
    }
    int depth() { return sequence.getUndoDepth(); }
};
} // namespace

TEST (RollKeys, ToolKeysFollowTheCatalogueAndTheCtrlRule)
{
    struct Row
    {
        juce::KeyPress key;
        bool taken;
        int tool; // -1: unchanged
    };
    // Several letters can share a tool: v and m both give 0, e and h both give 2. For V, E, C and
    // S, adding Shift changes nothing.
    const Row rows[] = {
        { keyOf ('v'), true, 0 },   { keyOf ('m'), true, 0 },  { keyOf ('e'), true, 2 },  { keyOf ('h'), true, 2 },
        { keyOf ('c'), true, 3 },   { keyOf ('b'), true, 4 },  { keyOf ('s'), true, 5 },  { keyOf ('p'), true, 1 },
        { keyOf ('V', MK::shiftModifier), true, 0 }, { keyOf ('E', MK::shiftModifier), true, 2 },
        { keyOf ('C', MK::shiftModifier), true, 3 }, { keyOf ('S', MK::shiftModifier), true, 5 },
        { keyOf ('m', MK::ctrlModifier), true, 0 },  // Pencil is not plain-only
        { keyOf ('e', MK::ctrlModifier), true, 2 },  // nor is Select
        { keyOf ('p', MK::ctrlModifier), false, -1 }, // Point is plain-only: nothing takes Ctrl+P
    };
    for (const auto& row : rows)
    {
        Rig rig;
        // No row expects tool 7, so a key that chose nothing can be told from one that chose tool
        // 0.
        rig.state().currentTool = 7;
        EXPECT_EQ (rig.key (row.key), row.taken) << row.key.getTextDescription();
        EXPECT_EQ (rig.state().currentTool, row.tool < 0 ? 7 : row.tool) << row.key.getTextDescription();
    }
}

TEST (RollKeys, CtrlFCyclesFollowAndCtrlBDuplicatesInsteadOfChoosingBrush)
{
    Rig rig;
    EXPECT_TRUE (rig.key (keyOf ('f', MK::ctrlModifier)));
    EXPECT_EQ (rig.state().followPlayhead, 1);
    EXPECT_TRUE (rig.key (keyOf ('f')));
    // Plain F carries on the cycle Ctrl+F began, 0 to 1 and back to 0, so both forms reach the
    // same command.
    EXPECT_EQ (rig.state().followPlayhead, 0);

    const int id = rig.addNote (60, 1.0, 1.0);
    rig.roll->resyncFromSequence();
    rig.sel().noteIds = { id };
    rig.state().currentTool = 0;
    EXPECT_TRUE (rig.key (keyOf ('b', MK::ctrlModifier)));
    // Plain b would have chosen tool 4, as the tool key test shows.
    EXPECT_EQ (rig.state().currentTool, 0);
    EXPECT_EQ (rig.sequence.getNoteCount(), 2);
    const auto copyId = rig.sel().primaryNoteId;
    ASSERT_NE (copyId, id);
    // The copy begins where its source ends, 1.0 + 1.0 = 2.0, and becomes the current note.
    EXPECT_DOUBLE_EQ (rig.note (copyId)->startBeat, 2.0);
    EXPECT_EQ (rig.depth(), 1);

    // Before itself: no room before the song start.
    rig.sel().noteIds = { id };
    // With Shift the copy goes in front: 1.0 - 1.0 = 0.0 still fits, so a third note appears.
    EXPECT_TRUE (rig.key (keyOf ('b', MK::ctrlModifier | MK::shiftModifier)));
    EXPECT_EQ (rig.sequence.getNoteCount(), 3);
    rig.sel().noteIds = { id };
    // From 0.5 a one-beat copy would have to start at -0.5. The key is still taken, but the roll
    // only shows a hint.
    rig.sequence.moveNote (id, 60, 0.5);
    rig.roll->resyncFromSequence();
    // Read after the move, so the comparison covers the refused key press alone.
    const int before = rig.depth();
    EXPECT_TRUE (rig.key (keyOf ('b', MK::ctrlModifier | MK::shiftModifier)));
    EXPECT_EQ (rig.depth(), before);
    EXPECT_EQ (rig.roll->getMouse().hint, juce::String ("No room before the song start for a copy"));
}

TEST (RollKeys, DeleteUndoAndRedoGoThroughTheModel)
{
    Rig rig;
    const int a = rig.addNote (60, 0.0, 1.0), b = rig.addNote (64, 1.0, 1.0), c = rig.addNote (67, 2.0, 1.0);
    rig.roll->resyncFromSequence();
    rig.sel().noteIds = { a, b };
    EXPECT_TRUE (rig.key (codeKey (juce::KeyPress::deleteKey)));
    EXPECT_EQ (rig.sequence.getNoteCount(), 1);
    EXPECT_TRUE (rig.sel().empty());
    // Two notes removed by one key press make one undo step, so a single Ctrl+Z later brings both
    // back.
    EXPECT_EQ (rig.depth(), 1);

    rig.sel().primaryNoteId = c; // Backspace takes the current note when none is selected
    EXPECT_TRUE (rig.key (codeKey (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
    EXPECT_EQ (rig.depth(), 2);

    // The note count retraces the two deletes: undo gives 1, then 3, and redo gives 1, then 0.
    // Ctrl+Shift+Z and Ctrl+Y both redo.
    EXPECT_TRUE (rig.key (keyOf ('z', MK::ctrlModifier)));
    EXPECT_EQ (rig.sequence.getNoteCount(), 1);
    EXPECT_TRUE (rig.key (keyOf ('z', MK::ctrlModifier)));
    EXPECT_EQ (rig.sequence.getNoteCount(), 3);
    EXPECT_TRUE (rig.key (keyOf ('z', MK::ctrlModifier | MK::shiftModifier)));
    EXPECT_EQ (rig.sequence.getNoteCount(), 1);
    EXPECT_TRUE (rig.key (keyOf ('y', MK::ctrlModifier)));
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
    EXPECT_EQ (rig.sel().primaryNoteId, -1) << "a gone current note is pruned";
}

TEST (RollKeys, ArrowsNudgeByTheGridOrScroll)
{
    struct Row
    {
        int code, mods;
        bool selected;
        double start;     // the note's start afterwards
        float scrollDelta; // the view's horizontal scroll change
    };
    // A selected note moves by 0.25 beat, by a whole beat with Shift and by a quarter of the grid
    // step, 0.0625, with Ctrl. With nothing selected the view scrolls 1 beat, or 4 with Shift, and
    // Ctrl leaves it still although the key is taken.
    const Row rows[] = {
        { juce::KeyPress::rightKey, 0, true, 2.25, 0.0f },
        { juce::KeyPress::leftKey, 0, true, 1.75, 0.0f },
        { juce::KeyPress::rightKey, MK::shiftModifier, true, 3.0, 0.0f },
        { juce::KeyPress::rightKey, MK::ctrlModifier, true, 2.0625, 0.0f },
        { juce::KeyPress::rightKey, 0, false, 2.0, 1.0f },
        { juce::KeyPress::rightKey, MK::shiftModifier, false, 2.0, 4.0f },
        { juce::KeyPress::rightKey, MK::ctrlModifier, false, 2.0, 0.0f },
    };
    for (const auto& row : rows)
    {
        Rig rig;
        const int id = rig.addNote (60, 2.0, 1.0);
        rig.roll->resyncFromSequence();
        if (row.selected)
            rig.sel().noteIds = { id };
        rig.view().scrollX = 8.0f;
        EXPECT_TRUE (rig.key (codeKey (row.code, row.mods)));
        EXPECT_DOUBLE_EQ (rig.note (id)->startBeat, row.start) << row.mods;
        EXPECT_FLOAT_EQ (rig.view().scrollX - 8.0f, row.scrollDelta) << row.mods;
    }
}

TEST (RollKeys, RefusedCommandsKeepTheUndoHistory)
{
    Rig rig;
    // Pitch and start lie close to their limits, so an octave up and one grid step left both fall
    // outside the range.
    const int high = rig.addNote (120, 0.1, 1.0);
    rig.roll->resyncFromSequence();
    rig.sel().noteIds = { high };
    rig.key (codeKey (juce::KeyPress::upKey, MK::ctrlModifier)); // 132 is out of range
    rig.key (codeKey (juce::KeyPress::leftKey));                  // 0.1 - 0.25 is before the start
    rig.key (keyOf ('v', MK::ctrlModifier));                      // nothing on the clipboard
    // A refused command must not push a state first, or the next undo would take back nothing the
    // user can see.
    EXPECT_EQ (rig.depth(), 0);
    EXPECT_EQ (rig.note (high)->noteNumber, 120);
    EXPECT_DOUBLE_EQ (rig.note (high)->startBeat, 0.1);
    EXPECT_EQ (rig.sequence.getNoteCount(), 1);

    // A step that fits, 120 to 121, makes the first undo entry, which shows that the depth does
    // react to accepted keys.
    rig.key (codeKey (juce::KeyPress::upKey, MK::shiftModifier));
    EXPECT_EQ (rig.note (high)->noteNumber, 121);
    EXPECT_EQ (rig.depth(), 1);
}

TEST (RollKeys, ShiftUpUnderScaleLockStepsToTheNextScaleNote)
{
    struct Row
    {
        int from, to;
        bool locked;
    };
    // In C major the next note is one semitone above 64 and 71 but two above 60, where 61 is
    // skipped. Without the lock, 60 goes to 61.
    const Row rows[] = { { 64, 65, true }, { 71, 72, true }, { 60, 62, true }, { 60, 61, false } };
    for (const auto& row : rows)
    {
        Rig rig;
        const int id = rig.addNote (row.from, 0.0, 1.0);
        rig.roll->resyncFromSequence();
        rig.sel().noteIds = { id };
        // Both flags are switched together, so the rows cover the lock with snapping and neither
        // of them.
        rig.state().scaleLockOn = rig.state().scaleLockSnap = row.locked; // C major
        EXPECT_TRUE (rig.key (codeKey (juce::KeyPress::upKey, MK::shiftModifier)));
        EXPECT_EQ (rig.note (id)->noteNumber, row.to) << row.from;
    }
}

TEST (RollKeys, NudgingTheFirstPointMovesTheStartAndKeepsTheEnd)
{
    Rig rig;
    const int id = rig.addNote (60, 0.1, 1.0);
    rig.sequence.setPitchPoints (id, { PitchPoint { 0.0, 0.0 }, PitchPoint { 0.5, 1.0 }, PitchPoint { 1.0, 0.0 } });
    rig.roll->resyncFromSequence();
    // The entry pairs a note id with a point index. Index 0 sits at the note's start, so moving it
    // moves the start, and no note needs to be selected.
    rig.roll->getMouse().selectedPoints = { { id, 0 } };
    EXPECT_TRUE (rig.key (codeKey (juce::KeyPress::leftKey)));
    const auto* n = rig.note (id);
    // One grid step left would be 0.1 - 0.25 = -0.15. A point nudge stops at 0.0, whereas nudging
    // the whole note from the same start is refused.
    EXPECT_DOUBLE_EQ (n->startBeat, 0.0);
    EXPECT_NEAR (n->startBeat + n->lengthBeats, 1.1, 1e-9);
    ASSERT_EQ (n->pitchPoints.size(), 3u);
    EXPECT_DOUBLE_EQ (n->pitchPoints[0].time, 0.0);
    // Point times are fractions of the length. The middle point stood at 0.1 + 0.5 * 1.0 = 0.6;
    // with the length now 1.1, its fraction has to become about 0.545 to stay there.
    EXPECT_NEAR (0.0 + 1.1 * n->pitchPoints[1].time, 0.6, 1e-9) << "the middle point stays where it was in time";
}

TEST (RollKeys, ClipboardCopiesCutsAndPastesAtThePlayMarker)
{
    Rig rig;
    const int a = rig.addNote (60, 1.0, 1.0), b = rig.addNote (62, 1.5, 1.0);
    rig.roll->resyncFromSequence();
    rig.sel().noteIds = { a, b };
    EXPECT_TRUE (rig.key (keyOf ('c', MK::ctrlModifier)));
    // The earliest copied note lands on the marker and the others keep their distance: 1.0 and 1.5
    // become 8.0 and 8.5.
    rig.state().playMarkerBeat = 8.0;
    EXPECT_TRUE (rig.key (keyOf ('v', MK::ctrlModifier)));
    EXPECT_EQ (rig.sequence.getNoteCount(), 4);
    EXPECT_EQ (rig.depth(), 1);
    std::vector<double> starts;
    // The ids form an ordered set, so the starts come out in id order; the expected list relies on
    // the earlier note getting the lower id.
    for (int id : rig.sel().noteIds)
        starts.push_back (rig.note (id)->startBeat);
    EXPECT_EQ (starts, (std::vector<double> { 8.0, 8.5 }));
    for (int id : rig.sel().noteIds)
        EXPECT_EQ (rig.note (id)->stackGroup, 0);

    // Linked: copies share their source's new group; a source gone gives group 0.
    rig.sel().noteIds = { a, b };
    rig.key (keyOf ('c', MK::ctrlModifier));
    // The clipboard holds its own copies, so the paste still gives two notes, but only the copy of
    // a finds a source to link with.
    rig.sequence.removeNote (b);
    rig.roll->resyncFromSequence();
    rig.state().playMarkerBeat = 16.0;
    EXPECT_TRUE (rig.key (keyOf ('v', MK::ctrlModifier | MK::shiftModifier)));
    const auto group = rig.note (a)->stackGroup;
    EXPECT_GT (group, 0);
    int linked = 0, plain = 0;
    // The conditional picks which counter to raise: copies in the source's group count as linked,
    // the rest as plain.
    for (int id : rig.sel().noteIds)
        (rig.note (id)->stackGroup == group ? linked : plain) += 1;
    EXPECT_EQ (linked, 1);
    EXPECT_EQ (plain, 1);

    // Cut: copied, then removed as one undo step.
    const int depth = rig.depth();
    rig.sel().noteIds = { a };
    EXPECT_TRUE (rig.key (keyOf ('x', MK::ctrlModifier)));
    EXPECT_EQ (rig.note (a), nullptr);
    EXPECT_EQ (rig.depth(), depth + 1);
}

TEST (RollKeys, TransposedCopiesRepeatWithinOneAndAHalfSeconds)
{
    // One pause inside the window and one exactly at its end: 1500 ms already counts as too late.
    for (const int pauseMs : { 400, 1500 })
    {
        Rig rig;
        const int id = rig.addNote (60, 0.0, 1.0);
        rig.roll->resyncFromSequence();
        rig.sel().noteIds = { id };
        rig.key (codeKey (juce::KeyPress::upKey, MK::ctrlModifier | MK::shiftModifier));
        rig.advance (pauseMs);
        rig.key (codeKey (juce::KeyPress::upKey, MK::ctrlModifier | MK::shiftModifier));
        // A multiset keeps equal pitches, so a surplus copy on the same pitch would make the
        // comparison fail.
        std::multiset<int> pitches;
        for (const auto& n : rig.sequence.getNotes())
            pitches.insert (n.noteNumber);
        // In time, the second press moves the copy at 61 on to 62. Too late, it leaves 61 in place
        // and makes another copy at 62.
        if (pauseMs < 1500)
            EXPECT_EQ (pitches, (std::multiset<int> { 60, 62 }));
        else
            EXPECT_EQ (pitches, (std::multiset<int> { 60, 61, 62 }));
    }
}

TEST (RollKeys, SelectAllSkipsGhostsAndDeselectClears)
{
    Rig rig;
    const int a = rig.addNote (60, 0.0, 1.0), ghost = rig.addNote (62, 1.0, 1.0);
    // Ghosting is set in the sequence, so it must come before the resync for the roll to see it.
    rig.sequence.setGhosted (ghost, true);
    rig.roll->resyncFromSequence();
    EXPECT_TRUE (rig.key (keyOf ('a', MK::ctrlModifier)));
    EXPECT_EQ (rig.sel().noteIds, (std::set<int> { a }));
    EXPECT_TRUE (rig.key (keyOf ('d', MK::ctrlModifier)));
    EXPECT_TRUE (rig.sel().empty());
}

TEST (RollKeys, SpaceStartsFromTheMarkerAndStopsWhatPlays)
{
    // Declared before the rig, which is given its address, so it is destroyed after the rig.
    QuillotoneAudioProcessor processor;
    RollRig rig (1000, 600, &processor);
    std::vector<double> calls;
    // The callback only records the beat. It does not start playback, so the test switches the
    // processor's transport itself before the second press.
    rig.roll->getKeys().transport = [&calls] (double beat) { calls.push_back (beat); };
    rig.roll->getState().playMarkerBeat = 4.0;
    EXPECT_TRUE (rig.key (codeKey (juce::KeyPress::spaceKey)));
    processor.startInternalTransport();
    EXPECT_TRUE (rig.key (codeKey (juce::KeyPress::spaceKey)));
    processor.stopInternalTransport();
    // The first press passes the marker's beat; the second finds the transport running and passes
    // 0.0 to stop it.
    EXPECT_EQ (calls, (std::vector<double> { 4.0, 0.0 }));
}

TEST (RollKeys, DialogCommandsSayTheyAreNotAvailableYet)
{
    Rig rig;
    const int id = rig.addNote (60, 0.0, 1.0);
    rig.roll->resyncFromSequence();
    EXPECT_TRUE (rig.key (keyOf ('r'))); // needs a selection: taken, nothing run
    EXPECT_TRUE (rig.roll->getKeys().commandLog.empty());
    rig.sel().noteIds = { id };
    rig.roll->getKeys().commands.erase ("Strum"); // a command with no handler installed
    EXPECT_TRUE (rig.key (keyOf ('g', MK::ctrlModifier)));
    EXPECT_TRUE (rig.key (keyOf ('Q', MK::shiftModifier)));
    // The log takes a command's name whether or not a handler is installed, in the order of the
    // presses. The earlier r is missing because it was turned away for lack of a selection.
    EXPECT_EQ (rig.roll->getKeys().commandLog, (std::vector<juce::String> { "Strum", "Quantize" }));
    EXPECT_TRUE (rig.statusMessages.contains ("Strum: not available yet"));

    bool ran = false;
    // Handlers are looked up by name at the key press, so one installed now takes effect at once.
    rig.roll->getKeys().commands["Quantize"] = [&ran] { ran = true; };
    rig.key (keyOf ('Q', MK::shiftModifier));
    EXPECT_TRUE (ran);
}

TEST (RollKeys, KeyboardNotesSwallowPlainLettersOnly)
{
    QuillotoneAudioProcessor processor;
    RollRig rig (1000, 600, &processor);
    // This test uses RollRig instead of Rig, so it has to reset the catalogue itself for m to mean
    // tool 0.
    ToolCatalog::instance().resetToDefaults();
    auto& keys = rig.roll->getKeys();
    keys.keyboardMidiOn = true;
    rig.roll->getState().currentTool = 7;
    EXPECT_TRUE (rig.key (keyOf ('v')));
    EXPECT_EQ (rig.roll->getState().currentTool, 7) << "a plain letter plays, it does not switch tools";
    EXPECT_TRUE (rig.key (keyOf ('F', MK::shiftModifier)));
    EXPECT_EQ (rig.roll->getState().followPlayhead, 1) << "Shift+F is no note key and reaches Cycle Follow";
    EXPECT_TRUE (rig.key (keyOf ('m', MK::ctrlModifier)));
    EXPECT_EQ (rig.roll->getState().currentTool, 0);
}


TEST (RollKeys, CapturingAKeyUnbindsItsOldOwnerAndSavesTheShortcuts)
{
    Rig rig;
    auto& catalog = ToolCatalog::instance();
    auto& overlay = rig.roll->getKeys().overlay;
    EXPECT_TRUE (rig.key (keyOf ('/')));
    EXPECT_TRUE (overlay.open);
    // Edit mode, the armed flag and a tool id together make the next key a new binding rather than
    // a command.
    overlay.editMode = true;
    overlay.captureArmed = true;
    overlay.captureToolId = 0; // Pencil
    EXPECT_TRUE (rig.key (keyOf ('c')));
    EXPECT_EQ (overlay.status, juce::String ("Unbound \"Cut\" (was C)"));
    EXPECT_EQ (catalog.getTool (0).key, 'c');
    // Key 0 means unbound. Catalogue ids are not the roll's tool numbers: Cut has id 4 here, while
    // pressing c sets currentTool to 3.
    EXPECT_EQ (catalog.getTool (4).key, 0);
    // The file is read straight after the capture, so the shortcuts must be written by the key
    // press itself.
    const auto saved = juce::JSON::parse (AppSettings::getSettingsFile());
    EXPECT_TRUE (saved.getProperty ("shortcuts", {}).isObject()) << AppSettings::getSettingsFile().loadFileAsString();

    // Out of edit mode the Help keys close the overlay; a rebound Help key is typed instead.
    overlay.editMode = false;
    // The Help entry moves to q, yet in the open overlay q goes into the search text and '?' still
    // closes it.
    catalog.assignToolKey (19, 'q');
    EXPECT_TRUE (rig.key (keyOf ('q')));
    EXPECT_TRUE (overlay.open);
    EXPECT_EQ (overlay.search, juce::String ("q"));
    EXPECT_TRUE (rig.key (keyOf ('?')));
    EXPECT_FALSE (overlay.open);
}

TEST (RollKeys, NameEntriesStopAtTheirLimit)
{
    Rig rig;
    auto& keys = rig.roll->getKeys();
    juce::String savedName;
    keys.saveTheme = [&savedName] (const juce::String& name) { savedName = name; };
    keys.nameEntry.kind = quillotone::NameEntry::theme;
    // One press more than the limit of 24; the last letter is dropped and the text stays as it
    // was.
    for (int i = 0; i < 25; ++i)
        rig.key (keyOf ('a'));
    EXPECT_EQ (keys.nameEntry.text.length(), 24);
    rig.key (codeKey (juce::KeyPress::returnKey));
    EXPECT_EQ (savedName.length(), 24);

    // Return closed the entry and emptied its text, so it is opened again here. Confirming with no
    // text saves the default name.
    keys.nameEntry.kind = quillotone::NameEntry::theme;
    rig.key (codeKey (juce::KeyPress::returnKey));
    EXPECT_EQ (savedName, juce::String ("My Theme"));
}

TEST (RollKeys, ViewTogglesAndThePerformWheelTarget)
{
    Rig rig;
    auto& keys = rig.roll->getKeys();
    EXPECT_TRUE (rig.key (keyOf ('P', MK::shiftModifier)));
    EXPECT_TRUE (rig.state().pointsHidden);
    EXPECT_EQ (rig.roll->getMouse().hint, juce::String ("Pitch points hidden  |  Shift+P to show"));
    EXPECT_TRUE (rig.key (keyOf ('P', MK::shiftModifier)));
    EXPECT_EQ (rig.roll->getMouse().hint, juce::String ("Pitch points shown  |  Shift+P to hide"));

    EXPECT_TRUE (rig.key (keyOf ('w')));
    EXPECT_TRUE (rig.state().revealMode) << "outside Perform, w toggles reveal mode";
    rig.state().currentTool = 6; // Perform: w cycles the wheel target instead
    // The target starts at 0 and wraps after 3, so four presses return it to where it began.
    for (int expected : { 1, 2, 3, 0 })
    {
        EXPECT_TRUE (rig.key (keyOf ('w')));
        EXPECT_EQ (keys.performWheelTarget, expected);
    }
    EXPECT_TRUE (rig.state().revealMode);

    EXPECT_TRUE (rig.key (keyOf ('r', MK::ctrlModifier | MK::shiftModifier)));
    EXPECT_TRUE (keys.runner);
}

TEST (RollKeys, NMovesWholeSemitonesOfTheCurveIntoTheNoteNumber)
{
    Rig rig;
    const int id = rig.addNote (60, 0.0, 1.0);
    // Two whole semitones go from the curve to the note: 60 becomes 62 and the points 2.0 and 3.0
    // become 0.0 and 1.0. The sounding pitch stays the same, since 62 + 1 equals 60 + 3.
    rig.sequence.setPitchPoints (id, { PitchPoint { 0.0, 2.0 }, PitchPoint { 1.0, 3.0 } });
    rig.roll->resyncFromSequence();
    rig.sel().primaryNoteId = id; // nothing selected: the current note
    EXPECT_TRUE (rig.key (keyOf ('n')));
    const auto* n = rig.note (id);
    EXPECT_EQ (n->noteNumber, 62);
    EXPECT_DOUBLE_EQ (n->pitchPoints[0].value, 0.0);
    EXPECT_DOUBLE_EQ (n->pitchPoints[1].value, 1.0);
    EXPECT_EQ (rig.depth(), 1);
}

TEST (RollKeys, UndoAndRedoKeysBringTheStepsGrooveBackIntoTheRoll)
{
    Rig rig;
    rig.roll->setGrooveSettings (false, 0.0, 1.0, 0.0, 0.0, 4);
    rig.sequence.pushUndoState(); // this step keeps the groove switched off, division 4
    rig.addNote (60, 0.0, 1.0);
    // Changed after the push, so the saved step still holds division 4 and undo has an older
    // groove to return to.
    rig.roll->setGrooveSettings (true, 0.42, 1.0, 0.0, 0.0, 8);
    // Without this the check after the undo would also pass if the groove had never been switched
    // on.
    ASSERT_TRUE (rig.roll->getGrooveSettings().running);

    EXPECT_TRUE (rig.key (keyOf ('z', MK::ctrlModifier)));
    EXPECT_FALSE (rig.roll->getGrooveSettings().running) << "the roll follows the groove of the step taken back";
    EXPECT_EQ (rig.roll->getGrooveSettings().division, 4);
    // The roll's settings and the sequence's running groove must agree after an undo, not only the
    // on and off flag.
    EXPECT_FLOAT_EQ (rig.roll->getGrooveSettings().swing, rig.sequence.getRunningGroove().swing);

    EXPECT_TRUE (rig.key (keyOf ('y', MK::ctrlModifier)));
    EXPECT_TRUE (rig.roll->getGrooveSettings().running) << "and redo brings the later groove back";
    EXPECT_EQ (rig.roll->getGrooveSettings().division, 8);
    EXPECT_NEAR (rig.roll->getGrooveSettings().swing, 0.42f, 1e-6f);
}

TEST (RollKeys, AltDigitsChooseTheCurveLaneInTheButtonsOrder)
{
    struct Row
    {
        juce::KeyPress key;
        bool taken;
        int layer; // the roll's curve layer afterwards: 0 pitch, 1 pan, 2 pressure, 3 slide
    };
    // The digits follow the buttons, not the layer numbers: Alt+3 gives layer 3 (slide) and Alt+4
    // gives layer 2 (pressure).
    const Row rows[] = {
        { juce::KeyPress ('2', MK (MK::altModifier), '2'), true, 1 },
        { juce::KeyPress ('3', MK (MK::altModifier), '3'), true, 3 },
        { juce::KeyPress ('4', MK (MK::altModifier), '4'), true, 2 },
        { juce::KeyPress ('1', MK (MK::altModifier), '1'), true, 0 },
        { juce::KeyPress ('5', MK (MK::altModifier), '5'), false, 2 },                      // no fifth lane
        { juce::KeyPress ('1', MK (MK::altModifier | MK::shiftModifier), '!'), false, 2 }, // Shift is another key
    };
    for (const auto& row : rows)
    {
        Rig rig;
        // Alt+4 ends on the layer it starts from, so for that row the return value shows that the
        // key was handled.
        rig.state().curveLayer = 2;
        const bool taken = rig.key (row.key);
        if (row.taken)
        {
            EXPECT_TRUE (taken) << row.key.getTextDescription();
        }
        EXPECT_EQ (rig.state().curveLayer, row.layer) << row.key.getTextDescription();
    }
    // With the computer keyboard playing notes, Alt+1 still chooses the lane.
    Rig rig;
    // Starts on pan, so reaching layer 0 can only come from the key press.
    rig.state().curveLayer = 1;
    rig.roll->getKeys().keyboardMidiOn = true;
    EXPECT_TRUE (rig.key (juce::KeyPress ('1', MK (MK::altModifier), '1')));
    EXPECT_EQ (rig.state().curveLayer, 0);
}
