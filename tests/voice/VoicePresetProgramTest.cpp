// Voice presets in the real standalone program on the test display: a "Default.qvp" in a fresh
// documents folder gives the first editor its route rows, which the voice settings window opened by
// the mic's right click shows; "Save preset…" writes a preset through the save dialog typed into
// with XTest; "Calibrate" shows the guided run's first step. Where to click comes from an
// in-process editor of the same size.
#include "editor/FakeWindowing.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/voice/VoicePresetFile.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace quillotone;

namespace
{
    // Mean channel difference of an area of a capture (at origin) and the same area of a picture.
    double meanDifference (const juce::Image& capture, juce::Point<int> origin, const juce::Image& expected, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto a = capture.getPixelAt (origin.x + x, origin.y + y);
                const auto b = expected.getPixelAt (x, y);
                sum += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
                n += 3;
            }
        return n > 0 ? sum / n : 255.0;
    }

    int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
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
    }

    juce::Image paint (juce::Component& c)
    {
        juce::Image image (juce::Image::RGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }
} // namespace

TEST (VoicePresetProgram, DefaultPresetRowsSaveThroughTheDialogAndCalibrationsFirstStep)
{
    auto& settings = AppSettings::instance();
    settings.uiScale = settings.uiScalePlugin = 100;
    settings.uiScaleChosen = true;
    settings.pillCalloutDismissed = true;
    settings.headerScopeShown = false;
    ASSERT_TRUE (settings.save());
    const auto presets = getVoicePresetsFolder (AppSettings::getDocumentsFolder());
    presets.deleteRecursively();
    ASSERT_TRUE (presets.createDirectory());
    ASSERT_TRUE (presets.getChildFile ("Default.qvp")
                     .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QOVoicePreset version=\"1\">"
                                       "<Engine routeSlots=\"3,5\" tongueRouteOn=\"1\" tongueTarget=\"20\" pitchTarget=\"21\"/>"
                                       "<PadTongue><Pt x=\"0\" y=\"1\"/><Pt x=\"1\" y=\"0\"/></PadTongue></QOVoicePreset>"));
    const auto saved = presets.getChildFile ("FromChooser.qvp");

    const juce::File folder (juce::String (testenv::makeTempSubfolder ("voice-preset-program").string()));
    const auto log = folder.getChildFile ("program.log");
    testenv::ChildProgram program (QUILLOTONE_STANDALONE_PATH, {}, log);
    ASSERT_TRUE (program.started());
    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    unsigned long window = 0;
    juce::Image shot;
    std::optional<juce::Point<int>> corner;
    // The editor's outline marks its corner once the posted sizing has settled: the same corner
    // and size in two captures one after the other.
    juce::Rectangle<int> lastSeen;
    ASSERT_TRUE (testenv::waitFor ([&] {
        window = x11.waitForLargestWindowOf (program.processId(), 200);
        if (window == 0)
            return false;
        shot = x11.capture (window);
        corner = shot.isValid() ? testenv::findOutlineCorner (shot, juce::Colour (0xFF01030Au)) : std::nullopt;
        if (!corner)
            return false;
        const juce::Rectangle<int> seen (corner->x, corner->y, shot.getWidth(), shot.getHeight());
        const bool settled = seen == lastSeen;
        lastSeen = seen;
        return settled;
    })) << log.loadFileAsString();
    testenv::X11Session::savePng (shot, folder.getChildFile ("program-start.png"));
    ASSERT_TRUE (x11.waitUntilHandled (window, testenv::waitCeilingMs)) << "the program reads its input";

    // The same editor here: the first of this process, so it took the same Default.qvp.
    FakeWindowing windowing;
    windowing.standalone = true;
    windowing.setUserArea (1920, 1040);
    QuillotoneAudioProcessor processor;
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    editor->setSize (shot.getWidth() - corner->x, shot.getHeight() - corner->y);
    for (int i = 0; i < 2; ++i) // a paint lays the header out as the program's has been
    {
        editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }
    ASSERT_EQ (editor->getVoiceTakes().getRouteSlots(), (std::vector<int>{3, 5}));
    const auto mic = editor->getHeaderPlacement().mic;
    ASSERT_FALSE (mic.isEmpty());
    // The panel without a window of its own here: an always-on-top window of this process would
    // take the clicks meant for the program.
    auto panelHere = std::make_unique<VoiceSettingsComponent> (editor->getVoiceTakes(), AppSettings::getDocumentsFolder(),
                                                               VoiceSettingsComponent::Messages{});
    auto* panel = panelHere.get();
    ASSERT_EQ (panel->routeRows.size(), 2u);
    const int panelW = VoiceSettingsComponent::panelWidth;
    const int rowsH = VoiceSettingsComponent::panelHeight + 2 * VoiceSettingsComponent::routeRowHeight;

    // The mic's right click opens the window, at the height of its two route rows.
    x11.raise (window);
    x11.movePointer (x11.screenBounds (window).getPosition() + *corner + mic.getCentre());
    ASSERT_TRUE (x11.waitUntilHandled (window, testenv::waitCeilingMs)) << "the pointer is over the mic";
    x11.click (3);
    x11.flush();
    // The framework may replace the window it first maps: the one that stays is the one at the
    // panel's size.
    unsigned long settingsWindow = 0;
    const bool opened = testenv::waitFor ([&] {
        x11.wake (window);
        settingsWindow = x11.waitForWindow ("Voice / Input Settings", program.processId(), 100);
        const auto b = settingsWindow != 0 ? x11.screenBounds (settingsWindow) : juce::Rectangle<int>();
        return b.getWidth() == panelW && b.getHeight() == rowsH;
    });
    testenv::X11Session::savePng (x11.capture (window), folder.getChildFile ("after-mic-click.png"));
    ASSERT_TRUE (opened) << "the voice settings window at the height of two route rows: "
                         << (settingsWindow != 0 ? x11.screenBounds (settingsWindow).toString() : juce::String ("none")) << "\n"
                         << log.loadFileAsString();
    // The window opens on its CAL page; the route rows belong to the VOICE page.
    auto origin = x11.screenBounds (settingsWindow).getPosition();
    auto showTab = [&] (juce::TextButton& tab, int index) {
        panel->selectTab (index);
        // The window found may be one the framework replaces a moment later, at another place: the
        // pointer goes over the tab of the window that stays (the same window at the same place in
        // two looks) and answers.
        unsigned long lastFound = 0;
        juce::Rectangle<int> lastBounds;
        ASSERT_TRUE (testenv::waitFor ([&] {
            x11.wake (window);
            const auto now = x11.waitForWindow ("Voice / Input Settings", program.processId(), 100);
            const auto bounds = now != 0 ? x11.screenBounds (now) : juce::Rectangle<int>();
            const bool stayed = now != 0 && now == lastFound && bounds == lastBounds;
            lastFound = now;
            lastBounds = bounds;
            if (!stayed)
                return false;
            origin = bounds.getPosition();
            x11.raise (now);
            x11.movePointer (origin + tab.getBounds().getCentre());
            if (!x11.waitUntilHandled (now, 1000))
                return false;
            settingsWindow = now;
            return true;
        })) << "the pointer is over " << tab.getButtonText();
        x11.click (1);
        x11.flush();
    };
    showTab (panel->voiceTab, 1);
    // Both rows show their curve pads: the pads' green curves below the panel's fixed rows.
    const juce::Rectangle<int> rowsArea (0, VoiceSettingsComponent::panelHeight, panelW, rowsH - VoiceSettingsComponent::panelHeight);
    juce::Image rows;
    const bool rowsShown = testenv::waitFor ([&] {
        x11.raise (settingsWindow);
        rows = x11.capture (settingsWindow);
        const auto top = rowsArea.withHeight (VoiceSettingsComponent::routeRowHeight);
        return rows.isValid() && pixelsNear (rows, top, juce::Colour (0xFF22C55E)) > 40
               && pixelsNear (rows, top.translated (0, VoiceSettingsComponent::routeRowHeight), juce::Colour (0xFF22C55E)) > 40;
    });
    testenv::X11Session::savePng (rows, folder.getChildFile ("voice-settings-rows.png"));
    ASSERT_TRUE (rowsShown) << "the VOICE page's two route rows in " << folder.getFullPathName();
    // The rows as this process paints them: the tongue row's falling curve and the pitch row's rising one.
    const auto expected = paint (*panel);
    testenv::X11Session::savePng (expected, folder.getChildFile ("voice-settings-rows-expected.png"));
    for (const auto& row : panel->routeRows)
        EXPECT_LT (meanDifference (rows, {}, expected, row.curve->getBounds()), 12.0) << "route " << row.route;

    // "Save preset…": the framework's save dialog, a name typed into its file name box, Return.
    x11.movePointer (origin + panel->savePreset.getBounds().getCentre());
    ASSERT_TRUE (x11.waitUntilHandled (settingsWindow, testenv::waitCeilingMs));
    x11.click (1);
    x11.flush();
    // The dialog's window: the framework maps a first one at its smallest size (300 x 300) and may
    // replace it (a window staying on top is made anew), so it is looked up again until one at
    // its full size stays and shows its own pixels.
    unsigned long chooser = 0;
    juce::Rectangle<int> box;
    // The dialog shows over the settings window (both stay above the others): its pixels are no
    // longer the panel's that were there before it.
    juce::Image dialogShot;
    int same = 0, looked = 0;
    const bool dialogOnTop = testenv::waitFor ([&] {
        x11.wake (settingsWindow);
        const auto w = x11.waitForWindow ("Save voice preset", program.processId(), 100);
        const auto b = w != 0 ? x11.screenBounds (w) : juce::Rectangle<int>();
        const bool stayed = w != 0 && w == chooser && b == box;
        chooser = w;
        box = b;
        if (!stayed || box.getWidth() <= 300 || box.getHeight() <= 300)
            return false;
        x11.wake (chooser);
        dialogShot = x11.capture (chooser);
        const auto offset = box.getPosition() - origin;
        same = looked = 0;
        for (int y = 0; y < box.getHeight(); y += 4)
            for (int x = 0; x < box.getWidth(); x += 4)
                if (rows.getBounds().contains (offset.x + x, offset.y + y))
                {
                    ++looked;
                    same += dialogShot.getPixelAt (x, y) == rows.getPixelAt (offset.x + x, offset.y + y);
                }
        return dialogShot.isValid() && same < looked / 4 + (looked == 0 ? 1 : 0);
    });
    testenv::X11Session::savePng (dialogShot, folder.getChildFile ("save-dialog.png"));
    ASSERT_TRUE (dialogOnTop) << "the save dialog is hidden behind the settings window: " << same << " of " << looked
                              << " pixels unchanged, capture " << (dialogShot.isValid() ? "taken" : "failed") << ", dialog at "
                              << x11.screenBounds (chooser).toString() << ", settings at " << x11.screenBounds (settingsWindow).toString();
    x11.movePointer ({box.getX() + box.getWidth() / 2, box.getBottom() - 62});
    x11.flush();
    x11.wake (chooser);
    x11.click (1);
    x11.typeKey ("a", true);
    x11.typeText ("FromChooser");
    x11.typeKey ("Return");
    x11.flush();
    ASSERT_TRUE (testenv::waitFor ([&] { return saved.existsAsFile() && saved.loadFileAsString().contains ("</QOVoicePreset>"); },
                                   [&] { x11.wake (chooser); juce::Thread::sleep (20); }))
        << log.loadFileAsString();
    const auto xml = juce::parseXML (saved);
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("Engine"), nullptr);
    EXPECT_EQ (xml->getChildByName ("Engine")->getStringAttribute ("routeSlots"), "3,5");
    ASSERT_NE (xml->getChildByName ("PadTongue"), nullptr);
    EXPECT_EQ (xml->getChildByName ("PadTongue")->getNumChildElements(), 2);

    // "Calibrate" on the CAL page shows step 1's title where this process paints it.
    showTab (panel->calTab, 0);
    const auto beforeCalibrating = paint (*panel);
    ASSERT_TRUE (panel->calibrate.onClick != nullptr);
    panel->calibrate.onClick();
    ASSERT_EQ (panel->calibrationTitle(), "Step 1 of 6   Stay quiet");
    const auto calibrating = paint (*panel);
    testenv::X11Session::savePng (calibrating, folder.getChildFile ("calibration-step-1-expected.png"));
    const juce::Rectangle<int> titleLine (16, panel->setupButton.getBottom() + 8, panelW - 32, 16);
    const double titleChange = meanDifference (calibrating, {}, beforeCalibrating, titleLine);
    ASSERT_GT (titleChange, 2.0) << "the title line is where the step shows";
    x11.raise (settingsWindow);
    x11.movePointer (origin + panel->calibrate.getBounds().getCentre());
    ASSERT_TRUE (x11.waitUntilHandled (settingsWindow, testenv::waitCeilingMs));
    x11.click (1);
    x11.flush();
    juce::Image step;
    const bool shown = testenv::waitFor ([&] {
        x11.wake (settingsWindow);
        x11.raise (settingsWindow);
        step = x11.capture (settingsWindow);
        return step.isValid() && meanDifference (step, {}, calibrating, titleLine) < titleChange / 4.0;
    });
    testenv::X11Session::savePng (step, folder.getChildFile ("calibration-step-1.png"));
    EXPECT_TRUE (shown) << "the window shows \"Step 1 of 6   Stay quiet\"";

    panelHere = nullptr;
    editor = nullptr;
    program.signal (SIGTERM);
    EXPECT_EQ (program.waitForExit (testenv::waitCeilingMs), 0) << log.loadFileAsString();
}
