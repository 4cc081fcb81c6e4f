// The Save as Pattern form on the offscreen roll: opened from the note menu, what the stamp takes
// from the selection and the summary it shows, the chips and "+ Add", the name's default, Return,
// Cancel and a click outside, and a write that fails.

#include "pianoroll/RollRig.h"

#include "dialogs/ConfirmDialog.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/stamps/PatternLibrary.h"
#include "pianoroll/stamps/StampFiles.h"
#include "pianoroll/stamps/StampStore.h"
#include "settings/SafeFiles.h"
#include "settings/ShellFolders.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
// Gives one folder chosen by the test for application data and documents, and empty values for the
// desktop and plug-in folders, so nothing that asks it for a path is handed one of the user's own.
struct TempShell : ShellFolders
{
    juce::File root;
    juce::File getApplicationDataFolder() const override { return root; }
    juce::File getDocumentsFolder() const override { return root; }
    juce::File getDesktopFolder() const override { return {}; }
    juce::File getUserVst3Folder() const override { return {}; }
    juce::Array<juce::File> getSystemVst3Folders() const override { return {}; }
};

// Builds a roll with three notes, two of them selected, over an emptied stamp store. GoogleTest
// makes a new fixture object for each test, so the member initialisers and SetUp run again every
// time.
struct SaveForm : ::testing::Test
{
    juce::File root { juce::String (testenv::makeTempSubfolder ("savepattern").string()) };
    // Held by pointer so that the roll can be destroyed at a chosen moment: TearDown does it
    // before running posted calls, and one test does it while calls are still waiting.
    std::unique_ptr<rollrig::RollRig> rigHolder;
    int first = -1, second = -1;

    void SetUp() override
    {
        auto shell = std::make_unique<TempShell>();
        shell->root = root;
        setShellFolders (std::move (shell));
        // The store is reached through a global accessor and outlives the fixture. The tests
        // compare stampCount() with fixed numbers, so stamps left from an earlier test would break
        // them.
        getStampStore() = {};
        rigHolder = std::make_unique<rollrig::RollRig> (1400, 800);
        rig().view().scrollY = 57.0f;
        // Two one-beat notes at beats 4 and 6 on 60 and 67, selected.
        first = rig().addNote (60, 4.0, 1.0);
        second = rig().addNote (67, 6.0, 1.0);
        // Taken along by mistake, this note would make the summary three notes with a 12st span
        // (72 - 60), so the checks can tell the selection from the whole pattern.
        rig().addNote (72, 9.0, 1.0); // not selected
        roll().resyncFromSequence();
        roll().getState().selection.noteIds = { first, second };
        rig().paint();
    }
    void TearDown() override
    {
        // Cleared here as well as in the test that sets it, because a failed ASSERT leaves the
        // test body early while TearDown still runs.
        safefiles::setWriteFaultHook (nullptr);
        rigHolder.reset();
        // Calls posted while the roll was closing run now, with the store and the test's folders
        // still in place; both are reset only afterwards.
        testenv::runPostedCalls (2);
        getStampStore() = {};
        setShellFolders (nullptr);
    }
    rollrig::RollRig& rig() { return *rigHolder; }
    // The first star gives the rig, the second the editor inside it. Like the other accessors, it
    // must not be used once rigHolder has been reset.
    PianoRollEditor& roll() { return **rigHolder; }
    PatternLibraryState& lib() { return roll().getPlumbing().patterns; }
    bool formOpen() { return roll().getPanels().saveStampDialogOpen; }

    // The note menu's item, as a pick on screen would run it.
    void openFromNoteMenu()
    {
        // Looks the item up in the menu built for the first note, then passes the same id to the
        // result handler. A failed ASSERT ends this helper only, not the test that called it.
        auto t = menus::menuTargetOf (roll());
        const auto entries = menus::buildNoteMenu (t, first);
        const auto* item = menus::findEntry (entries, menus::saveAsPattern);
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->text, "Save as Pattern...");
        menus::handleNoteMenuResult (t, first, menus::saveAsPattern);
        ASSERT_TRUE (formOpen());
        rig().paint();
    }
    void click (juce::Point<float> p)
    {
        rig().press (p);
        rig().release (p);
        // Painted after each click so that the next check or click reads the form's rectangles and
        // chip states as they are after this one.
        rig().paint();
    }
    void pressReturn()
    {
        ASSERT_NE (lib().nameEditor, nullptr);
        // JUCE's TextEditor reports Return through a posted message, so the form reacts only when
        // the posted calls run on the next line.
        lib().nameEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (testenv::runPostedCalls (2));
    }
};
} // namespace

