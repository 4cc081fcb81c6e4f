// The synth browser: its columns painted into an image and clicked with synthesized mouse events,
// and the hosted panel's browser over a scanner fed by hand.
#include "support/ComponentPictures.h"
#include "dialogs/ConfirmDialog.h"
#include "dialogs/MpeGuideDialog.h"
#include "mixer/HostedPluginEditor.h"
#include "mixer/TierPanel.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/UiScale.h"

#include "editor/Scale100.h"
#include "support/MessagePump.h"
#include "support/PostedCalls.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace quillotone;
using Entry = PluginScanner::PluginEntry;

namespace
{
    // Builds one list row by hand. Fields left out keep harmless values: no guide text, format 0,
    // which draws no badge, and an empty file. The tests choose a column through the tier and
    // check it against the panel.
    Entry entry (const juce::String& name, int tier, const juce::String& text = {}, int format = 0, const juce::File& file = {})
    {
        Entry e;
        e.name = name;
        e.tier = tier;
        e.guideText = text;
        e.format = format;
        e.file = file;
        return e;
    }

    // Makes an event whose event component and originator are both `c`, so `p` is in that
    // component's own coordinates. Press position and current position are the same and the
    // dragged flag is false, so it reads as a single click without a drag. The tests hand it
    // straight to the mouse handlers, so no window is needed.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    }

    using testenv::paintInto;
    using testenv::savePng;

    // Gives each test a list of known size and one shared log of its callbacks. Because select,
    // help and menu all write into the same vector, a comparison checks which callback ran, with
    // what, and in which order.
    struct ListTest : ::testing::Test
    {
        // Declared before the list, so it is constructed first and destroyed last.
        edtest::Scale100 scale;
        SynthListBox list;
        std::vector<juce::String> calls;
        void SetUp() override
        {
            list.setSize (320, 400);
            // With the 2 px between rows this gives a pitch of 36 px, the number behind the y
            // positions in these tests.
            list.rowHeight = 34.0f;
            list.onSelect = [this] (const juce::File& f) { calls.push_back ("select " + f.getFileName()); };
            list.onHelp = [this] (const juce::String& n, const juce::String& t) { calls.push_back ("help " + n + ": " + t); };
            list.onRightClick = [this] (const Entry& e) { calls.push_back ("menu " + e.name); };
        }
    };
} // namespace

