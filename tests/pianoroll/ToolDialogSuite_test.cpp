// The shared rules of the note tool dialogs, run on every dialog that joins the suite: Esc gives
// back the pattern exactly, Apply is one undo step, previews depend only on the settings, deleted
// notes stay deleted, a second opening restores first, the undo keys wait only while one is shown,
// and Shift+Esc is the roll's. The quantize dialog joins here; the others in their own files.

#include "ToolDialogSuite.h"

#include "pianoroll/dialogs/QuantizeDialog.h"
#include "pianoroll/keys/KeyDispatch.h"
#include "sketch/CCLaneXml.h"
#include "support/WaitFor.h"

#include <algorithm>

using namespace quillotone;

namespace toolsuite
{

// Builds the state every test starts from. The order matters: the notes come first because the
// later steps use their ids, the redo entry is made next, and the roll is resynced after these
// direct edits of the sequence and before its selection is set.
DialogSketch::DialogSketch()
{
    // The pitch is worked out before push_back grows the list, so the notes get 60, 62, 64 and so
    // on up to 70, in the order of their start beats.
    for (const double start : { 0.27, 0.52, 1.23, 1.76, 2.61, 3.38 })
        ids.push_back (rig.addNote (60 + 2 * (int) ids.size(), start, 0.3));
    rig.sequence.pushUndoState();
    // Undoing this move leaves it waiting as the redo entry. A later Ctrl+Y therefore puts the
    // last note at beat 6, which is how a test can tell this entry from anything a dialog
    // recorded.
    rig.sequence.moveNote (ids[5], 50, 6.0);
    rig.sequence.undo();
    rig->resyncFromSequence();
    // The last two notes stay unselected, and the note of the redo entry is one of them.
    select ({ ids[0], ids[1], ids[2], ids[3] });
    rig->getState().selection.primaryNoteId = ids[0];
}

void DialogSketch::select (std::set<int> which)
{
    // The old selection is cleared as a whole before the ids are stored, so a primary note has to
    // be set after this call, as the constructor does.
    auto& sel = rig->getState().selection;
    sel.clear();
    sel.noteIds = std::move (which);
}

juce::String DialogSketch::serialised()
{
    // In id order: a dialog that takes notes out and puts them back may append them.
    const auto all = notes();
    juce::String text;
    if (auto notes = notesSectionToXml (all))
        text << notes->toString();
    if (auto lanes = ccLanesSectionToXml (rig.sequence.getCCLanes())) // none without lanes
        text << lanes->toString();
    // The groove goes in as plain text, so a dialog that changes nothing but the groove still
    // makes two snapshots differ.
    const auto g = rig.sequence.getRunningGroove();
    text << "groove " << (int) g.active << " " << g.swing << " " << g.curve << " " << g.division;
    if (ownPreview)
        text << ownPreview();
    return text;
}

std::vector<NoteData> DialogSketch::notes()
{
    // The result is a sorted copy. Sorting does not touch the sequence's own order, and a list
    // taken before a dialog opens stays as it was while previews change the notes.
    const auto all = rig.sequence.getNotes();
    std::vector<NoteData> v (all.begin(), all.end());
    std::sort (v.begin(), v.end(), [] (const NoteData& a, const NoteData& b) { return a.id < b.id; });
    return v;
}

namespace
{
// Deferred deletions of closed dialogs run; the dialog is gone when the row says so.
void settle (DialogSketch& s, const DialogRow& row)
{
    // Waits for the row to report no dialog, then runs the message loop briefly so that work
    // queued by the closing is done before the test compares anything.
    testenv::waitFor ([&] { return row.dialog (s) == nullptr; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void pressEsc (DialogSketch& s, const DialogRow& row)
{
    // A dialog that takes keys gets Esc directly. For the others the key goes to the roll, which
    // has to close the dialog itself. Either way the key must be reported as handled.
    const juce::KeyPress esc (juce::KeyPress::escapeKey);
    if (row.takesKeys)
        EXPECT_TRUE (row.dialog (s)->keyPressed (esc));
    else
        EXPECT_TRUE (s.rig.key (esc));
}

const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::ctrlModifier, 0);
} // namespace

TEST_P (ToolDialogSuite, ThreePreviewsThenEscGiveBackThePatternExactly)
{
    const auto& row = GetParam();
    DialogSketch s;
    if (row.prepare)
        row.prepare (s);
    // Taken after prepare, so whatever the row adds to the sketch counts as part of the pattern
    // that Esc must give back.
    const auto before = s.serialised();
    const int depth = s.undoDepth();
    // This is a copy, because the live selection may change while the dialog is open. The one read
    // after Esc is a reference to the live state.
    const auto selection = s.rig->getState().selection;
    row.open (s);
    ASSERT_NE (row.dialog (s), nullptr);
    for (int step = 0; step < 3; ++step)
        row.change (s, step);
    // Without this check a dialog whose changes did nothing would pass the comparison after Esc
    // trivially.
    ASSERT_NE (s.serialised(), before) << "the previews are on the real notes";
    pressEsc (s, row);
    settle (s, row);
    EXPECT_EQ (s.serialised(), before);
    EXPECT_EQ (s.undoDepth(), depth);
    EXPECT_TRUE (s.canRedo()) << "the redo entry from before is kept";
    const auto expected = row.selectionAfterCancel ? row.selectionAfterCancel (selection) : selection;
    const auto& after = s.rig->getState().selection;
    EXPECT_EQ (after.noteIds, expected.noteIds) << "the selection";
    EXPECT_EQ (after.primaryNoteId, expected.primaryNoteId) << "the current note";
    // Redo now replays the step from before the dialog, not anything the dialog did.
    ASSERT_TRUE (s.rig.key (juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (s.notes().size(), 6u);
    EXPECT_DOUBLE_EQ (s.rig.sequence.findNote (s.ids[5])->startBeat, 6.0) << "the redo entry moved the last note";
}

TEST_P (ToolDialogSuite, PreviewsThenApplyAreOneUndoStepAndOneUndoGoesBack)
{
    const auto& row = GetParam();
    DialogSketch s;
    if (row.prepare)
        row.prepare (s);
    const auto before = s.serialised();
    // Two previews and the commit together may add one step. The single Ctrl+Z below must then
    // reach the pattern from before the opening, not the first preview.
    const int depth = s.undoDepth();
    row.open (s);
    row.change (s, 0);
    row.change (s, 1);
    const auto previewed = s.serialised();
    row.apply (s);
    settle (s, row);
    if (row.commitIsLastPreview)
    {
        EXPECT_EQ (s.serialised(), previewed) << "the commit is the last preview";
    }
    EXPECT_EQ (s.undoDepth(), depth + 1);
    EXPECT_TRUE (s.rig.key (ctrlZ));
    EXPECT_EQ (s.serialised(), before);
}

TEST_P (ToolDialogSuite, EqualSettingsGiveEqualPreviewsAndTheCommitIsTheLastOne)
{
    const auto& row = GetParam();
    DialogSketch s;
    if (row.prepare)
        row.prepare (s);
    row.open (s);
    // Steps 1, 2, 1 show that each preview starts from the original notes. If previews built on
    // each other, a half-strength step applied on top of itself would leave a note at a quarter of
    // its first distance from the grid instead of half, and the third result would differ from the
    // first.
    row.change (s, 1);
    const auto first = s.serialised(); // the notes' contents (a preview may give them new ids)
    row.change (s, 2);
    ASSERT_NE (s.serialised(), first);
    row.change (s, 1);
    EXPECT_EQ (s.serialised(), first);
    row.apply (s);
    settle (s, row);
    if (row.commitIsLastPreview)
    {
        EXPECT_EQ (s.serialised(), first);
    }
}

TEST_P (ToolDialogSuite, ANoteDeletedWhileOpenStaysDeletedAfterCancel)
{
    const auto& row = GetParam();
    DialogSketch s;
    if (row.prepare)
        row.prepare (s);
    auto before = s.notes();
    row.open (s);
    row.change (s, 0);
    const auto all = s.rig.sequence.getNotes();
    // A note the dialog acts on that is still there under its id.
    int victim = row.victim ? row.victim (s) : -1;
    // A preview may replace notes under new ids, so the candidates are tried until one still
    // exists. The primary note, ids[0], comes last. If none is found, victim stays -1 and the
    // assertion below ends the test.
    if (!row.victim)
        for (const int id : { s.ids[1], s.ids[2], s.ids[3], s.ids[0] })
            if (s.rig.sequence.findNote (id))
            {
                victim = id;
                break;
            }
    ASSERT_GE (victim, 0);
    // The note is removed through the sequence, without telling the dialog. Esc then has to notice
    // that the id is gone and not write the note back from its stored originals.
    s.rig.sequence.removeNote (victim);
    pressEsc (s, row);
    settle (s, row);
    EXPECT_FALSE (s.rig.sequence.findNote (victim));
    // Taking only the victim out of the old list means every other note must return to its former
    // values, although they were previewed too.
    before.erase (std::remove_if (before.begin(), before.end(), [&] (const NoteData& n) { return n.id == victim; }), before.end());
    EXPECT_EQ (s.notes(), before);
}

TEST_P (ToolDialogSuite, OpeningAgainRestoresTheFirstOpeningFirst)
{
    const auto& row = GetParam();
    DialogSketch s;
    if (row.prepare)
        row.prepare (s);
    const auto before = s.serialised();
    const int depth = s.undoDepth();
    row.open (s);
    row.change (s, 2);
    // The first dialog is still open here with a preview on the notes. If the second opening took
    // those previewed notes as its originals, the Esc below would give back the preview instead of
    // the pattern.
    row.open (s);
    ASSERT_NE (row.dialog (s), nullptr);
    pressEsc (s, row);
    settle (s, row);
    EXPECT_EQ (s.serialised(), before) << "the second opening kept the notes from before the first";
    EXPECT_EQ (s.undoDepth(), depth);
}

TEST_P (ToolDialogSuite, UndoKeysWaitWhileShownAndTheHistoryIsUntouched)
{
    const auto& row = GetParam();
    DialogSketch s;
    if (row.prepare)
        row.prepare (s);
    row.open (s);
    row.change (s, 0);
    const auto previewed = s.serialised();
    const int depth = s.undoDepth();
    s.rig.statusMessages.clear();
    // Four requests follow, undo and redo in turn, first as keys and then through the call the
    // editor uses. Each undo is answered by a redo, so a dialog that steps its own settings ends
    // where it began.
    EXPECT_TRUE (s.rig.key (ctrlZ));
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (s.rig->undoInOpenToolWindow (false)) << "the editor's undo asks the roll first";
    EXPECT_TRUE (s.rig->undoInOpenToolWindow (true)) << "and so does its redo";
    if (row.undoKeysStepOwnHistory)
    {
        // Back and forth through the dialog's own settings ends on the last preview, silently.
        EXPECT_FALSE (s.rig.statusMessages.contains (juce::String (undoPausedText)));
    }
    else
    {
        // One message for each of the four requests, and no other text among them.
        EXPECT_EQ (s.rig.statusMessages.size(), 4);
        for (const auto& m : s.rig.statusMessages)
            EXPECT_EQ (m, juce::String (undoPausedText));
    }
    EXPECT_EQ (s.serialised(), previewed);
    EXPECT_EQ (s.undoDepth(), depth);
    EXPECT_TRUE (s.canRedo());
    pressEsc (s, row);
    settle (s, row);
}

TEST_P (ToolDialogSuite, AHiddenDialogDoesNotPauseUndo)
{
    const auto& row = GetParam();
    DialogSketch s;
    if (row.prepare)
        row.prepare (s);
    row.open (s);
    // The dialog still exists but is not shown. The roll must then decline the undo without a
    // message, and take it again as soon as the dialog is visible.
    row.dialog (s)->setVisible (false);
    s.rig.statusMessages.clear();
    EXPECT_FALSE (s.rig->undoInOpenToolWindow (false));
    EXPECT_TRUE (s.rig.statusMessages.isEmpty());
    row.dialog (s)->setVisible (true);
    EXPECT_TRUE (s.rig->undoInOpenToolWindow (false));
    pressEsc (s, row);
    settle (s, row);
}

TEST_P (ToolDialogSuite, ShiftEscIsNotTakenByTheDialog)
{
    const auto& row = GetParam();
    DialogSketch s;
    if (row.prepare)
        row.prepare (s);
    row.open (s);
    row.change (s, 0);
    auto* d = row.dialog (s);
    const auto previewed = s.serialised();
    // The keys go straight to the dialog, so false means that it leaves them to its parent.
    // Ctrl+Enter is checked as well: the plain key applies, but with the modifier it must not.
    EXPECT_FALSE (d->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (row.dialog (s), d) << "still open";
    EXPECT_EQ (s.serialised(), previewed);
    pressEsc (s, row);
    settle (s, row);
}

//==================================================================================================
namespace
{
QuantizeDialog* quantizeOf (DialogSketch& s) { return s.rig->getQuantizeDialog(); }

// The row leaves prepare, victim and selectionAfterCancel empty and keeps the default flags. The
// suite therefore expects this dialog to take Esc and Enter itself, to commit its last preview as
// it stands, to pause the undo keys and to restore the selection from before.
DialogRow quantizeRow()
{
    DialogRow row;
    row.name = "quantize";
    row.open = [] (DialogSketch& s) { s.rig->openQuantizeDialog(); };
    row.dialog = [] (DialogSketch& s) -> juce::Component* { return quantizeOf (s); };
    row.change = [] (DialogSketch& s, int step)
    {
        auto* d = quantizeOf (s);
        // Both tables are indexed by step, so step must be 0, 1 or 2. Step 1, for example, gives 4
        // divisions at strength 0.5, and no two steps share either value.
        static constexpr int divisions[] = { 2, 4, 1 };
        static constexpr float strengths[] = { 1.0f, 0.5f, 0.75f };
        d->settings.inferStartDivision = false;
        d->settings.startDivisions = divisions[step];
        d->settings.startStrength = strengths[step];
        if (d->onPreview)
            d->onPreview (d->settings);
    };
    row.apply = [] (DialogSketch& s)
    {
        // An expectation inside the callback records a failure but does not stop the test, so the
        // checks after apply still run.
        EXPECT_TRUE (quantizeOf (s)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    };
    return row;
}
} // namespace

// The generator uses the row's name as the last part of the test name, as in
// Quantize/ToolDialogSuite.<test>/quantize. Names must therefore be unique within an instantiation
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Quantize, ToolDialogSuite, ::testing::Values (quantizeRow()),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace toolsuite