TEST_F (SaveForm, TheSelectionBecomesThePendingStampWithItsSummary)
{
    openFromNoteMenu();
    const auto& s = lib().pendingStamp;
    ASSERT_EQ (s.notes.size(), 2u);
    // The first note is both the earliest and the lowest, so its 4.0 and 60 are taken off: times 4
    // - 4 = 0 and 6 - 4 = 2, pitches 0 and 67 - 60 = 7.
    EXPECT_EQ (std::make_pair (s.notes[0].time, s.notes[1].time), std::make_pair (0.0, 2.0));
    EXPECT_EQ (std::make_pair (s.notes[0].pitch, s.notes[1].pitch), std::make_pair (0, 7));
    // The length runs to the end of the last note, 2.0 + 1.0 = 3.0 beats, not to its start.
    EXPECT_EQ (saveform::summaryText (s), "2 notes | 3.0 beats | 7st span");
    ASSERT_NE (lib().nameEditor, nullptr);
    EXPECT_EQ (lib().nameEditor->getComponentID(), "stampName");
    EXPECT_EQ (lib().nameEditor->getParentComponent(), &roll());
    EXPECT_EQ (lib().nameEditor->getBounds(), lib().form.nameField.toNearestInt());
    const auto shot = rig().paint();
    rig().savePng (shot, "save-as-pattern.png");
    // s refers to the live pending stamp, so this reads the flag as the paint above left it.
    EXPECT_FALSE (s.thumbnailDirty) << "the miniature was rendered for the form";
    // The panel is centred, the grid dimmed around it.
    EXPECT_EQ (lib().form.panel, juce::Rectangle<float> (700.0f - 160.0f, 400.0f - 185.0f, 320.0f, 370.0f));
    // The panel covers x 540 to 860 and y 215 to 585, so (300, 600) lies outside it and the same
    // pixel can be compared with the form open and closed.
    const auto dimmed = shot.getPixelAt (300, 600);
    roll().closeSaveStampDialog();
    const auto open = rig().paint().getPixelAt (300, 600);
    EXPECT_GT (open.getBrightness(), dimmed.getBrightness()) << "closed, the roll is not dimmed";

    // Nothing selected: the item does nothing.
    roll().getState().selection.noteIds.clear();
    // The form was closed above, so formOpen() can only turn true through this call.
    roll().showSaveStampDialog();
    EXPECT_FALSE (formOpen());
}

TEST_F (SaveForm, AnEmptyNameInALibraryOfThreeSavesPatternFourAndReturnSaves)
{
    for (int i = 0; i < 3; ++i)
    {
        Stamp s;
        s.name = "old" + juce::String (i);
        s.notes.resize (1);
        ASSERT_TRUE (getStampStore().saveStamp (s));
    }
    roll().setTool (5);
    openFromNoteMenu();
    click (lib().form.save.getCentre());
    EXPECT_FALSE (formOpen());
    ASSERT_EQ (getStampStore().stampCount(), 4);
    // None of the three stored stamps is called Pattern, yet the default is number 4, one past the
    // number already in the library.
    EXPECT_EQ (getStampStore().stamps.back().name, "Pattern 4");
    // The space becomes an underscore in the file name only; the stamp's own name keeps it.
    EXPECT_TRUE (userStampFolder().getChildFile ("Pattern_4.qokstamp").existsAsFile());
    EXPECT_EQ (roll().getPlumbing().stampTool.panelTab, 1) << "with the Stamp tool the Patterns tab shows";
    EXPECT_EQ (lib().selectedStampIndex, 3) << "and the new stamp is selected";

    // Another tool: a typed name, Return saves, tab and selection stay.
    roll().setTool (0);
    roll().getPlumbing().stampTool.panelTab = 0;
    // Tab 0 and index -1 differ from the 1 and 3 that the save with the Stamp tool left, so a save
    // that still switched them would show.
    lib().selectedStampIndex = -1;
    openFromNoteMenu();
    lib().nameEditor->setText ("Riff One", true);
    pressReturn();
    EXPECT_FALSE (formOpen());
    ASSERT_EQ (getStampStore().stampCount(), 5);
    // Read back from disk rather than from the store, so the check covers what was written.
    const auto back = readStampJson (userStampFolder().getChildFile ("Riff_One.qokstamp"), false);
    EXPECT_EQ (back.name, "Riff One");
    EXPECT_EQ (back.notes.size(), 2u);
    EXPECT_EQ (roll().getPlumbing().stampTool.panelTab, 0);
    EXPECT_EQ (lib().selectedStampIndex, -1);
}