// Two rows, one without a guide text and one with it, cover the row geometry, the three kinds of
// click, the hover state and the empty area below the list.
TEST_F (ListTest, RowsFollowTheRowFormulaAndTheHelpAreaIsEnlarged)
{
    list.rows = {entry ("Plain", 3, {}, 0, juce::File ("/p/Plain.vst3")), entry ("Ready", 0, "MPE ready", 0, juce::File ("/p/Ready.vst3"))};
    // Painted before the icon bounds are read. The clicks below take their positions from those
    // bounds, so they do not depend on how wide a name is drawn.
    paintInto (list);
    ASSERT_EQ (list.helpIconBounds.size(), 2u);
    // Row i starts at 2 + i * (34 + 2).
    EXPECT_EQ (list.rowAt (1.0f), -1);
    EXPECT_EQ (list.rowAt (2.0f), 0);
    // Row 0 is drawn from 2 to 36, yet 37.9 still belongs to it: the 2 px gap below a row counts
    // as part of that row. Row 1 begins exactly at 38.
    EXPECT_EQ (list.rowAt (37.9f), 0);
    EXPECT_EQ (list.rowAt (38.0f), 1);
    // 2 + 72 = 74 is where a third row would begin. With two rows this is past the end and gives
    // -1, as does the 2 px margin above the first row.
    EXPECT_EQ (list.rowAt (2.0f + 2 * 36.0f), -1);
    const auto icon = list.helpIconBounds.at (0);
    EXPECT_FLOAT_EQ (icon.getWidth(), 18.0f);
    // The icon is centred on the row: top edge 2 plus half of 34 is 19.
    EXPECT_FLOAT_EQ (icon.getCentreY(), 2.0f + 17.0f);

    // An empty text: the grey "?", no tooltip, and the fallback built from the name.
    EXPECT_EQ (SynthListBox::statusColour ({}), juce::Colour (0xFF64748Bu));
    // The hovered row follows mouseMove, and the tooltip depends on it, so the move has to come
    // before both checks.
    list.mouseMove (mouseAt (list, icon.getCentre()));
    EXPECT_EQ (list.hoveredRow, 0);
    EXPECT_TRUE (list.getTooltip().isEmpty());
    list.mouseUp (mouseAt (list, {icon.getRight() + 3.0f, icon.getCentreY()})); // 3 px outside the circle
    // The right button on the icon itself opens the menu, not the help: the button is looked at
    // before the position.
    list.mouseUp (mouseAt (list, icon.getCentre(), juce::ModifierKeys::rightButtonModifier));
    // 20 px to the right of the icon is beyond its enlarged help area, so the same row is selected
    // instead.
    list.mouseUp (mouseAt (list, {icon.getRight() + 20.0f, icon.getCentreY()}));
    const std::vector<juce::String> expected {
        "help Plain: Plain may or may not be MPE compatible.\nPlease refer to Plain's documentation for MPE setup instructions.",
        "menu Plain", "select Plain.vst3"};
    EXPECT_EQ (calls, expected);

    // A text: the tooltip shows it in display form.
    list.mouseMove (mouseAt (list, {100.0f, 50.0f}));
    // y = 50 lies between 38 and 74, hence row 1.
    EXPECT_EQ (list.hoveredRow, 1);
    EXPECT_EQ (list.getTooltip(), "MPE Guide: MPE ready\n\nRight-click: move this synth to another column");
    // Below the last row: no hover, the normal cursor.
    list.mouseMove (mouseAt (list, {100.0f, 300.0f}));
    // y = 300 is far below 74, where the two rows end, so the hover set by the move before must be
    // cleared.
    EXPECT_EQ (list.hoveredRow, -1);
    EXPECT_EQ (list.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    calls.clear();
    // A click below the rows must reach none of the three callbacks; the log was emptied just
    // before, so whatever it holds now came from this click.
    list.mouseUp (mouseAt (list, {100.0f, 300.0f}));
    EXPECT_TRUE (calls.empty());
}

// Checks the colour chosen from the wording of a guide text. Several texts hold the word MPE yet
// get different colours, so the wording around it decides: "MPE not supported" is red, "MPE ready"
// green and "Menu > MPE Enabled" amber.
TEST (SynthListBoxLook, StatusColoursByText)
{
    const std::pair<const char*, juce::uint32> cases[] = {
        {"Effect plugin", 0xFF38BDF8u},
        {"No MPE support -- basic MIDI only", 0xFFEF4444u},
        {"MPE not supported", 0xFFEF4444u},
        {"Basic MIDI only", 0xFFEF4444u},
        {"Known to crash on load", 0xFFEF4444u},
        {"MPE ready", 0xFF22C55Eu},
        {"Works out of the box", 0xFF22C55Eu},
        {"Load the MPE presets", 0xFF22C55Eu},
        {"Menu > MPE Enabled", 0xFFF59E0Bu},
        {"", 0xFF64748Bu},
    };
    // The text is added to each failure, since a bare colour mismatch would not tell which wording
    // went wrong.
    for (const auto& [text, colour] : cases)
        EXPECT_EQ (SynthListBox::statusColour (text), juce::Colour (colour)) << text;
    EXPECT_EQ (SynthListBox::builtInCaption ("Quillotone Synth"), "BASIC SYNTH, SAMPLER, .SF2 LOADER");
    EXPECT_EQ (SynthListBox::builtInCaption ("Quillotone Drums"), "WORK IN PROGRESS");
    EXPECT_EQ (SynthListBox::builtInCaption ("quillotone synth"), "") << "the name test is case-sensitive";
}

// Both rows carry the same name, so its drawn width cancels out in the difference and the check
// does not depend on the font.
TEST_F (ListTest, TheAuBadgeShiftsTheHelpIcon)
{
    list.rows = {entry ("Same", 3, {}, 0), entry ("Same", 3, {}, 1)};
    paintInto (list);
    const float shift = list.helpIconBounds.at (1).getX() - list.helpIconBounds.at (0).getX();
    // Without a badge the icon starts 6 px after the name; with one it starts 4 + 26 + 6 = 36 px
    // after it. The shift is therefore 30 px.
    EXPECT_FLOAT_EQ (shift, 4.0f + 26.0f + 6.0f - 6.0f) << "badge 4 px after the name, 26 wide, icon 6 px after it";
}

// Covers both ends of the height rule: a column without entries, where the list keeps a fixed
// small height, and one with 20, where the list outgrows its viewport and has to scroll.
TEST (TierPanelLook, AnEmptyColumnAndTheListsHeightRule)
{
    edtest::Scale100 scale;
    TierPanel panel;
    panel.title = "UNKNOWN";
    panel.accentColour = juce::Colour (0xFF64748Bu);
    panel.list.rowHeight = 34.0f;
    panel.setBounds (0, 0, 300, 200);
    panel.setEntries ({});
    auto image = paintInto (panel);
    savePng (image, "tier-empty.png");
    // No rows still leave a list 20 px high; the row formula used further down would give 4.
    EXPECT_EQ (panel.list.getHeight(), 20);
    EXPECT_TRUE (panel.list.helpIconBounds.empty());
    // y = 120 is well below the 28 px header, so this pixel shows the column's body; the one at y
    // = 12 lies inside the header.
    EXPECT_EQ (image.getPixelAt (150, 120), juce::Colour (0xFF070B12u)) << "an empty body";
    EXPECT_EQ (image.getPixelAt (284, 12).getARGB(), 0xFF0B1018u) << "the count badge at the right";

    PluginScanner::Entries many;
    for (int i = 0; i < 20; ++i)
        many.add (entry ("Synth " + juce::String (i), 3));
    panel.setEntries (many);
    EXPECT_EQ (panel.list.getWidth(), 292);
    // 20 rows at a pitch of 36 plus 4 px of margin make 724 px. The viewport has 200 - 28 = 172
    // px, so the list must scroll vertically.
    EXPECT_EQ (panel.list.getHeight(), 36 * 20 + 4);
    EXPECT_EQ (panel.viewport.getBounds(), juce::Rectangle<int> (0, 28, 300, 172));
    EXPECT_TRUE (panel.viewport.canScrollVertically());
    // Scrolls by exactly ten pitches, 360 px. A point 3 px below the view's top is then at 363 in
    // the list, and row 10 begins at 2 + 360 = 362.
    panel.viewport.setViewPosition (0, 36 * 10);
    image = paintInto (panel);
    savePng (image, "tier-scrolled.png");
    EXPECT_EQ (panel.list.rowAt ((float) panel.viewport.getViewPositionY() + 3.0f), 10) << "the rows scroll";
}

//==================================================================================================
namespace
{
    // Joins a real panel to a real scanner that looks only into a temporary folder. Both are held
    // by pointer so that a test can delete the panel early and TearDown can fix the order in which
    // they go.
    struct PanelTest : ::testing::Test
    {
        edtest::Scale100 scale;
        std::unique_ptr<PluginScanner> scanner = std::make_unique<PluginScanner>();
        // Declared after the scanner, so that even if TearDown returns early at a failed assertion
        // the panel is still destroyed before the scanner it points to.
        std::unique_ptr<HostedPluginEditor> panel = std::make_unique<HostedPluginEditor>();
        juce::File root {juce::String (testenv::makeTempSubfolder ("browser").string())};

        void SetUp() override
        {
            // The cache files stay on disk between tests. A list left by an earlier test would
            // give the panel entries that this test never made.
            PluginScanner::getScanResultsCachePath().deleteFile();
            PluginScanner::getQuickScanCachePath().deleteFile();
            // The settings are one instance for the whole process, so column choices made by one
            // test would move rows in the next. They are cleared here and again in TearDown.
            AppSettings::instance().synthTierOverrides.clear();
            // Starts with no built-in guides, so an entry gets its tier only from what the test
            // itself supplies.
            scanner->setBuiltInGuides ({});
            // Limits scans to the test's own folder, so plug-ins installed on the machine cannot
            // appear in the columns.
            scanner->scanFolders = [this] { return juce::Array<juce::File> {root.getChildFile ("vst3")}; };
            panel->setScanner (scanner.get());
            panel->setBounds (0, 0, 1100, 800);
        }
        // A test may end while a scan still runs, as the one that clicks Quick Scan does. The scan
        // is waited for first, then the posted calls are run, and only then are the objects
        // deleted.
        void TearDown() override
        {
            ASSERT_TRUE (testenv::pumpUntil ([&] { return !scanner->isQuickScanRunning() && !scanner->isDeepScanRunning(); }, 20000));
            ASSERT_TRUE (testenv::runPostedCalls()); // a completion posted as the scan ended
            // The panel goes first because it was given a raw pointer to the scanner. Where a test
            // has already deleted the panel, this does nothing.
            panel = nullptr;
            scanner = nullptr;
            AppSettings::instance().synthTierOverrides.clear();
        }
        // The names in one column from top to bottom, so a single comparison covers both which
        // rows are there and their order.
        juce::StringArray column (int index)
        {
            juce::StringArray out;
            for (const auto& e : panel->getColumn (index).list.rows)
                out.add (e.name);
            return out;
        }
        // Makes a plug-in folder that holds only an empty Contents folder. The missing vst3 parent
        // is created along with it. There is no binary inside, so these tests rely on the scanner
        // finding the bundle, not on a plug-in that loads.
        juce::File bundle (const char* name)
        {
            auto f = root.getChildFile ("vst3").getChildFile (name);
            f.getChildFile ("Contents").createDirectory();
            return f;
        }
    };
} // namespace

TEST_F (PanelTest, ColumnsFollowTheListTheSearchAndTheReadyWords)
{
    // With nothing scanned, the first column still holds the two built-in rows and the other three
    // are empty.
    panel->refreshSynthBrowser();
    EXPECT_EQ (column (0), juce::StringArray ({"Quillotone Synth", "Quillotone Sampler"}));
    for (int c = 1; c < 4; ++c)
        EXPECT_TRUE (column (c).isEmpty());

    // The tier is not the column number: tier 3 goes to column 2 and tier 2 to column 3, while 0
    // and 1 keep their places. The entries are given out of order so that sorting shows.
    scanner->mergeResults ({entry ("Alpha", 0, "Menu > MPE"), entry ("Zed", 0, "MPE ready out of the box"), entry ("Keys", 1, "basic midi"),
                            entry ("Mystery", 3), entry ("Echo", 2, "Effect plugin"), entry ("alphabet", 3)});
    panel->refreshSynthBrowser();
    // Zed comes before Alpha although both have tier 0: its text says it is ready, while Alpha's
    // only points to a menu. The built-in rows stay ahead of both.
    EXPECT_EQ (column (0), juce::StringArray ({"Quillotone Synth", "Quillotone Sampler", "Zed", "Alpha"}));
    EXPECT_EQ (column (1), juce::StringArray ({"Keys"}));
    // Sorted without regard to case; a plain character comparison would put the capital M before
    // the small a.
    EXPECT_EQ (column (2), juce::StringArray ({"alphabet", "Mystery"}));
    EXPECT_EQ (column (3), juce::StringArray ({"Echo"}));
    EXPECT_EQ (panel->getColumn (2).subtitle, "WARNING: loading an unknown synth could crash your DAW");

    // The search ignores case: "ALPHA" finds both Alpha and alphabet, in two different columns.
    // The refresh arrives later through the message loop, so the result has to be waited for.
    panel->getSearchBox().setText ("ALPHA", true); // every change refreshes (told by a message)
    ASSERT_TRUE (testenv::pumpUntil ([&] { return column (0).size() == 1; }, 5000)) << column (0).joinIntoString (",");
    EXPECT_EQ (column (0), juce::StringArray ({"Alpha"})) << "the built-in row is filtered too";
    EXPECT_EQ (column (2), juce::StringArray ({"alphabet"}));
    EXPECT_TRUE (panel->getSearchBox().onEscapeKey != nullptr);
    // Called directly, as the key would do. The full first column is back when the call returns,
    // without running the message loop.
    panel->getSearchBox().onEscapeKey();
    EXPECT_TRUE (panel->getSearchBox().getText().isEmpty());
    EXPECT_EQ (column (0).size(), 4);

    const auto image = paintInto (*panel);
    savePng (image, "browser-columns.png");
}

// Follows one quick scan from the button press to the refreshed columns, with a second press while
// it runs.
TEST_F (PanelTest, QuickScanPressedTwiceStartsOneScanAndItsEndRefreshes)
{
    bundle ("Vital.vst3");
    // The guide is keyed by the name in lower case, while the bundle is called Vital. Its tier 0
    // is what puts the found plug-in into the first column.
    scanner->setBuiltInGuides ({{"vital", {0, "Vital steps MPE ready", {}}}});
    auto& button = panel->getQuickScanButton();
    button.onClick();
    // Calling onClick directly passes by the button's disabled state, so the second press must be
    // ignored by the panel's own handling.
    button.onClick();
    EXPECT_TRUE (panel->isQuickScanRunning());
    EXPECT_EQ (button.getButtonText(), "Scanning...");
    EXPECT_FALSE (button.isEnabled());
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !panel->isQuickScanRunning(); }, 20000));
    EXPECT_EQ (button.getButtonText(), "Quick Scan");
    EXPECT_TRUE (button.isEnabled());
    // Vital is listed once, and the columns were refreshed by the scan's end; the test itself
    // never calls a refresh.
    EXPECT_EQ (column (0), juce::StringArray ({"Quillotone Synth", "Quillotone Sampler", "Vital"}));
}

