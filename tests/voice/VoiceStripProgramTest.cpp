// The voice strip in the real standalone program on the test display: a right click on the
// header's mic shows the strip below the header, and an X11 drag on its gain knob turns the arc.
// Where to click comes from an in-process editor of the same size and scale.
#include "editor/voice/VoicePresetFile.h"
#include "pianoroll/StandaloneRig.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
    // Pixels near the theme's accent colour inside an area of a capture.
    int accentPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        const auto accent = juce::Colour (PianoColors::accent());
        int count = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += std::abs (c.getRed() - accent.getRed()) < 30 && std::abs (c.getGreen() - accent.getGreen()) < 30
                         && std::abs (c.getBlue() - accent.getBlue()) < 30;
            }
        return count;
    }
} // namespace

TEST (VoiceStripProgram, MicShowsTheStripAndADragTurnsTheKnob)
{
    ASSERT_TRUE (standalone::testInterfaceSettings().save());
    // The settings window's size is that of a program without voice presets: none that another
    // test of this process saved.
    const auto presets = quillotone::getVoicePresetsFolder (AppSettings::getDocumentsFolder());
    ASSERT_TRUE (!presets.exists() || presets.deleteRecursively());

    // The program's window up, painted by its editor corner to corner and settled.
    standalone::RunningProgram run ("voice-program");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto folder = run.folder;
    testenv::X11Session::savePng (x11.capture (run.window), folder.getChildFile ("program-start.png"));

    // The same editor in this process tells where the mic and, once shown, the knob are.
    standalone::StandaloneWindowing windowing;
    QuillotoneAudioProcessor processor;
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    standalone::pump (50);
    editor->setSize (run.bounds.getWidth(), run.bounds.getHeight());
    standalone::settle (*editor);
    const auto mic = editor->getHeaderPlacement().mic;
    ASSERT_FALSE (mic.isEmpty());
    EXPECT_FALSE (editor->getVoiceStrip().isVisible());
    const int rollTopBefore = editor->getPianoRoll().getY();
    editor->showVoiceStrip (true);
    auto& strip = editor->getVoiceStrip();
    ASSERT_TRUE (strip.isVisible());
    EXPECT_EQ (strip.getY(), rollTopBefore) << "the strip is the first row below the header";
    EXPECT_EQ (editor->getPianoRoll().getY(), strip.getBottom());
    const auto knob = editor->getLocalArea (&strip.getGainKnob(), strip.getGainKnob().getLocalBounds());
    ASSERT_GE (knob.getHeight(), 40);

    const auto origin = run.bounds.getPosition();
    ASSERT_TRUE (run.clickAt (origin + mic.getCentre(), 3));
    // The same right click opens the voice settings window; once it is up and the program has
    // handled what came before, its own window goes back in front for the drag.
    const auto settingsWindow = x11.waitForWindow ("Voice / Input Settings", run.program->processId(), testenv::waitCeilingMs,
                                                   [] { standalone::pump (20); });
    ASSERT_NE (settingsWindow, 0u) << "the voice settings window";
    EXPECT_TRUE (run.handled());
    x11.raise (run.window);
    // The strip shows (its own background just right of the knob) and the knob sits at 0 dB on its
    // centred arc: no value arc.
    const auto before = run.captureUntil ([&] (const juce::Image& img)
                                          { return img.getPixelAt (knob.getRight() + 3, knob.getCentreY()) == juce::Colour (0xFF101016); });
    testenv::X11Session::savePng (before, folder.getChildFile ("strip-before.png"));
    ASSERT_EQ (before.getPixelAt (knob.getRight() + 3, knob.getCentreY()), juce::Colour (0xFF101016)) << "the strip is shown";
    const int arcBefore = accentPixels (before, knob);
    EXPECT_LE (arcBefore, 2);

    // Up by 60 pixels: a third of the knob's 180-pixel travel, each step seen before the next.
    const auto centre = origin + knob.getCentre();
    ASSERT_TRUE (run.moveTo (centre));
    x11.buttonDown (1);
    for (int step = 1; step <= 6; ++step)
        EXPECT_TRUE (run.moveTo (centre.translated (0, -10 * step)));
    x11.buttonUp (1);
    EXPECT_TRUE (run.moveTo (origin + juce::Point<int> (mic.getCentreX(), knob.getBottom() + 120))); // off the knob: no hover text
    const auto after = run.captureUntil ([&] (const juce::Image& img) { return accentPixels (img, knob) > 20; });
    testenv::X11Session::savePng (after, folder.getChildFile ("strip-after.png"));
    EXPECT_GT (accentPixels (after, knob), 20) << "the drag turned the arc";

    // The voice settings window: the panel at its size, and its details switch growing the window
    // through the editor's posted message.
    auto& dialog = editor->getVoiceSettings();
    dialog.show();
    ASSERT_NE (dialog.getPanel(), nullptr);
    const auto detailsSwitch = dialog.getPanel()->details.getBounds();
    const int panelW = quillotone::VoiceSettingsComponent::panelWidth;
    const int panelH = quillotone::VoiceSettingsComponent::panelHeight;
    EXPECT_TRUE (x11.waitForSize (settingsWindow, panelW, panelH, testenv::waitCeilingMs));
    x11.raise (settingsWindow);
    const auto panelBackgroundPixels = [] (const juce::Image& img)
    {
        int n = 0;
        for (int y = 0; y < img.getHeight(); y += 2)
            for (int x = 0; x < img.getWidth(); x += 2)
                n += img.getPixelAt (x, y) == juce::Colour (0xFF050508);
        return n;
    };
    const auto panelShot = run.captureUntil (settingsWindow, [&] (const juce::Image& img) { return panelBackgroundPixels (img) > 1000; });
    testenv::X11Session::savePng (panelShot, folder.getChildFile ("voice-settings.png"));
    EXPECT_TRUE (x11.waitUntilHandled (settingsWindow, testenv::waitCeilingMs, [] { standalone::pump (10); }));
    x11.movePointer (x11.screenBounds (settingsWindow).getPosition() + detailsSwitch.getCentre());
    EXPECT_TRUE (x11.waitUntilHandled (settingsWindow, testenv::waitCeilingMs, [] { standalone::pump (10); }));
    x11.click (1);
    EXPECT_TRUE (x11.waitUntilHandled (settingsWindow, testenv::waitCeilingMs, [] { standalone::pump (10); }));
    const int grown = panelH + quillotone::VoiceSettingsComponent::detailsHeight;
    EXPECT_TRUE (x11.waitForSize (settingsWindow, panelW, grown, testenv::waitCeilingMs)) << x11.screenBounds (settingsWindow).toString();
    // The readout's text is drawn in the grown part, on the panel's own background.
    int lit = 0, panelBackground = 0;
    const auto countDetails = [&] (const juce::Image& detailShot)
    {
        lit = panelBackground = 0;
        for (int y = panelH; y < std::min (grown, detailShot.getHeight()); ++y)
            for (int x = 0; x < detailShot.getWidth(); ++x)
            {
                const auto c = detailShot.getPixelAt (x, y);
                lit += c.getBrightness() > 0.6f;
                panelBackground += c == juce::Colour (0xFF050508);
            }
        return lit > 100 && panelBackground > 1000;
    };
    const auto detailShot = run.captureUntil (settingsWindow, countDetails);
    testenv::X11Session::savePng (detailShot, folder.getChildFile ("voice-settings-details.png"));
    EXPECT_GT (lit, 100);
    EXPECT_GT (panelBackground, 1000);

    // The CAL page: the setup button starts the guided setup, and step 0 is drawn open (its card's
    // green outline) with its title. The panel in this process tells where things are.
    auto* panel = dialog.getPanel();
    auto nearColour = [] (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour) {
        int count = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += std::abs (c.getRed() - colour.getRed()) < 40 && std::abs (c.getGreen() - colour.getGreen()) < 40
                         && std::abs (c.getBlue() - colour.getBlue()) < 40;
            }
        return count;
    };
    const auto settingsOrigin = x11.screenBounds (settingsWindow).getPosition();
    x11.raise (settingsWindow);
    x11.movePointer (settingsOrigin + panel->setupButton.getBounds().getCentre());
    x11.click (1);
    x11.flush();
    panel->setupButton.triggerClick();
    standalone::pump (10);
    const auto stepCard = panel->stepCardBounds[0];
    auto greenIn = [] (const juce::Image& image, juce::Rectangle<int> area) {
        int count = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += c.getGreen() > c.getRed() + 50 && c.getGreen() > c.getBlue() + 30;
            }
        return count;
    };
    x11.raise (settingsWindow);
    const auto setupShot = run.captureUntil (settingsWindow, [&] (const juce::Image& img) { return greenIn (img, stepCard) > 40; });
    testenv::X11Session::savePng (setupShot, folder.getChildFile ("voice-setup-page.png"));
    EXPECT_GT (greenIn (setupShot, stepCard), 40) << "step 0 is open on the setup page";

    // The VOICE tab's monitor button: a right click opens the monitor set's menu beside it.
    x11.movePointer (settingsOrigin + panel->voiceTab.getBounds().getCentre());
    ASSERT_TRUE (x11.waitUntilHandled (settingsWindow, testenv::waitCeilingMs, [] { standalone::pump (10); })) << "the pointer is over VOICE";
    x11.click (1);
    x11.flush();
    panel->voiceTab.triggerClick();
    standalone::pump (10);
    const auto monitor = panel->monitorButton.getBounds();
    ASSERT_FALSE (panel->monNotes.getBounds().isEmpty()) << "the VOICE tab shows its monitor toggles";
    const auto voicePage = run.captureUntil (settingsWindow, [&] (const juce::Image& img) {
        return nearColour (img, panel->monNotes.getBounds(), juce::Colour (0xFFD8DCE6)) > 20;
    });
    ASSERT_GT (nearColour (voicePage, panel->monNotes.getBounds(), juce::Colour (0xFFD8DCE6)), 20) << "the program shows the VOICE page";
    EXPECT_TRUE (x11.waitUntilHandled (settingsWindow, testenv::waitCeilingMs, [] { standalone::pump (10); }));
    x11.movePointer (settingsOrigin + monitor.getCentre());
    EXPECT_TRUE (x11.waitUntilHandled (settingsWindow, testenv::waitCeilingMs, [] { standalone::pump (10); }));
    const auto windowsBefore = run.windowsNow();
    x11.click (3);
    x11.flush();
    // The menu is a window of its own, mapped beside the button, with its items' text on it.
    const auto menu = run.waitForNewWindow (windowsBefore);
    ASSERT_NE (menu, 0u) << "a right click on the monitor button opens a menu";
    const auto menuBounds = x11.screenBounds (menu);
    const auto monitorOnScreen = monitor + settingsOrigin;
    EXPECT_TRUE (menuBounds.intersects (monitorOnScreen.expanded (40))) << menuBounds.toString() << " beside " << monitorOnScreen.toString();
    const auto textPixels = [] (const juce::Image& img) // the fewer of light and dark: text on a ground
    {
        int light = 0, dark = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
            {
                const auto b = img.getPixelAt (x, y).getBrightness();
                light += b > 0.6f;
                dark += b < 0.3f;
            }
        return std::min (light, dark);
    };
    const auto menuShot = run.captureUntil (menu, [&] (const juce::Image& img) { return textPixels (img) > 50; });
    testenv::X11Session::savePng (menuShot, folder.getChildFile ("voice-monitor-menu.png"));
    EXPECT_GT (textPixels (menuShot), 50) << "the menu shows its items";
    x11.typeKey ("Escape");
    x11.flush();

    editor = nullptr;
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
