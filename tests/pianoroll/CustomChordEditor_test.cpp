// The user's own chords: "custom_chords.json" read safely (intervals held to what the editor
// makes, oversized files refused), written atomically, and the editor over the roll that creates,
// edits and deletes them for the Stamp tool's Custom family.
#include "pianoroll/RollRig.h"

#include "dialogs/ConfirmDialog.h"
#include "pianoroll/chords/CustomChordEditor.h"
#include "pianoroll/chords/CustomChordMenu.h"
#include "pianoroll/chords/CustomChords.h"
#include "settings/SafeFiles.h"
#include "support/PostedCalls.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace rollrig;
using namespace quillotone;

namespace
{
    // Puts the text in a file of the store's name in a temporary subfolder, so the loader can be
    // tested without touching the roll's own store.
    juce::File fileWith (const juce::String& text)
    {
        const auto file = juce::File (testenv::makeTempSubfolder ("chords").string()).getChildFile ("custom_chords.json");
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // Leaves the family at its default, which must be "Custom" for the comparisons with saved
    // chords to hold.
    CustomChord chord (const juce::String& name, std::vector<int> intervals, bool inversions = true)
    {
        CustomChord c;
        c.name = name;
        c.intervals = std::move (intervals);
        c.allowInversions = inversions;
        return c;
    }

    // A roll in the Stamp tool, its store emptied first.
    struct ChordRoll
    {
        ChordRoll()
        {
            // Must come before the rig is built, since a new roll reads the store as it starts and
            // would take over chords left by an earlier test.
            customChordsFile().deleteFile();
            rig.emplace();
            roll().getState().currentTool = 5;
            // The first paint lays out the palette; the + Create chip has no bounds to click
            // before it.
            rig->paint();
        }
        // Optional so that its construction can wait for the emptied store, and so that a test can
        // destroy the roll and start another on the same file.
        std::optional<RollRig> rig;
        PianoRollEditor& roll() { return **rig; }
        customchords::EditorState& editor() { return roll().getChords().customEditor; }
        // Asked for again at each use, because dragging the editor moves it and the bounds of its
        // keys and buttons are derived from it.
        juce::Rectangle<float> panel() { return roll().customChordEditorBounds(); }
        void click (juce::Point<float> p)
        {
            rig->press (p);
            rig->release (p);
        }
        // Clicks the key as a user would, so an interval that is on goes off again. White keys are
        // hit 20 px below their centre, clear of the black keys that overlap their upper part.
        void clickInterval (int interval)
        {
            for (const auto& k : customchords::intervalKeys (panel()))
                if (k.interval == interval)
                    return click (k.bounds.getCentre() + juce::Point<float> (0.0f, k.black ? 0.0f : 20.0f));
            ADD_FAILURE() << "no key for " << interval;
        }
        // Sets the name directly and skips the prompt. The root is there from the start, so
        // intervals { 4, 7 } save as { 0, 4, 7 }.
        void create (const juce::String& name, std::initializer_list<int> intervals)
        {
            roll().openCustomChordEditor (-1);
            editor().name = name;
            for (int i : intervals)
                clickInterval (i);
            click (customchords::saveButton (panel()).getCentre());
        }
    };
} // namespace

TEST (CustomChordStore, ElementsTakeTheirDefaultsAndIntervalsWhatTheEditorMakes)
{
    struct Case
    {
        const char* json;
        CustomChord expected;
    };
    // Numbers are held to 0..24, stripped of duplicates and sorted: in Y, 40 becomes 24, -3
    // becomes 0 and the second 7 goes. In the third case 4.7 loses its fraction and the string "9"
    // counts as a number; the root isn't added to a list that lacks it, while a missing or empty
    // list becomes { 0 }.
    const Case cases[] = {
        { R"([{"name": "X"}])", chord ("X", { 0 }) },
        { R"([{"name": "Y", "intervals": [0, 40, -3, 7, 7]}])", chord ("Y", { 0, 7, 24 }) },
        { R"([{"intervals": [12, 4.7, "9", 1e300, 7], "allowInversions": false}])", chord ("Custom", { 4, 7, 9, 12, 24 }, false) },
        { R"([{"name": "E", "intervals": []}])", chord ("E", { 0 }) },
        { R"([17])", chord ("Custom", { 0 }) },
        // Exponents too long for an int read as out of range (no interval), not as the digits
        // wrapped round (10 and 0.3).
        { R"([{"name": "L", "intervals": ["1e4294967297", "3e-4294967297", 5]}])", chord ("L", { 0, 5 }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto loaded = loadCustomChords (fileWith (c.json));
        ASSERT_TRUE (loaded.has_value());
        ASSERT_EQ (loaded->size(), 1u);
        EXPECT_EQ (loaded->front().name, c.expected.name);
        EXPECT_EQ (loaded->front().intervals, c.expected.intervals);
        // None of the texts names a family, so this is the loader's own value.
        EXPECT_EQ (loaded->front().family, "Custom");
        EXPECT_EQ (loaded->front().allowInversions, c.expected.allowInversions);
    }
}

TEST (CustomChordStore, NonArraysOversizedFilesAndTooManyChordsAreNotLoaded)
{
    juce::String big = R"([{"name": ")";
    // Well-formed JSON whose name alone fills 2 MiB; the brackets and key take it just over, so
    // size is the only ground for refusing it.
    big << juce::String::repeatedString ("a", 2 * 1024 * 1024) << R"("}])";
    juce::StringArray many;
    // One more than the 1,000 that load. The elements are valid, so it is the count that gets the
    // list refused, and as a whole, not cut to the first 1,000.
    for (int i = 0; i < 1001; ++i)
        many.add (R"({"name": "c)" + juce::String (i) + R"(", "intervals": [0, 4]})");
    juce::StringArray thousand;
    for (int i = 0; i < 1000; ++i)
        thousand.add (R"({"name": "c)" + juce::String (i) + R"("})");
    struct Case
    {
        const char* name;
        juce::String text;
        bool loads;
    };
    const Case cases[] = {
        { "an object", R"({"name": "X"})", false },
        { "a number", "42", false },
        { "broken JSON", R"([{"name": )", false },
        { "2 MB", big, false },
        { "1,001 chords", "[" + many.joinIntoString (",") + "]", false },
        { "1,000 chords", "[" + thousand.joinIntoString (",") + "]", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto loaded = loadCustomChords (fileWith (c.text));
        // A refused file gives an empty optional, which differs from a stored empty list: that
        // loads as a vector without elements.
        EXPECT_EQ (loaded.has_value(), c.loads);
    }

    // In the roll: the list it holds stays.
    RollRig rig;
    auto& assets = rig->getAssets();
    assets.customChords = { chord ("Kept", { 0, 3 }) };
    // An object and an empty file are both refused, and a refused reload must not replace the
    // chords in memory.
    for (const auto* text : { R"({"name": "X"})", "" })
    {
        ASSERT_TRUE (customChordsFile().replaceWithText (text));
        assets.reloadCustomChords();
        EXPECT_EQ (assets.customChords, std::vector<CustomChord> { chord ("Kept", { 0, 3 }) });
    }
    ASSERT_TRUE (customChordsFile().replaceWithText (big));
    assets.reloadCustomChords();
    EXPECT_EQ (assets.customChords.size(), 1u);
    // This is the store that other rolls read too, so it is removed for the tests that follow.
    customChordsFile().deleteFile();
}