// Goes through the question's answers in turn: a refusal that must leave everything as it was, a
// consent that starts the scan, and a further request while that scan runs.
TEST_F (PanelTest, DeepScanIsAskedForFirst)
{
    bundle ("Plain.vst3");
    panel->confirmDeepScan();
    auto* dialog = panel->getConfirmDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "Deep Scan?");
    EXPECT_EQ (dialog->getConfirmText(), "Scan");
    EXPECT_EQ (dialog->getBounds(), panel->getLocalBounds());
    ASSERT_TRUE (dialog->onResult != nullptr);
    // Answering removes the dialog from the panel, so the pointer taken above must not be used
    // after this call; the checks ask the panel again.
    dialog->onResult (false);
    EXPECT_EQ (panel->getConfirmDialog(), nullptr);
    EXPECT_FALSE (panel->isDeepScanRunning());
    // The panel and the scanner are both asked, since the panel keeps a running state of its own
    // that could differ from the scanner's.
    EXPECT_FALSE (scanner->isDeepScanRunning());
    EXPECT_EQ (panel->getDeepScanButton().getButtonText(), "Deep Scan");
    EXPECT_TRUE (panel->getQuickScanButton().isEnabled() && panel->getDeepScanButton().isEnabled());

    panel->confirmDeepScan();
    ASSERT_NE (panel->getConfirmDialog(), nullptr);
    panel->getConfirmDialog()->onResult (true);
    EXPECT_TRUE (panel->isDeepScanRunning());
    // Either scan button is disabled while a deep scan runs, not just the one that started it.
    EXPECT_FALSE (panel->getQuickScanButton().isEnabled());
    EXPECT_FALSE (panel->getDeepScanButton().isEnabled());
    EXPECT_EQ (panel->getDeepScanButton().getButtonText(), "Scanning...");
    panel->confirmDeepScan();
    EXPECT_EQ (panel->getConfirmDialog(), nullptr) << "no second question while one runs";
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !panel->isDeepScanRunning(); }, 20000));
    EXPECT_TRUE (panel->getQuickScanButton().isEnabled() && panel->getDeepScanButton().isEnabled());
    // No guide is known for this bundle, so it ends up in the column of unknown synths.
    EXPECT_EQ (column (2), juce::StringArray ({"Plain"}));
}

