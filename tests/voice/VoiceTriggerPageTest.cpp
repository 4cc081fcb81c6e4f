// The voice panel's TRIG page in a real editor: the master switch, teaching from the engine's
// capture records through the panel's timer, the one writer of the capture flag, samples into the
// processor's slots and kit files through the dialog completions.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/voice/VoiceProfileFiles.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "voice/VoiceEngine.h"

#include "support/PostedCalls.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    juce::File folder (const char* prefix)
    {
        return juce::File (juce::String (testenv::makeTempSubfolder (prefix).string()));
    }

    // A mono 16-bit WAV at 44.1 kHz: `length` samples of a half-scale sine.
    void writeTone (const juce::File& file, int length, float step)
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> w (format.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (w, nullptr);
        juce::AudioBuffer<float> b (1, length);
        for (int i = 0; i < length; ++i)
            b.setSample (0, i, 0.5f * std::sin (step * (float)i));
        w->writeFromAudioSampleBuffer (b, 0, length);
    }

    void capture (VoiceEngine& engine, int group, float peak)
    {
        auto& r = engine.triggerRecords;
        r.captureCounter.fetch_add (1);
        for (int i = 0; i < 32; ++i)
            r.capturedTake[(size_t)i].store ((i / 4 == group ? 1.0f : 0.05f) + 0.002f * (float)(i % 3));
        r.capturedTake[32].store (peak);
        r.capturedTake[33].store (peak * 0.3f);
        r.capturedTake[34].store (0.3f);
        r.captureCounter.fetch_add (1);
    }
} // namespace

