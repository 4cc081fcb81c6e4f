// The Help overlay: its tabs' lines from the keys bound now, its size and place, and its presses
// painted and pressed on the roll rig (the shortcut list, the documentation hook, the quick settings).

#include "pianoroll/RollRig.h"
#include "pianoroll/panels/HelpOverlay.h"
#include "pianoroll/settings/ShortcutOverlay.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "settings/ToolCatalog.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // The default member initialisers take the values when the object is built and the destructor
    // puts them back, so it must exist before a test makes its first change. Key bindings are not
    // recorded: the catalog goes back to its defaults, whatever was bound before.
    struct Restore
    {
        // Must stay the first member: the initialisers below read s, and members are initialised
        // in the order they are declared.
        AppSettings& s = AppSettings::instance();
        bool startup = s.showQuickStartOnOpen, software = s.useSoftwareRenderer;
        int rightClick = s.rightClickMode, scale = s.uiScale, tab = help::selectedTab(), theme = ThemeRegistry::instance().current;
        juce::String docs = s.docsPageUrl;
        ~Restore()
        {
            s.showQuickStartOnOpen = startup;
            s.useSoftwareRenderer = software;
            s.rightClickMode = rightClick;
            s.uiScale = scale;
            s.docsPageUrl = docs;
            // A press in the overlay can write the settings file at once, so restoring the values
            // in memory is not enough; the file has to be written again as well.
            s.save();
            help::selectedTab() = tab;
            ThemeRegistry::instance().current = theme;
            ToolCatalog::instance().resetToDefaults();
        }
    };

    // Member order matters here. restore is built first and destroyed last, so the values are
    // recorded before the roll exists and put back after it is gone. panels and h are references
    // into that roll, so they show the rectangles of the latest paint without being fetched again.
    struct HelpRoll : ::testing::Test
    {
        Restore restore;
        std::unique_ptr<rollrig::RollRig> rigHolder = std::make_unique<rollrig::RollRig> (1000, 700);
        rollrig::RollRig& rig = *rigHolder;
        RollPanels& panels = rig->getPanels();
        RollPanels::HelpOverlayRects& h = panels.help;

        void SetUp() override
        {
            // The tests' pixel figures, such as 30 px for a row, hold at 100 percent. Tab 0 and
            // theme 0 give each test the same starting point, whatever an earlier one selected.
            AppSettings::instance().uiScale = 100;
            help::selectedTab() = 0;
            ThemeRegistry::instance().current = 0;
        }
        // Has to run before a test uses a rectangle in h, because painting is what fills them in.
        // The returned image is the second frame, 200 ms later on the rig's clock.
        juce::Image open()
        {
            panels.helpOverlayOpen = true;
            rig.paint(); // the fade starts at the first frame
            rig.advance (200);
            return rig.paint();
        }
        // Paints after the release so that h matches the new layout; otherwise the next click
        // could aim at rectangles from before a tab or row changed. The point is passed by value,
        // so that repaint cannot move it.
        void click (juce::Point<float> p)
        {
            rig.press (p);
            rig.release (p);
            rig.paint();
        }
    };
} // namespace

TEST (HelpOverlayLines, TabsShowTheirSlotsWithTheKeysBoundNow)
{
    // A catalog of its own, so the bindings changed below do not reach the process-wide one that
    // the overlay paints from.
    ToolCatalog catalog;
    const int counts[help::tabCount] = {9, 8, 9, 9, 8, 9, 8};
    for (int tab = 0; tab < help::tabCount; ++tab)
        EXPECT_EQ (help::tabLines (tab, catalog, 0).size(), counts[tab]) << help::tabLabel (tab);

    // The last argument is the right-click mode: the same slot reads as the context menu for 0 and
    // as erasing for 1.
    EXPECT_EQ (help::tabLines (0, catalog, 0)[2], "Right-click = context menu");
    EXPECT_EQ (help::tabLines (0, catalog, 1)[2], "Right-click drag = erase");
    EXPECT_EQ (help::tabLines (0, catalog, 0)[3], "Ctrl+drag to highlight");
    EXPECT_EQ (help::tabLines (1, catalog, 0)[3], "J = join notes/points");
    EXPECT_EQ (help::tabLines (5, catalog, 0)[3], "//? = shortcuts reference");
    EXPECT_EQ (help::tabLines (5, catalog, 0)[6], "V=Pencil P=Point E=Select");

    // Tool 7 supplies the key of the join line. The key is given as a lower-case q and shown as a
    // capital Q. Modifier 0 supplies the start of the first line on tab 2.
    catalog.assignToolKey (7, 'q');
    catalog.setModifier (0, ToolCatalog::modShift);
    EXPECT_EQ (help::tabLines (1, catalog, 0)[3], "Q = join notes/points");
    EXPECT_EQ (help::tabLines (2, catalog, 0)[0], "Shift+drag = box select");
    catalog.clearToolKey (8);
    EXPECT_EQ (help::tabLines (1, catalog, 0)[4], "= quick LFO, Ctrl+L = editor") << "a tool without a key shows its text alone";
    EXPECT_EQ (help::toolKeyLabel (catalog, 8), "");
}