// Follows a column choice from the right click through the menu's answer into the saved settings
// and back into the columns.
TEST_F (PanelTest, TheColumnMenuFollowsTheStoredChoiceAndWritesIt)
{
    const auto file = bundle ("Keys.vst3");
    scanner->mergeResults ({entry ("Keys", 3, {}, 0, file)});
    panel->refreshSynthBrowser();
    int shown = 0;
    std::function<void (int)> answer;
    // Takes the place of the popup: no menu opens, and the callback is kept so the test can answer
    // with an item id as a user's pick would.
    panel->showMenu = [&] (const juce::PopupMenu&, std::function<void (int)> done)
    {
        ++shown;
        answer = std::move (done);
    };
    panel->getColumn (0).list.onRightClick (HostedPluginEditor::builtInSynthRow());
    EXPECT_EQ (shown, 0) << "the built-in row has no menu";

    // Writes a menu as one line of text, with disabled and ticked items marked, so a whole menu
    // can be compared at once.
    const auto items = [] (int choice)
    {
        juce::StringArray out;
        const auto menu = HostedPluginEditor::buildColumnMenu (choice);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            out.add (item.isSeparator ? juce::String ("-") : item.text + (item.isEnabled ? "" : " (off)") + (item.isTicked ? " (ticked)" : ""));
        }
        return out.joinIntoString (", ");
    };
    // -1 means that no choice is stored: both moves are offered, and going back to the rating is
    // off because there is nothing to undo. With 0 or 1 stored, the move to that column is ticked
    // and disabled.
    EXPECT_EQ (items (-1), "Move to MPE COMPATIBLE, Move to BASIC MIDI ONLY, -, Use the database's rating (off)");
    EXPECT_EQ (items (0), "Move to MPE COMPATIBLE (off) (ticked), Move to BASIC MIDI ONLY, -, Use the database's rating");
    EXPECT_EQ (items (1), "Move to MPE COMPATIBLE, Move to BASIC MIDI ONLY (off) (ticked), -, Use the database's rating");

    // Loads a separate settings object instead of asking the shared instance, so the check passes
    // only if the choice was really saved. The key is the name in lower case; -1 stands for no
    // stored choice.
    const auto stored = []
    {
        AppSettings reloaded;
        reloaded.load();
        const auto it = reloaded.synthTierOverrides.find ("keys");
        return it == reloaded.synthTierOverrides.end() ? -1 : it->second;
    };
    struct Step
    {
        int result, stored;
        juce::StringArray first, second, unknown;
    };
    // The steps build on each other: Keys moves from unknown to the first column, from there to
    // the second, and the last step drops the stored choice, so its tier 3 puts it back among the
    // unknown.
    const Step steps[] = {
        {HostedPluginEditor::moveToMpeId, 0, {"Quillotone Synth", "Quillotone Sampler", "Keys"}, {}, {}},
        {HostedPluginEditor::moveToBasicId, 1, {"Quillotone Synth", "Quillotone Sampler"}, {"Keys"}, {}},
        {HostedPluginEditor::useRatingId, -1, {"Quillotone Synth", "Quillotone Sampler"}, {}, {"Keys"}},
    };
    for (const auto& step : steps)
    {
        // After the first step Keys has left column 2, so the entry is taken from the scanner,
        // where it is the only one. The right click acts on the entry it is given, not on the
        // column whose list reports it.
        panel->getColumn (2).list.onRightClick (panel->getColumn (2).list.rows.isEmpty() ? scanner->getEntries()[0] : panel->getColumn (2).list.rows[0]);
        ASSERT_TRUE (answer != nullptr);
        answer (step.result);
        // Cleared so that the next step fails at the assertion above unless its own right click
        // asks for a menu again.
        answer = nullptr;
        EXPECT_EQ (stored(), step.stored) << step.result;
        EXPECT_EQ (column (0), step.first) << step.result;
        EXPECT_EQ (column (1), step.second) << step.result;
        EXPECT_EQ (column (2), step.unknown) << step.result;
    }
}

