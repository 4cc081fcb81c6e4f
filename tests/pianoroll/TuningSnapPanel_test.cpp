// The Tuning Snap panel and the tuning in force, on the offscreen roll rig: what the list, chips,
// banner, notice and footer show, what presses and the wheel do, the typed reference, and what the
// selection loads (catalogue, library, the MTS-ESP master) with the old-tuning hint.

#include "pianoroll/RollRig.h"
#include "dialogs/ConfirmDialog.h"
#include "pianoroll/tuning/ActiveTuning.h"
#include "pianoroll/tuning/TuningSnapPanel.h"
#include "pianoroll/menus/MenuEntries.h"
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteMenu.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"
#include "support/FakeMtsClient.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/TuningFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillotone;

namespace
{
    // The library is a folder on disk, so files left by one test would show up in the next and
    // shift the index of every entry sorted after them. Subfolders are not searched.
    void clearLibrary()
    {
        for (const auto& f : tuningLibraryFolder().findChildFiles (juce::File::findFiles, false, "*.qotune"))
            f.deleteFile();
    }

    // Builds an equal scale from 0 up to the last step below the octave, with the octave passed
    // separately: 5 steps give 0, 240, 480, 720 and 960 cents. Clearing builtIn marks it as a
    // user's tuning, the kind these tests write to the library.
    TuningPreset customScale (const juce::String& name, int steps)
    {
        std::vector<double> cents;
        for (int i = 0; i < steps; ++i)
            cents.push_back (i * 1200.0 / steps);
        auto t = makeScaleTuning (name, "Custom", cents, 1200.0, false);
        t.builtIn = false;
        return t;
    }

    // Owns a roll and puts back what outlives it: the library folder and the root setting, which
    // is a singleton's. The order of the members matters, since they are initialised top to
    // bottom: rootBefore needs settings, and state and panels refer into rig. catalogueSize
    // doubles as the tuningId of the first library entry, because library indices follow the
    // catalogue's.
    struct TuningPanel : ::testing::Test
    {
        AppSettings& settings = AppSettings::instance();
        int rootBefore = settings.jiRootSource;
        rollrig::RollRig rig {1000, 800};
        RollState& state = rig->getState();
        RollPanels& panels = rig->getPanels();
        const size_t catalogueSize = buildTuningCatalogue().size();

        TuningPanel() { clearLibrary(); }
        ~TuningPanel() override
        {
            clearLibrary();
            settings.jiRootSource = rootBefore;
            // The restored value has to be saved too, or a root source stored by a click in a test
            // could stay behind in the settings.
            settings.save();
        }
        const HitZones& zones() { return rig->getHitZones(); }
        // Looks the control up in the roll's current hit zones. The tests paint after changing
        // state and before asking for a rect, so that the zones match what is drawn; an empty rect
        // means the control cannot be hit.
        juce::Rectangle<float> rect (int control, int id = -1) { return tuningsnap::controlRect (zones(), control, id); }
        juce::Image open()
        {
            panels.tuningPanelOpen = true;
            return rig.paint();
        }
        // Ends with a paint so that the next rect() call sees the layout the click led to.
        void click (juce::Point<float> p)
        {
            rig.press (p);
            rig.release (p);
            rig.paint();
        }
        // The roll takes ownership of the client, so the raw pointer is fetched before the move.
        // It lets a test change names, keys or the connection later, and is good for as long as
        // the roll keeps this client.
        testenv::FakeMtsClient* fakeMaster (const juce::String& name)
        {
            auto fake = std::make_unique<testenv::FakeMtsClient>();
            fake->scaleName = name;
            auto* raw = fake.get();
            rig->setMtsClientForTests (std::move (fake));
            return raw;
        }
    };

    // Captions sit in the same list as the rows and are told apart by a negative index.
    int headerCount (const std::vector<tuningsnap::ListItem>& items, const juce::String& caption)
    {
        return (int) std::count_if (items.begin(), items.end(), [&] (const auto& i) { return i.index < 0 && i.caption == caption; });
    }
} // namespace

TEST_F (TuningPanel, TheListKeepsIndicesAndShowsCustomOnlyWithALibrary)
{
    const auto catalogue = buildTuningCatalogue();
    auto listing = tuningsnap::readListing (nullptr);
    ASSERT_TRUE (listing.library.empty());
    auto items = tuningsnap::listItems (listing);
    EXPECT_EQ (headerCount (items, "Custom"), 0);
    EXPECT_EQ (headerCount (items, "MTS-ESP"), 1);
    EXPECT_EQ (headerCount (items, "EDO"), 0);
    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        // An item's index is its position in the whole catalogue, not its row on screen. EDO
        // entries are left out without renumbering the rest, so a row's index can be stored as
        // tuningId directly.
        const bool shown = std::any_of (items.begin(), items.end(), [&] (const auto& it) { return it.index == (int) i; });
        EXPECT_EQ (shown, catalogue[i].category != "EDO") << catalogue[i].name;
    }

    open();
    // The catalogue's Pythagorean entry keeps its index after the EDO entries it follows.
    const auto pythagorean = (int) (std::find_if (catalogue.begin(), catalogue.end(), [] (const auto& t) { return t.name == "Pythagorean"; }) - catalogue.begin());
    EXPECT_FALSE (rect (tuningsnap::tuningRow, 0).isEmpty());
    EXPECT_TRUE (rect (tuningsnap::tuningRow, 5).isEmpty()) << "12-EDO has no row";
    EXPECT_GT (pythagorean, 5);

    ASSERT_EQ (writeTuningFile (customScale ("Mine", 12)).result, TuningWriteResult::written);
    listing = tuningsnap::readListing (nullptr);
    items = tuningsnap::listItems (listing);
    EXPECT_EQ (headerCount (items, "Custom"), 1);
    // The single library file comes last in the list and takes the first number past the
    // catalogue: with N catalogue entries, 0 to N - 1, it is N.
    EXPECT_EQ (items.back().index, (int) catalogueSize);
    rig.savePng (open(), "tuning-snap-panel.png");
}

