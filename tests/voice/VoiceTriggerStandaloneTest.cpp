// Voice triggers wired as the standalone program wires them, on the test display: an audio device
// (a fake one whose blocks the test hands out) feeds the voice input and runs the processor through
// the framework's processor player, as the program's plug-in holder does. The mic switches the voice
// input on and opens the voice settings window; its TRIG page is switched on, taught from the hits
// of a voice file through the capture button and the panel's timer, and given a sample; a further
// hit of the file then fires the trigger and its pad sound plays in the processor's output.

#include "HitFixtures.h"
#include "voice/FakeAudioDevice.h"

#include "editor/FakeWindowing.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

#include "support/PostedCalls.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSamples = 490, blocksPerTick = 3; // three blocks a thirtieth of a second

    juce::AudioDeviceManager* deviceManager = nullptr;

    void savePng (const juce::Image& image, const juce::File& file)
    {
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }
} // namespace

TEST (VoiceTriggerStandalone, ATaughtHitFromAVoiceFileStartsItsPadSound)
{
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("voice-trigger-standalone").string()));
    const auto hits = hitfixtures::makeHits (folder, (int)rate);
    ASSERT_TRUE (hits.made);
    // The pad's sound: half a second of a 1 kHz tone at half scale.
    const auto pad = folder.getChildFile ("pad.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (
            wav.createWriterFor (pad.createOutputStream().release(), rate, 1, 24, {}, 0));
        ASSERT_NE (w, nullptr);
        juce::AudioBuffer<float> b (1, (int)rate / 2);
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i,
                         0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float)i / (float)rate));
        w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }

    // The processor made below is the standalone program's kind, and the editor lays itself out
    // as the program's does.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    FakeWindowing windowing;
    windowing.standalone = true;
    windowing.setUserArea (1920, 1040);
    juce::AudioDeviceManager manager;
    auto* device = testdevice::openFake (manager, {1, rate, blockSamples, 440.0, 0.0f}); // a silent input
    ASSERT_NE (device, nullptr);
    deviceManager = &manager;
    QuillotoneAudioProcessor::setStandaloneDeviceManagerLookup ([] { return deviceManager; });
    struct LookupReset
    {
        ~LookupReset()
        {
            QuillotoneAudioProcessor::setStandaloneDeviceManagerLookup (nullptr);
            deviceManager = nullptr;
        }
    } lookupReset;

    QuillotoneAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    processor.setRequestedInstrumentKind (instrumentKindNone); // only the trigger sounds play
    juce::AudioProcessorPlayer player;
    player.setProcessor (&processor);
    manager.addAudioCallback (&player);
    struct PlayerReset
    {
        juce::AudioDeviceManager& m;
        juce::AudioProcessorPlayer& p;
        ~PlayerReset()
        {
            m.removeAudioCallback (&p);
            p.setProcessor (nullptr);
        }
    } playerReset{manager, player};
    ASSERT_TRUE (device->deliver (2)); // the player prepares the processor on the device's first block

    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    editor->setSize (1400, 850);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (testenv::runPostedCalls());
    auto& recorder = processor.getInputRecorder();
    auto& engine = processor.getVoiceEngine();

    // The mic: the voice input on the device and the voice settings window open.
    editor->headerButtons().mic.onClick();
    ASSERT_TRUE (testenv::runPostedCalls());
    auto& dialog = editor->getVoiceSettings();
    ASSERT_TRUE (dialog.isOpen());
    auto* window = dialog.getWindow();
    ASSERT_TRUE (window->isOnDesktop());
    auto* panel = dialog.getPanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (testenv::waitFor ([&] { return recorder.isActive(); })) << "the device feeds the voice input";

    // The TRIG page, switched on, its trigger given the pad's sound through the sample slot's completion.
    panel->trigTab.triggerClick();
    ASSERT_TRUE (testenv::runPostedCalls());
    panel->triggersActive.triggerClick();
    ASSERT_TRUE (testenv::runPostedCalls());
    ASSERT_TRUE (panel->triggersActive.getToggleState());
    auto& teacher = panel->getTriggerTeacher();
    teacher.triggers.front().sample = pad.getFullPathName();
    panel->loadTriggerSample (0, pad);
    ASSERT_EQ (processor.getVoiceTriggerSamples().slotLength (0), (int)rate / 2);

    // The voice file through the voice file chooser's completion, decoded in the background.
    panel->loadVoiceFile (hits.kicks);
    ASSERT_TRUE (testenv::waitFor ([&] { return recorder.getFileLength() > 0 && recorder.fileInputOn.load(); },
                                   [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }));

    // One thirtieth of a second of audio through the device, analysed, then the panel's timer.
    const int hop = recorder.hopSize.load();
    auto tick = [&]
    {
        if (!device->deliver (blocksPerTick))
            return false;
        const auto fed = (std::int64_t)recorder.callbackSampleCount.load();
        if (!testenv::waitFor ([&] { return recorder.latestFrameInputSample.load() >= fed - hop; }))
            return false;
        panel->timerTick();
        return true;
    };
    auto playFile = [&] (int seconds, const std::function<bool()>& done)
    {
        recorder.filePosition.store (0);
        recorder.filePlaying.store (true); // the voice strip's play button
        for (int i = 0; i < seconds * 30 && !done(); ++i)
            if (!tick())
                return false;
        return done();
    };

    // CAPTURE: the file's twelve kicks become the trigger's takes and teaching ends by itself.
    panel->captureButton.triggerClick();
    ASSERT_TRUE (testenv::runPostedCalls());
    ASSERT_TRUE (teacher.capturing);
    const auto& kick = teacher.triggers.front();
    ASSERT_TRUE (playFile (12, [&] { return !teacher.capturing; })) << kick.takeCount << " takes";
    EXPECT_EQ (kick.takeCount, 12);
    EXPECT_EQ (editor->getPianoRoll().getStatusToast().title, "Taught - triggers are LIVE");
    ASSERT_TRUE (tick());
    EXPECT_FALSE (engine.triggerCaptureArmed.load());
    EXPECT_EQ (engine.triggersActive.load(), 1);
    {
        juce::Image shot = window->createComponentSnapshot (window->getLocalBounds());
        savePng (shot, folder.getChildFile ("voice-settings-trig.png"));
    }

    // The file again, live: a hit fires the trigger and its pad sound plays in the output.
    const auto firedBefore = engine.triggerEventCounter.load();
    const auto loggedBefore = engine.triggerRecords.hitLogCounter.load();
    float loudest = 0.0f;
    const bool sounded = playFile (3,
                                   [&]
                                   {
                                       if (engine.triggerEventCounter.load() != firedBefore)
                                           loudest = std::max (loudest, processor.getBlockDisplay().peakOverall());
                                       return loudest > 0.1f;
                                   });
    EXPECT_NE (engine.triggerEventCounter.load(), firedBefore) << "a hit fired the trigger";
    EXPECT_TRUE (sounded) << "the pad's tone in the processor's output: peak " << loudest;
    ASSERT_NE (engine.triggerRecords.hitLogCounter.load(), loggedBefore);
    EXPECT_EQ (engine.triggerRecords.hitLog[loggedBefore % VoiceTriggerRecords::hitLogSize].note.load(), 36);

    editor->headerButtons().mic.onClick(); // the voice input off again
    ASSERT_TRUE (testenv::runPostedCalls());
    editor = nullptr;
}