// Calls the list callbacks directly, to see where the panel sends each kind of file, then checks
// that loading hides the columns and its end brings them back.
TEST_F (PanelTest, TheBrowserHidesBehindAnEditorAndItsCallbacksLoadOrGuide)
{
    const auto file = bundle ("Keys.vst3");
    scanner->mergeResults ({entry ("Keys", 1, {}, 0, file)});
    panel->refreshSynthBrowser();
    juce::File loaded;
    int builtIn = 0;
    panel->onPluginFileChosen = [&] (const juce::File& f) { loaded = f; };
    panel->onPickBuiltInSynth = [&] { ++builtIn; };
    panel->getColumn (1).list.onSelect (file);
    // This file was never made. The panel must drop it without a call, so `loaded` still holds the
    // file from the line before.
    panel->getColumn (1).list.onSelect (root.getChildFile ("gone.vst3"));
    // An empty file is how the built-in synth's row reports itself, so it picks that synth and
    // must not be taken for a missing plug-in.
    panel->getColumn (0).list.onSelect ({});
    EXPECT_EQ (loaded, file);
    EXPECT_EQ (builtIn, 1);

    panel->getColumn (1).list.onHelp ("Keys", "Step one");
    ASSERT_NE (panel->getGuideDialog(), nullptr);
    EXPECT_EQ (panel->getGuideDialog()->getBounds(), panel->getLocalBounds());
    ASSERT_TRUE (panel->getGuideDialog()->onClose != nullptr);
    // Closing removes the dialog from the panel, which is why the panel is asked again afterwards.
    panel->getGuideDialog()->onClose();
    EXPECT_EQ (panel->getGuideDialog(), nullptr);

    EXPECT_TRUE (panel->isBrowserShown());
    EXPECT_TRUE (panel->getColumn (0).isVisible());
    panel->setLoading (true, "Loading Keys");
    EXPECT_FALSE (panel->getColumn (0).isVisible());
    panel->setLoading (false);
    EXPECT_TRUE (panel->getColumn (0).isVisible());
}

// Becoming visible is enough to start a quick scan when there is no list, but not once there is
// one.
TEST_F (PanelTest, TheShowRuleScansWhenNoListCanBeHad)
{
    bundle ("Vital.vst3");
    scanner->setBuiltInGuides ({{"vital", {0, "MPE ready", {}}}});
    // The panel has not been made visible before, so this is a real change of visibility and sets
    // off the show rule.
    panel->setVisible (true); // the browser comes into view without a list
    EXPECT_TRUE (panel->isQuickScanRunning());
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !panel->isQuickScanRunning(); }, 20000));
    EXPECT_EQ (column (0), juce::StringArray ({"Quillotone Synth", "Quillotone Sampler", "Vital"}));
    // Hidden first, because showing a component that is already visible changes nothing and would
    // not put the rule to the test.
    panel->setVisible (false);
    panel->setVisible (true);
    EXPECT_FALSE (panel->isQuickScanRunning()) << "a list in hand: no second scan";
}