TEST_F (TuningPanel, ChipsFollowTheDivisionAndSetIt)
{
    rig.view().edoDivisions = 19;
    open();
    // A chip's id is its division, and -1 stands for the ninth chip, beyond the eight fixed
    // values. For 15 that chip names the division, while for 19 it just reads CUSTOM.
    EXPECT_EQ (tuningsnap::ninthChipLabel (19), "CUSTOM");
    EXPECT_EQ (tuningsnap::ninthChipLabel (15), "15 EDO");
    EXPECT_FALSE (rect (tuningsnap::edoChip, -1).isEmpty());
    EXPECT_EQ (tuningsnap::edoChipValues().size(), 8u);

    rig.view().edoDivisions = 12;
    // Painted again at 12 so that the chip's position is current and the press on 31 is a real
    // change of division.
    open();
    click (rect (tuningsnap::edoChip, 31).getCentre());
    EXPECT_EQ (rig.view().edoDivisions, 31);
    EXPECT_TRUE (panels.tuningPanelOpen);
}

TEST_F (TuningPanel, WordingOfTheNoticeAndTheFooter)
{
    const auto catalogue = buildTuningCatalogue();
    const auto* twelveSteps = &catalogue[0];
    // One row of the wording table. The fields snap, edo and n (the count of notes that are off)
    // go in; the button text, its two flags and the notice are what must come out.
    struct Case
    {
        const char* name;
        bool snap;
        int edo, n;
        const char* button;
        bool reset, disabled;
        const char* notice;
    };
    // RESET appears when snap is off or when the grid cannot carry the tuning; otherwise the
    // button says RETUNE. The counts 1 and 2 or 3 cover singular and plural, and a count of 0
    // gives an empty notice and the disabled look.
    const Case cases[] = {
        {"snap on, 19 with a 12-step tuning, none off", true, 19, 0, "RETUNE NOTES", false, true, ""},
        {"snap on, 19, two off", true, 19, 2, "RESET 2 TO 19-EDO", true, false,
         "2 notes are still tuned; this grid can't RETUNE - RESET returns them to the grid (undoable)"},
        {"snap off, 12-TET, one off", false, 12, 1, "RESET 1 TO 12-TET", true, false,
         "1 note is still tuned while snap is off - RESET returns it to 12-TET (undoable)"},
        {"snap on, 12-TET, three off", true, 12, 3, "RETUNE 3 NOTES", false, false,
         "3 notes are tuned to an earlier setting - RETUNE brings them in line (undoable)"},
        {"snap on, 12-TET, one off", true, 12, 1, "RETUNE 1 NOTE", false, false,
         "1 note is tuned to an earlier setting - RETUNE brings it in line (undoable)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RollState s;
        s.tuningSnapOn = c.snap;
        s.tuningId = 0;
        // The warning is worked out from the division, not listed in the table: the 12-step tuning
        // gives true for the rows at 19 and false for the rows at 12. The two checks after the
        // loop confirm the 12 case, and that 19 warns even with no tuning given.
        const auto w = tuningsnap::wordingFor (s, c.edo, tuningsnap::gridWarning (c.edo, twelveSteps), c.n);
        EXPECT_EQ (w.button, c.button);
        EXPECT_EQ (w.resetMode, c.reset);
        EXPECT_EQ (w.disabledLook, c.disabled);
        EXPECT_EQ (w.notice, c.notice);
    }
    EXPECT_FALSE (tuningsnap::gridWarning (12, twelveSteps));
    EXPECT_TRUE (tuningsnap::gridWarning (19, nullptr));

    // On the roll: the banner's slot makes the card taller, and a 19-step library tuning lifts it.
    state.tuningSnapOn = true;
    open();
    // Measured before the division changes, because the second open() replaces the hit zones this
    // height is read from.
    const float plain = rect (tuningsnap::body).getHeight();
    rig.view().edoDivisions = 19;
    rig.savePng (open(), "tuning-snap-warning.png");
    EXPECT_GT (rect (tuningsnap::body).getHeight(), plain);
}

TEST_F (TuningPanel, AnyRowAndTheMasterRowTurnSnapOn)
{
    auto* fake = fakeMaster ("Bright");
    // Retuning is in semitones while keyboardCents is in cents, so 0.25 here has to arrive as 25.0
    // for key 69. It also makes the fingerprint differ from 0, the value that plain 12-TET gives.
    fake->retuning[69] = 0.25;
    open();
    const auto master = rect (tuningsnap::mtsRow);
    ASSERT_FALSE (master.isEmpty());
    click (master.getCentre());
    EXPECT_TRUE (state.tuningSnapOn);
    EXPECT_EQ (state.tuningId, RollState::externalTuningId);
    EXPECT_TRUE (state.hasActiveTuning);
    EXPECT_EQ (state.activeTuning.name, "MTS-ESP: Bright");
    EXPECT_NEAR (state.activeTuning.keyboardCents[69], 25.0, 1e-9);
    EXPECT_NE (state.mtsFingerprint, 0.0);

    // Snap off, then a catalogue row: on again, that tuning loaded.
    click (rect (tuningsnap::snapCard).getCentre());
    EXPECT_FALSE (state.tuningSnapOn);
    click (rect (tuningsnap::tuningRow, 12).getCentre());
    EXPECT_TRUE (state.tuningSnapOn);
    EXPECT_EQ (state.tuningId, 12);
    EXPECT_EQ (state.activeTuning.name, buildTuningCatalogue()[12].name);

    // The root's source goes to the setting as well.
    click (rect (tuningsnap::scaleKeyButton).getCentre());
    // 1 means the scale key and 0 the automatic bass. Each press must reach both the roll's state
    // and the stored setting; the fixture puts the setting back afterwards.
    EXPECT_EQ (state.tuningRootSource, 1);
    EXPECT_EQ (settings.jiRootSource, 1);
    click (rect (tuningsnap::bassAutoButton).getCentre());
    EXPECT_EQ (state.tuningRootSource, 0);
    EXPECT_EQ (settings.jiRootSource, 0);

    // A press on the card's empty space does nothing; one outside closes.
    const auto card = rect (tuningsnap::body);
    click ({card.getRight() - 30.0f, card.getY() + 6.0f});
    EXPECT_TRUE (panels.tuningPanelOpen);
    click ({card.getX() - 10.0f, card.getCentreY()});
    EXPECT_FALSE (panels.tuningPanelOpen);
}

TEST_F (TuningPanel, RowsScrolledOutCannotBeHitAndTheWheelScrollsTheList)
{
    // A short roll: the list viewport is smaller than its content.
    rollrig::RollRig small {1000, 420};
    auto& p = small->getPanels();
    p.tuningPanelOpen = true;
    small.paint();
    const auto& z = small->getHitZones();
    const auto list = tuningsnap::controlRect (z, tuningsnap::listViewport);
    ASSERT_FALSE (list.isEmpty());
    const int last = (int) catalogueSize - 1; // the last catalogue row, at the list's end
    EXPECT_TRUE (tuningsnap::controlRect (z, tuningsnap::tuningRow, last).isEmpty()) << "scrolled out of view";
    const int before = small->getState().tuningId;
    // Where that row would lie without the viewport's clip, below the viewport: nothing selects it.
    small.press ({list.getCentreX(), list.getBottom() + 4.0f});
    small.release ({list.getCentreX(), list.getBottom() + 4.0f});
    EXPECT_EQ (small->getState().tuningId, before);

    // The press below the viewport may have landed outside the card, which closes the panel, so it
    // is opened again before the wheel is used.
    p.tuningPanelOpen = true;
    small.paint();
    // The limit of 40 turns makes a list that does not scroll fail at the assert below instead of
    // looping for ever. Each turn needs its own paint, because the condition looks for the row in
    // freshly drawn zones.
    for (int i = 0; i < 40 && tuningsnap::controlRect (small->getHitZones(), tuningsnap::tuningRow, last).isEmpty(); ++i)
    {
        small.wheel (tuningsnap::controlRect (small->getHitZones(), tuningsnap::listViewport).getCentre(), -0.5f);
        small.paint();
    }
    // A negative wheel delta moves the list down, which is a growing offset.
    EXPECT_GT (p.tuningListScroll, 0.0f);
    const auto row = tuningsnap::controlRect (small->getHitZones(), tuningsnap::tuningRow, last);
    ASSERT_FALSE (row.isEmpty()) << "the wheel brought the last row in";
    small.savePng (small.paint(), "tuning-snap-scrolled.png");
    small.press (row.getCentre());
    small.release (row.getCentre());
    EXPECT_EQ (small->getState().tuningId, last);
}

TEST_F (TuningPanel, TypedReferenceIsClampedAndEscapeKeepsIt)
{
    open();
    struct Case
    {
        const char* typed;
        bool commit;
        double expected;
    };
    // The rows run in order on the same state, so each starts from the value the one before left.
    // 1000 is cut to 480; "0" is not taken as a pitch and leaves 480 instead of going to a lower
    // limit; 432 is typed but cancelled; an empty text keeps 480; and 432.5 is accepted as it
    // stands.
    for (const auto& c : {Case {"1000", true, 480.0}, Case {"0", true, 480.0}, Case {"432", false, 480.0}, Case {"", true, 480.0}, Case {"432.5", true, 432.5}})
    {
        SCOPED_TRACE (c.typed);
        // 100 is the id of the menu's "Type a value..." item, which opens the editor.
        rig->onReferenceMenuResult (100);
        auto* editor = rig->getReferenceEditor();
        ASSERT_NE (editor, nullptr);
        // The field opens with the current reference to one decimal, for example "480.0" from the
        // second row on.
        EXPECT_EQ (editor->getText(), juce::String (state.tuningReferenceHz, 1));
        editor->setText (c.typed, false);
        rig->finishReferenceEdit (c.commit);
        // Committing and cancelling both have to close the editor, which is why every round
        // fetches the pointer again.
        EXPECT_EQ (rig->getReferenceEditor(), nullptr);
        EXPECT_DOUBLE_EQ (state.tuningReferenceHz, c.expected);
    }
    // The menu's fixed values, and a change too small to count.
    rig->onReferenceMenuResult (3);
    EXPECT_DOUBLE_EQ (state.tuningReferenceHz, 432.0);
    // The step of 1e-12 is about 18 times the spacing of doubles near 432, while EXPECT_DOUBLE_EQ
    // allows 4. The check would therefore fail if the tiny change were stored.
    rig->setTuningReferenceHz (432.0 + 1e-12);
    EXPECT_DOUBLE_EQ (state.tuningReferenceHz, 432.0);
    // A popup menu returns 0 when it is dismissed without a choice, so this must leave the
    // reference alone.
    rig->onReferenceMenuResult (0);
    EXPECT_DOUBLE_EQ (state.tuningReferenceHz, 432.0);
}

TEST_F (TuningPanel, TheReferenceMenuOffersEightPitchesAndTyping)
{
    open();
    click (rect (tuningsnap::referenceField).getCentre());
    ASSERT_FALSE (rig.shownMenus.empty());
    const auto shown = menus::readPopupMenu (rig.shownMenus.back().menu);
    juce::StringArray texts;
    // Entries with id 0 cannot be chosen, so only the selectable ones go into the text. Joining id
    // and label in one string checks numbering, wording and order together.
    for (const auto& e : shown)
        if (e.id != 0)
            texts.add (juce::String (e.id) + ":" + e.text);
    EXPECT_EQ (texts.joinIntoString ("|"),
               "1:A = 415 Hz  (Baroque)|2:A = 430 Hz  (Classical)|3:A = 432 Hz|4:A = 435 Hz  (French, 1859)|5:A = 440 Hz  (standard)|"
               "6:A = 442 Hz  (orchestras)|7:A = 443 Hz|8:A = 444 Hz|100:Type a value...");
    rig.chooseMenuItem (8);
    EXPECT_DOUBLE_EQ (state.tuningReferenceHz, 444.0);
}

// Runs without the fixture and so clears the library itself at both ends. One tuningId covers two
// ranges: below the catalogue's size it picks a catalogue entry, and from there on it counts
// through the library.
TEST (ActiveTuningLoad, CatalogueThenSortedLibraryThenNothing)
{
    clearLibrary();
    const auto catalogue = buildTuningCatalogue();
    RollState s;
    s.tuningId = (int) catalogue.size();
    loadTuningSelection (s, catalogue, readTuningLibrary(), nullptr);
    EXPECT_FALSE (s.hasActiveTuning) << "an empty library has no entry there";

    // Written in reverse order, read in the library's sorted order.
    ASSERT_EQ (writeTuningFile (customScale ("b scale", 12)).result, TuningWriteResult::written);
    ASSERT_EQ (writeTuningFile (customScale ("A scale", 12)).result, TuningWriteResult::written);
    loadTuningSelection (s, catalogue, readTuningLibrary(), nullptr);
    EXPECT_TRUE (s.hasActiveTuning);
    // "A scale" was written second but is read first, so the entry number depends on the sorted
    // order and not on when a file was saved.
    EXPECT_EQ (s.activeTuning.name, "A scale");

    s.tuningId = 0;
    loadTuningSelection (s, catalogue, readTuningLibrary(), nullptr);
    EXPECT_EQ (s.activeTuning.name, "5-Limit Major");
    s.tuningId = 9999;
    loadTuningSelection (s, catalogue, readTuningLibrary(), nullptr);
    // An index past both ranges clears the flag but leaves the old record in place. Code that uses
    // activeTuning has to look at hasActiveTuning first, or it would go on with a tuning that is
    // no longer selected.
    EXPECT_FALSE (s.hasActiveTuning);
    EXPECT_EQ (s.activeTuning.name, "5-Limit Major") << "the record stays as it was";
    clearLibrary();
}

// The catalogue and library passed in are empty, so whatever gets loaded comes from the client
// alone.
TEST (ActiveTuningLoad, MasterNamesAndAbsentMaster)
{
    testenv::FakeMtsClient fake;
    RollState s;
    s.tuningId = RollState::externalTuningId;
    // Without a scale name the label is the bare "MTS-ESP", with no colon after it; a named one
    // reads like "MTS-ESP: Bright".
    fake.scaleName = "";
    loadTuningSelection (s, {}, {}, &fake);
    EXPECT_EQ (s.activeTuning.name, "MTS-ESP");
    EXPECT_TRUE (s.hasActiveTuning);
    EXPECT_EQ (s.activeTuning.category, "MTS-ESP");
    EXPECT_FALSE (s.activeTuning.rootDependent);

    fake.masterConnected = false;
    fake.scaleName = "Ignored";
    loadTuningSelection (s, {}, {}, &fake);
    // Unlike an index out of range, a missing master does rewrite the record: the name offered by
    // the client is ignored, the per-key cents are emptied and the fingerprint goes back to 0.
    EXPECT_EQ (s.activeTuning.name, "MTS-ESP");
    EXPECT_TRUE (s.activeTuning.keyboardCents.empty());
    EXPECT_FALSE (s.hasActiveTuning);
    EXPECT_EQ (s.mtsFingerprint, 0.0);
}

TEST_F (TuningPanel, OldTuningHintWithThePanelClosedOnly)
{
    rig.addNote (60, 0.0, 1.0);
    rig.addNote (64, 1.0, 1.0);
    // A fixed count of 2 replaces the real one, so the test is about when the hint appears and not
    // about which notes are off.
    rig->offTuningCountForTests = [] { return 2; };
    state.tuningSnapOn = true;
    state.tuningId = 0;
    rig->loadSelectedTuning();
    // Loading the tuning may have left messages of its own; clearing them means the hint checked
    // below comes from the change of reference.
    rig.statusMessages.clear();
    rig->setTuningReferenceHz (442.0);
    ASSERT_FALSE (rig.statusMessages.isEmpty());
    EXPECT_EQ (rig.statusMessages[rig.statusMessages.size() - 1], "2 notes follow the old tuning - open Tuning Snap to update");
    EXPECT_EQ (panels.tuningOffCount, 2);

    rig.statusMessages.clear();
    panels.tuningPanelOpen = true;
    // Each step uses a new pitch (442, 443, 444), because setting the value already in force
    // counts as no change and would prove nothing.
    rig->setTuningReferenceHz (443.0);
    EXPECT_TRUE (rig.statusMessages.isEmpty()) << "the open panel says it itself";

    // Following the master with snap on: never the hint, and N stays as it was while closed.
    panels.tuningPanelOpen = false;
    fakeMaster ("M");
    state.tuningId = RollState::externalTuningId;
    // 7 is a marker: the stubbed count would have written 2 here, so finding 7 afterwards shows
    // that no count was taken.
    panels.tuningOffCount = 7;
    rig->setTuningReferenceHz (444.0);
    EXPECT_TRUE (rig.statusMessages.isEmpty());
    EXPECT_EQ (panels.tuningOffCount, 7);
}

TEST_F (TuningPanel, FiveLimitMajorLabelsTheKeyColumn)
{
    EXPECT_FALSE (rig->getTimelinePaint().keyTuning.labelsOn());
    state.tuningSnapOn = true;
    state.tuningId = 0;
    rig->loadSelectedTuning();
    const auto& keys = rig->getTimelinePaint().keyTuning;
    ASSERT_TRUE (keys.labelsOn());
    // Keys 4 and 7 lie four and seven semitones above C, where 5-Limit Major has its third and
    // fifth.
    EXPECT_EQ (keyIntervalText (keys, 4), "5/4");
    EXPECT_EQ (keyIntervalText (keys, 7), "3/2");
    EXPECT_TRUE (rig->isTuningSnapActive());
    rig.view().edoDivisions = 19;
    // The division was changed without reloading: snap is still on and a tuning is still loaded,
    // yet the two no longer fit. Snap being active therefore depends on the grid as well as on the
    // switch.
    EXPECT_FALSE (rig->isTuningSnapActive()) << "a 12-step tuning does not tune a 19-step grid";
}

TEST_F (TuningPanel, TheCountFindsNotesTheTuningWouldMove)
{
    state.tuningSnapOn = true;
    state.tuningId = 0; // 5-Limit Major from C: E is 13.7 cents flat, C is where it is
    // Taking the root from the scale key fixes it at C. If it followed the bass, the expected
    // offsets would depend on which notes are sounding.
    state.tuningRootSource = 1;
    state.scaleRoot = 0;
    rig->loadSelectedTuning();
    rig.addNote (60, 0.0, 1.0);
    EXPECT_EQ (rig->countNotesOffTuning(), 0);
    rig.addNote (64, 0.0, 1.0);
    rig.addNote (71, 2.0, 1.0);
    // Three notes but a count of 2: C is the root and stays put, while E (5/4) is 13.7 cents and B
    // (15/8) 11.7 cents below equal temperament.
    EXPECT_EQ (rig->countNotesOffTuning(), 2);
    // The version goes up with each published edit, so an equal number before and after shows that
    // counting is read-only.
    const auto version = rig.sequence.getVersion();
    rig->countNotesOffTuning();
    EXPECT_EQ (rig.sequence.getVersion(), version) << "counting never touches the sketch";
}

// The roll's poll of the master, on its own tick: a changed key reloads on the next poll, no change
// reloads nothing, and a master that connects in plain 12-TET (fingerprint 0 as before) is seen.
TEST_F (TuningPanel, TheMasterPollReloadsOnChangesAndOnAConnection)
{
    auto* fake = fakeMaster ("Live");
    // The master is disconnected before the first load, so the roll begins with nothing captured
    // and the later connection is a change it has to notice.
    fake->masterConnected = false;
    state.tuningSnapOn = true;
    state.tuningId = RollState::externalTuningId;
    rig->loadSelectedTuning();
    ASSERT_FALSE (state.hasActiveTuning);
    // Eight ticks are enough for one poll, and the assert makes sure that each rig.tick() really
    // advanced the roll's counter. A failed assert returns from the lambda alone, and the test
    // then carries on.
    const auto pollOnce = [&]
    {
        const int before = state.ticks;
        for (int i = 0; i < 8; ++i)
            rig.tick();
        ASSERT_EQ (state.ticks, before + 8);
    };

    pollOnce();
    EXPECT_EQ (rig->mtsReloadsForTests, 0) << "nothing changed";

    fake->masterConnected = true; // plain 12-TET: the fingerprint stays 0
    pollOnce();
    // Comparing fingerprints would miss this, as it is 0 both without a master and with one in
    // plain 12-TET. The connection itself has to count as a change.
    EXPECT_EQ (rig->mtsReloadsForTests, 1);
    EXPECT_TRUE (state.hasActiveTuning) << "the connected master is captured";

    pollOnce();
    // The second poll after connecting must not load again; otherwise the tuning would be rebuilt
    // at every poll.
    EXPECT_EQ (rig->mtsReloadsForTests, 1);

    fake->retuning[64] = -0.14;
    pollOnce();
    EXPECT_EQ (rig->mtsReloadsForTests, 2);
    EXPECT_NEAR (state.activeTuning.keyboardCents[64], -14.0, 1e-9);

    // Not following the master: never polled.
    state.tuningId = 0;
    fake->retuning[64] = 0.3;
    pollOnce();
    EXPECT_EQ (rig->mtsReloadsForTests, 2);
}

// The import, its chooser answered with a path: maps and scales, names that exist already, and
// writes that fail.
namespace
{
    struct TuningImport : TuningPanel
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("scala-import");
        TuningImport()
        {
            folder.createDirectory();
            panels.tuningPanelOpen = false;
        }
        ~TuningImport() override
        {
            // The hook is global and outlives the test, so leaving it set would make later writes
            // fail as well. This destructor runs before the base one, which saves the settings.
            safefiles::setWriteFaultHook (nullptr);
            folder.deleteRecursively();
        }
        juce::File file (const juce::String& name, const juce::String& text)
        {
            const auto f = folder.getChildFile (name);
            EXPECT_TRUE (f.replaceWithText (text));
            return f;
        }
        // Answers the chooser at once with f, which is copied into the lambda, so the import has
        // been started and answered when this returns. Messages are cleared just before, and a
        // test sees those of its latest import. An empty File stands for a cancelled dialog.
        void choose (const juce::File& f)
        {
            rig->getHooks().chooseFile = [f] (const FileChooserRequest&, FileChooserCallback done) { done (f); };
            rig.statusMessages.clear();
            rig->openTuningImportChooser();
        }
    };
} // namespace

