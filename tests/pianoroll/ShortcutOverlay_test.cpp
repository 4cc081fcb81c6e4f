// The shortcut overlay: its rows from the bindings of the moment, the tab and search filter, and the
// card painted over the roll with its count, tabs and the customisation face.

#include "pianoroll/RollRig.h"
#include "pianoroll/settings/ShortcutOverlay.h"
#include "settings/ToolCatalog.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    juce::KeyPress typed (juce::juce_wchar c)
    {
        const int code = (c >= 'a' && c <= 'z') ? (int)juce::CharacterFunctions::toUpperCase (c) : (int)c;
        return juce::KeyPress (code, 0, c);
    }

    juce::StringArray actions (const std::vector<ShortcutRow>& rows)
    {
        juce::StringArray a;
        for (const auto& r : rows)
            a.add (r.action);
        return a;
    }

    struct CatalogReset
    {
        ~CatalogReset() { ToolCatalog::instance().resetToDefaults(); }
    };
} // namespace

TEST (ShortcutOverlay, TheSearchIsAPlainSubstringOfKeyOrActionOnTheChosenTab)
{
    ToolCatalog catalog;
    const auto rows = buildShortcutRows (catalog);
    EXPECT_EQ (rows.size(), 95u);
    struct Row
    {
        int tab;
        const char* search;
        juce::StringArray shown;
    };
    const Row table[] = {
        {0, "zoom", {"Zoom horizontal (at cursor)", "Zoom vertical", "Zoom to fit (selection or all)"}},
        {0, "ctrl+d", {"Free vertical (unsnapped)", "Deselect all", "Deselect all (also Ctrl+Shift+A)"}},
        {0, "no such thing", {}},
        {5, "zoom", {"Zoom horizontal (at cursor)", "Zoom vertical", "Zoom to fit (selection or all)"}},
        {3, "zoom", {}},
        {7, "", {"Play / Stop", "MIDI Panic (stop all notes)", "Move playhead to position", "Set loop end marker"}},
        {3, "ctrl+b", {"Duplicate at end"}},
    };
    for (const auto& r : table)
        EXPECT_EQ (actions (filterShortcutRows (rows, r.tab, r.search)), r.shown) << r.tab << " " << r.search;
    int perTab = 0;
    for (int tab = 1; tab <= 7; ++tab)
        perTab += (int)filterShortcutRows (rows, tab, {}).size();
    EXPECT_EQ (perTab, 95) << "every row is in exactly one category";
}

TEST (ShortcutOverlay, RowsNameTheKeysBoundNow)
{
    ToolCatalog catalog;
    auto keysOf = [&catalog] (const char* action)
    {
        for (const auto& r : buildShortcutRows (catalog))
            if (r.action == action)
                return r.keys;
        return juce::String ("missing");
    };
    EXPECT_EQ (keysOf ("Join / merge selected notes"), "J");
    EXPECT_EQ (keysOf ("Merge selected pitch points"), "J (Point)");
    EXPECT_EQ (keysOf ("Pencil (Draw) tool"), "V/M");
    catalog.assignToolKey (7, 'q');
    EXPECT_EQ (keysOf ("Join / merge selected notes"), "Q");
    EXPECT_EQ (keysOf ("Merge selected pitch points"), "Q (Point)");
    catalog.clearToolKey (2);
    EXPECT_EQ (keysOf ("Perform tool"), "") << "a tool without a key shows an empty box";
    EXPECT_EQ (keysOf ("Erase notes (click: delete one)"), "Hold X+Drag");
    catalog.setModifier (0, ToolCatalog::modShift);
    EXPECT_EQ (keysOf ("Box-select pitch points (any tool, +Shift adds)"), "Shift+RClick+Drag");
}