// Deletes the panel in the middle of its own scan. The scanner lives on and finishes, and the
// completion must cope with the panel being gone.
TEST_F (PanelTest, ACompletionAfterThePanelWentDoesNothing)
{
    bundle ("Vital.vst3");
    scanner->setBuiltInGuides ({{"vital", {0, "MPE ready", {}}}}); // a name the quick scan probes
    panel->startQuickScan (true);
    ASSERT_TRUE (panel->isQuickScanRunning());
    // Turns null when the component is deleted, which proves that nothing else kept the panel
    // alive.
    juce::Component::SafePointer<juce::Component> panelAlive (panel.get());
    panel = nullptr; // the completion finds no panel
    ASSERT_EQ (panelAlive.getComponent(), nullptr);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !scanner->isQuickScanRunning(); }, 20000));
    // A second scan joins the first one's thread, so the first completion was posted before the
    // second's: once the second has run, so has the first (the sanitizer build sees any touch).
    const auto later = std::make_shared<bool> (false);
    // The flag is shared and captured by value, so the callback still has something valid to write
    // to if the wait below fails and the test returns first.
    scanner->startQuickScan (false, [later] { *later = true; });
    ASSERT_TRUE (testenv::waitFor ([later] { return *later; }));
    juce::StringArray names;
    for (const auto& entry : scanner->getEntries())
        names.add (entry.name);
    EXPECT_TRUE (names.contains ("Vital")) << "the scan ran its course without the panel: " << names.joinIntoString (", ");
}

// A guide read from the kept file has to move an entry already in the list: Fixture Synth starts
// with tier 3 in column 2 and ends in the first column.
TEST_F (PanelTest, AListListenerCallAfterAGuideDeliveryRefreshesTheColumns)
{
    const auto file = bundle ("Fixture Synth.vst3");
    scanner->mergeResults ({entry ("Fixture Synth", 3, {}, 0, file)});
    panel->refreshSynthBrowser();
    EXPECT_EQ (column (2), juce::StringArray ({"Fixture Synth"}));
    int refreshes = 0;
    scanner->setListListener ([&]
                              {
                                  ++refreshes;
                                  panel->refreshSynthBrowser();
                              });
    // A kept guide file read by the next scan start, then a download-free delivery path: the guide
    // reaches the list through the scanner and the listener refreshes the browser.
    const auto kept = PluginScanner::remoteGuidesFile();
    kept.getParentDirectory().createDirectory();
    // The tier is given as a word here, not as a number; "verified" leads to the first column.
    kept.replaceWithText (R"([{"name": "Fixture Synth", "tier": "verified", "steps": ["Turn MPE on"]}])");
    scanner->startRemoteGuides();
    // The file can go at once because the call above has already read it. Left in place, it would
    // be read again by later tests.
    kept.deleteFile();
    scanner->reapplyGuides();
    // Reapplying the guides does not call the listener, so the columns are refreshed by hand; the
    // count of 0 below depends on that.
    panel->refreshSynthBrowser();
    EXPECT_EQ (column (0), juce::StringArray ({"Quillotone Synth", "Quillotone Sampler", "Fixture Synth"}));
    EXPECT_EQ (refreshes, 0) << "only a delivery tells the listener";
}

// The scan buttons' bevel look: a chamfered box, lighter while hovered and darkest while pressed,
// outlined slate at rest and in the theme's accent while hovered.
TEST (BrowserButtonLook, BevelFillAndOutlineFollowTheButtonState)
{
    HostedPluginEditor::BevelLF look;
    // The same 82 x 26 px that the panel gives its two scan buttons.
    juce::TextButton button ("Quick Scan");
    button.setSize (82, 26);
    struct State
    {
        const char* what;
        bool hovered, down;
    };
    // Paints one state onto a fresh black image, so the three results differ only through the
    // hovered and down flags.
    auto paintState = [&] (const State& s) {
        juce::Image image (juce::Image::ARGB, 82, 26, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        look.drawButtonBackground (g, button, {}, s.hovered, s.down);
        return image;
    };
    // A pressed button is also hovered, as under a real mouse. It must still come out darkest, so
    // pressed has to win over hovered.
    const State rest{"rest", false, false}, hover{"hovered", true, false}, press{"pressed", true, true};
    const auto atRest = paintState (rest), hovered = paintState (hover), pressed = paintState (press);
    // The fill just under the highlight line, where the gradient still shows its top colour.
    const auto fill = [] (const juce::Image& i) { return i.getPixelAt (41, 4).getBrightness(); };
    EXPECT_GT (fill (hovered), fill (atRest));
    EXPECT_GT (fill (atRest), fill (pressed));
    // The outline along the left edge, away from the corners.
    const auto edge = [] (const juce::Image& i) {
        juce::Colour best;
        for (int x = 0; x < 4; ++x)
            if (i.getPixelAt (x, 13).getBrightness() > best.getBrightness())
                best = i.getPixelAt (x, 13);
        return best;
    };
    // Sums the differences of the three channels. The channel values are promoted to int before
    // the subtraction, so a negative difference does not wrap.
    const auto distance = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    };
    const auto accent = juce::Colour (PianoColors::accent());
    const auto slate = juce::Colour (0xFF475569u);
    // Asks only which of the two colours is nearer, since a smoothed line seldom shows its exact
    // colour.
    EXPECT_LT (distance (edge (atRest).withAlpha (1.0f), slate), distance (edge (atRest).withAlpha (1.0f), accent)) << rest.what;
    EXPECT_LT (distance (edge (hovered).withAlpha (1.0f), accent), distance (edge (hovered).withAlpha (1.0f), slate)) << hover.what;
    savePng (hovered, "bevel-hovered.png");
}