TEST_F (TuningImport, ACapitalKbmIsAMapOverTwelveEdoWhenNothingIsLoaded)
{
    state.tuningId = 9999; // nothing loads
    state.tuningSnapOn = false;
    // In order, the lines give the map size, the first and last key, the middle key 62, the
    // reference key 69, its pitch of 432 Hz, the octave degree and a mapping entry. The extension
    // is in capitals to show that its case does not matter.
    choose (file ("X.KBM", "12\n0\n127\n62\n69\n432.0\n12\n0\n"));
    ASSERT_EQ (rig.statusMessages.size(), 1) << rig.statusMessages.joinIntoString (" | ");
    EXPECT_EQ (rig.statusMessages[0],
               "Keyboard map: 1/1 on D5, A5 = 432.00 Hz (rows snap to the nearest degree; the key-by-key map is not used)");
    EXPECT_TRUE (state.tuningSnapOn);
    ASSERT_TRUE (state.hasActiveTuning);
    EXPECT_EQ (state.activeTuning.name, "12-EDO @ X");
    EXPECT_EQ (state.activeTuning.kbmMiddleNote, 62);
    // The combined tuning is stored as a library entry and selected there, the first number after
    // the catalogue. Its name joins the scale in use, 12-EDO as nothing was loaded, with the map's
    // file name.
    EXPECT_EQ (state.tuningId, (int) catalogueSize);
    // 1200 * log2 (432 / 440) is about -31.77 cents, the amount by which the map lowers the
    // keyboard against A = 440.
    EXPECT_NEAR (state.activeTuning.kbmShiftCents, 1200.0 * std::log2 (432.0 / 440.0), 1e-9);

    // Ends after the middle key, before any reference key or pitch, so there is no usable map in
    // it.
    choose (file ("bad.kbm", "12\n0\n127\n62\n"));
    EXPECT_EQ (rig.statusMessages.joinIntoString (" | "), "Not a readable keyboard map: bad.kbm");
}