TEST (ShortcutOverlay, TypedKeysFilterThePaintedCardAndATabClickSelectsIt)
{
    CatalogReset reset;
    rollrig::RollRig rig (1000, 800);
    auto& panels = rig->getPanels();
    auto& overlay = rig->getKeys().overlay;
    EXPECT_TRUE (rig.key (typed ('?')));
    ASSERT_TRUE (panels.shortcutsOpen) << "the Help key opens the card the roll paints";
    for (auto c : juce::String ("zoom"))
        rig.key (typed (c));
    EXPECT_EQ (overlay.search, "zoom");
    rig.paint(); // the fade-in starts at the first frame
    rig.advance (200);
    auto image = rig.paint();
    rig.savePng (image, "shortcuts-zoom.png");
    EXPECT_EQ (overlay.shownRows, 3);
    // The roll is dimmed around the card: the top bar's green Pencil button goes dark.
    const auto card = overlay.tabRects[0].getUnion (overlay.closeButton);
    EXPECT_LT (image.getPixelAt (730, 20).getBrightness(), 0.3f);
    EXPECT_TRUE (card.getY() > 20.0f);
    ASSERT_FALSE (overlay.tabRects[5].isEmpty());

    rig.key (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (overlay.search, "zoo");
    const auto tab = overlay.tabRects[3].getCentre();
    rig.press (tab);
    rig.release (tab);
    EXPECT_EQ (overlay.tab, 3);
    rig.paint();
    EXPECT_EQ (overlay.shownRows, 0) << "no Editing row holds \"zoo\"";
    EXPECT_TRUE (panels.shortcutsOpen);

    // CUSTOMIZE SHORTCUTS turns the card; Done is drawn disabled while a modifier conflict stands.
    const auto customise = overlay.customiseButton.getCentre();
    rig.press (customise);
    rig.release (customise);
    ASSERT_TRUE (overlay.editMode);
    ToolCatalog::instance().setModifier (1, ToolCatalog::modCtrl); // both gestures on Ctrl
    ToolCatalog::instance().clearToolKey (2);
    image = rig.paint();
    rig.savePng (image, "shortcuts-customise.png");
    ASSERT_FALSE (overlay.doneButton.isEmpty());
    const auto done = overlay.doneButton.getCentre();
    rig.press (done);
    rig.release (done);
    EXPECT_TRUE (overlay.editMode) << "Done waits for the conflict to go";
    ToolCatalog::instance().setModifier (1, ToolCatalog::modAlt);
    rig.press (done);
    rig.release (done);
    EXPECT_FALSE (overlay.editMode);

    rig.key (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (panels.shortcutsOpen);
}

TEST (ShortcutOverlay, TheCustomisationFaceOpensDirectly)
{
    CatalogReset reset;
    rollrig::RollRig rig (1000, 800);
    auto& overlay = rig->getKeys().overlay;
    overlay.scroll = 120.0f;
    overlay.status = "old message";
    overlay.captureArmed = true;
    rig->openShortcutCustomisation();
    EXPECT_TRUE (rig->getPanels().shortcutsOpen);
    EXPECT_TRUE (rig->getPanels().shortcutEditorOpen);
    EXPECT_FALSE (overlay.captureArmed);
    EXPECT_EQ (overlay.status, "");
    EXPECT_EQ (overlay.scroll, 0.0f);
    rig.paint();
    rig.advance (200);
    rig.paint();
    EXPECT_FALSE (overlay.doneButton.isEmpty()) << "the customisation face is what was painted";
    EXPECT_TRUE (rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    rig.paint();
    EXPECT_FALSE (overlay.editMode) << "Escape turns back to the list";
    EXPECT_FALSE (rig->getPanels().shortcutEditorOpen);
    EXPECT_TRUE (rig->getPanels().shortcutsOpen);
}

namespace
{
    // The shortcut list open on the roll rig, painted, pressed as a user would.
    struct ShortcutPresses : ::testing::Test
    {
        CatalogReset reset;
        std::unique_ptr<rollrig::RollRig> holder = std::make_unique<rollrig::RollRig> (1000, 800);
        rollrig::RollRig& rig = *holder;
        ShortcutsOverlayState& o = rig->getKeys().overlay;
        ToolCatalog& catalog = ToolCatalog::instance();

        void SetUp() override
        {
            rig.key (typed ('?'));
            rig.paint();
            rig.advance (200);
            rig.paint();
        }
        void click (juce::Point<float> p, bool right = false)
        {
            const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
            rig.press (p, mods);
            rig.release (p);
            rig.paint();
        }
        void customise()
        {
            click (o.customiseButton.getCentre());
            ASSERT_TRUE (o.editMode);
        }
        const ShortcutsOverlayState::KeyRow* rowOf (int tool) const
        {
            for (const auto& r : o.keyRows)
                if (r.toolId == tool)
                    return &r;
            return nullptr;
        }
        juce::Point<float> outside() const { return {o.card.getX() - 10.0f, o.card.getY() + 30.0f}; }
    };
} // namespace

TEST_F (ShortcutPresses, TheCategoryStripStaysInRangeToItsRightEdge)
{
    ASSERT_FALSE (o.tabRects[7].isEmpty());
    const auto last = o.tabRects[7];
    click ({last.getRight(), last.getCentreY()}); // the right edge itself, outside the last tab's rectangle
    EXPECT_EQ (o.tab, 7);
    EXPECT_TRUE (rig->getPanels().shortcutsOpen);
    click ({o.tabRects[0].getX(), o.tabRects[0].getY()});
    EXPECT_EQ (o.tab, 0);
    click (outside());
    EXPECT_FALSE (rig->getPanels().shortcutsOpen) << "a press outside the list closes it";
}

TEST_F (ShortcutPresses, RightPressesOnKeyBoxesPromoteOrClear)
{
    customise();
    const auto* pencil = rowOf (0); // V, alternate M
    ASSERT_NE (pencil, nullptr);
    click (pencil->primary.getCentre(), true);
    EXPECT_EQ (catalog.getTool (0).key, 'm');
    EXPECT_EQ (catalog.getTool (0).altKey, 0);
    EXPECT_EQ (o.status, "Moved alt key to primary for \"Pencil\"");
    click (rowOf (0)->primary.getCentre(), true);
    EXPECT_EQ (catalog.getTool (0).key, 0);
    EXPECT_EQ (o.status, "Cleared \"Pencil\"");
    const auto* select = rowOf (3); // E, alternate H
    click (select->alternate.getCentre(), true);
    EXPECT_EQ (catalog.getTool (3).altKey, 0);
    EXPECT_EQ (catalog.getTool (3).key, 'e');
    EXPECT_EQ (o.status, "Cleared alt key for \"Select\"");
}

TEST_F (ShortcutPresses, ACapturedKeyLeavesEveryOtherTool)
{
    customise();
    click (rowOf (7)->primary.getCentre()); // Join
    ASSERT_TRUE (o.captureArmed);
    EXPECT_EQ (o.captureToolId, 7);
    EXPECT_FALSE (o.captureAlternate);
    rig.key (typed ('l')); // LFO's key
    EXPECT_EQ (catalog.getTool (7).key, 'l');
    EXPECT_EQ (catalog.getTool (8).key, 0) << "the key left the LFO tool";
}

TEST_F (ShortcutPresses, DoneRefusesWhileModifiersConflictAndResetLetsItPass)
{
    customise();
    click (o.customiseTabRects[1].getCentre());
    ASSERT_EQ (o.customiseTab, 1);
    ASSERT_EQ (o.modifierRows.size(), 2u);
    // Add Pitch Points cycles Alt -> Shift -> Ctrl: on Highlight Select's Ctrl it conflicts.
    click (o.modifierRows[1].button.getCentre());
    EXPECT_EQ (o.status, "Add Pitch Points set to Shift");
    click (o.modifierRows[1].button.getCentre());
    EXPECT_TRUE (catalog.hasModifierConflicts());
    EXPECT_TRUE (o.status.startsWith ("Add Pitch Points conflicts with ")) << o.status;

    click (o.customiseTabRects[0].getCentre());
    click (o.doneButton.getCentre());
    EXPECT_TRUE (o.editMode);
    EXPECT_EQ (o.status, "Fix conflicts first!");
    EXPECT_EQ (o.customiseTab, 1) << "Done shows the Modifiers tab";
    click (outside());
    EXPECT_TRUE (rig->getPanels().shortcutsOpen) << "no leaving the Modifiers tab with a conflict";

    click (o.resetButton.getCentre());
    EXPECT_EQ (o.status, "Reset to defaults");
    EXPECT_FALSE (catalog.hasModifierConflicts());
    click (o.doneButton.getCentre());
    EXPECT_FALSE (o.editMode);
    EXPECT_TRUE (rig->getPanels().shortcutsOpen) << "Done returns to the list";
}

TEST_F (ShortcutPresses, AnOutsidePressOnTheKeysTabClosesAllEvenWhileCapturing)
{
    customise();
    click (rowOf (4)->row.getCentre());
    ASSERT_TRUE (o.captureArmed);
    click (outside());
    EXPECT_FALSE (rig->getPanels().shortcutsOpen);
    EXPECT_FALSE (o.editMode);
    EXPECT_FALSE (o.captureArmed);
    EXPECT_EQ (o.search, "");
}

// The title band moves the card with the pointer and the paint keeps it whole inside the roll; the
// moved card's controls answer where they are now drawn.
TEST_F (ShortcutPresses, TheTitleBandMovesTheCardAndItStaysInsideTheRoll)
{
    const auto start = o.card;
    ASSERT_FALSE (o.moveGrip.isEmpty());
    ASSERT_TRUE (start.contains (o.moveGrip));
    const auto grip = o.moveGrip.getCentre();
    rig.press (grip);
    EXPECT_TRUE (rig->getMouse().gestures.later.helpOverlayMoving);
    rig.dragTo (grip + juce::Point<float> (-60.0f, 25.0f));
    EXPECT_EQ (rig->getMouse().gestures.lastDragTaker, 4);
    auto image = rig.paint();
    rig.savePng (image, "shortcuts-moved.png");
    EXPECT_EQ (o.card, start + juce::Point<float> (-60.0f, 25.0f));

    // Far beyond every edge: the card stops at the roll's edges.
    for (const auto& far : {juce::Point<float> (-5000.0f, 5000.0f), juce::Point<float> (5000.0f, -5000.0f)})
    {
        rig.dragTo (grip + far);
        rig.paint();
        EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 1000.0f, 800.0f).contains (o.card)) << o.card.toString();
        EXPECT_EQ (o.card.getWidth(), start.getWidth());
    }
    EXPECT_EQ (o.card.getRight(), 1000.0f);
    EXPECT_EQ (o.card.getY(), 0.0f);
    rig.release (grip);
    EXPECT_FALSE (rig->getMouse().gestures.later.helpOverlayMoving);
    EXPECT_TRUE (rig->getPanels().shortcutsOpen) << "a move closes nothing";

    // A tab of the moved card takes its press; a later move starts from where the card is.
    click (o.tabRects[2].getCentre());
    EXPECT_EQ (o.tab, 2);
    const auto moved = o.card;
    rig.dragGesture (o.moveGrip.getCentre(), o.moveGrip.getCentre() + juce::Point<float> (-30.0f, 10.0f));
    rig.paint();
    EXPECT_EQ (o.card, moved + juce::Point<float> (-30.0f, 10.0f));
}

// The list's scroll bar, on both faces: the thumb keeps the place it was taken by, a press on the
// track off the thumb centres the thumb there, the list stops at its ends, and the bar takes
// presses 4 px to either side of it.
TEST_F (ShortcutPresses, TheScrollBarThumbDragsTheListAndATrackPressCentresIt)
{
    ASSERT_FALSE (o.scrollTrack.isEmpty()) << "95 rows do not fit";
    ASSERT_GT (o.maxScroll, 0.0f);
    const auto track = o.scrollTrack;
    const auto thumb = o.scrollThumb;
    EXPECT_EQ (thumb.getY(), track.getY());

    // Taken 5 px below its top and moved down 40 px: the thumb moved 40 px.
    const juce::Point<float> taken (thumb.getCentreX(), thumb.getY() + 5.0f);
    rig.press (taken);
    EXPECT_TRUE (rig->getMouse().gestures.shortcutsScrollDrag);
    rig.dragTo (taken + juce::Point<float> (30.0f, 40.0f)); // sideways travel does not matter
    EXPECT_EQ (rig->getMouse().gestures.lastDragTaker, 17);
    rig.paint();
    EXPECT_NEAR (o.scrollThumb.getY(), thumb.getY() + 40.0f, 0.01f);
    EXPECT_NEAR (o.scroll, 40.0f / (track.getHeight() - thumb.getHeight()) * o.maxScroll, 0.01f);
    rig.dragTo (taken + juce::Point<float> (0.0f, 5000.0f));
    rig.paint();
    EXPECT_EQ (o.scroll, o.maxScroll);
    EXPECT_NEAR (o.scrollThumb.getBottom(), track.getBottom(), 0.01f);
    rig.dragTo (taken + juce::Point<float> (0.0f, -5000.0f));
    rig.paint();
    EXPECT_EQ (o.scroll, 0.0f);
    rig.release (taken);
    EXPECT_FALSE (rig->getMouse().gestures.shortcutsScrollDrag);

    // A press on the track below the thumb centres the thumb on it, 4 px beside the bar too.
    struct Row
    {
        float dx;
        bool taken;
    } rows[] = {{0.0f, true}, {-track.getWidth() / 2.0f - 3.5f, true}, {track.getWidth() / 2.0f + 3.5f, true},
                {-track.getWidth() / 2.0f - 6.0f, false}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.dx);
        o.scroll = 0.0f;
        rig.paint();
        const juce::Point<float> at (track.getCentreX() + r.dx, track.getY() + track.getHeight() * 0.6f);
        click (at);
        if (r.taken)
            EXPECT_NEAR (o.scrollThumb.getCentreY(), at.y, 0.01f);
        else
            EXPECT_EQ (o.scroll, 0.0f);
    }
    auto image = rig.paint();
    rig.savePng (image, "shortcuts-scrolled.png");

    // The wheel stops at the far end too.
    rig.wheel (track.getCentre(), -1000.0f);
    EXPECT_EQ (o.scroll, o.maxScroll);

    // The customisation face's Keys list has its own bar; dragged to its end, the last tool's row shows.
    customise();
    ASSERT_FALSE (o.scrollTrack.isEmpty());
    const auto keysThumb = o.scrollThumb;
    rig.dragGesture (keysThumb.getCentre(), keysThumb.getCentre() + juce::Point<float> (0.0f, 2000.0f));
    image = rig.paint();
    rig.savePng (image, "shortcuts-keys-scrolled.png");
    EXPECT_EQ (o.scroll, o.maxScroll);
    ASSERT_FALSE (o.keyRows.empty());
    EXPECT_EQ (o.keyRows.back().toolId, catalog.tools.rbegin()->first);
    EXPECT_NEAR (o.keyRows.back().row.getBottom(), o.listArea.getBottom(), 0.5f);
    EXPECT_TRUE (o.editMode) << "the bar's press is not one outside the list";
}