TEST (CustomChordEditor, CreatedChordsAreSavedChosenAndReadByTheNextRoll)
{
    ChordRoll r;
    auto& chip = r.roll().getPlumbing().stampTool.panel.createChip;
    ASSERT_FALSE (chip.isEmpty()) << "the palette shows + Create";
    r.click (chip.getCentre());
    ASSERT_TRUE (r.editor().open);
    // -1 stands for a new chord; an index from 0 up would mean the chord being edited.
    EXPECT_EQ (r.editor().editIndex, -1);
    EXPECT_EQ (r.editor().intervals, std::vector<int> { 0 });
    r.rig->savePng (r.rig->paint(), "custom-chord-editor-new.png");

    // The name through the roll's prompt.
    r.click (customchords::nameBox (r.panel()).getCentre());
    auto* prompt = r.roll().getConfirmDialog();
    ASSERT_NE (prompt, nullptr);
    prompt->getNameEditor()->setText ("Mu");
    // Answers the prompt through its callback, as if accepted. The name arrives by way of posted
    // calls, so it is checked only after they have run.
    prompt->onResult (true);
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (r.editor().name, "Mu");

    // Clicked out of order on purpose, so that the ascending result can't come from the order of
    // the clicks.
    r.clickInterval (7);
    r.clickInterval (2);
    r.clickInterval (4);
    EXPECT_EQ (r.editor().intervals, (std::vector<int> { 0, 2, 4, 7 })) << "kept ascending";
    r.click (customchords::inversionsRow (r.panel()).getCentre());
    EXPECT_FALSE (r.editor().allowInversions);
    r.rig->savePng (r.rig->paint(), "custom-chord-editor-filled.png");
    r.click (customchords::saveButton (r.panel()).getCentre());

    EXPECT_FALSE (r.editor().open);
    const auto expected = std::vector<CustomChord> { chord ("Mu", { 0, 2, 4, 7 }, false) };
    EXPECT_EQ (r.roll().getAssets().customChords, expected);
    const auto& sel = r.roll().getChords().selection;
    // Saving also selects the chord for the stamp: family 6 is the Custom family, and index 0 is
    // the only entry in the list.
    EXPECT_EQ (sel.family, 6);
    EXPECT_EQ (sel.index, 0);
    EXPECT_EQ (r.roll().getCurrentChordName(), "Mu");
    EXPECT_EQ (r.roll().getCurrentChordIntervals(), (std::vector<int> { 0, 2, 4, 7 }));

    // Read back with the loader and then compared as text, so a change of key order or spacing
    // shows up even if it would still load.
    const auto stored = loadCustomChords (customChordsFile());
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (*stored, expected);
    EXPECT_TRUE (customChordsFile().loadFileAsString().trim() == R"([{"name": "Mu", "family": "Custom", "allowInversions": false, "intervals": [0, 2, 4, 7]}])")
        << customChordsFile().loadFileAsString();

    // A fresh roll reads the same list into its Custom family.
    r.rig.reset();
    // The first roll is gone, so chip and sel refer to destroyed objects and must not be used from
    // here on. Nothing calls a reload: the new roll finds the chords while it is being built.
    RollRig again;
    EXPECT_EQ (again->getAssets().customChords, expected);
    const auto& family = again->getChordFamilyChords (6);
    ASSERT_EQ (family.size(), 1u);
    EXPECT_EQ (family.front().name, "Mu");
    EXPECT_EQ (family.front().intervals, (std::vector<int> { 0, 2, 4, 7 }));
    customChordsFile().deleteFile();
}

