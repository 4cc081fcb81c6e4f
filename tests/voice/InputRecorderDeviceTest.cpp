// The standalone's device path: live capture and WAV takes through an audio device manager whose
// one device is a test device driven by its own thread.

#include "voice/InputRecorder.h"

#include "audiofiles/SafeAudioFormats.h"
#include "support/TestEnvironment.h"
#include "voice/FakeAudioDevice.h"
#include "voice/RecorderTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    juce::File takeFile (const juce::String& name)
    {
        // The folder is made on the first call and shared by the tests of this process, so each
        // test needs file names of its own; a leftover under the same name could decide an
        // exists() check.
        static const juce::File folder (testenv::makeTempSubfolder ("takes").string());
        return folder.getChildFile (name);
    }

    // Reads a WAV file's header with Python's wave module: channels, bytes per sample, rate, frames.
    juce::StringArray waveHeader (const juce::File& file)
    {
        juce::ChildProcess python;
        if (!python.start (juce::StringArray{"/usr/bin/python3", "-c",
                                             "import sys, wave\n"
                                             "w = wave.open(sys.argv[1], 'rb')\n"
                                             "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())",
                                             file.getFullPathName()}))
            return {};
        // The output is read to its end before the wait, so the child can't block on a full pipe.
        // trim() drops the newline that print adds, which would otherwise stay on the last token.
        // If Python can't start, the empty array returned above fails the caller's comparison.
        const auto text = python.readAllProcessOutput().trim();
        python.waitForProcessToFinish (30000);
        return juce::StringArray::fromTokens (text, " ", "");
    }

    TEST (InputRecorderDevice, LiveCaptureAnalysesTheDeviceInput)
    {
        // The manager is declared before the recorder, so it is destroyed after it and the
        // recorder never outlives the manager it was started with.
        juce::AudioDeviceManager manager;
        auto* device = testdevice::openFake (manager, {1, 48000.0, 512, 220.0, 0.3f});
        ASSERT_NE (device, nullptr);
        InputRecorder recorder;
        ASSERT_TRUE (recorder.startVoiceCapture (manager, true));
        EXPECT_FALSE (recorder.isActive()) << "device-fed, not host-fed";
        EXPECT_FALSE (recorder.acceptsVoiceInput()) << "the processor stays out while the device feeds";
        ASSERT_TRUE (device->deliver (100));
        // 51200 samples make at most (51200 - 1024) / 256 + 1 = 197 frames. The lower bound leaves
        // room for samples lost when the device runs ahead of the analysis.
        ASSERT_TRUE (testsignals::waitUntil ([&] { return recorder.frameCounter.load() > 150; }));
        // 220 Hz is an octave below A 440, note 69, hence 69 - 12 = 57.
        EXPECT_NEAR (recorder.latestMidiNote.load(), 57.0f, 0.2f);
        // 100 blocks of 512 samples, counted as they arrive, whatever the analysis has got
        // through.
        EXPECT_EQ (recorder.callbackSampleCount.load(), 51200u);

        recorder.stopAnalysis();
        const auto count = recorder.callbackSampleCount.load();
        ASSERT_TRUE (device->deliver (5));
        EXPECT_EQ (recorder.callbackSampleCount.load(), count) << "unregistered from the device";
    }

    TEST (InputRecorderDevice, TakeIsMono24BitAtTheDeviceRateAndOfTheRecordedLength)
    {
        juce::AudioDeviceManager manager;
        auto* device = testdevice::openFake (manager, {2, 44100.0, 441, 330.0, 0.3f});
        ASSERT_NE (device, nullptr);
        InputRecorder recorder;
        const auto file = takeFile ("take.wav");
        // The path is already taken, so the header check below also proves that the old text was
        // replaced and not kept or appended to.
        file.replaceWithText ("an older file at the path");
        const double beat = 7.5;
        ASSERT_TRUE (recorder.startRecording (manager, file, &beat, true)) << recorder.lastError;
        EXPECT_TRUE (recorder.startRecording (manager, takeFile ("other.wav"), nullptr, false))
            << "already recording: nothing changes";
        EXPECT_FALSE (takeFile ("other.wav").exists());
        // The device runs faster than real time here, so the analysis is let catch up between
        // batches (else the FIFO would overflow, as it may after a long stall).
        for (int batch = 1; batch <= 10; ++batch)
        {
            ASSERT_TRUE (device->deliver (20));
            // Frames complete after this batch: a window of 1024, then one per hop of 256. The
            // first batch gives 8820 samples, so 7796 / 256 = 30 whole hops and 31 frames; the
            // tenth gives 88200 samples and 341 frames.
            const auto framesDue = (std::uint64_t)((batch * 20 * 441 - 1024) / 256 + 1);
            ASSERT_TRUE (testsignals::waitUntil ([&] { return recorder.getTakeFrameCount() >= framesDue; }))
                << "the take is analysed as it is recorded";
        }
        EXPECT_EQ (recorder.droppedSamples.load(), 0u);
        const auto result = recorder.stopRecording();
        EXPECT_FALSE (recorder.isRecording());
        ASSERT_EQ (result.file, file);
        EXPECT_DOUBLE_EQ (result.startBeat, 7.5);
        EXPECT_DOUBLE_EQ (result.seconds, 200.0 * 441.0 / 44100.0);
        // Mono although the device has two inputs, 3 bytes for 24 bits, and 200 * 441 = 88200
        // frames, which is 2 seconds.
        EXPECT_EQ (waveHeader (file), juce::StringArray ({"1", "3", "44100", "88200"}));
        // back() needs at least one frame, which the waits above guarantee. 330 Hz is 69 + 12 *
        // log2 (330 / 440), about 64.02.
        EXPECT_NEAR (recorder.getTakeFrames().back().midiNote, 64.0f, 0.2f);

        // What was written is the clean input: read it back and find the tone's level.
        juce::AudioFormatManager formats;
        quillotone::registerSafeFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> back (1, 88200);
        reader->read (&back, 0, 88200, 0, true, false);
        // Only the second half is measured, so nothing at the start of the take can affect the
        // peak.
        EXPECT_NEAR (back.getMagnitude (0, 44100, 44100), 0.3f, 0.02f);
    }

    TEST (InputRecorderDevice, ATakeOfFortyMillisecondsIsDeleted)
    {
        juce::AudioDeviceManager manager;
        auto* device = testdevice::openFake (manager, {1, 48000.0, 480, 440.0, 0.2f});
        ASSERT_NE (device, nullptr);
        InputRecorder recorder;
        const auto file = takeFile ("short.wav");
        ASSERT_TRUE (recorder.startRecording (manager, file, nullptr, false));
        ASSERT_TRUE (device->deliver (4)); // 1920 samples, 40 ms
        const auto result = recorder.stopRecording();
        // An empty File tells the caller that no take was kept, while the seconds still give the
        // length that was recorded.
        EXPECT_EQ (result.file, juce::File());
        EXPECT_NEAR (result.seconds, 0.04, 1e-9);
        EXPECT_FALSE (file.exists());
    }

    TEST (InputRecorderDevice, DeviceChecksLeaveTheirMessages)
    {
        {
            // A device type is registered but no device is opened, so the recorder meets a manager
            // without a current device.
            juce::AudioDeviceManager none;
            none.addAudioDeviceType (std::make_unique<testdevice::FakeType> (testdevice::Options{}));
            InputRecorder recorder;
            EXPECT_FALSE (recorder.startRecording (none, takeFile ("a.wav"), nullptr, false));
            EXPECT_EQ (recorder.lastError, "No audio device open");
            EXPECT_FALSE (recorder.startVoiceCapture (none, true));
        }
        struct Case
        {
            testdevice::Options device;
            juce::File file;
            juce::String message;
        };
        // A plain file stands where the third case needs a folder, so no file can be created
        // beneath it.
        const auto blocker = takeFile ("not-a-folder");
        blocker.replaceWithText ("x");
        // Each case breaks one condition and keeps the others valid, so the message can come from
        // that check alone.
        const Case cases[] = {
            {{0, 48000.0}, takeFile ("b.wav"), "No input channels enabled"},
            {{1, 0.0}, takeFile ("c.wav"), "Device not started"},
            {{1, 48000.0}, blocker.getChildFile ("d.wav"),
             "Could not create " + blocker.getChildFile ("d.wav").getFullPathName()},
        };
        for (const auto& c : cases)
        {
            // A new manager and recorder for each case, so no lastError or open device carries
            // over from the one before.
            juce::AudioDeviceManager manager;
            ASSERT_NE (testdevice::openFake (manager, c.device), nullptr) << c.message;
            InputRecorder recorder;
            EXPECT_FALSE (recorder.startRecording (manager, c.file, nullptr, false));
            EXPECT_EQ (recorder.lastError, c.message);
            EXPECT_FALSE (recorder.isRecording());
            EXPECT_FALSE (c.file.exists());
            // Live capture takes no file, so only the two cases with an unusable device must
            // refuse it too; the third has a working device and is left out.
            if (c.message != juce::String ("Could not create ") + c.file.getFullPathName())
            {
                EXPECT_FALSE (recorder.startVoiceCapture (manager, true)) << c.message;
            }
        }
    }

    TEST (InputRecorderDevice, FileInputRecordsWithoutInputChannels)
    {
        juce::AudioDeviceManager manager;
        // No input channels, which alone is refused with "No input channels enabled"; here the
        // loaded file is the input, so recording must start.
        auto* device = testdevice::openFake (manager, {0, 48000.0, 512});
        ASSERT_NE (device, nullptr);
        InputRecorder recorder;
        // With the high-pass on, the recorded samples would differ from the source and couldn't be
        // compared one by one.
        recorder.highPassHz.store (0.0f);
        auto tone = testsignals::sine (500.0, 0.4f, 48000, 48000.0);
        const auto source = takeFile ("source.wav");
        ASSERT_TRUE (testsignals::writeWav (source, tone, 48000.0));
        ASSERT_TRUE (testsignals::loadNow (recorder, source, 48000.0));
        recorder.fileInputOn.store (true);
        // The take is set playing before the recording starts, but no block arrives until
        // deliver(), so the first recorded sample is tone[0]. The 50 blocks use 25600 of its 48000
        // samples, so it doesn't reach its end.
        recorder.filePlaying.store (true);

        const auto file = takeFile ("fromfile.wav");
        ASSERT_TRUE (recorder.startRecording (manager, file, nullptr, false)) << recorder.lastError;
        ASSERT_TRUE (device->deliver (50));
        const auto result = recorder.stopRecording();
        ASSERT_EQ (result.file, file);
        EXPECT_EQ (waveHeader (file), juce::StringArray ({"1", "3", "48000", "25600"}));

        juce::AudioFormatManager formats;
        quillotone::registerSafeFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> back (1, 25600);
        reader->read (&back, 0, 25600, 0, true, false);
        // A period of 500 Hz is 96 samples, so steps of 97 move one sample further through the
        // wave each time and 96 checks cover a whole period. The tolerance is far above a 24-bit
        // step of about 1.2e-7.
        for (int i = 0; i < 25600; i += 97)
            ASSERT_NEAR (back.getSample (0, i), tone[(size_t)i], 1.0e-5f) << "sample " << i;
    }
} // namespace
