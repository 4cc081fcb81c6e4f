// The voice panel's CAL page in a real editor: the guided setup drawn and clicked, a take recorded
// from the panel's own timer path, the calibration saved through the editor's profile files, and
// the output toggles and menus gating the engine.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/voice/VoiceProfileFiles.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "voice/VoiceEngine.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    void pump()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    juce::File shotFolder()
    {
        static const juce::File folder (juce::String (testenv::makeTempSubfolder ("setup-page").string()));
        return folder;
    }

    juce::Image paintPanel (VoiceSettingsComponent& panel, const char* name)
    {
        juce::Image shot (juce::Image::RGB, panel.getWidth(), panel.getHeight(), true);
        {
            juce::Graphics g (shot);
            panel.paintEntireComponent (g, false);
        }
        juce::FileOutputStream out (shotFolder().getChildFile (name));
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (shot, out);
        return shot;
    }

    // Pixels of the open step's green outline (green well above red and blue).
    int greenPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += c.getGreen() > c.getRed() + 50 && c.getGreen() > c.getBlue() + 30;
            }
        return n;
    }
} // namespace

TEST (VoiceSetupPage, TheGuidedSetupIsDrawnClickedAndRecordsThroughThePanel)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& dialog = editor.getVoiceSettings();
    dialog.show();
    auto* panel = dialog.getPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getCurrentTab(), 0) << "a new panel opens on CAL";
    EXPECT_TRUE (panel->setupButton.isVisible());
    EXPECT_FALSE (panel->monNotes.isVisible());
    auto& setup = panel->getGuidedSetup();
    EXPECT_EQ (setup.state.currentStep, 0) << "the first step not complete is shown";
    setup.clickStepHeader (0);
    EXPECT_EQ (setup.state.currentStep, -1) << "a click on the open step closes it";
    const auto before = paintPanel (*panel, "setup-idle.png");
    EXPECT_EQ (greenPixels (before, panel->stepCardBounds[0]), 0) << "no step open";

    panel->setupButton.triggerClick();
    pump();
    EXPECT_EQ (panel->setupButton.getButtonText(), "EXIT");
    EXPECT_EQ (setup.state.currentStep, 0);
    ASSERT_FALSE (panel->takeRowBounds[0].isEmpty()) << "the open step lays out its take rows";
    EXPECT_TRUE (panel->recordTake.isVisible());
    const auto open = paintPanel (*panel, "setup-step0.png");
    EXPECT_GT (greenPixels (open, panel->stepCardBounds[0]), 40) << "step 0 drawn open";

    // The room take from the RECORD button, with levels the timer would read.
    panel->recordTake.triggerClick();
    pump();
    EXPECT_EQ (panel->recordTake.getButtonText(), "STOP");
    EXPECT_TRUE (editor.getVoiceTakes().isVoiceInputOn()) << "the take switched the voice input on";
    for (int t = 0; t < 40; ++t)
        setup.calibrationTick (0.001f);
    paintPanel (*panel, "setup-recording.png");
    panel->recordTake.triggerClick();
    pump();
    EXPECT_FALSE (editor.getVoiceTakes().isVoiceInputOn()) << "and off again";
    // The panel's own timer ticked too while the clicks were handled (with a silent input).
    EXPECT_TRUE (setup.state.readout[0].startsWith ("room -6")) << setup.state.readout[0];
    EXPECT_NEAR (setup.state.levelDb[0], -60.0f, 1.0f);
    EXPECT_EQ (setup.state.selectedSub[0], 1);

    // A click on another step's card opens it; on the open one closes it.
    juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), panel->stepCardBounds[1].getCentre().toFloat(),
                            {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, panel, panel, juce::Time::getCurrentTime(),
                            panel->stepCardBounds[1].getCentre().toFloat(), juce::Time::getCurrentTime(), 1, false);
    panel->mouseDown (click);
    EXPECT_EQ (setup.state.currentStep, 1);
    paintPanel (*panel, "setup-step1.png");
    panel->mouseDown (click.withNewPosition (panel->stepCardBounds[1].getCentre().toFloat()));
    EXPECT_EQ (setup.state.currentStep, -1);

    // VOWELS: the ten circles and RESET ALL.
    setup.clickStepHeader (2);
    panel->resized();
    EXPECT_TRUE (panel->redoAll.isVisible());
    EXPECT_FALSE (panel->vowelCircleBounds[9].isEmpty());
    paintPanel (*panel, "setup-step2.png");

    // The calibration saved from the chooser's answer lands in the Voice Profiles folder.
    setup.onCalibrationFileChosen (juce::File (juce::String (testenv::makeTempSubfolder ("elsewhere").string())).getChildFile ("Alto.take2.qvc"));
    const auto profiles = getVoiceProfilesFolder (AppSettings::getDocumentsFolder());
    EXPECT_TRUE (profiles.getChildFile ("Alto.take2.qvc").existsAsFile());
    EXPECT_EQ (editor.getPianoRoll().getStatusToast().title, "Profile saved");
    EXPECT_TRUE (panel->profileList.getText() == "Alto.take2");
}

TEST (VoiceSetupPage, OutputTogglesAndMenusGateTheEngine)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& dialog = editor.getVoiceSettings();
    dialog.show();
    auto* panel = dialog.getPanel();
    ASSERT_NE (panel, nullptr);
    auto& engine = processor.getVoiceEngine();
    EXPECT_TRUE (engine.notesMuted.load()) << "the constructor set the gates: voice input off";
    panel->voiceTab.triggerClick();
    pump();
    EXPECT_TRUE (panel->monNotes.isVisible());
    EXPECT_FALSE (panel->setupButton.isVisible());
    paintPanel (*panel, "voice-tab.png");

    editor.getVoiceTakes().switchVoiceInput (true, false);
    panel->timerTick();
    EXPECT_FALSE (engine.notesMuted.load());
    EXPECT_FALSE (engine.routesMuted.load());
    panel->monExpr.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (editor.getVoiceTakes().options.monExpr);
    EXPECT_TRUE (engine.routesMuted.load());
    EXPECT_FALSE (engine.notesMuted.load());

    // The right click opens the monitor set's menu; its answer comes back through a safe pointer.
    panel->monitorButton.onRightClick();
    ASSERT_NE (panel->getOpenMenuForTest(), nullptr);
    EXPECT_EQ (panel->getOpenMenuForTest()->getNumItems(), 3);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu was showing";
    pump();
    EXPECT_FALSE (editor.getVoiceTakes().options.monExpr) << "a dismissed menu changes nothing";
    panel->getGuidedSetup().onOutputMenuResult (false, 3);
    EXPECT_TRUE (editor.getVoiceTakes().options.triggerHits);
    EXPECT_TRUE (panel->triggerHits.getToggleState());

    editor.getVoiceTakes().switchVoiceInput (false, false);
    panel->timerTick();
    EXPECT_TRUE (engine.notesMuted.load());
    EXPECT_TRUE (engine.triggersMuted.load());
}