TEST_F (SaveForm, ChipsToggleAddTakesTheTextAsTypedAndOutsideCancels)
{
    Stamp tagged;
    tagged.name = "t";
    tagged.tags = { "Bass", "keys" };
    tagged.notes.resize (1);
    ASSERT_TRUE (getStampStore().saveStamp (tagged));
    openFromNoteMenu();
    ASSERT_EQ (lib().form.chips.size(), 2u);
    EXPECT_GT (lib().form.addChip.getX(), lib().form.chips[1].bounds.getRight()) << "\"+ Add\" after the chips";
    click (lib().form.chips[0].bounds.getCentre());
    // The stored tag is "Bass" but the chip adds "bass": a chip gives its tag in lower case,
    // unlike a tag typed into the prompt.
    EXPECT_EQ (lib().pendingTags, juce::StringArray ("bass"));
    EXPECT_TRUE (lib().form.chips[0].selected);
    click (lib().form.chips[0].bounds.getCentre());
    EXPECT_TRUE (lib().pendingTags.isEmpty()) << "twice: unselected";

    click (lib().form.addChip.getCentre());
    auto* prompt = roll().getConfirmDialog();
    ASSERT_NE (prompt, nullptr);
    prompt->getNameEditor()->setText ("  BASS ");
    // The prompt is answered through its callback instead of a click, and the tag is checked after
    // the posted calls have run.
    prompt->onResult (true);
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (lib().pendingTags, juce::StringArray ("BASS")) << "trimmed, case kept";
    rig().savePng (rig().paint(), "save-as-pattern-tags.png");
    EXPECT_FALSE (lib().form.selectedLine.isEmpty());
    EXPECT_TRUE (lib().form.chips[0].selected) << "the chip matches ignoring case";

    click (lib().form.title.getCentre());
    EXPECT_TRUE (formOpen()) << "a click on the panel's own text does nothing";
    click ({ 10.0f, 10.0f });
    EXPECT_FALSE (formOpen()) << "outside closes";
    // The one stamp is the tagged one saved at the start; cancelling added none.
    EXPECT_EQ (getStampStore().stampCount(), 1);
    EXPECT_EQ (rig().sequence.getNoteCount(), 3) << "the clicks never reached the notes";
}

TEST_F (SaveForm, AFailedWriteKeepsTheFormOpenWithTheReasonAndListsNothing)
{
    openFromNoteMenu();
    lib().nameEditor->setText ("Lost", true);
    // Only the writeBytes stage fails; the hook answers false for the other stages.
    safefiles::setWriteFaultHook ([] (safefiles::WriteStage st) { return st == safefiles::WriteStage::writeBytes; });
    click (lib().form.save.getCentre());
    EXPECT_TRUE (formOpen()) << "the form stays";
    EXPECT_EQ (getStampStore().stampCount(), 0) << "no unsaved stamp is listed";
    EXPECT_TRUE (lib().formError.startsWith ("Could not save the pattern: ")) << lib().formError;
    EXPECT_TRUE (lib().formError.contains ("Lost.qokstamp"));
    rig().savePng (rig().paint(), "save-as-pattern-failed.png");

    // The same form is saved again without retyping anything, so a failed attempt must leave the
    // pending stamp usable.
    safefiles::setWriteFaultHook (nullptr);
    click (lib().form.save.getCentre());
    EXPECT_FALSE (formOpen());
    EXPECT_EQ (getStampStore().stampCount(), 1);
}

TEST_F (SaveForm, ANameTypedJustBeforeTheFormAndTheRollCloseWritesIntoNeither)
{
    openFromNoteMenu();
    // A SafePointer turns null when its component is deleted, which lets the test watch the
    // editor's end without owning it.
    juce::Component::SafePointer<juce::TextEditor> editor (lib().nameEditor.get());
    // The editor tells of the change by a posted call, which is still waiting when both close.
    editor->setText ("Late", true);
    click ({ 10.0f, 10.0f });
    ASSERT_FALSE (formOpen());
    ASSERT_NE (editor.getComponent(), nullptr) << "closed, its deletion posted";
    rigHolder.reset();
    EXPECT_EQ (editor.getComponent(), nullptr) << "gone with the roll, before its change notice runs";
    // The change notice was queued before the roll went, so running the queue now shows that it
    // touches neither the form nor the roll.
    EXPECT_TRUE (testenv::runPostedCalls (2));
}

TEST_F (SaveForm, KeysReachingTheRollWhileTheFormIsUpTypeTheNameAndNeverRunARollCommand)
{
    openFromNoteMenu();
    // Taken with the form already open, so any later difference comes from the keys.
    const int undoDepth = rig().sequence.getUndoDepth();
    // The roll holds the focus, as it may once a closing menu hands it back.
    roll().grabKeyboardFocus();
    for (const auto c : juce::String ("Tw"))
        EXPECT_TRUE (roll().keyPressed (juce::KeyPress ((int) c, c == 'T' ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys(), c)));
    ASSERT_NE (lib().nameEditor, nullptr);
    EXPECT_EQ (lib().nameEditor->getText(), "Tw");
    EXPECT_EQ (roll().getTuneDialog(), nullptr) << "Shift+T opened no dialog behind the form";
    EXPECT_EQ (rig().sequence.getUndoDepth(), undoDepth);
    // No posted calls are run before the checks, unlike in pressReturn(), so a Return that reaches
    // the roll has to save within keyPressed itself.
    EXPECT_TRUE (roll().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (formOpen());
    EXPECT_EQ (getStampStore().stampCount(), 1);
}
