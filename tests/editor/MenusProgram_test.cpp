// The header's pill and File menu in the real program: X11 clicks open the routing dialog over the
// editor, and File > New Workspace, confirmed, leaves a sketch without notes.
#include "editor/FakeWindowing.h"
#include "pianoroll/StandaloneRig.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    int countNear (const juce::Image& img, juce::Rectangle<int> r, juce::Colour c, int tolerance = 10)
    {
        int n = 0;
        for (int y = std::max (0, r.getY()); y < std::min (img.getHeight(), r.getBottom()); ++y)
            for (int x = std::max (0, r.getX()); x < std::min (img.getWidth(), r.getRight()); ++x)
            {
                const auto p = img.getPixelAt (x, y);
                if (std::abs (p.getRed() - c.getRed()) <= tolerance && std::abs (p.getGreen() - c.getGreen()) <= tolerance
                    && std::abs (p.getBlue() - c.getBlue()) <= tolerance)
                    ++n;
            }
        return n;
    }

} // namespace

TEST (MenusProgram, PillOpensRoutingAndNewWorkspaceClearsTheNotes)
{
    auto& s = standalone::testInterfaceSettings();
    s.showWhatsNewOnStartup = false;
    s.midiInputsChosen = true;
    ASSERT_TRUE (s.save());

    const juce::File sketchFolder (juce::String (testenv::makeTempSubfolder ("menus-program-sketch").string()));
    const auto sketch = sketchFolder.getChildFile ("three.qo");
    {
        QuillotoneAudioProcessor processor;
        for (int i = 0; i < 3; ++i)
            processor.getLiveSequence().addNote (60 + i, 2.0 * i, 1.0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (sketch.replaceWithData (state.getData(), state.getSize()));
    }
    standalone::RunningProgram run ("menus-program", {sketch.getFullPathName()});
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    standalone::StandaloneWindowing windowing;
    QuillotoneAudioProcessor processor;
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    standalone::pump (50);
    editor->setSize (run.bounds.getWidth(), run.bounds.getHeight());
    standalone::settle (*editor);
    const auto& place = editor->getHeaderPlacement();
    const auto origin = run.bounds.getPosition();
    auto captureUntil = [&] (const std::function<bool (const juce::Image&)>& ready) { return run.captureUntil (ready); };
    auto clickAt = [&] (juce::Point<int> p) { EXPECT_TRUE (run.clickAt (origin + p)) << "a click the program never handled"; };
    // The card of the routing dialog and of the confirmation, in the middle of the window.
    const auto middle = juce::Rectangle<int> (0, 0, 200, 120).withCentre (run.bounds.withZeroOrigin().getCentre());
    const juce::Colour routingCard (0xFF111827u);

    const auto cardPixels = [&] (const juce::Image& img) { return countNear (img, middle, routingCard, 2); };
    auto before = captureUntil ([&] (const juce::Image& img) { return img.getPixelAt (5, 5).getBrightness() > 0.0f; });
    testenv::X11Session::savePng (before, run.folder.getChildFile ("before.png"));
    const int cardBefore = cardPixels (before);
    EXPECT_LT (cardBefore, 2000);
    clickAt (place.pill.getCentre());
    auto routing = captureUntil ([&] (const juce::Image& img) { return cardPixels (img) > 12000; });
    testenv::X11Session::savePng (routing, run.folder.getChildFile ("routing-dialog.png"));
    EXPECT_GT (cardPixels (routing), 12000) << "the dialog's card covers the middle (" << cardBefore << " before), pill at "
                                            << place.pill.toString();
    // Its close cross, top right of the card.
    const auto card = juce::Rectangle<int> (560, 470).withCentre (run.bounds.withZeroOrigin().getCentre());
    clickAt ({card.getRight() - 16 - 14, card.getY() + 12 + 14});
    auto closed = captureUntil ([&] (const juce::Image& img) { return cardPixels (img) < 2000; });
    EXPECT_LT (cardPixels (closed), 2000);

    // File, then its first item ("New Workspace") by the keys, then the confirmation's own button
    // by Return.
    ASSERT_TRUE (standalone::pickFromMenu (run, place.file.getCentre(), 1)) << "the menu and its item";
    // The confirmation dims the roll.
    const juce::Rectangle<int> strip (300, 300, 300, 60);
    const auto brightness = [&] (const juce::Image& img)
    {
        double total = 0;
        for (int y = strip.getY(); y < strip.getBottom(); ++y)
            for (int x = strip.getX(); x < strip.getRight(); ++x)
                total += img.getPixelAt (x, y).getBrightness();
        return total / (strip.getWidth() * strip.getHeight());
    };
    const double open = brightness (before);
    auto confirm = captureUntil ([&] (const juce::Image& img) { return brightness (img) < open * 0.7; });
    testenv::X11Session::savePng (confirm, run.folder.getChildFile ("new-workspace-confirm.png"));
    EXPECT_LT (brightness (confirm), open * 0.7) << "the confirmation over the editor";
    x11.typeKey ("Return");
    auto done = captureUntil ([&] (const juce::Image& img) { return brightness (img) > open * 0.9; });
    testenv::X11Session::savePng (done, run.folder.getChildFile ("new-workspace-done.png"));

    // The gear's first item, "User Preferences...", draws its panel over the roll: its chosen
    // scale segment and ticked boxes light the middle in the accent green; a press outside the
    // panel closes it again.
    const auto centre = juce::Rectangle<int> (0, 0, 560, 420).withCentre (run.bounds.withZeroOrigin().getCentre());
    const auto greenPixels = [&] (const juce::Image& img)
    {
        int n = 0;
        for (int y = centre.getY(); y < centre.getBottom(); y += 2)
            for (int x = centre.getX(); x < centre.getRight(); x += 2)
            {
                const auto c = img.getPixelAt (x, y);
                n += (c.getGreen() > 140 && c.getRed() < 110 && c.getBlue() < 130) ? 1 : 0;
            }
        return n;
    };
    const int greenBefore = greenPixels (done);
    ASSERT_TRUE (standalone::pickFromMenu (run, place.settings.getCentre(), 1)) << "the menu and its item";
    auto preferences = captureUntil ([&] (const juce::Image& img) { return greenPixels (img) > greenBefore + 250; });
    testenv::X11Session::savePng (preferences, run.folder.getChildFile ("user-preferences.png"));
    EXPECT_GT (greenPixels (preferences), greenBefore + 250) << "the preferences panel over the roll";
    clickAt ({centre.getX() - 60, centre.getCentreY()});
    auto prefsClosed = captureUntil ([&] (const juce::Image& img) { return greenPixels (img) < greenBefore + 100; });
    EXPECT_LT (greenPixels (prefsClosed), greenBefore + 100) << "a press outside closes it";

    // The gear's third item, "Audio Settings...", opens a window of its own at 640 x 560.
    ASSERT_TRUE (standalone::pickFromMenu (run, place.settings.getCentre(), 3)) << "the menu and its item";
    // The dialog is made once with the framework's title bar and again with the system's, both
    // under this title: the first may be found in the moment before it goes, so the window is
    // looked up afresh until the one found stands at its full height.
    unsigned long audio = 0;
    ASSERT_TRUE (testenv::waitFor ([&]
                                   {
                                       audio = x11.waitForWindow ("Audio Settings  (MIDI: gear > MIDI Settings)",
                                                                  run.program->processId(), 0);
                                       return audio != 0u && x11.screenBounds (audio).getHeight() >= 560;
                                   },
                                   [] { standalone::pump (20); }))
        << "the audio settings window";
    const auto audioBounds = x11.screenBounds (audio);
    // The 640 x 560 content, with the room the program's window keeps for a system frame (none
    // is drawn without a window manager).
    EXPECT_GE (audioBounds.getWidth(), 640);
    EXPECT_LE (audioBounds.getWidth(), 660);
    EXPECT_GE (audioBounds.getHeight(), 560);
    EXPECT_LE (audioBounds.getHeight(), 600);
    // Its picture once painted: until then the screen shows the roll that was there.
    const auto under = prefsClosed.getClippedImage (audioBounds - origin);
    const auto differsFromUnder = [&] (const juce::Image& img)
    {
        int differ = 0;
        for (int y = 0; y < std::min (img.getHeight(), under.getHeight()); y += 4)
            for (int x = 0; x < std::min (img.getWidth(), under.getWidth()); x += 4)
            {
                const auto a = img.getPixelAt (x, y), b = under.getPixelAt (x, y);
                differ += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 30;
            }
        return differ;
    };
    const auto audioShot = run.captureUntil (audio, [&] (const juce::Image& img) { return differsFromUnder (img) > 1000; });
    testenv::X11Session::savePng (audioShot, run.folder.getChildFile ("audio-settings.png"));
    EXPECT_GT (differsFromUnder (audioShot), 1000) << "the audio settings drawn";

    editor = nullptr;
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    EXPECT_TRUE (standalone::savedNotes().empty()) << "the saved state holds no notes";
}

// A second launch with a sketch hands it to the running program, which asks what to take from it;
// Return takes everything and the roll shows the sketch's notes.
TEST (MenusProgram, ASketchHandedOverBySecondLaunchIsOpenedThroughTheDialog)
{
    auto& s = standalone::testInterfaceSettings();
    s.showWhatsNewOnStartup = false;
    s.midiInputsChosen = true;
    ASSERT_TRUE (s.save());

    const juce::File sketchFolder (juce::String (testenv::makeTempSubfolder ("handover-sketch").string()));
    const auto sketch = sketchFolder.getChildFile ("handed.qo");
    {
        QuillotoneAudioProcessor processor;
        for (int i = 0; i < 6; ++i)
            processor.getLiveSequence().addNote (60 + 2 * i, 1.0 * i, 2.0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (sketch.replaceWithData (state.getData(), state.getSize()));
    }
    standalone::RunningProgram run ("handover-program");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    // The roll's middle, where the dialog's card and later the notes show.
    const juce::Rectangle<int> strip (300, 300, 300, 60);
    const auto brightness = [&] (const juce::Image& img)
    {
        double total = 0;
        for (int y = strip.getY(); y < strip.getBottom(); ++y)
            for (int x = strip.getX(); x < strip.getRight(); ++x)
                total += img.getPixelAt (x, y).getBrightness();
        return total / (strip.getWidth() * strip.getHeight());
    };
    const auto before = run.captureUntil ([] (const juce::Image& img) { return img.getPixelAt (5, 5).getBrightness() > 0.0f; });
    testenv::X11Session::savePng (before, run.folder.getChildFile ("handover-before.png"));
    const double open = brightness (before);

    const auto secondLog = run.folder.getChildFile ("second.log");
    testenv::ChildProgram second (QUILLOTONE_STANDALONE_PATH, {sketch.getFullPathName()}, secondLog);
    ASSERT_TRUE (second.started());
    EXPECT_EQ (second.waitForExit (testenv::waitCeilingMs), 0) << secondLog.loadFileAsString();
    EXPECT_TRUE (testenv::waitForFileText (run.log, "asked how to open", testenv::waitCeilingMs)) << run.log.loadFileAsString();

    const auto asked = run.captureUntil ([&] (const juce::Image& img) { return brightness (img) < open * 0.7; });
    testenv::X11Session::savePng (asked, run.folder.getChildFile ("handover-dialog.png"));
    ASSERT_LT (brightness (asked), open * 0.7) << "the Open Sketch dialog over the editor";

    // Return goes to the dialog's card: a press on its title (which answers nothing) makes sure the
    // program's window has the keyboard, then Return.
    const int cardTop = (int)std::floor ((run.bounds.getHeight() - 367) * 0.45);
    const auto title = run.bounds.getPosition() + juce::Point<int> (run.bounds.getWidth() / 2, cardTop + 20);
    EXPECT_TRUE (run.clickAt (title));
    x11.typeKey ("Return");
    EXPECT_TRUE (run.handled());

    // The roll, once the dialog is gone, differs from the empty one where the notes are.
    const auto roll = juce::Rectangle<int> (200, 120, run.bounds.getWidth() - 260, run.bounds.getHeight() - 240);
    const auto changedPixels = [&] (const juce::Image& opened)
    {
        int changed = 0;
        for (int y = roll.getY(); y < roll.getBottom(); y += 2)
            for (int x = roll.getX(); x < roll.getRight(); x += 2)
            {
                const auto a = before.getPixelAt (x, y), b = opened.getPixelAt (x, y);
                changed += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 60 ? 1 : 0;
            }
        return changed;
    };
    const auto opened = run.captureUntil ([&] (const juce::Image& img) { return brightness (img) > open * 0.9 && changedPixels (img) > 200; });
    testenv::X11Session::savePng (opened, run.folder.getChildFile ("handover-opened.png"));
    EXPECT_GT (brightness (opened), open * 0.9) << "the dialog is gone";
    EXPECT_GT (changedPixels (opened), 200) << "the sketch's notes are drawn";

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    EXPECT_EQ (standalone::savedNotes().size(), 6u) << "Everything took the sketch's notes";
}

// The gear's "Change Design" in the real program opens the design panel; a click on its "125%"
// grows the window by 125 / 100 and the program stores the choice in its settings.
TEST (MenusProgram, ChangeDesignsUiScaleGrowsTheWindowByTheRatioAndIsSaved)
{
    auto& s = standalone::testInterfaceSettings();
    s.showWhatsNewOnStartup = false;
    s.midiInputsChosen = true;
    ASSERT_TRUE (s.save());
    standalone::RunningProgram run ("menus-ui-scale", {});
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    standalone::StandaloneWindowing windowing;
    QuillotoneAudioProcessor processor;
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    standalone::pump (50);
    editor->setSize (run.bounds.getWidth(), run.bounds.getHeight());
    standalone::settle (*editor);
    // "Change Design"'s place among the gear's items: the Downs that reach it.
    int downs = 0;
    for (const auto& entry : editor->buildSettingsMenu())
    {
        downs += entry.kind == PluginMenuEntry::Kind::item || entry.kind == PluginMenuEntry::Kind::submenu;
        if (entry.text == "Change Design")
            break;
    }
    // Where the twin's panel puts its footer's "125%".
    auto& roll = editor->getPianoRoll();
    roll.getPanels().designModalOpen = true;
    roll.createComponentSnapshot (roll.getLocalBounds());
    roll.createComponentSnapshot (roll.getLocalBounds());
    const auto& design = roll.getPanels().design;
    const auto segment = design.scaleSegments[2].toNearestInt() + roll.getPosition();
    const auto panel = design.panel.toNearestInt() + roll.getPosition();
    ASSERT_FALSE (segment.isEmpty());

    const auto before = run.captureUntil ([] (const juce::Image& img) { return img.getPixelAt (5, 5).getBrightness() > 0.0f; });
    const auto changedInPanel = [&] (const juce::Image& img)
    {
        int changed = 0;
        for (int y = panel.getY(); y < panel.getBottom(); y += 4)
            for (int x = panel.getX(); x < panel.getRight(); x += 4)
                changed += img.getPixelAt (x, y) != before.getPixelAt (x, y);
        return changed;
    };
    const int panelSamples = (panel.getWidth() / 4) * (panel.getHeight() / 4);
    ASSERT_TRUE (standalone::pickFromMenu (run, editor->getHeaderPlacement().settings.getCentre(), downs)) << "the menu and its item";
    const auto opened = run.captureUntil ([&] (const juce::Image& img) { return changedInPanel (img) > panelSamples / 2; });
    testenv::X11Session::savePng (opened, run.folder.getChildFile ("design-panel.png"));
    ASSERT_GT (changedInPanel (opened), panelSamples / 2) << "the design panel is drawn where the twin placed it";

    const auto size0 = x11.screenBounds (run.window);
    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + segment.getCentre()));
    EXPECT_TRUE (testenv::waitFor ([&] { return x11.screenBounds (run.window).getWidth() != size0.getWidth(); },
                                   [] { standalone::pump (20); }));
    // The height follows in the same resize; a moment may pass between the two reads.
    EXPECT_TRUE (testenv::waitFor ([&] { return std::abs (x11.screenBounds (run.window).getHeight() - size0.getHeight() * 5 / 4) <= 1; },
                                   [] { standalone::pump (20); }));
    const auto size1 = x11.screenBounds (run.window);
    EXPECT_NEAR (size1.getWidth(), size0.getWidth() * 1.25, 1.0) << size0.toString() << " -> " << size1.toString();
    EXPECT_NEAR (size1.getHeight(), size0.getHeight() * 1.25, 1.0) << size0.toString() << " -> " << size1.toString();
    const auto settingsFile = AppSettings::getSettingsFile();
    EXPECT_TRUE (testenv::waitFor ([&] { return (int) juce::JSON::parse (settingsFile).getProperty ("uiScale", 0) == 125; },
                                   [] { standalone::pump (20); }))
        << settingsFile.loadFileAsString();
    // The editor fills the grown window: its lower right corner drawn, no longer the empty ground.
    const auto grown = run.captureUntil ([&] (const juce::Image& img)
    {
        return img.getWidth() == size1.getWidth() && img.getPixelAt (img.getWidth() - 40, img.getHeight() - 60).getBrightness() > 0.02f;
    });
    testenv::X11Session::savePng (grown, run.folder.getChildFile ("ui-scale-125.png"));
    EXPECT_EQ (grown.getWidth(), size1.getWidth());
    EXPECT_GT (grown.getPixelAt (grown.getWidth() - 40, grown.getHeight() - 60).getBrightness(), 0.02f) << "the editor drawn over the grown window";

    editor = nullptr;
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