TEST (HelpOverlayLines, TheOverlayGrowsFromTheButtonAndIsARowTallerOnNineLineTabs)
{
    const juce::Rectangle<float> button (900.0f, 600.0f, 24.0f, 24.0f);
    // The lines stand in two columns, so 8 lines need 4 rows and 9 lines need 5; the one extra row
    // is the 30 px difference checked below.
    const auto eight = help::overlayBounds (button, 1000.0f, 1.0f, 8, false);
    const auto nine = help::overlayBounds (button, 1000.0f, 1.0f, 9, false);
    EXPECT_EQ (nine.getHeight() - eight.getHeight(), 30.0f);
    EXPECT_EQ (eight.getWidth(), 560.0f);
    EXPECT_EQ (eight.getRight(), button.getRight());
    EXPECT_EQ (eight.getBottom(), button.getBottom());
    // For a width of 400 the limit is 400 - 40 = 360, which is below 560. At 1000 the limit would
    // be 960, so 560 wins, and at scale 1.5 the cap itself becomes 840.
    EXPECT_EQ (help::overlayBounds (button, 400.0f, 1.0f, 8, false).getWidth(), 360.0f) << "min(W - 40, 560 ui)";
    // The last argument adds the compatibility row, which is as tall as a row of lines.
    EXPECT_EQ (help::overlayBounds (button, 1000.0f, 1.0f, 8, true).getHeight() - eight.getHeight(), 30.0f);
    EXPECT_EQ (help::overlayBounds (button, 2000.0f, 1.5f, 8, false).getWidth(), 840.0f);
}

TEST_F (HelpRoll, ThePaintRecordsEveryControlAndTheTabsChooseTheLines)
{
    const auto image = open();
    rig.savePng (image, "help-notes.png");
    ASSERT_FALSE (h.panel.isEmpty());
    ASSERT_EQ (h.tabs.size(), 7u);
    for (auto r : {h.close, h.shortcuts, h.docs, h.startup, h.theme, h.laggy})
        EXPECT_TRUE (h.panel.contains (r.getCentre()));
    EXPECT_TRUE (h.compat.isEmpty());
    // Copied into a float because h is a reference and the next paint overwrites the panel's
    // rectangle.
    const float notesHeight = h.panel.getHeight();

    click (h.tabs[1].getCentre());
    EXPECT_EQ (help::selectedTab(), 1);
    EXPECT_EQ (notesHeight - h.panel.getHeight(), 30.0f) << "Curves has one row fewer";
    rig.savePng (rig.paint(), "help-curves.png");

    // Rebinding Join changes the Curves line at the next paint: the line's pixels differ.
    // Line 3 is the second column's second row.
    const auto lineArea = juce::Rectangle<int> ((int) (h.panel.getX() + 24.0f + (h.panel.getWidth() - 48.0f) / 2.0f),
                                                (int) h.panel.getY() + 83 + 30, 200, 30);
    // A clipped image shares its pixels with the image it was cut from, so the copy keeps this
    // crop independent of later paints. With a panel 560 px wide the area starts 24 + 512 / 2 =
    // 280 px from its left edge and 113 px below its top.
    const auto before = rig.paint().getClippedImage (lineArea).createCopy();
    // This has to be the shared catalog, since the overlay takes its keys from there. Restore
    // resets it after the test.
    ToolCatalog::instance().assignToolKey (7, 'q');
    const auto after = rig.paint().getClippedImage (lineArea).createCopy();
    bool differs = false;
    for (int y = 0; y < lineArea.getHeight() && !differs; ++y)
        for (int x = 0; x < lineArea.getWidth() && !differs; ++x)
            differs = before.getPixelAt (x, y) != after.getPixelAt (x, y);
    EXPECT_TRUE (differs);

    // The tab is the process's: another roll shows it too.
    rollrig::RollRig other (1000, 700);
    // This roll is never told which tab to show. It has the same size as the fixture's, so equal
    // heights mean that it also laid out the four rows of tab 1.
    other->getPanels().helpOverlayOpen = true;
    other.paint();
    EXPECT_EQ (other->getPanels().help.panel.getHeight(), h.panel.getHeight());
}

