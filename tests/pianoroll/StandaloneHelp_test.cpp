#include "StandaloneRig.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "pianoroll/panels/HelpOverlay.h"
#include "pianoroll/panels/PreferencesEnvironment.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <csignal>

// The Help overlay in the built program on the test display: the top bar's help element opens it,
// "Show on Startup" is saved in the settings file, "ALL SHORTCUTS" turns it into the shortcut list.
// Where the program draws the overlay comes from an editor of the same size made here.

using namespace standalone;

namespace
{
    // Pixels of two pictures that differ by more than 60 (summed over the channels), per thousand.
    int differingPerMille (const juce::Image& a, juce::Rectangle<int> inA, const juce::Image& b, juce::Rectangle<int> inB)
    {
        int n = 0, all = 0;
        for (int y = 0; y < inA.getHeight(); ++y)
            for (int x = 0; x < inA.getWidth(); ++x)
            {
                const auto c = a.getPixelAt (inA.getX() + x, inA.getY() + y), d = b.getPixelAt (inB.getX() + x, inB.getY() + y);
                n += std::abs (c.getRed() - d.getRed()) + std::abs (c.getGreen() - d.getGreen()) + std::abs (c.getBlue() - d.getBlue()) > 60 ? 1 : 0;
                ++all;
            }
        return all > 0 ? n * 1000 / all : 1000;
    }

    // The editor here as a picture, the Help overlay's fade-in over.
    juce::Image pictureOf (QuillotoneAudioProcessorEditor& editor)
    {
        settle (editor);
        editor.getPianoRoll().getState().helpOpenedAt = 0;
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }

    bool savedShowOnStartup (bool& value)
    {
        const auto parsed = juce::JSON::parse (AppSettings::getSettingsFile());
        if (!parsed.hasProperty ("showQuickStartOnOpen"))
            return false;
        value = (bool) parsed.getProperty ("showQuickStartOnOpen", false);
        return true;
    }
} // namespace