TEST_F (TuningImport, AScaleIsSelectedWithSnapOnOrRefusedWithTheLine)
{
    // The tuning is named after the description line, not the file. A line that starts with "!" is
    // a comment, and the 7 announces seven pitch lines, the last being the octave 2/1.
    choose (file ("Seven.scl", "! s\nSeven Steps\n7\n171.4\n342.9\n514.3\n685.7\n857.1\n1028.6\n2/1\n"));
    EXPECT_EQ (rig.statusMessages.joinIntoString (" | "), "Tuning Snap: Seven Steps  (7 notes)");
    EXPECT_TRUE (state.tuningSnapOn);
    EXPECT_EQ (state.activeTuning.name, "Seven Steps");
    EXPECT_EQ (state.activeTuning.scaleCents.size(), 7u);
    const int selected = state.tuningId;

    choose (file ("shifted.scl", "Shifted\n3\n100.0\nbanana\n2/1\n"));
    EXPECT_EQ (rig.statusMessages.joinIntoString (" | "), "Not a readable Scala file: shifted.scl (line 4: banana)");
    EXPECT_EQ (state.tuningId, selected);
    EXPECT_EQ (readTuningLibrary().size(), 1u) << "nothing written";

    // Cancelled, or a folder: nothing at all.
    choose ({});
    choose (folder);
    EXPECT_TRUE (rig.statusMessages.isEmpty());
}

