// The voice strip in the real standalone program on the test display: a right click on the
// header's mic shows the strip below the header, and an X11 drag on its gain knob turns the arc.
// Where to click comes from an in-process editor of the same size and scale.
#include "editor/FakeWindowing.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
    juce::File testFolder()
    {
        static const juce::File folder (juce::String (testenv::makeTempSubfolder ("voice-program").string()));
        return folder;
    }

    void pump (int ms = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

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
    auto& settings = AppSettings::instance();
    settings.uiScale = settings.uiScalePlugin = 100;
    settings.uiScaleChosen = true;
    settings.pillCalloutDismissed = true;
    settings.headerScopeShown = false;
    ASSERT_TRUE (settings.save());

    const auto log = testFolder().getChildFile ("program.log");
    testenv::ChildProgram program (QUILLOTONE_STANDALONE_PATH, {}, log);
    ASSERT_TRUE (program.started());
    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    ASSERT_NE (x11.waitForLargestWindowOf (program.processId(), 20000), 0u) << log.loadFileAsString();
    unsigned long window = 0;
    auto capture = [&]
    {
        window = x11.waitForLargestWindowOf (program.processId(), 2000);
        x11.raise (window);
        juce::Thread::sleep (150);
        return x11.capture (window);
    };
    // The editor's outline marks its corner once the posted sizing has settled.
    juce::Image shot;
    std::optional<juce::Point<int>> corner;
    for (int attempt = 0; attempt < 160 && !corner; ++attempt)
    {
        juce::Thread::sleep (250);
        shot = capture();
        if (shot.isValid())
            corner = testenv::findOutlineCorner (shot, juce::Colour (0xFF01030Au));
    }
    ASSERT_TRUE (corner.has_value());
    juce::Thread::sleep (700);
    shot = capture();
    testenv::X11Session::savePng (shot, testFolder().getChildFile ("program-start.png"));

    // The same editor in this process tells where the mic and, once shown, the knob are.
    FakeWindowing windowing;
    windowing.standalone = true;
    windowing.setUserArea (1920, 1040);
    QuillotoneAudioProcessor processor;
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    pump();
    editor->setSize (shot.getWidth() - corner->x, shot.getHeight() - corner->y);
    for (int i = 0; i < 2; ++i)
    {
        editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        pump();
    }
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

    const auto origin = x11.screenBounds (window).getPosition() + *corner;
    x11.movePointer (origin + mic.getCentre());
    x11.click (3);
    x11.flush();
    // The strip shows and the knob sits at 0 dB on its centred arc: no value arc.
    juce::Image before;
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        juce::Thread::sleep (250);
        before = capture();
        // The strip's own background just right of the knob tells it is shown.
        if (before.getPixelAt (corner->x + knob.getRight() + 3, corner->y + knob.getCentreY()) == juce::Colour (0xFF101016))
            break;
    }
    testenv::X11Session::savePng (before, testFolder().getChildFile ("strip-before.png"));
    const int arcBefore = accentPixels (before, knob + *corner);
    EXPECT_LE (arcBefore, 2);

    // Up by 60 pixels: a third of the knob's 180-pixel travel.
    const auto centre = origin + knob.getCentre();
    x11.movePointer (centre);
    x11.buttonDown (1);
    for (int step = 1; step <= 6; ++step)
    {
        x11.movePointer (centre.translated (0, -10 * step));
        x11.flush();
        juce::Thread::sleep (30);
    }
    x11.buttonUp (1);
    x11.movePointer (origin + juce::Point<int> (mic.getCentreX(), knob.getBottom() + 120)); // off the knob: no hover text
    x11.flush();
    juce::Image after;
    int arcAfter = 0;
    for (int attempt = 0; attempt < 20 && arcAfter <= 20; ++attempt)
    {
        juce::Thread::sleep (250);
        after = capture();
        arcAfter = accentPixels (after, knob + *corner);
    }
    testenv::X11Session::savePng (after, testFolder().getChildFile ("strip-after.png"));
    EXPECT_GT (arcAfter, 20) << "the drag turned the arc";

    // The same right click opened the voice settings window: the panel at its size, and its
    // details switch growing the window through the editor's posted message.
    const auto settingsWindow = x11.waitForWindow ("Voice / Input Settings", program.processId(), 10000);
    ASSERT_NE (settingsWindow, 0u);
    auto& dialog = editor->getVoiceSettings();
    dialog.show();
    ASSERT_NE (dialog.getPanel(), nullptr);
    const auto detailsSwitch = dialog.getPanel()->details.getBounds();
    const int panelW = quillotone::VoiceSettingsComponent::panelWidth;
    const int panelH = quillotone::VoiceSettingsComponent::panelHeight;
    EXPECT_TRUE (x11.waitForSize (settingsWindow, panelW, panelH, 5000));
    x11.raise (settingsWindow);
    juce::Thread::sleep (300);
    testenv::X11Session::savePng (x11.capture (settingsWindow), testFolder().getChildFile ("voice-settings.png"));
    x11.movePointer (x11.screenBounds (settingsWindow).getPosition() + detailsSwitch.getCentre());
    x11.click (1);
    x11.flush();
    const int grown = panelH + quillotone::VoiceSettingsComponent::detailsHeight;
    EXPECT_TRUE (x11.waitForSize (settingsWindow, panelW, grown, 5000)) << x11.screenBounds (settingsWindow).toString();
    // The readout's text is drawn in the grown part, on the panel's own background.
    juce::Image detailShot;
    int lit = 0, panelBackground = 0;
    for (int attempt = 0; attempt < 20 && (lit <= 100 || panelBackground < 1000); ++attempt)
    {
        x11.raise (settingsWindow);
        juce::Thread::sleep (250);
        detailShot = x11.capture (settingsWindow);
        lit = panelBackground = 0;
        for (int y = panelH; y < std::min (grown, detailShot.getHeight()); ++y)
            for (int x = 0; x < detailShot.getWidth(); ++x)
            {
                const auto c = detailShot.getPixelAt (x, y);
                lit += c.getBrightness() > 0.6f;
                panelBackground += c == juce::Colour (0xFF050508);
            }
    }
    testenv::X11Session::savePng (detailShot, testFolder().getChildFile ("voice-settings-details.png"));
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
    pump();
    const auto stepCard = panel->stepCardBounds[0];
    juce::Image setupShot;
    int green = 0;
    for (int attempt = 0; attempt < 20 && green <= 40; ++attempt)
    {
        x11.raise (settingsWindow);
        juce::Thread::sleep (250);
        setupShot = x11.capture (settingsWindow);
        green = 0;
        for (int y = stepCard.getY(); y < std::min (stepCard.getBottom(), setupShot.getHeight()); ++y)
            for (int x = stepCard.getX(); x < std::min (stepCard.getRight(), setupShot.getWidth()); ++x)
            {
                const auto c = setupShot.getPixelAt (x, y);
                green += c.getGreen() > c.getRed() + 50 && c.getGreen() > c.getBlue() + 30;
            }
    }
    testenv::X11Session::savePng (setupShot, testFolder().getChildFile ("voice-setup-page.png"));
    EXPECT_GT (green, 40) << "step 0 is open on the setup page";

    // The VOICE tab's monitor button: a right click opens the monitor set's menu beside it.
    x11.movePointer (settingsOrigin + panel->voiceTab.getBounds().getCentre());
    x11.click (1);
    x11.flush();
    panel->voiceTab.triggerClick();
    pump();
    const auto monitor = panel->monitorButton.getBounds();
    const juce::Rectangle<int> below (monitor.getX(), monitor.getBottom() + 2, 140, 70);
    juce::Image tabShot;
    for (int attempt = 0; attempt < 20 && !panel->monNotes.getBounds().isEmpty(); ++attempt)
    {
        juce::Thread::sleep (250);
        tabShot = x11.capture (settingsWindow);
        if (nearColour (tabShot, panel->monNotes.getBounds(), juce::Colour (0xFFD8DCE6)) > 20)
            break;
    }
    x11.movePointer (settingsOrigin + monitor.getCentre());
    x11.click (3);
    x11.flush();
    juce::Image menuShot;
    int changed = 0;
    for (int attempt = 0; attempt < 20 && changed <= 800; ++attempt)
    {
        juce::Thread::sleep (250);
        menuShot = x11.capture (settingsWindow);
        changed = 0;
        for (int y = below.getY(); y < std::min (below.getBottom(), menuShot.getHeight()); ++y)
            for (int x = below.getX(); x < std::min (below.getRight(), menuShot.getWidth()); ++x)
                changed += menuShot.getPixelAt (x, y) != tabShot.getPixelAt (x, y);
    }
    testenv::X11Session::savePng (menuShot, testFolder().getChildFile ("voice-monitor-menu.png"));
    EXPECT_GT (changed, 800) << "the menu shows below the monitor button";
    x11.typeKey ("Escape");
    x11.flush();

    editor = nullptr;
    program.signal (SIGTERM);
    program.waitForExit (5000);
}
