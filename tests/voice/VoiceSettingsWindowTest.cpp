// The voice settings window in a real editor: one window at most, its close and size requests
// posted, the panel's switches landing in the editor's voice options, and presets loaded through
// the editor.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/voice/VoicePresetFile.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "voice/VoiceEngine.h"
#include "voice/VoiceRoutes.h"

#include "support/PostedCalls.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Runs the posted closes, size requests and clicks, and what those post in turn.
    void pump()
    {
        ASSERT_TRUE (testenv::runPostedCalls (2));
    }
} // namespace

TEST (VoiceSettingsWindow, OneWindowItsPostedCloseAndItsLimits)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& dialog = editor.getVoiceSettings();
    editor.headerButtons().mic.onRightClick();
    ASSERT_TRUE (dialog.isOpen());
    auto* first = dialog.getWindow();
    EXPECT_EQ (first->getName(), "Voice / Input Settings");
    EXPECT_TRUE (first->isAlwaysOnTop());
    EXPECT_TRUE (first->isOnDesktop());
    EXPECT_EQ (first->getContentComponent()->getWidth(), VoiceSettingsComponent::panelWidth);
    editor.showVoiceSettingsDialog();
    EXPECT_EQ (dialog.getWindow(), first) << "asked again, the same window comes to the front";

    // The limits hold both ways.
    first->setBoundsConstrained ({first->getX(), first->getY(), 300, 300});
    EXPECT_GE (first->getWidth(), 440);
    EXPECT_GE (first->getHeight(), 520);
    first->setBoundsConstrained ({first->getX(), first->getY(), 2000, 2000});
    EXPECT_LE (first->getWidth(), 1000);
    EXPECT_LE (first->getHeight(), 1600);

    // Close: nothing is deleted inside the handler; opening again before the posted call runs
    // brings the closing window forward, and the call still removes it.
    first->closeButtonPressed();
    EXPECT_TRUE (dialog.isOpen());
    editor.showVoiceSettingsDialog();
    EXPECT_EQ (dialog.getWindow(), first);
    pump();
    EXPECT_FALSE (dialog.isOpen());

    // A close whose call runs after the editor went does nothing.
    editor.showVoiceSettingsDialog();
    dialog.getWindow()->closeButtonPressed();
}

TEST (VoiceSettingsWindow, SizeRequestsFollowTheirRules)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    auto& dialog = editor.getVoiceSettings();
    dialog.show();
    auto* panel = dialog.getPanel();
    ASSERT_NE (panel, nullptr);
    const int h0 = panel->getHeight();
    struct Case
    {
        bool grow;
        int height, expected;
    };
    for (const Case c : {Case{true, h0 - 40, h0}, Case{true, h0 + 60, h0 + 60}, Case{false, h0 + 58, h0 + 60},
                         Case{false, h0 + 57, h0 + 57}, Case{false, h0, h0}})
    {
        if (c.grow)
            dialog.growPanel (c.height);
        else
            dialog.resizePanel (c.height);
        EXPECT_EQ (panel->getHeight(), c.expected) << (c.grow ? "grow " : "resize ") << c.height;
    }
    // The window follows its content.
    dialog.growPanel (h0 + 200);
    EXPECT_EQ (dialog.getWindow()->getContentComponent()->getHeight(), h0 + 200);
    EXPECT_GE (dialog.getWindow()->getHeight(), h0 + 200);
    EXPECT_EQ (panel->wantedHeight, h0 + 200);

    // The details switch asks through posted messages: larger when shown, back when hidden.
    panel->details.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (panel->getHeight(), h0 + 200) << "posted, not done inside the click";
    pump();
    EXPECT_EQ (panel->getHeight(), h0 + 200) << "a grow to less than the panel's height changes nothing";
    panel->details.setToggleState (false, juce::sendNotificationSync);
    pump();
    EXPECT_EQ (panel->getHeight(), VoiceSettingsComponent::panelHeight);
    panel->details.setToggleState (true, juce::sendNotificationSync);
    pump();
    EXPECT_EQ (panel->getHeight(), VoiceSettingsComponent::panelHeight + VoiceSettingsComponent::detailsHeight);
}