TEST_F (TuningImport, ANameThatExistsSelectsItsFirstEntry)
{
    // Two library entries of the same name: the first in sorted order wins.
    auto twin = customScale ("Twin", 5);
    ASSERT_TRUE (tuningLibraryFolder().getChildFile ("0-first.qotune").replaceWithText (tuningFileText (twin)));
    choose (file ("twin.scl", "Twin\n3\n300.0\n600.0\n2/1\n"));
    const auto library = readTuningLibrary();
    ASSERT_EQ (library.size(), 2u);
    EXPECT_EQ (state.tuningId, (int) catalogueSize);
    EXPECT_EQ (state.activeTuning.scaleCents.size(), 5u) << "the entry listed first";
}

TEST_F (TuningImport, AFailedWriteSaysSoAndKeepsTheSelection)
{
    state.tuningId = 12;
    state.tuningSnapOn = false;
    // Returning true makes that stage fail, here the rename. Saving must succeed before anything
    // is selected, so tuningId and the snap switch have to keep the values set above.
    safefiles::setWriteFaultHook ([] (safefiles::WriteStage stage) { return stage == safefiles::WriteStage::rename; });
    choose (file ("Lost.scl", "Lost\n2\n100.0\n2/1\n"));
    ASSERT_EQ (rig.statusMessages.size(), 1);
    // Only the start is compared, since the reason that follows the colon is not fixed by this
    // test.
    EXPECT_TRUE (rig.statusMessages[0].startsWith ("Could not save the tuning Lost: ")) << rig.statusMessages[0];
    EXPECT_EQ (state.tuningId, 12);
    EXPECT_FALSE (state.tuningSnapOn);
}

