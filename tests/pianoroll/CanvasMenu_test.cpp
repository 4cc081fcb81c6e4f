/*
 * Checks the roll's empty-canvas menu from both ends: the entries it builds from the roll's state,
 * and what chosen ids do to the view, the notes, the settings and the host-meter flag. Entries are
 * plain data that can be compared directly, and readPopupMenu turns a popup that was really shown
 * back into the same form. A built menu is a snapshot, so the tests build a new one after a choice
 * to see its ticks and labels. Except for the right clicks in the first test, choices go straight
 * to the result handler without a popup.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteMenu.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"

#include "pianoroll/dialogs/PitchDivisionDialog.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace quillotone;
using menus::MenuEntries;

namespace
{
    // Pitch Division items carry their tick in the text itself, so the expected text of the
    // current one ends with this.
    const juce::String check = juce::String ("  ") + juce::String::fromUTF8 ("\xe2\x9c\x93");

    // A roll whose menus work without a window: it counts as showing, and confirm requests are
    // collected in prompts. The hook captures this, so the object must stay where it was built.
    struct CanvasRoll
    {
        explicit CanvasRoll (QuillotoneAudioProcessor* processor = nullptr) : rig (1000, 600, processor)
        {
            AppSettings::instance().rightClickMode = 0;
            rig->getMenus().isShowing = [] { return true; };
            rig->getMenus().confirmDialog = [this] (const ConfirmRequest& r) { prompts.push_back (r); };
        }
        MenuTarget target() { return menus::menuTargetOf (*rig); }
        MenuEntries build()
        {
            // The target is taken anew for each build, so the entries reflect the roll as it is
            // now.
            auto t = target();
            return menus::buildCanvasMenu (t);
        }
        void choose (int id)
        {
            auto t = target();
            menus::handleCanvasMenuResult (t, id);
        }
        // Finds a submenu by the start of its text, because the rest can change with the state, as
        // in "Time Signature  (7/4)". The result refers into m: when m is a temporary, use it
        // within the same expression or copy what you need.
        const menus::MenuEntry& sub (const MenuEntries& m, const juce::String& startsWith)
        {
            for (const auto& e : m)
                if (e.isSubmenu && e.text.startsWith (startsWith))
                    return e;
            // Static, so there is something to return a reference to after a miss. ADD_FAILURE
            // records the failure but lets the test run on.
            static menus::MenuEntry none;
            ADD_FAILURE() << "no submenu " << startsWith;
            return none;
        }
        rollrig::RollRig rig;
        std::vector<ConfirmRequest> prompts;
    };

    // Flattens entries to one string each, so a whole menu can be compared at once: "---" for a
    // separator, "> " before a submenu, otherwise the id and the text. A header shows up with id
    // 0.
    juce::StringArray textsOf (const MenuEntries& entries)
    {
        juce::StringArray out;
        for (const auto& e : entries)
            out.add (e.separator ? juce::String ("---") : e.isSubmenu ? "> " + e.text : juce::String (e.id) + " " + e.text);
        return out;
    }
} // namespace

TEST (CanvasMenu, ARightClickOnEmptyGridOpensItWithItsItems)
{
    CanvasRoll roll;
    const auto empty = roll.rig.at (5.0, 72);
    roll.rig.press (empty, juce::ModifierKeys::rightButtonModifier);
    // The press alone opens nothing. The menu waits for the release, which leaves room for a right
    // drag to be something else.
    EXPECT_TRUE (roll.rig.shownMenus.empty());
    roll.rig.release (empty);
    ASSERT_EQ (roll.rig.shownMenus.size(), 1u);
    const auto shown = menus::readPopupMenu (roll.rig.shownMenus.back().menu);
    EXPECT_EQ (shown, roll.build());
    // The key is looked up in the catalog, so the expected text follows whatever key the tool has.
    const auto key = ToolCatalog::instance().getToolKeyLabel (13);
    EXPECT_EQ (textsOf (shown), (juce::StringArray {"24 Tune Points  (" + key + " / Ctrl+" + key + ")", "---", "21 MPE Defaults  (Auto)",
                                                    "14 Computer Keyboard", "23 Hide Points        Shift+P", "27 Groove        Shift+G",
                                                    "720 Camera Path Tool", "> Grid Division", "> Time Signature  (4/4)", "---", "19 Unghost All Notes",
                                                    "28 Delete All Ghost Notes", "> Pitch Division  (12-TET)"}));
    // With no notes there is nothing selected and nothing ghosted, so these items are listed but
    // disabled.
    for (int id : {24, 19, 28})
        EXPECT_FALSE (menus::findEntry (shown, id)->enabled) << id;
    EXPECT_EQ (menus::findEntry (shown, 700)->text, "Auto (follow host)  -  no host meter");
    EXPECT_FALSE (menus::findEntry (shown, 700)->ticked);
    EXPECT_TRUE (menus::findEntry (shown, 701)->ticked); // 4/4
    EXPECT_EQ (menus::findEntry (shown, 40)->text, "12-TET (Standard)" + check);
    EXPECT_EQ (menus::findEntry (shown, 44)->text, "24-EDO (Quarter-tone)");
    // Counts rows of any kind, separators included.
    EXPECT_EQ (textsOf (roll.sub (shown, "Pitch Division").submenu).size(), 11);

    // A right drag that starts on empty grid opens nothing.
    roll.rig.dragGesture (empty, empty + juce::Point<float> (40.0f, 0.0f), 4, juce::ModifierKeys::rightButtonModifier);
    // Still the one menu from the click above.
    EXPECT_EQ (roll.rig.shownMenus.size(), 1u);
}

TEST (CanvasMenu, ResultsChangeTheRollAndUnknownIdsNothing)
{
    CanvasRoll roll;
    const int a = roll.rig.addNote (60, 1.0, 1.0), b = roll.rig.addNote (62, 2.0, 1.0), c = roll.rig.addNote (64, 3.0, 1.0);
    // Ghosts a and b, then selects a and c, so deleting the ghosts hits one selected and one
    // unselected note.
    roll.rig.sequence.setGhosted (a, true);
    roll.rig.sequence.setGhosted (b, true);
    // The ghosting went directly to the sequence, so the roll has to catch up before the menu is
    // built.
    roll.rig->resyncFromSequence();
    roll.rig->getState().selection.noteIds = {a, c};
    auto m = roll.build();
    EXPECT_EQ (menus::findEntry (m, 28)->text, "Delete All Ghost Notes (2)");
    EXPECT_TRUE (menus::findEntry (m, 19)->enabled);
    EXPECT_TRUE (menus::findEntry (m, 24)->enabled);

    const int depth = roll.rig.sequence.getUndoDepth();
    roll.choose (28);
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 1);
    // Both ghosts go in a single undo step.
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 1);
    // The deleted note leaves the selection and the surviving one stays in it.
    EXPECT_EQ (roll.rig->getState().selection.noteIds, (std::set<int> {c}));
    EXPECT_EQ (roll.rig->getMenus().pops.images.size(), 2u);

    roll.choose (706); // 7/4
    EXPECT_EQ (roll.rig.view().numerator, 7);
    EXPECT_EQ (roll.rig.view().denominator, 4);
    EXPECT_EQ (roll.sub (roll.build(), "Time Signature").text, "Time Signature  (7/4)");
    EXPECT_TRUE (menus::findEntry (roll.build(), 706)->ticked);

    roll.choose (44);
    EXPECT_EQ (roll.rig.view().edoDivisions, 24);
    m = roll.build();
    EXPECT_EQ (roll.sub (m, "Pitch Division").text, "Pitch Division  (24-EDO)");
    EXPECT_EQ (menus::findEntry (m, 44)->text, "24-EDO (Quarter-tone)" + check);
    EXPECT_EQ (menus::findEntry (m, 40)->text, "12-TET (Standard)");

    roll.choose (23);
    EXPECT_TRUE (roll.rig->getState().pointsHidden);
    EXPECT_TRUE (menus::findEntry (roll.build(), 23)->text.startsWith ("Show Points"));
    roll.choose (21);
    EXPECT_TRUE (roll.rig->getPanels().mpeDefaultsOpen);
    roll.choose (64);
    // Item 64 is 1/16 and the beat is a quarter, so a beat holds four divisions.
    EXPECT_EQ (roll.rig->getMouse().gridDivisionsPerBeat, 4);
    EXPECT_TRUE (menus::findEntry (roll.build(), 64)->ticked);

    const auto before = roll.rig.sequence.getNotes();
    for (int id : {0, 999, 700}) // 700 without a processor does nothing
        roll.choose (id);
    EXPECT_EQ (roll.rig.sequence.getNotes(), before);
    EXPECT_EQ (roll.rig.view().numerator, 7);

    // The custom division: its dialog over the roll, on the current division, 2..128 only.
    const auto chooseCustom = [&] (int typed) {
        roll.choose (49);
        PitchDivisionDialog* dialog = nullptr;
        for (auto* c : roll.rig->getChildren())
            if (auto* d = dynamic_cast<PitchDivisionDialog*> (c))
                dialog = d;
        EXPECT_NE (dialog, nullptr);
        // The expectation above doesn't stop the lambda, so this keeps a missing dialog from being
        // dereferenced.
        if (dialog == nullptr)
            return juce::String();
        const auto shown = dialog->getEntry().getText();
        dialog->finish (typed);
        // Until the posted call has run, the roll still has its old division and the checks after
        // this would read it.
        EXPECT_TRUE (testenv::runPostedCalls (2)); // its posted result
        return shown;
    };
    // The dialog opens on the current 24. 129 is one past the limit and is refused, not clamped to
    // 128; the same goes for 1 at the lower end.
    EXPECT_EQ (chooseCustom (129), "24");
    EXPECT_EQ (roll.rig.view().edoDivisions, 24);
    chooseCustom (1);
    EXPECT_EQ (roll.rig.view().edoDivisions, 24);
    chooseCustom (31);
    EXPECT_EQ (roll.rig.view().edoDivisions, 31);
    EXPECT_EQ (chooseCustom (-1), "31");
    EXPECT_EQ (roll.rig.view().edoDivisions, 31);
}

TEST (CanvasMenu, FollowingTheHostMeter)
{
    // Declared before the roll, which is given its address, so that it is destroyed after the
    // roll.
    QuillotoneAudioProcessor processor;
    CanvasRoll roll (&processor);
    processor.followHostMeter = false;
    // The meter is packed into one number, with the numerator in the high 16 bits and the
    // denominator in the low 16: 3/4 is 0x00030004.
    processor.hostTimeSignature = (3u << 16) | 4u;
    auto m = roll.build();
    EXPECT_EQ (menus::findEntry (m, 700)->text, "Auto (follow host)  -  host is 3/4");
    EXPECT_FALSE (menus::findEntry (m, 700)->ticked);
    roll.choose (700);
    EXPECT_TRUE (processor.followHostMeter.load());
    // Turning the option on takes over the host's 3/4 at once.
    EXPECT_EQ (roll.rig.view().numerator, 3);
    EXPECT_TRUE (menus::findEntry (roll.build(), 700)->ticked);
    EXPECT_FALSE (menus::findEntry (roll.build(), 702)->ticked); // following: no signature ticked
    roll.choose (700);
    EXPECT_FALSE (processor.followHostMeter.load());
    // Turning it off keeps the 3/4 the host gave, so the tick returns to that signature's own
    // item.
    EXPECT_TRUE (menus::findEntry (roll.build(), 702)->ticked);

    // Without a host meter, following changes no signature.
    processor.hostTimeSignature = 0;
    // Zero stands for no host meter, so the view keeps its numerator of 3.
    roll.choose (700);
    EXPECT_EQ (roll.rig.view().numerator, 3);
}

TEST (CanvasMenu, GridDivisionItemsTickTheGridAndEachChoiceTurnsSnappingOn)
{
    CanvasRoll roll;
    auto& s = roll.rig->getState();
    struct Case
    {
        int id, index;
        bool triplet, dotted;
    };
    // The index names the base division and the flags vary it: 63 (1/8) and 73 (1/8T) are both
    // index 2, 62 (1/4) and 81 (1/4D) both index 1. Plain items have index id - 61, triplets id -
    // 71, dotted ones id - 80. The automatic items use -1.
    const Case cases[] = {{60, -1, false, false}, {59, -1, true, false}, {61, 0, false, false}, {62, 1, false, false},
                          {66, 5, false, false},  {73, 2, true, false},  {76, 5, true, false},  {81, 1, false, true},
                          {84, 4, false, true}};
    const auto allGridIds = [] {
        std::vector<int> ids {59, 60};
        for (int i = 61; i <= 66; ++i) ids.push_back (i);
        for (int i = 73; i <= 76; ++i) ids.push_back (i);
        for (int i = 81; i <= 84; ++i) ids.push_back (i);
        return ids;
    }();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Switched off before each choice, so each one has to turn snapping on by itself.
        s.timeSnapOn = false;
        roll.choose (c.id);
        EXPECT_TRUE (s.timeSnapOn);
        EXPECT_EQ (s.gridDivisionChoice, c.index);
        EXPECT_EQ (s.tripletGrid, c.triplet);
        EXPECT_EQ (s.dottedGrid, c.dotted);
        const auto grid = roll.sub (roll.build(), "Grid Division").submenu;
        // Goes through all the grid ids, so a tick left behind by the previous choice fails as
        // well as a missing one.
        for (int id : allGridIds)
            EXPECT_EQ (menus::findEntry (grid, id)->ticked, id == c.id) << "item " << id;
    }

    // The submenu's shape: the header, the two automatic items, the density submenu, three groups.
    const auto grid = roll.sub (roll.build(), "Grid Division").submenu;
    // Stops the test here if the submenu is empty, because front() needs an element.
    ASSERT_FALSE (grid.empty());
    EXPECT_TRUE (grid.front().header);
    EXPECT_EQ (grid.front().text, "Snap / grid division");
    EXPECT_EQ (textsOf (grid), (juce::StringArray {"0 Snap / grid division", "60 Auto  (follows zoom)", "59 Auto triplet", "> Auto density", "---",
                                                   "61 Bar", "62 1/4  (beat)", "63 1/8", "64 1/16", "65 1/32", "66 1/64", "---", "73 1/8T",
                                                   "74 1/16T", "75 1/32T", "76 1/64T", "---", "81 1/4D  (dotted)", "82 1/8D", "83 1/16D", "84 1/32D"}));
    // The shown menu carries the header through.
    const auto shown = menus::readPopupMenu (menus::toPopupMenu (grid));
    EXPECT_EQ (shown, grid);

    // The density: stored in the settings and saved; the ticks follow.
    for (const auto& [id, density, factor] : {std::tuple {91, 0, 0.75f}, std::tuple {93, 2, 1.6f}, std::tuple {92, 1, 1.0f}})
    {
        SCOPED_TRACE (id);
        const bool snapBefore = s.timeSnapOn = false;
        roll.choose (id);
        // Unlike the grid items, a density choice must leave snapping as it was, here off.
        EXPECT_EQ (s.timeSnapOn, snapBefore);
        EXPECT_EQ (AppSettings::instance().autoGridDensity, density);
        EXPECT_FLOAT_EQ (AppSettings::instance().gridDetail, factor);
        const auto stored = AppSettings::getSettingsFile().loadFileAsString();
        EXPECT_TRUE (stored.contains ("autoGridDensity")) << stored;
        // A separate object loaded from the file: its density can't come from the shared instance,
        // so a match shows that the choice was saved.
        AppSettings reread;
        reread.load();
        EXPECT_EQ (reread.autoGridDensity, density);
        const auto densityMenu = roll.sub (roll.sub (roll.build(), "Grid Division").submenu, "Auto density").submenu;
        for (int other = 91; other <= 93; ++other)
            EXPECT_EQ (menus::findEntry (densityMenu, other)->ticked, other == id);
    }
}