TEST (CustomChordEditor, SaveWaitsForANameAndATone)
{
    ChordRoll r;
    r.roll().openCustomChordEditor (-1);
    // Can be taken once, since the panel isn't moved in this test.
    const auto save = customchords::saveButton (r.panel());
    const auto dimmed = juce::Colour (0xFF252530u);
    struct Step
    {
        const char* name;
        juce::String chordName;
        std::vector<int> toggles;
        bool ready;
    };
    // The steps build on one another: the name is set anew each time, but the toggled intervals
    // stay. After 12 goes on and off only the root is left; the 5 of the fifth step is still there
    // in the last, which therefore needs no toggle of its own.
    const Step steps[] = {
        { "nothing", {}, {}, false },
        { "a name with only the root", "Root", {}, false },
        { "the root clicked: it stays", "Root", { 0 }, false },
        { "12 on and off again", "Root", { 12, 12 }, false },
        { "a tone but no name", {}, { 5 }, false },
        { "a name and a tone", "Fourth", {}, true },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        r.editor().name = s.chordName;
        for (int i : s.toggles)
            r.clickInterval (i);
        // The rule, the painted button and the click have to agree, so each is checked at every
        // step that isn't ready.
        EXPECT_EQ (customchords::canSave (r.editor()), s.ready);
        const auto image = r.rig->paint();
        // Sampled 6 px in from the left edge, to read the button's fill and not its label.
        EXPECT_EQ (nearColour (pixel (image, save.getX() + 6.0f, save.getCentreY()), dimmed, 6), !s.ready);
        if (!s.ready)
        {
            r.click (save.getCentre());
            EXPECT_TRUE (r.editor().open) << "a dimmed Save does nothing";
            EXPECT_TRUE (r.roll().getAssets().customChords.empty());
        }
    }
    // Save was never clicked once it was ready, so the editor is still open for the Cancel check.
    EXPECT_EQ (r.editor().intervals, (std::vector<int> { 0, 5 }));
    r.rig->savePng (r.rig->paint(), "custom-chord-editor-ready.png");

    // Cancel closes without a chord; a click outside does too.
    r.click (customchords::cancelButton (r.panel()).getCentre());
    EXPECT_FALSE (r.editor().open);
    EXPECT_TRUE (r.roll().getAssets().customChords.empty());
    r.roll().openCustomChordEditor (-1);
    // The roll's top left corner lies outside the panel.
    r.click ({ 2.0f, 2.0f });
    EXPECT_FALSE (r.editor().open);
    // The return value tells whether the editor took the click; once closed it must let it pass,
    // or the roll would stop responding there.
    EXPECT_FALSE (r.roll().handleCustomChordEditorClick (2.0f, 2.0f)) << "closed, clicks go to the roll";
}