// RETUNE / RESET on the roll's notes: one undo step each, messages that count what changed.
namespace
{
    // Two points of equal value make a level curve, which retuning may shift. A curve whose values
    // differ counts as bent and is kept.
    void flatPoints (NoteSequence& s, int id, double value) { s.setPitchPoints (id, {PitchPoint {0.0, value}, PitchPoint {1.0, value}}); }

    std::vector<double> firstValues (NoteSequence& s)
    {
        std::vector<double> v;
        // -99 marks a note without points, so that it cannot be confused with one whose curve
        // starts at 0.0.
        for (const auto& n : s.getNotes())
            v.push_back (n.pitchPoints.empty() ? -99.0 : n.pitchPoints.front().value);
        return v;
    }
} // namespace

TEST_F (TuningPanel, ResetPutsFlatNotesWithPointsBackOnTheGrid)
{
    state.tuningSnapOn = false;
    const int a = rig.addNote (60, 0.0, 1.0), b = rig.addNote (64, 1.0, 1.0);
    rig.addNote (67, 2.0, 1.0); // no points: nothing to reset
    flatPoints (rig.sequence, a, 0.3);
    flatPoints (rig.sequence, b, -0.2);
    // The points were set on the sequence and not through the roll, so the roll is brought up to
    // date before it counts.
    rig->resyncFromSequence();
    EXPECT_EQ (rig->countNotesOffTuning(), 2);
    const auto before = firstValues (rig.sequence);
    rig.statusMessages.clear();
    rig->retuneNotes();
    EXPECT_EQ (rig.statusMessages.joinIntoString (" | "), "Reset 2 notes to 12-TET");
    // Reset writes 0.0 into existing curves instead of removing them, and gives the third note no
    // curve at all.
    EXPECT_EQ (firstValues (rig.sequence), (std::vector<double> {0.0, 0.0, -99.0}));
    EXPECT_EQ (rig->countNotesOffTuning(), 0);
    EXPECT_FALSE (state.tuningSnapOn);
    rig.sequence.undo();
    EXPECT_EQ (firstValues (rig.sequence), before) << "one undo step brings both back";
}

