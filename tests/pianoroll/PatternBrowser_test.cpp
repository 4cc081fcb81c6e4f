// The Patterns tab on the offscreen roll: the browser painted into an image and driven by synthesized
// clicks and keys (its empty state, the search field, the chips, the card menu, the footer buttons,
// its place at two interface scales), the selected pattern's ghost under the mouse, and its placement
// as one undo step.

#include "pianoroll/RollRig.h"
#include "pianoroll/UiScaleGuard.h"

#include "dialogs/ConfirmDialog.h"
#include "pianoroll/stamps/PatternLibrary.h"
#include "pianoroll/stamps/StampFiles.h"
#include "pianoroll/stamps/StampStore.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"
#include "settings/ShellFolders.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

using namespace quillotone;
using rollrig::ScaleGuard;

namespace
{
// The value setTool takes for the tool whose panel carries the Patterns tab; the fixture and the
// preview test both choose it before they paint.
constexpr int stampTool = 5;

// Application data and documents both resolve to the test's temporary folder, so pattern files
// written through the shell folders stay in it. The remaining getters answer with an empty file or
// an empty list.
struct TempShell : ShellFolders
{
    juce::File root;
    juce::File getApplicationDataFolder() const override { return root; }
    juce::File getDocumentsFolder() const override { return root; }
    juce::File getDesktopFolder() const override { return {}; }
    juce::File getUserVst3Folder() const override { return {}; }
    juce::Array<juce::File> getSystemVst3Folders() const override { return {}; }
};

// Each test gets a fresh rig, but the stamp store and the shell folders are global, so SetUp fills
// them in and TearDown puts them back. Without that, one test's patterns would show up as cards in
// the next.
struct PatternRoll : ::testing::Test
{
    juce::File root { juce::String (testenv::makeTempSubfolder ("patterns").string()) };
    // Held by pointer because the rig must be built after SetUp has installed the folders and
    // destroyed before TearDown takes them away.
    std::unique_ptr<rollrig::RollRig> rigHolder;
    // The folders the browser asked to reveal, in order. A test reads this list, and no file
    // manager window opens.
    juce::Array<juce::File> revealed;

    void SetUp() override
    {
        auto shell = std::make_unique<TempShell>();
        shell->root = root;
        setShellFolders (std::move (shell));
        // The store outlives a test, so it is emptied before the rig is built and first painted.
        getStampStore() = {};
        rigHolder = std::make_unique<rollrig::RollRig> (2400, 800);
        // The callback captures the fixture itself, so the rig that holds it must be gone before
        // the fixture is; TearDown sees to that.
        roll().getPlumbing().patterns.revealFolder = [this] (const juce::File& f) { revealed.add (f); };
        roll().setTool (stampTool);
        rig().view().scrollY = 57.0f; // MIDI 70 on top, 60 well inside
        rig().paint();
    }
    void TearDown() override
    {
        // A fault hook left in place would make file writes in later tests fail as well.
        safefiles::setWriteFaultHook (nullptr);
        // The rig goes first, while the store and the folders it works with are still there. Calls
        // already posted are run next, and only then are the store emptied and the folder override
        // removed.
        rigHolder.reset();
        testenv::runPostedCalls (2);
        getStampStore() = {};
        setShellFolders (nullptr);
    }
    // Valid only between SetUp and TearDown; outside them the pointer is null. The three accessors
    // below go through it too.
    rollrig::RollRig& rig() { return *rigHolder; }
    PianoRollEditor& roll() { return **rigHolder; }
    PatternLibraryState& lib() { return roll().getPlumbing().patterns; }
    const stamppanel::Layout& panel() { return roll().getPlumbing().stampTool.panel; }