TEST (VoiceSettingsWindow, SwitchesSetTheVoiceOptionsAndPresetsLoadThroughTheEditor)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    auto& dialog = editor.getVoiceSettings();
    dialog.show();
    auto* panel = dialog.getPanel();
    auto& options = editor.getVoiceTakes().options;

    panel->triggerHits.setToggleState (!options.triggerHits, juce::sendNotificationSync);
    panel->flatNotes.setToggleState (true, juce::sendNotificationSync);
    panel->scaleMode.setSelectedItemIndex (8, juce::sendNotificationSync);
    panel->scaleRoot.setSelectedItemIndex (9, juce::sendNotificationSync);
    panel->pedalSource.setSelectedItemIndex (3, juce::sendNotificationSync);
    panel->pedalToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (options.triggerHits);
    EXPECT_TRUE (options.flatNotes);
    EXPECT_EQ (options.scaleMode, 8);
    EXPECT_EQ (options.scaleRoot, 9);
    EXPECT_EQ (options.pedalSource, 2) << "pad button B";
    EXPECT_TRUE (options.pedalMomentary);

    // A preset chosen on the panel is loaded by the editor, which builds the panel afresh; a broken
    // one says so on the roll.
    const auto folder = getVoicePresetsFolder (AppSettings::getDocumentsFolder());
    ASSERT_TRUE (folder.createDirectory());
    const auto good = folder.getChildFile ("Bright.qvp");
    good.replaceWithText ("<?xml version=\"1.0\"?><QOVoicePreset version=\"1\"><Engine gateOn=\"0.25\"/>"
                          "<UI flatNotes=\"0\" recTrigs=\"0\"/></QOVoicePreset>");
    panel->presetChosen (good);
    EXPECT_NE (processor.getVoiceEngine().gateOn.load(), 0.25f) << "posted";
    pump();
    EXPECT_FLOAT_EQ (processor.getVoiceEngine().gateOn.load(), 0.25f);
    panel = dialog.getPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->flatNotes.getToggleState()) << "the panel shows what the preset set";
    EXPECT_FALSE (panel->triggerHits.getToggleState());
    const auto broken = folder.getChildFile ("Broken.qvp");
    broken.replaceWithText ("nope");
    panel->presetChosen (broken);
    pump();
    EXPECT_EQ (editor.getPianoRoll().getStatusToast().title, "Could not read preset");
    panel = dialog.getPanel();

    // The calibration profile saved from the panel appears in its list.
    panel->profileName.setText ("Singer One", false);
    panel->saveProfile.triggerClick();
    pump();
    EXPECT_EQ (panel->profileList.getText(), "Singer One");
    EXPECT_TRUE (panel->detailLines()[0].startsWith ("Noise floor -100.0 dB"));
}