TEST (VoiceTriggerPage, TeachingThroughThePanelPublishesAndKitsRoundTrip)
{
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& dialog = editor.getVoiceSettings();
    dialog.show();
    auto* panel = dialog.getPanel();
    ASSERT_NE (panel, nullptr);
    auto& engine = processor.getVoiceEngine();
    auto& teacher = panel->getTriggerTeacher();

    panel->trigTab.triggerClick();
    ASSERT_TRUE (testenv::runPostedCalls()); // a click is a posted message
    EXPECT_EQ (panel->getCurrentTab(), 2);
    EXPECT_TRUE (panel->triggersActive.isVisible());
    EXPECT_FALSE (panel->captureButton.isVisible()) << "the switch off shows only the switch";
    panel->triggersActive.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (panel->captureButton.isVisible());
    EXPECT_EQ (engine.triggersActive.load(), 0) << "nothing taught yet";

    // Capturing arms the engine's capture flag through its one writer; hits become takes.
    panel->captureButton.triggerClick();
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_TRUE (teacher.capturing);
    panel->timerTick();
    EXPECT_TRUE (engine.triggerCaptureArmed.load());
    for (int i = 0; i < 12; ++i)
    {
        capture (engine, 0, std::pow (10.0f, (-6.0f - 1.5f * (float)i) / 20.0f));
        panel->timerTick();
    }
    const auto& kick = teacher.triggers.front();
    EXPECT_EQ (kick.takeCount, 12);
    EXPECT_FALSE (teacher.capturing);
    panel->timerTick();
    EXPECT_FALSE (engine.triggerCaptureArmed.load()) << "teaching ended: nobody asks for captures";
    EXPECT_EQ (engine.triggersActive.load(), 1) << "published with the switch on";
    EXPECT_EQ (editor.getPianoRoll().getStatusToast().title, "Taught - triggers are LIVE");
    {
        juce::Image shot (juce::Image::RGB, panel->getWidth(), panel->getHeight(), true);
        juce::Graphics g (shot);
        panel->paintEntireComponent (g, false);
        juce::FileOutputStream out (folder ("trig-page").getChildFile ("trig-page.png"));
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (shot, out);
    }

    // A sample into the trigger's slot.
    const auto dir = folder ("trig-files");
    const auto wav = dir.getChildFile ("kick.wav");
    writeTone (wav, 4410, 0.05f);
    teacher.triggers.front().sample = wav.getFullPathName();
    panel->loadTriggerSample (0, wav);
    EXPECT_EQ (processor.getVoiceTriggerSamples().slotLength (0), 4410);
    EXPECT_TRUE (teacher.triggers.front().sampleLoaded);

    // Dropped files: the first audio file of a drop over the sample slot becomes the selected
    // trigger's sample; a MIDI file alone is refused; over the page's empty lower part the sound
    // becomes the voice input file.
    const auto snare = dir.getChildFile ("snare.WAV"), notes = dir.getChildFile ("notes.txt"), song = dir.getChildFile ("song.mid");
    writeTone (snare, 2205, 0.2f);
    ASSERT_TRUE (notes.replaceWithText ("not audio") && song.replaceWithText ("MThd"));
    EXPECT_FALSE (panel->isInterestedInFileDrag ({song.getFullPathName()}));
    EXPECT_FALSE (panel->isInterestedInFileDrag ({}));
    EXPECT_TRUE (panel->isInterestedInFileDrag ({notes.getFullPathName(), snare.getFullPathName()}));
    const auto slot = panel->sampleButton.getBounds().getCentre();
    panel->filesDropped ({song.getFullPathName()}, slot.x, slot.y);
    EXPECT_EQ (processor.getVoiceTriggerSamples().slotLength (0), 4410) << "a MIDI file changes nothing";
    panel->filesDropped ({notes.getFullPathName(), snare.getFullPathName()}, slot.x, slot.y);
    EXPECT_EQ (processor.getVoiceTriggerSamples().slotLength (0), 2205);
    EXPECT_EQ (teacher.triggers.front().sample, snare.getFullPathName());
    EXPECT_EQ (panel->sampleButton.getButtonText(), "snare.WAV");
    EXPECT_EQ (processor.getInputRecorder().getFileLength(), 0);
    panel->filesDropped ({snare.getFullPathName()}, panel->getWidth() / 2, panel->getHeight() - 20);
    EXPECT_TRUE (testenv::waitFor ([&] { return processor.getInputRecorder().getFileLength() == 2205; },
                                   [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }))
        << "the voice input file";
    EXPECT_EQ (processor.getVoiceTriggerSamples().slotLength (0), 2205) << "the sample stays";
    teacher.triggers.front().sample = wav.getFullPathName();
    panel->loadTriggerSample (0, wav);

    // Saving as x.kit writes x.qokit; loading it back gives the same trigger and its sample.
    panel->onTriggerKitSaveChosen (dir.getChildFile ("x.kit"));
    EXPECT_TRUE (dir.getChildFile ("x.qokit").existsAsFile());
    EXPECT_EQ (editor.getPianoRoll().getStatusToast().title, "Kit saved");
    EXPECT_EQ (panel->kitName.getText(), "x");
    teacher.triggers.clear();
    processor.getVoiceTriggerSamples().setSlotSample (0, {});
    panel->readTriggerKitFile (dir.getChildFile ("x.qokit"));
    ASSERT_EQ (teacher.triggers.size(), 1u);
    EXPECT_EQ (teacher.triggers.front().takeCount, 12);
    EXPECT_EQ (processor.getVoiceTriggerSamples().slotLength (0), 4410) << "the kit's sample was loaded again";

    // Sample paths from another machine: a Windows path finds the file of that name beside the
    // kit; a sample that is nowhere is skipped and the kit still loads.
    {
        const auto elsewhere = folder ("trig-elsewhere");
        ASSERT_TRUE (wav.copyFileTo (elsewhere.getChildFile ("kick.wav")));
        const auto kit = elsewhere.getChildFile ("moved.qokit");
        ASSERT_TRUE (kit.replaceWithText ("<QOKit><Trig name=\"Moved\" sample=\"C:\\Samples\\kick.wav\"/>"
                                          "<Trig name=\"Lost\" sample=\"/nowhere/lost.wav\"/></QOKit>"));
        processor.getVoiceTriggerSamples().setSlotSample (0, {});
        panel->readTriggerKitFile (kit);
        ASSERT_EQ (teacher.triggers.size(), 2u);
        EXPECT_EQ (teacher.triggers[0].name, "Moved");
        EXPECT_TRUE (teacher.triggers[0].sampleLoaded);
        EXPECT_EQ (processor.getVoiceTriggerSamples().slotLength (0), 4410) << "kick.wav beside the kit";
        EXPECT_FALSE (teacher.triggers[1].sampleLoaded);
        EXPECT_EQ (processor.getVoiceTriggerSamples().slotLength (1), 0);
        panel->readTriggerKitFile (dir.getChildFile ("x.qokit"));
        ASSERT_EQ (teacher.triggers.size(), 1u);
    }

    // A kit that cannot be written says so with its name, and the current kit stays; so does one
    // into a folder that cannot be written, and "drums.xml" is saved as drums.qokit.
    panel->onTriggerKitSaveChosen (dir.getChildFile ("gone").getChildFile ("y.qokit"));
    EXPECT_EQ (editor.getPianoRoll().getStatusToast().title, "Kit not saved");
    EXPECT_EQ (editor.getPianoRoll().getStatusToast().subtitle, "y.qokit");
    EXPECT_EQ (panel->getCurrentKitFile(), dir.getChildFile ("x.qokit"));
    EXPECT_EQ (panel->kitName.getText(), "x");
    // (A folder that is a plain file: unwritable even for a test run as root.)
    const auto locked = dir.getChildFile ("locked");
    ASSERT_TRUE (locked.replaceWithText ("not a folder"));
    panel->onTriggerKitSaveChosen (locked.getChildFile ("z.qokit"));
    EXPECT_EQ (editor.getPianoRoll().getStatusToast().title, "Kit not saved");
    EXPECT_EQ (panel->getCurrentKitFile(), dir.getChildFile ("x.qokit"));
    panel->onTriggerKitSaveChosen (dir.getChildFile ("drums.xml"));
    EXPECT_TRUE (dir.getChildFile ("drums.qokit").existsAsFile());
    EXPECT_FALSE (dir.getChildFile ("drums.xml").existsAsFile());
    EXPECT_EQ (panel->getCurrentKitFile(), dir.getChildFile ("drums.qokit"));

    // The switch off stops teaching and the detector at once.
    teacher.capturing = true;
    panel->triggersActive.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (teacher.capturing);
    EXPECT_EQ (engine.triggersActive.load(), 0);
}