TEST (CustomChordEditor, TheTitleBarDragsThePanelWhichStaysInsideTheGrid)
{
    ChordRoll r;
    r.roll().openCustomChordEditor (-1);
    const auto home = r.panel();
    // 10 px below the panel's top edge is within the title bar, the part that drags.
    const juce::Point<float> grip (home.getCentreX(), home.getY() + 10.0f);
    r.rig->press (grip);
    r.rig->dragTo (grip + juce::Point<float> (-30.0f, 25.0f));
    r.rig->release (grip + juce::Point<float> (-30.0f, 25.0f));
    EXPECT_EQ (r.panel().getPosition(), home.getPosition() + juce::Point<float> (-30.0f, 25.0f));
    EXPECT_TRUE (r.editor().open);

    // The grip is worked out again because the first drag took the title bar away from the old
    // point.
    const juce::Point<float> moved (r.panel().getCentreX(), r.panel().getY() + 10.0f);
    r.rig->press (moved);
    // Far more than the roll's size in both directions, so the panel must stop at the left and
    // bottom limits at once.
    r.rig->dragTo (moved + juce::Point<float> (-3000.0f, 3000.0f));
    r.rig->release (moved + juce::Point<float> (-3000.0f, 3000.0f));
    EXPECT_TRUE (r.editor().open);
    const auto area = r.roll().getView().getNoteArea();
    // area[0] is the left edge of the note area, so the panel can't cover what lies to the left of
    // the grid.
    EXPECT_EQ (r.panel().getX(), area[0]);
    EXPECT_EQ (r.panel().getBottom(), (float) r.roll().getHeight());
}

TEST (CustomChordEditor, EditingReplacesAChordAndDeletingKeepsTheChoiceInTheList)
{
    ChordRoll r;
    r.create ("One", { 3 });
    r.create ("Two", { 4, 7 });
    // References to the live list and choice, so the checks below see each edit without fetching
    // them again.
    auto& list = r.roll().getAssets().customChords;
    ASSERT_EQ (list.size(), 2u);
    auto& sel = r.roll().getChords().selection;
    EXPECT_EQ (sel.index, 1);

    r.roll().openCustomChordEditor (0);
    EXPECT_EQ (r.editor().name, "One");
    EXPECT_EQ (r.editor().intervals, (std::vector<int> { 0, 3 }));
    // 3 was on and goes off, 10 comes on: { 0, 3 } becomes { 0, 10 }. The chord keeps its place
    // before "Two" and becomes the selected one.
    r.clickInterval (3);
    r.clickInterval (10);
    r.click (customchords::saveButton (r.panel()).getCentre());
    EXPECT_EQ (list, (std::vector<CustomChord> { chord ("One", { 0, 10 }), chord ("Two", { 0, 4, 7 }) }));
    EXPECT_EQ (sel.index, 0);

    // Puts the choice on the last entry, the one that deleting leaves without a chord.
    sel.index = 1;
    r.roll().deleteCustomChord (1);
    EXPECT_EQ (sel.index, 0) << "held inside the shorter list";
    r.roll().deleteCustomChord (5); // outside the list: nothing
    EXPECT_EQ (list.size(), 1u);
    r.roll().deleteCustomChord (0);
    EXPECT_TRUE (list.empty());
    EXPECT_EQ (sel.index, 0) << "the only chord gone: index 0";
    EXPECT_TRUE (r.roll().getChordFamilyChords (6).empty());
    // Deleting the last chord writes an empty array, not an unreadable file: the loader returns a
    // list, and it is empty.
    EXPECT_EQ (loadCustomChords (customChordsFile()), std::optional (std::vector<CustomChord> {}));
    customChordsFile().deleteFile();
}