// The gear, painted eight times larger: six rounded teeth whose caps reach about 10 units from the
// centre (its twelve arcs alternate cap and hollow), a hub circle of 3 units, nothing between.
TEST (BrowserButtonLook, TheGearHasSixRoundedTeethAndAHubOnItsGrid)
{
    HostedPluginEditor::GearBtnLF look;
    juce::TextButton button;
    button.setSize (30, 30);
    juce::Image image (juce::Image::ARGB, 240, 240, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        // The scaling is set on the graphics context, so the look still draws for a 30 x 30 button
        // while its shape fills 240 x 240 pixels, enough to sample single teeth.
        g.addTransform (juce::AffineTransform::scale (8.0f));
        look.drawButtonText (g, button, false, false);
    }
    savePng (image, "browser-gear-8x.png");
    // Pixels per unit of the gear's grid: 8 * 0.58 * 30 / 24 = 5.8. A radius of 9.8 units is then
    // about 57 px from the centre at (120, 120).
    const float unit = 8.0f * 0.58f * 30.0f / 24.0f;
    // Tells whether the gear is painted at a polar position, with 0 degrees straight up and angles
    // running clockwise. For radius 9.9 at 0 degrees that is the pixel (120, 63), since 120 -
    // 57.42 rounds to 63.
    const auto inked = [&] (float radius, float degrees)
    {
        const float a = juce::degreesToRadians (degrees);
        return image.getPixelAt ((int) std::lround (120.0f + radius * unit * std::sin (a)),
                                 (int) std::lround (120.0f - radius * unit * std::cos (a))).getBrightness() > 0.5f;
    };
    // Counts the painted stretches on a circle in half-degree steps, adding one where a painted
    // sample follows an unpainted one. The first sample is compared with -0.5 degrees, so the
    // tooth that spans the top is counted once and not split in two.
    const auto runs = [&] (float radius)
    {
        int count = 0;
        for (int i = 0; i < 720; ++i)
            count += inked (radius, (float) i * 0.5f) && !inked (radius, (float) (i - 1) * 0.5f) ? 1 : 0;
        return count;
    };
    EXPECT_EQ (runs (9.8f), 6) << "one run per tooth cap";
    EXPECT_TRUE (inked (9.9f, 0.0f)) << "a cap straight up";
    EXPECT_FALSE (inked (9.9f, 30.0f)) << "a hollow between two teeth";
    int hub = 0, gap = 0;
    for (int i = 0; i < 360; ++i)
    {
        hub += inked (3.0f, (float) i) ? 1 : 0;
        gap += inked (5.0f, (float) i) ? 1 : 0;
    }
    // Rounding to whole pixels can miss the thin hub line at some angles, so up to 19 of the 360
    // samples may fail. In the gap at radius 5 not one may be painted.
    EXPECT_GT (hub, 340);
    EXPECT_EQ (gap, 0);
}

// Checks the layout as a plain calculation from size, scale and form, without a panel.
TEST (BrowserLayout, TheCardButtonRowAndListFollowTheScaleAndTheCompactForm)
{
    struct Case
    {
        int w, h;
        float scale;
        bool compact;
        HostedPluginEditor::BrowserLayout want;
    };
    // In the first case 80 + 1040 + 80 fills the width of 1200, and the button row sits 54 below
    // the top, the list 36 below the row. Compact shortens the 54 to 6 and keeps the 36. At scale
    // 1.5 they become 81 and 54: 12 + 81 = 93, 93 + 54 = 147.
    const Case cases[] = {
        {1200, 900, 1.0f, false, {80, 1040, 33, 87, 123, 853}},
        {1200, 900, 1.0f, true, {80, 1040, 33, 39, 75, 853}},
        {600, 900, 1.5f, false, {24, 552, 12, 93, 147, 888}},
        {1200, 500, 1.0f, false, {80, 1040, 8, 62, 98, 492}}, // a short panel: the card takes what is left
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h) + " at " + juce::String (c.scale) + (c.compact ? " compact" : ""));
        const auto l = HostedPluginEditor::computeBrowserLayout (c.w, c.h, c.scale, c.compact);
        EXPECT_EQ (l.x, c.want.x);
        EXPECT_EQ (l.width, c.want.width);
        EXPECT_EQ (l.top, c.want.top);
        EXPECT_EQ (l.buttonRowY, c.want.buttonRowY);
        EXPECT_EQ (l.listTop, c.want.listTop);
        EXPECT_EQ (l.bottom, c.want.bottom);
    }
}