TEST_F (HelpRoll, PressesInsideAreTakenAndOutsideGoOn)
{
    const int behind = rig.addNote (60, 0.0, 64.0); // a long note under the whole overlay's width
    open();
    // A spot in the panel's lower left part, 30 px in and 60 px up, that belongs to no control. If
    // the press went through to the grid, it could change the note count compared below.
    const auto empty = juce::Point<float> (h.panel.getX() + 30.0f, h.panel.getBottom() - 60.0f);
    const int notes = rig.sequence.getNoteCount();
    click (empty);
    EXPECT_TRUE (panels.helpOverlayOpen);
    EXPECT_EQ (rig.sequence.getNoteCount(), notes);
    EXPECT_EQ (rig->getMouse().gestures.lastTaker, 14) << "a press on nothing inside still ends at the overlay";
    (void) behind;

    // 40 px to the left of the panel, at a height the panel also covers, so only the horizontal
    // position puts it outside.
    const auto outside = juce::Point<float> (h.panel.getX() - 40.0f, h.panel.getY() + 40.0f);
    rig.press (outside);
    EXPECT_NE (rig->getMouse().gestures.lastTaker, 14);
    EXPECT_NE (rig->getMouse().gestures.lastTaker, 1);
    rig.release (outside);
    EXPECT_TRUE (panels.helpOverlayOpen) << "an outside press leaves the overlay open";

    click (h.close.getCentre());
    EXPECT_FALSE (panels.helpOverlayOpen);
    EXPECT_TRUE (h.panel.isEmpty()) << "nothing of a closed overlay can be hit";
}

TEST_F (HelpRoll, AllShortcutsOpensTheShortcutListOnItsReferenceFace)
{
    auto& overlay = rig->getKeys().overlay;
    // All three values differ from what the reference face should start with, so the checks below
    // show that the press resets them rather than finding them already clear.
    overlay.search = "zoom";
    overlay.scroll = 50.0f;
    overlay.editMode = true;
    open();
    click (h.shortcuts.getCentre());
    EXPECT_FALSE (panels.helpOverlayOpen);
    EXPECT_TRUE (panels.shortcutsOpen);
    EXPECT_FALSE (overlay.editMode);
    EXPECT_EQ (overlay.search, "");
    EXPECT_EQ (overlay.scroll, 0.0f);
    const auto image = rig.paint();
    rig.savePng (image, "help-all-shortcuts.png");
    EXPECT_FALSE (overlay.customiseButton.isEmpty()) << "the list was painted";
}

TEST_F (HelpRoll, AskTheDocsOpensOnlyAWebAddressThroughTheHook)
{
    juce::StringArray opened;
    // The hook records the address instead of opening it. It holds a reference to a local list,
    // while the roll belongs to the fixture and outlives that list, so the docs control must not
    // be pressed after the test body ends.
    rig->getHooks().openAddress = [&opened] (const juce::String& a) { opened.add (a); };
    AppSettings::instance().docsPageUrl = "https://docs.example.org/quillotone";
    open();
    click (h.docs.getCentre());
    EXPECT_EQ (opened, juce::StringArray ("https://docs.example.org/quillotone"));
    // The address changes while the overlay is in use, without calling open() again. A count that
    // stays at 1 means this second press passed nothing to the hook.
    AppSettings::instance().docsPageUrl = "file:///etc/passwd";
    click (h.docs.getCentre());
    EXPECT_EQ (opened.size(), 1) << "no file or other scheme is opened";
}