TEST_F (TuningPanel, RetuneKeepsBentNotesAndSaysSo)
{
    state.tuningSnapOn = true;
    state.tuningId = 12; // Pythagorean
    state.tuningRootSource = 1;
    rig->loadSelectedTuning();
    ASSERT_EQ (state.activeTuning.name, "Pythagorean");
    for (int key : {60, 64, 67, 71})
        rig.addNote (key, 0.0, 1.0);
    const int bent = rig.addNote (72, 2.0, 1.0);
    // The value rises from 0 to half a semitone, so this is a drawn bend. Retuning must leave it
    // alone, report it apart from the four level notes and drop it from the count of notes that
    // are off.
    rig.sequence.setPitchPoints (bent, {PitchPoint {0.0, 0.0}, PitchPoint {1.0, 0.5}});
    rig->resyncFromSequence();
    EXPECT_GE (rig->countNotesOffTuning(), 1);
    rig.statusMessages.clear();
    rig->retuneNotes();
    ASSERT_FALSE (rig.statusMessages.isEmpty());
    EXPECT_EQ (rig.statusMessages[0], "Retuned 4 notes to Pythagorean  (1 bent kept as drawn)");
    EXPECT_EQ (rig->countNotesOffTuning(), 0);
    const auto notes = rig.sequence.getNotes();
    ASSERT_FALSE (notes[1].pitchPoints.empty());
    // 81/64 is 407.82 cents, 7.82 above the equal-tempered third of 400, so the curve should start
    // near 0.078 semitones.
    EXPECT_NEAR (notes[1].pitchPoints.front().value * 100.0, 1200.0 * std::log2 (81.0 / 64.0) - 400.0, 0.01) << "E is the Pythagorean third";
    EXPECT_DOUBLE_EQ (notes[4].pitchPoints.back().value, 0.5) << "the bent note is as drawn";
    rig.sequence.undo();
    // Undo may give back a note with no points or one with points at zero; both sound the same, so
    // either is accepted.
    EXPECT_TRUE (rig.sequence.getNotes()[1].pitchPoints.empty() || std::abs (rig.sequence.getNotes()[1].pitchPoints.front().value) < 1e-9);
}

TEST_F (TuningPanel, OnlyBentNotesGiveNoUndoStepAndSnapOffWithNothingOffTurnsSnapOn)
{
    state.tuningSnapOn = true;
    state.tuningId = 0;
    rig->loadSelectedTuning();
    const int bent = rig.addNote (64, 0.0, 1.0);
    rig.sequence.setPitchPoints (bent, {PitchPoint {0.0, 0.0}, PitchPoint {1.0, 1.0}});
    rig->resyncFromSequence();
    // Adding and bending the note may already have left undo steps. The comparison is therefore
    // with the earlier state and not with a plain false.
    const bool couldUndo = rig.sequence.canUndo();
    rig.statusMessages.clear();
    rig->retuneNotes();
    EXPECT_EQ (rig.statusMessages.joinIntoString (" | "), "Only bent notes here - their drawn curves are kept");
    EXPECT_EQ (rig.sequence.canUndo(), couldUndo);

    // Snap off and a flat E on the grid: the button switches snap on and retunes it (from C, the
    // scale key; alone, E would be its own root).
    state.tuningRootSource = 1;
    state.scaleRoot = 0;
    rig.sequence.clearNotes();
    rig.addNote (64, 0.0, 1.0);
    state.tuningSnapOn = false;
    rig.statusMessages.clear();
    rig->retuneNotes();
    // One press does two things here: with nothing to reset on the grid it turns snap on, and then
    // it applies the tuning just put in force.
    EXPECT_TRUE (state.tuningSnapOn);
    EXPECT_EQ (rig.statusMessages[0], "Retuned 1 note to 5-Limit Major");
    ASSERT_FALSE (rig.sequence.getNotes()[0].pitchPoints.empty());
    EXPECT_NEAR (rig.sequence.getNotes()[0].pitchPoints.front().value, -0.1369, 0.001);
}