TEST (StandaloneHelp, TheHelpElementOpensTheOverlayAndItsPressesReachTheProgram)
{
    auto state = freshProgramState();
    ASSERT_TRUE (writeStartState (state));
    ToolCatalog::instance().resetToDefaults();
    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.showQuickStartOnOpen = false;
    ASSERT_TRUE (settings.save());

    RunningProgram run ("standalone-help");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const Mirror mirror (state);
    auto& editor = *mirror.editor;
    auto& roll = editor.getPianoRoll();
    auto& panels = roll.getPanels();
    const ScreenMap screen (editor, run.bounds);
    const auto toScreen = [&] (juce::Point<float> inRoll) { return screen.contentOrigin + editor.getLocalPoint (&roll, inRoll).roundToInt(); };
    const auto inImage = [&] (juce::Rectangle<float> inRoll)
    { return editor.getLocalArea (&roll, inRoll.getSmallestIntegerContainer()) + screen.contentOrigin - run.bounds.getPosition(); };

    // Here: the overlay as the program will draw it.
    const auto closedHere = pictureOf (editor);
    const auto help = panels.topBar[quillotone::TopBarElement::help];
    ASSERT_FALSE (help.isEmpty());
    panels.helpOverlayOpen = true;
    // The tab a program opens the overlay on first, whatever an earlier test here chose.
    quillotone::help::selectedTab() = 0;
    const auto openHere = pictureOf (editor);
    const auto card = panels.help.panel;
    ASSERT_FALSE (card.isEmpty());
    const auto startup = panels.help.startup, shortcuts = panels.help.shortcuts;
    const auto cardHere = editor.getLocalArea (&roll, card.getSmallestIntegerContainer());
    ASSERT_GT (differingPerMille (openHere, cardHere, closedHere, cardHere), 200) << "the overlay changes its area";

    const auto matches = [&] (const juce::Image& shot) { return differingPerMille (openHere, cardHere, shot, inImage (card)) < 40; };
    auto shot = run.captureUntil ([&] (const juce::Image& i) { return !matches (i); }, 2000);
    EXPECT_FALSE (matches (shot)) << "no overlay before the click";

    ASSERT_TRUE (run.clickAt (toScreen (help.getCentre())));
    shot = run.captureUntil (matches);
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("help-open.png"));
    testenv::X11Session::savePng (openHere, run.folder.getChildFile ("help-here.png"));
    ASSERT_TRUE (matches (shot)) << "the program shows no Help overlay; see " << run.folder.getFullPathName();

    // "Show on Startup" is saved at once.
    ASSERT_TRUE (run.clickAt (toScreen (startup.getCentre())));
    bool saved = false;
    testenv::waitFor ([&] { return savedShowOnStartup (saved) && saved; }, [] { pump (20); });
    EXPECT_TRUE (saved) << "settings.json does not hold the switched value";

    // "ALL SHORTCUTS": the overlay closes and the shortcut list covers the roll.
    panels.helpOverlayOpen = false;
    quillotone::openShortcutList (panels, false);
    const auto listHere = pictureOf (editor);
    const auto rollHere = editor.getLocalArea (&roll, roll.getLocalBounds());
    const auto rollArea = rollHere + screen.contentOrigin - run.bounds.getPosition();
    ASSERT_TRUE (run.clickAt (toScreen (shortcuts.getCentre())));
    shot = run.captureUntil ([&] (const juce::Image& i) { return differingPerMille (listHere, rollHere, i, rollArea) < 40; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("all-shortcuts.png"));
    EXPECT_LT (differingPerMille (listHere, rollHere, shot, rollArea), 40) << "the shortcut list is not shown";

    ASSERT_TRUE (run.handled());
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

// With "showQuickStartOnOpen" on, the program brings the overlay up by itself; a press on a tab
// and on "Show on Startup" reach it, and the switched setting is in the settings file.
TEST (StandaloneHelp, TheOverlayOpensByItselfWhenShownOnStartup)
{
    auto state = freshProgramState();
    ASSERT_TRUE (writeStartState (state));
    ToolCatalog::instance().resetToDefaults();
    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.showQuickStartOnOpen = true;
    ASSERT_TRUE (settings.save());

    RunningProgram run ("standalone-help-start");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    settings.showQuickStartOnOpen = false; // the editor here opens nothing by itself
    const Mirror mirror (state);
    // Back on here: the box shows ticked as in the program, and should this process save its
    // settings, the file would say "on" rather than hide what the program wrote.
    settings.showQuickStartOnOpen = true;
    auto& editor = *mirror.editor;
    auto& roll = editor.getPianoRoll();
    auto& panels = roll.getPanels();
    const ScreenMap screen (editor, run.bounds);
    const auto toScreen = [&] (juce::Point<float> inRoll) { return screen.contentOrigin + editor.getLocalPoint (&roll, inRoll).roundToInt(); };
    const auto inImage = [&] (juce::Rectangle<float> inRoll)
    { return editor.getLocalArea (&roll, inRoll.getSmallestIntegerContainer()) + screen.contentOrigin - run.bounds.getPosition(); };

    pictureOf (editor);
    panels.helpOverlayOpen = true;
    quillotone::help::selectedTab() = 0;
    const auto openHere = pictureOf (editor);
    const auto card = panels.help.panel;
    const auto cardHere = editor.getLocalArea (&roll, card.getSmallestIntegerContainer());
    const auto synth = panels.help.tabs.at (4), startup = panels.help.startup;
    const auto matches = [&] (const juce::Image& shot) { return differingPerMille (openHere, cardHere, shot, inImage (card)) < 40; };
    auto shot = run.captureUntil (matches);
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("opened-by-itself.png"));
    ASSERT_TRUE (matches (shot)) << "the overlay did not open by itself; see " << run.folder.getFullPathName();

    // The Synth tab: the overlay shows its lines (the card one row shorter, as here).
    quillotone::help::selectedTab() = 4;
    const auto synthHere = pictureOf (editor);
    const auto synthCard = panels.help.panel;
    const auto synthCardHere = editor.getLocalArea (&roll, synthCard.getSmallestIntegerContainer());
    ASSERT_TRUE (run.clickAt (toScreen (synth.getCentre())));
    shot = run.captureUntil ([&] (const juce::Image& i) { return differingPerMille (synthHere, synthCardHere, i, inImage (synthCard)) < 40; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("synth-tab.png"));
    EXPECT_LT (differingPerMille (synthHere, synthCardHere, shot, inImage (synthCard)), 40) << "the Synth tab is not shown";

    // "Show on Startup" sits lower on the shorter card: its place on the Synth tab.
    ASSERT_TRUE (run.clickAt (toScreen (panels.help.startup.getCentre())));
    bool saved = true;
    testenv::waitFor ([&] { return savedShowOnStartup (saved) && !saved; }, [] { pump (20); });
    ASSERT_FALSE (saved) << "settings.json still shows the overlay on startup";
    (void) startup;
    EXPECT_TRUE (run.waitForLog ("quick start shown"));

    ASSERT_TRUE (run.handled());
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    ASSERT_TRUE (savedShowOnStartup (saved));
    EXPECT_FALSE (saved) << "quitting wrote the setting back on";

    // Started again with that settings file: the moment the overlay would come has passed (the
    // program says so in its log) and the window shows no overlay.
    RunningProgram again ("standalone-help-restart");
    ASSERT_TRUE (again.start()) << again.log.loadFileAsString();
    ASSERT_TRUE (again.waitForLog ("quick start not shown")) << again.log.loadFileAsString();
    ASSERT_TRUE (again.handled());
    const auto inAgain = [&] (juce::Rectangle<float> inRoll)
    {
        const ScreenMap there (editor, again.bounds);
        return editor.getLocalArea (&roll, inRoll.getSmallestIntegerContainer()) + there.contentOrigin - again.bounds.getPosition();
    };
    shot = again.captureUntil ([&] (const juce::Image& i) { return i.isValid(); });
    testenv::X11Session::savePng (shot, again.folder.getChildFile ("after-restart.png"));
    EXPECT_GT (differingPerMille (openHere, cardHere, shot, inAgain (card)), 200) << "the overlay came up again; see "
                                                                                    << again.folder.getFullPathName();
    EXPECT_FALSE (again.log.loadFileAsString().contains ("quick start shown"));
    again.program->signal (SIGTERM);
    EXPECT_EQ (again.program->waitForExit (testenv::waitCeilingMs), 0) << again.log.loadFileAsString();
}