TEST_F (HelpRoll, QuickSettingsInTheFooter)
{
    auto& settings = AppSettings::instance();
    settings.showQuickStartOnOpen = true;
    open();
    click (h.startup.getCentre());
    EXPECT_FALSE (settings.showQuickStartOnOpen);
    // Reads the file back instead of the object in memory. The fallback is true, so a missing
    // property fails the check just as an unsaved value would.
    const auto saved = juce::JSON::parse (settings.getSettingsFile());
    EXPECT_FALSE ((bool) saved.getProperty ("showQuickStartOnOpen", true)) << "saved at once";

    // Dark theme: the switch picks preset 1, copied into Custom; on a light one back to preset 0.
    ASSERT_LT (argbBrightness (ThemeRegistry::instance().getCurrent().background), 0.5f);
    click (h.theme.getCentre());
    EXPECT_EQ (ThemeRegistry::instance().current, 1);
    EXPECT_EQ (ThemeRegistry::instance().getCustom().background, ThemeRegistry::instance().themes[1].background);
    // Must be read before the second click, which may change the current theme. The direction
    // depends on the background's brightness, not on the preset's index: from 0.5 upwards the
    // switch returns to preset 0, below that it picks preset 1 again.
    const bool lightNow = argbBrightness (ThemeRegistry::instance().getCurrent().background) >= 0.5f;
    click (h.theme.getCentre());
    EXPECT_EQ (ThemeRegistry::instance().current, lightNow ? 0 : 1);

    // The scale in use again changes nothing.
    const auto sizeBefore = rig->getBounds();
    // Button 1 is the 100 percent one, the scale that SetUp has already chosen.
    click (h.scale[1].getCentre());
    EXPECT_EQ (uiScalePercent (settings), 100);
    EXPECT_EQ (rig->getBounds(), sizeBefore);

    // "Laggy or glitchy?" shows the compatibility row, which switches the renderer setting.
    ASSERT_FALSE (h.laggy.isEmpty());
    const float closedHeight = h.panel.getHeight();
    click (h.laggy.getCentre());
    ASSERT_FALSE (h.compat.isEmpty());
    EXPECT_EQ (h.panel.getHeight() - closedHeight, 30.0f);
    rig.savePng (rig.paint(), "help-compat.png");
    // The starting value depends on the settings in use, so the test checks that the press flips
    // it and not that it reaches a fixed value.
    const bool software = settings.useSoftwareRenderer;
    click (h.compat.getCentre());
    EXPECT_NE (settings.useSoftwareRenderer, software);
}

TEST (HelpOverlayNarrow, ANarrowRollHidesTheLaggyLinkAndItsPress)
{
    // Declared before the roll for the same reason as in the fixture, which is not used here
    // because its roll is 1000 px wide. At 560 px the panel gets 560 - 40 = 520 px.
    Restore restore;
    AppSettings::instance().uiScale = 100;
    rollrig::RollRig rig (560, 600);
    auto& panels = rig->getPanels();
    panels.helpOverlayOpen = true;
    rig.paint();
    rig.advance (200);
    rig.savePng (rig.paint(), "help-narrow.png");
    ASSERT_FALSE (panels.help.panel.isEmpty());
    EXPECT_TRUE (panels.help.laggy.isEmpty());
    // Where the link would be: a press there does nothing.
    const auto where = juce::Point<float> (panels.help.panel.getX() + 16.0f + 122.0f + 10.0f, panels.help.startup.getCentreY());
    // The link's rectangle is empty and cannot supply a position, so the point is worked out by
    // hand: 16 + 122 + 10 = 148 px from the panel's left edge, level with the startup control.
    rig.press (where);
    rig.release (where);
    rig.paint();
    EXPECT_FALSE (panels.help.compatExpanded);
    EXPECT_TRUE (panels.helpOverlayOpen);
}