// A new division asks whether to conform the notes; conforming is one undo step.
TEST_F (TuningPanel, ADivisionChangeAsksAndConformsInOneStep)
{
    const int a = rig.addNote (60, 0.0, 1.0), b = rig.addNote (60, 1.0, 1.0), c = rig.addNote (126, 2.0, 1.0);
    // On a 24-step grid the pitches lie half a semitone apart. 60.3 is nearer to 60.5 than to 60,
    // while 60.2 is nearer to 60, so the two notes go to different steps.
    rig.sequence.setMicroPitch (a, 0.3);
    rig.sequence.setMicroPitch (b, 0.2);
    // This curve reaches 126 + 5 = 131, above the top note 127. Conforming has to lower the note
    // by 4, to 122, so that the end of the curve fits.
    rig.sequence.setPitchPoints (c, {PitchPoint {0.0, 0.0}, PitchPoint {1.0, 5.0}});
    rig->resyncFromSequence();
    open();

    click (rect (tuningsnap::edoChip, 12).getCentre());
    EXPECT_EQ (rig->getConfirmDialog(), nullptr) << "the same division asks nothing";

    click (rect (tuningsnap::edoChip, 24).getCentre());
    ASSERT_NE (rig->getConfirmDialog(), nullptr);
    EXPECT_EQ (rig->getConfirmDialog()->getTitle(), "Grid changed to 24-EDO");
    EXPECT_EQ (rig->getConfirmDialog()->getConfirmText(), "Conform notes");
    EXPECT_EQ (rig->getConfirmDialog()->getCancelText(), "Don't conform");
    const auto before = rig.sequence.getNotes();
    ASSERT_TRUE (rig->getConfirmDialog()->onResult);
    // Calls the dialog's result handler directly, with false for "Don't conform". The division
    // stays changed and the notes keep their exact pitch.
    rig->getConfirmDialog()->onResult (false);
    EXPECT_EQ (rig->getConfirmDialog(), nullptr);
    const auto kept = rig.sequence.getNotes();
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_DOUBLE_EQ (kept[i].exactPitch(), before[i].exactPitch()) << "Don't conform changes nothing";

    // Set directly on the view, which opens no dialog, so that the next press on 24 is a change
    // again.
    rig.view().edoDivisions = 12;
    click (rect (tuningsnap::edoChip, 24).getCentre());
    ASSERT_NE (rig->getConfirmDialog(), nullptr);
    // Read after the chip was pressed, so the single step expected below belongs to the conform
    // alone.
    const auto version = rig.sequence.getVersion();
    rig->getConfirmDialog()->onResult (true);
    EXPECT_EQ (rig->getConfirmDialog(), nullptr);
    EXPECT_EQ (rig.sequence.getVersion(), version + 1) << "one publish for the whole conform";
    // Searches by id, so the checks do not rely on the order of the notes after an edit. An id
    // that is gone gives a default NoteData, which then fails the comparisons.
    const auto find = [&] (int id)
    {
        for (const auto& n : rig.sequence.getNotes())
            if (n.id == id)
                return n;
        return NoteData {};
    };
    EXPECT_EQ (find (a).noteNumber, 61);
    // The pitch 60.5 is stored as note 61 with -0.5, not as 60 with +0.5.
    EXPECT_DOUBLE_EQ (find (a).microPitch, -0.5);
    EXPECT_EQ (find (b).noteNumber, 60);
    EXPECT_DOUBLE_EQ (find (b).microPitch, 0.0);
    EXPECT_EQ (find (c).noteNumber, 122) << "its curve ends at 127";
    rig.sequence.undo();
    EXPECT_EQ (find (a).noteNumber, 60);
    EXPECT_DOUBLE_EQ (find (a).microPitch, 0.3);
    EXPECT_EQ (find (c).noteNumber, 126) << "one undo step restores every note";

    // Back to 12: the title names 12-TET.
    rig.view().edoDivisions = 24;
    open();
    click (rect (tuningsnap::edoChip, 12).getCentre());
    ASSERT_NE (rig->getConfirmDialog(), nullptr);
    EXPECT_EQ (rig->getConfirmDialog()->getTitle(), "Grid changed to 12-TET");
}

// The canvas menu's division items take the same road: 19-EDO from 12 asks about the notes.
TEST_F (TuningPanel, TheCanvasMenusDivisionItemAsksToo)
{
    rig.addNote (62, 0.0, 1.0);
    const auto& choices = menus::pitchDivisionChoices();
    const auto at = std::find (choices.begin(), choices.end(), 19);
    ASSERT_NE (at, choices.end());
    auto target = menus::menuTargetOf (*rig);
    // Menu ids run on from canvasPitch12 in the order of pitchDivisionChoices(), so the position
    // of 19 in that list gives its id. Reordering the list without the ids would make the menu set
    // the wrong division.
    menus::handleCanvasMenuResult (target, menus::canvasPitch12 + (int) (at - choices.begin()));
    EXPECT_EQ (rig.view().edoDivisions, 19);
    ASSERT_NE (rig->getConfirmDialog(), nullptr);
    EXPECT_EQ (rig->getConfirmDialog()->getTitle(), "Grid changed to 19-EDO");
    rig->getConfirmDialog()->onResult (true);
    // Two semitones above C lie nearest the third of 19 steps (3.17 steps).
    EXPECT_NEAR (rig.sequence.getNotes()[0].exactPitch(), 60.0 + 3.0 * 12.0 / 19.0, 1e-9) << "D lands on the nearest 19-step degree";
}