    // The gtest assertion needs a void function, and a failure returns from this helper only: the
    // calling test runs on and is marked as failed.
    static void put (const juce::File& folder, const juce::String& file, const juce::String& body)
    {
        folder.createDirectory();
        ASSERT_TRUE (folder.getChildFile (file).replaceWithText (body));
    }
    // Writes the file and nothing else; the store learns of it at the next rescan. The JSON is
    // joined from plain strings, so a name must hold no quote or backslash, and tags is the text
    // of a whole JSON array. Each stamp has two notes: one at offset 0, the other one beat later
    // and 4 semitones up.
    static void putStamp (const juce::String& file, const juce::String& name, const juce::String& tags = "[]", bool factory = false)
    {
        put (factory ? factoryStampFolder() : userStampFolder(), file,
             "{\"name\":\"" + name + "\",\"tags\":" + tags + ",\"notes\":[{\"pitchOffset\":0},{\"beatOffset\":1,\"pitchOffset\":4}]}");
    }
    // The closing paint matters: the cards, chips and buttons that tests read are laid out while
    // painting, so without it the next lookup would use positions from before the click.
    void click (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        rig().press (p, mods);
        rig().release (p);
        rig().paint();
    }
    // The first paint gives the tab its place, the press on it opens the tab and rescans the
    // library. Files written before this call are therefore in the store afterwards; files written
    // later need a rescan of their own.
    void openPatternsTab()
    {
        rig().paint();
        click (panel().patternsTab.getCentre());
        ASSERT_EQ (roll().getPlumbing().stampTool.panelTab, 1);
    }
    // The card of the stamp with that name (the library lists files by name, not by saving order).
    juce::Point<float> cardOf (const juce::String& name)
    {
        // A card holds an index into the store and no name, so the name is looked up there. The
        // cards date from the last paint, which must have seen the store as it is now.
        for (const auto& c : lib().browser.cards)
            if (getStampStore().stamps[(size_t) c.stampIndex].name == name)
                return c.bounds.getCentre();
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and the origin is returned.
        ADD_FAILURE() << "no card " << name;
        return {};
    }
    // Here n counts the cards on show, in layout order, and is not a store index. Past the end it
    // gives the point (0, 0) instead of reading out of range.
    juce::Point<float> cardCentre (int n)
    {
        const auto& cards = lib().browser.cards;
        return n < (int) cards.size() ? cards[(size_t) n].bounds.getCentre() : juce::Point<float> {};
    }
    // The key goes straight to the editor, so no keyboard focus is needed. JUCE's text editor
    // reports a changed text by a posted message, so the posted calls must run before the
    // browser's search text is up to date and the paint can filter by it.
    void typeInSearch (const juce::KeyPress& k)
    {
        auto* e = lib().searchEditor.get();
        ASSERT_NE (e, nullptr);
        e->keyPressed (k);
        ASSERT_TRUE (testenv::runPostedCalls (2));
        rig().paint();
    }
};
} // namespace

TEST_F (PatternRoll, TheEmptyStateShowsNeitherButtonsNorHintAlsoWhenTheSearchMatchesNothing)
{
    openPatternsTab();
    auto empty = rig().paint();
    rig().savePng (empty, "patterns-empty.png");
    // A reference, so the checks further down see the layout of the latest paint and not of this
    // one.
    const auto& b = lib().browser;
    ASSERT_FALSE (b.area.isEmpty());
    EXPECT_TRUE (b.empty);
    EXPECT_TRUE (b.openFolder.isEmpty() && b.rescan.isEmpty() && b.hint.isEmpty());
    ASSERT_NE (lib().searchEditor, nullptr) << "the search field is a real child";
    EXPECT_EQ (lib().searchEditor->getComponentID(), "stampSearch");
    EXPECT_EQ (lib().searchEditor->getParentComponent(), &roll());

    // Where the buttons stand once there are stamps, a click in the empty state does nothing.
    putStamp ("a.qokstamp", "Alpha");
    // The tab is already open and is not pressed again, so the new file has to be read in by hand.
    getStampStore().rescanStampLibrary();
    rig().paint();
    // Copies, because the next paint empties both rectangles and the clicks below need the old
    // places.
    const auto openFolder = lib().browser.openFolder, rescan = lib().browser.rescan;
    ASSERT_FALSE (openFolder.isEmpty());
    // Only the store is emptied; a.qokstamp stays on disk. If a click did start a rescan, the
    // count below would be 1 and not 0.
    getStampStore() = {};
    rig().paint();
    click (openFolder.getCentre());
    click (rescan.getCentre());
    EXPECT_TRUE (revealed.isEmpty());
    EXPECT_EQ (getStampStore().stampCount(), 0) << "no rescan ran";

    // A search that matches nothing shows the same state although the library holds a stamp.
    getStampStore().rescanStampLibrary();
    rig().paint();
    EXPECT_FALSE (lib().browser.empty);
    // The third argument is the character the editor inserts; the first is only the key code.
    // "Alpha" has no z, so the one stamp drops out.
    typeInSearch (juce::KeyPress ('z', {}, 'z'));
    EXPECT_EQ (lib().searchText, "z");
    EXPECT_TRUE (lib().browser.empty);
    EXPECT_TRUE (lib().browser.openFolder.isEmpty());
    const auto none = rig().paint();
    rig().savePng (none, "patterns-no-match.png");
    // The two lines of the empty state sit in the grid area.
    const auto line = juce::Rectangle<float> (b.area.getX(), lib().browser.gridTop + 20.0f, b.area.getWidth(), 20.0f).toNearestInt();
    // Counts pixels brighter than 0.3 in a strip 20 px high that starts 20 px below the grid's
    // top. This proves that something light is drawn there, not which words.
    int lit = 0;
    for (int y = line.getY(); y < line.getBottom(); ++y)
        for (int x = line.getX(); x < line.getRight(); ++x)
            lit += none.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
    EXPECT_GT (lit, 20) << "\"No patterns yet\" is drawn";
}