TEST (CustomChordEditor, AFailedWriteSaysSoAndKeepsTheEditedList)
{
    ChordRoll r;
    r.create ("Before", { 4 });
    // Kept as text, so the store can be compared exactly after the failed save.
    const auto onDisk = customChordsFile().loadFileAsString();
    // Returning true makes that stage fail. Failing at the rename, the step that would put the new
    // content in place, leaves the old store as it was.
    safefiles::setWriteFaultHook ([] (safefiles::WriteStage stage) { return stage == safefiles::WriteStage::rename; });
    r.create ("After", { 5 });
    // The hook is global and would make later saves fail too, so it is cleared before anything is
    // checked.
    safefiles::setWriteFaultHook ({});

    ASSERT_FALSE (r.rig->statusMessages.isEmpty());
    EXPECT_TRUE (r.rig->statusMessages.strings.getLast().startsWith ("Could not save custom chords: ")) << r.rig->statusMessages.strings.getLast();
    EXPECT_EQ (r.rig->statusDurations.back(), 4000);
    EXPECT_EQ (r.roll().getAssets().customChords, (std::vector<CustomChord> { chord ("Before", { 0, 4 }), chord ("After", { 0, 5 }) }));
    EXPECT_EQ (r.roll().getChordFamilyChords (6).size(), 2u) << "the stamp offers the unsaved chord in this run";
    EXPECT_EQ (customChordsFile().loadFileAsString(), onDisk) << "the store is untouched";
    customChordsFile().deleteFile();
}

TEST (CustomChordEditor, TheChordItemMenusEditAndDeleteAnswerByIndex)
{
    ChordRoll r;
    r.create ("Sus", { 5, 7 });
    r.create ("Six", { 4, 9 });
    const auto entries = customchords::buildChordItemMenu ("Six");
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].text, "Edit \"Six\"");
    EXPECT_EQ (entries[1].text, "Delete \"Six\"");

    // Applies a menu result directly, without showing the menu; the index says which chord it was
    // opened on.
    customchords::applyChordItemMenuResult (r.roll(), 1, customchords::chordMenuEdit);
    EXPECT_TRUE (r.editor().open);
    EXPECT_EQ (r.editor().editIndex, 1);
    EXPECT_EQ (r.editor().name, "Six");
    // Closed by hand, so the deletions below start without an open edit of a chord that is about
    // to move.
    r.editor().open = false;

    auto& list = r.roll().getAssets().customChords;
    customchords::applyChordItemMenuResult (r.roll(), 7, customchords::chordMenuDelete); // no such chord
    customchords::applyChordItemMenuResult (r.roll(), 0, 99);                            // no such item
    EXPECT_EQ (list.size(), 2u);
    // Removes "Sus", so "Six" moves from index 1 to 0; an index kept from before a deletion no
    // longer names the same chord.
    customchords::applyChordItemMenuResult (r.roll(), 0, customchords::chordMenuDelete);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "Six");
    EXPECT_EQ (loadCustomChords (customChordsFile())->size(), 1u) << "the list is written again";
    customChordsFile().deleteFile();
}