// A preset's route rows show in the panel, each with its switch, target and smoothing; the
// calibrate button starts the guided run and the panel shows its first step; a listed profile can
// be deleted.
TEST (VoiceSettingsWindow, RouteRowsCalibrationAndProfileDelete)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    const auto folder = getVoicePresetsFolder (AppSettings::getDocumentsFolder());
    ASSERT_TRUE (folder.createDirectory());
    const auto preset = folder.getChildFile ("Rows.qvp");
    preset.replaceWithText ("<?xml version=\"1.0\"?><QOVoicePreset version=\"1\"><Engine routeSlots=\"3,5\" tongueRouteOn=\"1\""
                            " tongueTarget=\"20\" pitchTarget=\"21\"/><PadTongue><Pt x=\"0\" y=\"1\"/><Pt x=\"1\" y=\"0\"/></PadTongue>"
                            "</QOVoicePreset>");
    auto& dialog = editor.getVoiceSettings();
    editor.headerButtons().mic.onRightClick();
    ASSERT_TRUE (dialog.isOpen());
    dialog.getPanel()->presetChosen (preset);
    pump();
    auto* panel = dialog.getPanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->routeRows.size(), 2u);
    EXPECT_EQ (panel->routeRows[0].route, 3);
    EXPECT_EQ (panel->routeRows[1].route, 5);
    EXPECT_TRUE (panel->routeRows[0].on->getToggleState());
    EXPECT_FALSE (panel->routeRows[1].on->getToggleState());
    EXPECT_EQ (panel->routeRows[1].target->getSelectedId(), 0) << "CC21 is none of the ten choices";
    EXPECT_EQ (panel->routeRows[1].target->getText(), "CC 21");
    EXPECT_EQ (panel->getHeight(), VoiceSettingsComponent::panelHeight + 2 * VoiceSettingsComponent::routeRowHeight);
    // The row's controls write the one route store.
    panel->routeRows[1].on->setToggleState (true, juce::sendNotificationSync);
    panel->routeRows[1].target->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_TRUE (processor.getVoiceEngine().routeSettings (5).on);
    EXPECT_EQ (processor.getVoiceRoutes().routes[5].target.load(), 2);

    // The preset's tongue pad reached its route and shows in its row; a drag on the pitch row's pad
    // shapes the pitch route, and a rebuilt panel shows the dragged curve again.
    auto routeCurve = [&] (int route, float x) {
        return voiceroutes::evaluateRouteCurve (processor.getVoiceEngine().getRouteState().curves[(size_t)route], x);
    };
    EXPECT_NEAR (routeCurve (3, 0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR (routeCurve (3, 1.0f), 0.0f, 1e-4f);
    ASSERT_NE (panel->routeRows[0].curve, nullptr);
    EXPECT_EQ (panel->routeRows[0].curve->getPoints().size(), 2u);
    auto& pitchPad = *panel->routeRows[1].curve;
    ASSERT_GT (pitchPad.getHeight(), 40);
    const auto now = juce::Time::getCurrentTime();
    auto mouse = [&] (juce::Point<float> p) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &pitchPad, &pitchPad, now, p,
                                 now, 1, false);
    };
    pitchPad.mouseDown (mouse (pitchPad.toPixel (1.0f, 1.0f)));
    pitchPad.mouseDrag (mouse (pitchPad.toPixel (1.0f, 0.5f)));
    pitchPad.mouseUp (mouse (pitchPad.toPixel (1.0f, 0.5f)));
    EXPECT_NEAR (routeCurve (5, 1.0f), 0.5f, 0.03f);
    EXPECT_NEAR (routeCurve (5, 0.5f), 0.5f, 0.03f) << "the rest of the curve as it was";
    dialog.rebuildPanel();
    panel = dialog.getPanel();
    ASSERT_EQ (panel->routeRows.size(), 2u);
    EXPECT_NEAR (panel->routeRows[1].curve->evaluate (1.0f), 0.5f, 0.03f);

    panel->calibrate.triggerClick();
    pump();
    EXPECT_EQ (panel->calibrationTitle(), "Step 1 of 6   Stay quiet");
    EXPECT_TRUE (editor.getVoiceTakes().getCalibration().isRunning());

    juce::Image shot (juce::Image::RGB, panel->getWidth(), panel->getHeight(), true);
    {
        juce::Graphics g (shot);
        panel->paintEntireComponent (g, false);
    }
    const auto png = juce::File (juce::String (testenv::makeTempSubfolder ("panel").string())).getChildFile ("voice-panel.png");
    {
        juce::FileOutputStream out (png);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }
    EXPECT_TRUE (png.existsAsFile());

    panel->calibrate.triggerClick();
    pump();
    EXPECT_FALSE (editor.getVoiceTakes().getCalibration().isRunning()) << "a second click cancels";

    // A saved profile listed in the panel goes with "Delete"; profiles saved earlier stay listed.
    const auto listedBefore = panel->profileList.getNumItems();
    panel->profileName.setText ("Gone Soon", false);
    panel->saveProfile.triggerClick();
    pump();
    ASSERT_EQ (panel->profileList.getText(), "Gone Soon");
    ASSERT_EQ (panel->profileList.getNumItems(), listedBefore + 1);
    panel->deleteProfile.triggerClick();
    pump();
    EXPECT_EQ (panel->profileList.getNumItems(), listedBefore);
    for (int i = 0; i < panel->profileList.getNumItems(); ++i)
        EXPECT_NE (panel->profileList.getItemText (i), "Gone Soon");
}