TEST_F (PatternRoll, TypingResetsTheScrollEscapeClearsAndTheChipsFilter)
{
    // Even numbers get "Bass" (0, 2, 4, 6) and odd ones "lead" (1, 3, 5). With the factory stamp's
    // "BASS", the filter on bass must find 4 + 1 = 5 of the 8.
    for (int i = 0; i < 7; ++i)
        putStamp ("s" + juce::String (i) + ".qokstamp", "Stamp " + juce::String (i), i % 2 == 0 ? "[\"Bass\"]" : "[\"lead\"]");
    putStamp ("f.qokstamp", "Factory", "[\"BASS\"]", true);
    openPatternsTab(); // the tab's press rescans
    ASSERT_EQ (getStampStore().stampCount(), 8);
    // The list of tags is lower-cased and merged: "Bass" and "BASS" come from different stamps and
    // give one entry.
    EXPECT_EQ (getStampStore().tags, (juce::StringArray { "bass", "lead" }));
    const auto shot = rig().paint();
    rig().savePng (shot, "patterns-cards.png");
    const auto& b = lib().browser;
    ASSERT_EQ ((int) b.cards.size(), 8);
    ASSERT_FALSE (b.scrollThumb.isEmpty()) << "four rows do not fit";

    // The wheel over the panel scrolls; the next paint holds it at content - visible.
    rig().wheel (b.cards[0].bounds.getCentre(), -5.0f);
    rig().paint();
    EXPECT_FLOAT_EQ (lib().browser.scroll, lib().browser.contentHeight - lib().browser.visibleHeight);
    EXPECT_GT (lib().browser.scroll, 0.0f);

    typeInSearch (juce::KeyPress ('s', {}, 's'));
    EXPECT_EQ (lib().browser.scroll, 0.0f) << "typing goes back to the top";
    EXPECT_EQ (lib().searchText, "s");
    typeInSearch (juce::KeyPress (juce::KeyPress::escapeKey));
    // The text lives in two places, the browser's state and the field itself. Escape has to empty
    // both, or the field would show one search while the state holds another.
    EXPECT_EQ (lib().searchText, "");
    EXPECT_EQ (lib().searchEditor->getText(), "");

    // "All" while selected keeps the filter empty; a tag chip toggles.
    const auto chip = [&] (const juce::String& text)
    {
        // Searched afresh on each call, because a click repaints and lays the chips out again; a
        // centre kept from before a filter change could be out of date.
        for (const auto& c : lib().browser.chips)
            if (c.text == text)
                return c.bounds.getCentre();
        ADD_FAILURE() << text;
        return juce::Point<float> {};
    };
    click (chip ("All"));
    click (chip ("All"));
    EXPECT_EQ (lib().tagFilter, "");
    EXPECT_EQ ((int) lib().browser.cards.size(), 8);
    // The chip carries the lower-cased tag while the stamps keep their own spelling, so the filter
    // must ignore case to find "Bass" and "BASS".
    click (chip ("bass"));
    EXPECT_EQ (lib().tagFilter, "bass");
    EXPECT_EQ ((int) lib().browser.cards.size(), 5) << "four user stamps and the factory one tagged BASS";
    click (chip ("bass"));
    EXPECT_EQ (lib().tagFilter, "");
}