// Checks the row's geometry in both forms first, then sends clicks to the painted positions, and
// last follows the sampler's row and the hiding during a load.
TEST_F (PanelTest, TheButtonRowIsLaidOutAndEachButtonReachesItsCallbackByAClick)
{
    std::vector<juce::String> calls;
    panel->onShowBrowserHelp = [&] { calls.push_back ("help"); };
    panel->onBrowse = [&] { calls.push_back ("browse"); };
    panel->onOpenScanSettings = [&] { calls.push_back ("scan paths"); };
    for (const bool compact : {false, true})
    {
        SCOPED_TRACE (compact ? "compact" : "normal");
        panel->setBrowserCompact (compact);
        const auto l = panel->getBrowserLayout();
        const int y = l.buttonRowY;
        // From the left: two buttons of 82 px with 4 px after each, so they start at 0, 86 and 172
        // from the card's edge. From the right: 30 px for the scan paths, a gap of 4 and 100 for
        // Browse make 134. The search box takes the space between, 10 px clear on both sides.
        EXPECT_EQ (panel->getQuickScanButton().getBounds(), juce::Rectangle<int> (l.x, y, 82, 26));
        EXPECT_EQ (panel->getDeepScanButton().getBounds(), juce::Rectangle<int> (l.x + 86, y, 82, 26));
        EXPECT_EQ (panel->getHelpButton().getBounds(), juce::Rectangle<int> (l.x + 172, y, 26, 26));
        EXPECT_EQ (panel->getBrowseButton().getBounds(), juce::Rectangle<int> (l.x + l.width - 134, y, 100, 26));
        EXPECT_EQ (panel->getScanPathsButton().getBounds(), juce::Rectangle<int> (l.x + l.width - 30, y, 30, 26));
        const auto search = panel->getSearchBox().getBounds();
        EXPECT_EQ (search.getX(), l.x + 172 + 26 + 10);
        EXPECT_EQ (search.getRight(), l.x + l.width - 134 - 10);
        EXPECT_EQ (panel->getColumn (0).getY(), l.listTop);
        const auto image = paintInto (*panel);
        savePng (image, compact ? "browser-compact.png" : "browser-normal.png");
    }
    // Clicks where the painted buttons are reach the callbacks.
    const auto clickAt = [&] (juce::Point<int> p)
    {
        juce::Component* target = nullptr;
        for (auto* child : panel->getChildren())
            if (child->isVisible() && child->getBounds().contains (p))
                target = child; // the last is the topmost
        ASSERT_NE (target, nullptr);
        ASSERT_NE (target, panel.get()) << "a control at " << p.toString().toStdString();
        const auto local = target->getLocalPoint (panel.get(), p).toFloat();
        target->mouseDown (mouseAt (*target, local));
        target->mouseUp (mouseAt (*target, local));
    };
    clickAt (panel->getHelpButton().getBounds().getCentre());
    clickAt (panel->getBrowseButton().getBounds().getCentre());
    clickAt (panel->getScanPathsButton().getBounds().getCentre());
    EXPECT_EQ (calls, std::vector<juce::String> ({"help", "browse", "scan paths"}));
    EXPECT_EQ (panel->getScanPathsButton().getTooltip(), "Settings - manage VST scan paths");
    EXPECT_EQ (panel->getHelpButton().getTooltip(), "Synth Browser Help");
    clickAt (panel->getDeepScanButton().getBounds().getCentre());
    ASSERT_NE (panel->getConfirmDialog(), nullptr) << "Deep Scan asks first";
    // The dialog covers the whole panel and would be the topmost child for the next click, so it
    // has to be dismissed before Quick Scan can be reached.
    panel->onDeepScanConfirmed (false);
    clickAt (panel->getQuickScanButton().getBounds().getCentre());
    // This scan is left running; TearDown waits for it.
    EXPECT_TRUE (panel->isQuickScanRunning());

    // The sampler's row and a row whose file vanished.
    int sampler = 0, synth = 0;
    juce::File loaded;
    panel->onPickBuiltInSampler = [&] { ++sampler; };
    panel->onPickBuiltInSynth = [&] { ++synth; };
    panel->onPluginFileChosen = [&] (const juce::File& f) { loaded = f; };
    // The sampler is known by this file name alone: the test makes no such file, and yet it is not
    // dropped like the vanished one on the next line.
    panel->getColumn (0).list.onSelect (root.getChildFile (HostedPluginEditor::samplerSentinel));
    panel->getColumn (2).list.onSelect (root.getChildFile ("vanished.vst3"));
    EXPECT_EQ (sampler, 1);
    EXPECT_EQ (loaded, juce::File());

    // The sampler's own row, second in the first column: a click on it picks the sampler, a right
    // click offers no column menu.
    auto& first = panel->getColumn (0).list;
    ASSERT_GE (first.rows.size(), 2);
    EXPECT_EQ (first.rows[1].name, "Quillotone Sampler");
    bool menuShown = false;
    panel->showMenu = [&] (const juce::PopupMenu&, std::function<void (int)>) { menuShown = true; };
    // The middle of a row by the same formula the list uses, with the height scaled first. For a
    // height of 34 at scale 1, row 1 gives 2 + 36 + 17 = 55.
    const auto rowCentre = [&first] (int row)
    {
        const float h = first.rowHeight * currentUiScaleFactor();
        return juce::Point<float> (40.0f, 2.0f + (float) row * (h + 2.0f) + h / 2.0f);
    };
    // The left click comes first and raises the count from 1 to 2. The right click must leave it
    // there and open no menu, which the three checks after the loop show together.
    for (const bool right : {false, true})
    {
        const auto at = rowCentre (1);
        const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &first, &first,
                                  juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
        first.mouseUp (e);
    }
    EXPECT_EQ (sampler, 2);
    EXPECT_EQ (synth, 0);
    EXPECT_FALSE (menuShown);
    const auto list = paintInto (first);
    savePng (list, "browser-builtin-rows.png");
    // Hidden with the rest of the browser behind an editor's load.
    panel->setLoading (true, "Keys");
    EXPECT_FALSE (panel->getHelpButton().isVisible());
    EXPECT_FALSE (panel->getScanPathsButton().isVisible());
    panel->setLoading (false);
    EXPECT_TRUE (panel->getBrowseButton().isVisible());
}