TEST_F (PatternRoll, CardsSelectAFactoryCardsMenuIsGreyAndTheFooterButtonsWork)
{
    putStamp ("a.qokstamp", "Alpha", "[\"x\"]");
    putStamp ("b.qokstamp", "Beta");
    putStamp ("z.qokstamp", "Factory", "[]", true);
    openPatternsTab();
    // The cards stand as Alpha 0, Beta 1, Factory 2, and the indices used from here on rest on
    // that order.
    ASSERT_EQ ((int) lib().browser.cards.size(), 3);

    click (cardCentre (1));
    EXPECT_EQ (lib().selectedStampIndex, 1);
    EXPECT_TRUE (lib().browser.cards[1].selected);

    // Right on the factory card: its three items, all disabled.
    rig().shownMenus.clear();
    click (cardCentre (2), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (rig().shownMenus.size(), 1u);
    juce::StringArray items;
    // The menu is read from the rig's record of shown menus. Separators are skipped, since they
    // carry no text and would upset both the list and the enabled check.
    for (juce::PopupMenu::MenuItemIterator it (rig().shownMenus.back().menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        items.add (item.text);
        EXPECT_FALSE (item.isEnabled) << item.text;
    }
    EXPECT_EQ (items, (juce::StringArray { "Rename...", "Edit Tags...", "Delete" }));

    // A user card's menu: Rename through the roll's prompt, then Delete.
    click (cardCentre (0), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (rig().shownMenus.size(), 2u);
    // Feeds the chosen id back as the menu's answer; the same ids are what
    // performPatternCardMenuAction takes directly in the next test.
    rig().chooseMenuItem (patternCardRename);
    auto* prompt = roll().getConfirmDialog();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getNamePromptText(), "Alpha");
    prompt->getNameEditor()->setText ("  Renamed  ");
    // Calls the dialog's answer callback with true, which stands for confirming it, so no button
    // has to be found and pressed.
    prompt->onResult (true);
    EXPECT_EQ (getStampStore().stamps[0].name, "Renamed");
    // Read back from disk, so a change made only in memory would fail here. The file is still
    // a.qokstamp: a rename changes the name inside it, not the file's own.
    EXPECT_EQ (readStampJson (userStampFolder().getChildFile ("a.qokstamp"), false).name, "Renamed");
    // Calls posted by the first prompt are run before another one opens, and the pointer is then
    // fetched anew from the roll instead of being reused.
    ASSERT_TRUE (testenv::runPostedCalls (2));

    click (cardCentre (0), juce::ModifierKeys::rightButtonModifier);
    rig().chooseMenuItem (patternCardEditTags);
    prompt = roll().getConfirmDialog();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getNamePromptText(), "x");
    // Split at the commas this gives "Slap Bass", a blank and "LEAD " with a trailing space. The
    // blank is dropped and the rest trimmed, which leaves two tags.
    prompt->getNameEditor()->setText ("Slap Bass, ,LEAD ");
    prompt->onResult (true);
    EXPECT_EQ (getStampStore().stamps[0].tags, (juce::StringArray { "Slap Bass", "LEAD" })) << "kept as typed";
    ASSERT_TRUE (testenv::runPostedCalls (2));

    click (cardCentre (0), juce::ModifierKeys::rightButtonModifier);
    rig().chooseMenuItem (patternCardDelete);
    // Three stamps less one, straight after the menu choice: deleting asks no further question.
    EXPECT_EQ (getStampStore().stampCount(), 2);
    EXPECT_FALSE (userStampFolder().getChildFile ("a.qokstamp").exists());
    // Beta was selected as index 1. With Alpha gone Beta moves to 0, so an index left at 1 would
    // now mean the factory stamp.
    EXPECT_EQ (lib().selectedStampIndex, -1);
    EXPECT_EQ (rig().sequence.getNoteCount(), 0) << "no right press on the palette reaches the notes";

    // Choosing a menu item does not paint, so the cards and buttons are laid out again before they
    // are looked up.
    rig().paint();
    click (lib().browser.openFolder.getCentre());
    ASSERT_EQ (revealed.size(), 1);
    EXPECT_EQ (revealed[0], userStampFolder());
    click (cardCentre (0));
    ASSERT_EQ (lib().selectedStampIndex, 0);
    // Written behind the browser's back, so only the Rescan button can bring it in: Beta and
    // Factory become three with Gamma.
    putStamp ("c.qokstamp", "Gamma");
    click (lib().browser.rescan.getCentre());
    EXPECT_EQ (lib().selectedStampIndex, -1) << "a rescan forgets the selection";
    EXPECT_EQ (getStampStore().stampCount(), 3);
}

// Calls the roll's answer handlers directly, without menu or dialog, so the inputs reach them
// exactly as written here.
TEST_F (PatternRoll, ThePromptsAnswersTrimSplitAndSaveAndDeletingAnyEntryClearsTheSelection)
{
    putStamp ("a.qokstamp", "Alpha", "[\"old\"]");
    putStamp ("b.qokstamp", "Beta");
    openPatternsTab();
    const auto fileA = userStampFolder().getChildFile ("a.qokstamp");

    roll().onRenamePatternConfirmed (0, "    ");
    EXPECT_EQ (getStampStore().stamps[0].name, "Alpha") << "a name of spaces changes nothing";

    struct Case
    {
        juce::String typed;
        juce::StringArray stored;
    };
    // Both cases run on the same stamp in this order, so its tags go from "old" to a and b and
    // then to none. Each step is a real change, and the empty answer shows that clearing is a
    // valid edit, unlike the blank name above.
    for (const auto& c : { Case { " , a, ,b ", { "a", "b" } }, Case { "", {} } })
    {
        roll().onEditTagsConfirmed (0, c.typed);
        EXPECT_EQ (getStampStore().stamps[0].tags, c.stored) << c.typed;
        EXPECT_EQ (readStampJson (fileA, false).tags, c.stored) << "written to the file: " << c.typed;
    }

    lib().selectedStampIndex = 0;
    // Index 1 is Beta, and the selected Alpha at 0 would still be in its place. The selection is
    // dropped all the same, so callers must not expect it to survive any delete.
    roll().performPatternCardMenuAction (1, patternCardDelete);
    EXPECT_EQ (lib().selectedStampIndex, -1) << "deleting another entry clears the selection too";
    EXPECT_FALSE (userStampFolder().getChildFile ("b.qokstamp").exists());
    EXPECT_EQ (getStampStore().stampCount(), 1);
}

// Needs no roll: the helper works on a plain list of draft tags, and the panel argument alone
// decides whether the case is kept.
TEST (PatternTagPrompt, TheBrowsersPanelLowerCasesTheSaveFormKeepsTheTypedTag)
{
    struct Case
    {
        juce::String typed;
        TagPromptPanel panel;
        juce::StringArray after;
    };
    const Case cases[] = {
        { "  Slap Bass ", TagPromptPanel::saveForm, { "keep", "Slap Bass" } },
        { "  Slap Bass ", TagPromptPanel::browser, { "keep", "slap bass" } },
        { "   ", TagPromptPanel::browser, { "keep" } },
        { "keep", TagPromptPanel::saveForm, { "keep", "keep" } }, // duplicates are allowed
    };
    for (const auto& c : cases)
    {
        juce::StringArray tags { "keep" };
        // The result tells whether a tag was added. Every expected list begins with "keep", so
        // more than one entry means an addition: the blank input leaves one entry and must return
        // false, while a second "keep" makes two and returns true.
        EXPECT_EQ (addDraftTagFromPrompt (tags, c.typed, c.panel), c.after.size() > 1) << c.typed;
        EXPECT_EQ (tags, c.after) << c.typed;
    }
}

TEST_F (PatternRoll, AFailedRenameIsShownAndKeepsTheOldName)
{
    putStamp ("a.qokstamp", "Alpha");
    openPatternsTab();
    // Returning true makes that stage of the write fail. The stage called rename belongs to
    // writing the file and has nothing to do with renaming a pattern; other stages go through.
    safefiles::setWriteFaultHook ([] (safefiles::WriteStage st) { return st == safefiles::WriteStage::rename; });
    roll().onRenamePatternConfirmed (0, "New");
    // The store may take the new name only once the file has been written; otherwise the card
    // would show a name that the next rescan undoes.
    EXPECT_EQ (getStampStore().stamps[0].name, "Alpha");
    ASSERT_FALSE (rig().statusMessages.isEmpty());
    // Only the beginning is compared; what follows the colon is left open.
    EXPECT_TRUE (rig().statusMessages[rig().statusMessages.size() - 1].startsWith ("Could not save the pattern: "));
    EXPECT_EQ (rig().statusDurations.back(), 4000);
}

TEST_F (PatternRoll, TheBrowserStandsBelowTheTabsAtEitherScale)
{
    // The height above the browser does not grow in step with the scale: 52 times 1.5 would be 78,
    // yet 84 is expected at 150 percent. The left inset does scale evenly, from 18 to 27.
    for (const auto& [percent, below] : { std::pair { 100, 52.0f }, std::pair { 150, 84.0f } })
    {
        ScaleGuard scale (percent);
        // Repeated in each pass because the tab has moved with the scale. Pressing the tab that is
        // already open leaves it open.
        openPatternsTab();
        rig().paint();
        EXPECT_FLOAT_EQ (lib().browser.area.getY() - panel().panel.getY(), below) << percent;
        EXPECT_FLOAT_EQ (lib().browser.area.getX() - panel().panel.getX(), 18.0f * (float) percent / 100.0f);
        if (percent == 150)
            rig().savePng (rig().paint(), "patterns-scale-150.png");
    }
}

// Without tags the grid starts right under the search row (24 s + 6 s); with tags, under their chips.
// Scrolled, a card's part above the grid's top is out of reach, and a press there selects nothing.
TEST_F (PatternRoll, TheGridStartsUnderTheSearchRowAndScrolledCardsAboveItCannotBeHit)
{
    // The default tags are an empty array, so no chip row comes between the search row and the
    // grid. Eight cards also make the list tall enough to scroll.
    for (int i = 0; i < 8; ++i)
        putStamp ("s" + juce::String (i) + ".qokstamp", "Stamp " + juce::String (i));
    for (const int percent : { 100, 125 })
    {
        ScaleGuard scale (percent);
        openPatternsTab();
        rig().paint();
        const float s = (float) percent / 100.0f;
        ASSERT_TRUE (lib().browser.chips.empty()) << "no tags, no tag row";
        EXPECT_FLOAT_EQ (lib().browser.gridTop - lib().browser.searchRow.getY(), 30.0f * s) << percent;
    }
    // Sets the stored scroll directly, without the wheel; the paint takes it over into the
    // browser's layout, where it is read below.
    roll().getMouse().stampWheel.patternListScroll = 40.0f; // a third of a card row
    rig().paint();
    const auto& b = lib().browser;
    ASSERT_GT (b.scroll, 0.0f);
    // A card cut by the grid's top: its part above cannot be pressed, its part below can.
    int cut = -1;
    // The margin of 2 px on either side makes sure that the points pressed below, 1 px above and 1
    // px below the grid's top, both lie inside this card's bounds.
    for (size_t i = 0; i < b.cards.size(); ++i)
        if (b.cards[i].bounds.getY() < b.gridTop - 2.0f && b.cards[i].bounds.getBottom() > b.gridTop + 2.0f)
            cut = (int) i;
    ASSERT_GE (cut, 0) << "the scroll leaves a card across the grid's top";
    // A copy, since the first click repaints and may rebuild the list of cards.
    const auto card = b.cards[(size_t) cut];
    click ({ card.bounds.getCentreX(), b.gridTop - 1.0f });
    EXPECT_EQ (lib().selectedStampIndex, -1);
    click ({ card.bounds.getCentreX(), lib().browser.gridTop + 1.0f });
    EXPECT_EQ (lib().selectedStampIndex, card.stampIndex);
    EXPECT_EQ (rig().sequence.getNoteCount(), 0);
}

TEST_F (PatternRoll, TheGhostFollowsTheMouseAndAClickPlacesThePatternAsOneUndoStep)
{
    Stamp s;
    s.name = "Hook";
    StampNote a, b;
    a.length = 1.0;
    a.velocity = 90;
    a.microPitch = 0.25;
    // Only this note has pressure points and only the other has a pitch curve, so a lane that
    // lands on the wrong note is noticed.
    a.pressurePoints = { PitchPoint { 0.0, 0.2 }, PitchPoint { 1.0, 0.9 } };
    b.time = 2.0;
    b.pitch = 7;
    b.length = 0.5;
    PitchPoint up;
    up.time = 0.5;
    up.value = 2.0;
    // Handle data is set as well, so the comparison of the curves at the end covers more than
    // times and values.
    up.handleOutX = 0.1;
    up.handlesBroken = true;
    b.pitchPoints = { PitchPoint { 0.0, 0.0 }, up };
    s.notes = { a, b };
    // Goes through the store's own saving, so the fields set above must survive that before they
    // are placed.
    ASSERT_TRUE (getStampStore().saveStamp (s));
    openPatternsTab();
    click (cardCentre (0));
    ASSERT_EQ (lib().selectedStampIndex, 0);

    const auto at = rig().at (2.0, 62.0);
    // Tells the roll where the mouse is without any press; the ghost and its label follow at the
    // next paint.
    roll().noteStampMouse (at);
    const auto withGhost = rig().paint();
    rig().savePng (withGhost, "pattern-ghost.png");
    EXPECT_EQ (lib().ghostLabel, "Hook | 2 notes");
    EXPECT_FALSE (lib().ghostLabelBox.isEmpty());
    // Over the palette and over the keys nothing is drawn.
    roll().noteStampMouse (panel().panel.getCentre());
    rig().paint();
    EXPECT_TRUE (lib().ghostLabelBox.isEmpty());
    // Two pixels left of the key column's edge at the same height as before, so only the
    // horizontal position can hide the ghost.
    roll().noteStampMouse ({ (float) rig().view().keyColumnWidth - 2.0f, at.y });
    rig().paint();
    EXPECT_TRUE (lib().ghostLabelBox.isEmpty());

    click (at);
    auto notes = rig().sequence.getNotes();
    ASSERT_EQ (notes.size(), 2u);
    // Sorted by start because the checks index the notes and should not depend on the order in
    // which the sequence keeps them.
    std::sort (notes.begin(), notes.end(), [] (const NoteData& x, const NoteData& y) { return x.startBeat < y.startBeat; });
    EXPECT_EQ (std::tie (notes[0].noteNumber, notes[0].startBeat, notes[0].lengthBeats, notes[0].velocity), std::make_tuple (62, 2.0, 1.0, 90));
    EXPECT_DOUBLE_EQ (notes[0].microPitch, 0.25);
    EXPECT_TRUE (notes[0].pressureEdited);
    EXPECT_EQ (notes[0].pressurePoints, a.pressurePoints);
    // The click sets the origin and the pattern's offsets are added to it: beat 2 + 2 = 4 and
    // pitch 62 + 7 = 69.
    EXPECT_EQ (std::tie (notes[1].noteNumber, notes[1].startBeat, notes[1].lengthBeats), std::make_tuple (69, 4.0, 0.5));
    EXPECT_EQ (notes[1].pitchPoints, b.pitchPoints);
    EXPECT_FALSE (notes[1].pressureEdited) << "an empty lane keeps the note's default";
    EXPECT_TRUE (roll().getState().selection.noteIds.empty()) << "the selection is left alone";
    rig().sequence.undo();
    EXPECT_EQ (rig().sequence.getNoteCount(), 0) << "one undo step";
}

// On the Patterns tab a lone selected note is no chord root: a press on empty grid places the
// selected pattern (rather than letting a root go), and without one it places nothing.
TEST_F (PatternRoll, OnThePatternsTabALoneSelectedNoteIsNoRootAndAPressPlacesThePattern)
{
    putStamp ("a.qokstamp", "Alpha");
    openPatternsTab();
    // Stands at beat 8, clear of the presses at beat 2 and of the notes the pattern puts at beats
    // 2 and 3.
    const int lone = rig().addNote (60, 8.0, 1.0);
    roll().getState().selection.noteIds = { lone };
    roll().getState().selection.primaryNoteId = lone;
    rig().tick();
    rig().paint();
    EXPECT_EQ (roll().getChordStampRootNote(), nullptr);

    click (rig().at (2.0, 62.0));
    EXPECT_EQ (rig().sequence.getNoteCount(), 1) << "no pattern chosen: nothing placed";
    click (cardCentre (0));
    ASSERT_EQ (lib().selectedStampIndex, 0);
    // The two clicks in between may have changed the selection, so it is set again to make the
    // press start from a lone selected note.
    roll().getState().selection.noteIds = { lone };
    roll().getState().selection.primaryNoteId = lone;
    rig().tick();
    // Taken right before the press, so steps left by the setup do not count.
    const auto undoBefore = rig().sequence.getUndoDepth();
    click (rig().at (2.0, 62.0));
    EXPECT_EQ (rig().sequence.getNoteCount(), 3) << "the pattern's two notes beside the lone one";
    EXPECT_EQ (rig().sequence.getUndoDepth(), undoBefore + 1);
}

TEST_F (PatternRoll, NotesAboveTheTopRowAreDrawnOnItAndPlacedThereWithTheirCurve)
{
    Stamp s;
    s.name = "Tall";
    StampNote low, high;
    high.time = 2.0;
    // Placed from pitch 120 this would be 140, past the highest MIDI note, so it is held at 127.
    // Its bend of 5 semitones has no room above that and has to end up as 0.
    high.pitch = 20;
    PitchPoint bend;
    bend.time = 0.5;
    bend.value = 5.0;
    high.pitchPoints = { PitchPoint { 0.0, 0.0 }, bend };
    s.notes = { low, high };
    ASSERT_TRUE (getStampStore().saveStamp (s));
    Stamp solo;
    solo.name = "Solo";
    solo.notes = { low };
    ASSERT_TRUE (getStampStore().saveStamp (solo));
    openPatternsTab();
    rig().view().scrollY = 0.0f; // 127 on top
    const auto at = rig().at (2.0, 120.0);
    roll().noteStampMouse (at);
    // The picture to compare with, taken at the same mouse position before a pattern is chosen.
    const auto without = rig().paint(); // nothing selected: no ghost
    click (cardOf ("Tall"));
    // The click left the mouse on the card, so it is moved back over the grid; over the palette no
    // ghost is drawn.
    roll().noteStampMouse (at);
    const auto with = rig().paint();
    rig().savePng (with, "pattern-ghost-top-row.png");
    // Where its curve still starts on the row (it bends up out of the view).
    const float x = rig().view().beatToX (4.0) + 4.0f, y = rig().view().noteNumberToY (127) + 1.0f;
    // Choosing a card changes the panel too, so only one pixel column inside row 127 is compared,
    // 4 px after beat 4, where the high note starts (2 + 2).
    int changed = 0;
    for (int dy = 0; dy < (int) rig().view().getRowHeight(); ++dy)
        changed += with.getPixelAt ((int) x, (int) y + dy) != without.getPixelAt ((int) x, (int) y + dy) ? 1 : 0;
    EXPECT_GT (changed, 0) << "the high note is drawn on row 127";

    click (at);
    auto notes = rig().sequence.getNotes();
    ASSERT_EQ (notes.size(), 2u);
    // The high note is the later of the two, so the start beat picks it out whatever the list's
    // order.
    const auto& top = notes[0].startBeat > notes[1].startBeat ? notes[0] : notes[1];
    EXPECT_EQ (top.noteNumber, 127);
    ASSERT_EQ (top.pitchPoints.size(), 2u);
    EXPECT_DOUBLE_EQ (top.pitchPoints[1].value, 0.0) << "the bend is held inside 0..127 with its note";

    // A one-note pattern's label keeps the plural.
    click (cardOf ("Solo"));
    roll().noteStampMouse (at);
    rig().paint();
    EXPECT_EQ (lib().ghostLabel, "Solo | 1 notes");
}

TEST_F (PatternRoll, WithTuningSnapOnEachGhostNoteIsShiftedByTheTuningsCents)
{
    Stamp s;
    s.name = "Two";
    StampNote a, b;
    b.time = 2.0;
    b.pitch = 4;
    s.notes = { a, b };
    ASSERT_TRUE (getStampStore().saveStamp (s));
    openPatternsTab();
    click (cardCentre (0));
    const auto at = rig().at (2.0, 62.0);
    roll().noteStampMouse (at);
    // The lowest pixel row of the ghost's fill in a column through each note.
    const auto ghostBottom = [&] (const juce::Image& with, const juce::Image& without, double beat)
    {
        // Half a beat into the note, away from its left edge. The result stays -1 if nothing in
        // the column differs.
        const int x = (int) rig().view().beatToX (beat + 0.5);
        int bottom = -1;
        for (int y = rig().view().noteAreaTop; y < with.getHeight(); ++y)
            if (with.getPixelAt (x, y) != without.getPixelAt (x, y))
                bottom = y;
        return bottom;
    };
    // The index is set directly, because a click on the card would move the mouse off the grid and
    // take the ghost away.
    lib().selectedStampIndex = -1;
    const auto none = rig().paint();
    lib().selectedStampIndex = 0;
    const auto plain = rig().paint();

    // Key 62 sounds 30 cents high, key 66 40 cents low.
    auto& st = roll().getState();
    TuningPreset t;
    t.name = "test keys";
    // One entry in cents for each of the 128 keys. The pattern hovers at 62 with its second note 4
    // higher, so only keys 62 and 66 matter.
    t.keyboardCents.assign (128, 0.0);
    t.keyboardCents[62] = 30.0;
    t.keyboardCents[66] = -40.0;
    st.activeTuning = t;
    st.hasActiveTuning = true;
    st.tuningSnapOn = true;
    const auto tuned = rig().paint();
    rig().savePng (tuned, "pattern-ghost-tuned.png");
    const float row = rig().view().getRowHeight();
    // Pixel rows count downwards, so plain minus tuned is positive when the tuned note is drawn
    // higher and negative when it is lower.
    const int first = ghostBottom (plain, none, 2.0) - ghostBottom (tuned, none, 2.0);
    const int second = ghostBottom (plain, none, 4.0) - ghostBottom (tuned, none, 4.0);
    // One row is a semitone of 100 cents, so 30 cents are 0.3 of a row. The 1.5 px of tolerance
    // absorb the rounding to whole pixel rows.
    EXPECT_NEAR (first, 0.3f * row, 1.5f) << "up by 30 cents";
    EXPECT_NEAR (second, -0.4f * row, 1.5f) << "down by 40 cents";
    st.tuningSnapOn = false;
    st.hasActiveTuning = false;
}

// Sets up the folders and the store itself instead of using the fixture, because this rig has to
// be built around a processor.
TEST (PatternPreview, ChoosingACardPlaysThePatternThroughTheProcessorsStampPreview)
{
    const juce::File root (juce::String (testenv::makeTempSubfolder ("pattern-preview").string()));
    auto shell = std::make_unique<TempShell>();
    shell->root = root;
    setShellFolders (std::move (shell));
    getStampStore() = {};
    {
        // The processor is declared before the rig that points to it, so the rig is destroyed
        // first. The block ends both before the global store and folders are reset.
        QuillotoneAudioProcessor processor;
        processor.prepareToPlay (44100.0, 512);
        rollrig::RollRig rig (2400, 800, &processor);
        auto& roll = *rig;
        roll.setTool (stampTool);
        Stamp s;
        s.name = "Heard";
        StampNote a, b;
        b.time = 1.0;
        b.pitch = 3;
        s.notes = { a, b };
        ASSERT_TRUE (getStampStore().saveStamp (s));
        rig.paint();
        const auto tab = roll.getPlumbing().stampTool.panel.patternsTab.getCentre();
        rig.press (tab);
        rig.release (tab);
        rig.paint();
        // Uses at, so a missing card throws and fails the test instead of reading past the end.
        const auto card = roll.getPlumbing().patterns.browser.cards.at (0).bounds.getCentre();
        rig.press (card);
        rig.release (card);
        EXPECT_TRUE (processor.isStampPreviewMode());
        EXPECT_EQ (processor.getStampPreviewKind(), 2);
        const auto& ghost = roll.getPlumbing().stampGhost.notes;
        ASSERT_EQ (ghost.size(), 2u);
        // Compares the distance between the two notes, which keeps the pattern's 3 semitones
        // without fixing the pitch it is previewed at.
        EXPECT_EQ (ghost[1].note - ghost[0].note, 3);
        EXPECT_DOUBLE_EQ (ghost[1].start, 1.0);
        roll.clearStampGhost();
        processor.releaseResources();
    }
    getStampStore() = {};
    setShellFolders (nullptr);
}
