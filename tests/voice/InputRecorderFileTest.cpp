// Audio files as the voice input, on fixtures made at test time with the system's encoders.

#include "voice/InputRecorder.h"

#include "support/TestEnvironment.h"
#include "voice/RecorderTestSupport.h"
#include "voice/VoiceSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>

namespace
{
    // The static is initialised on the first call, so all tests in this process share one folder
    // and toneFile can reuse what an earlier test encoded. Fixture names must therefore stay
    // distinct between tests.
    juce::File folder()
    {
        static const juce::File f = juce::File (testenv::makeTempSubfolder ("voicefiles").string());
        return f;
    }

    // Runs a tool (no shell) and reports whether it made its output file.
    bool run (const juce::StringArray& args, const juce::File& output)
    {
        juce::ChildProcess child;
        if (!child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;
        // Read the output before waiting: a child that fills its pipe blocks until someone drains
        // it, so waiting first could hang until the timeout.
        const auto text = child.readAllProcessOutput();
        child.waitForProcessToFinish (120000);
        // A non-zero exit is recorded as a failure together with the tool's own output, but the
        // return value depends on the output file alone.
        if (child.getExitCode() != 0)
            ADD_FAILURE() << args.joinIntoString (" ") << ": " << text;
        return output.existsAsFile() && output.getSize() > 0;
    }

    // A one-second 1 kHz tone at 48 kHz (16-bit WAV made by sox) and its other encodings.
    juce::File toneFile (const juce::String& extension)
    {
        // The WAV is the source for the other encodings, so it is made first whatever extension
        // was asked for.
        const auto wav = folder().getChildFile ("tone.wav");
        if (!wav.existsAsFile())
            run ({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", wav.getFullPathName(), "synth", "1", "sine", "1000",
                  "vol", "0.5"},
                 wav);
        const auto out = folder().getChildFile ("tone." + extension);
        // For "wav" this is the file just made, so the encoder branches below are not needed.
        // Other encodings are reused once they exist.
        if (out.existsAsFile())
            return out;
        const auto in = wav.getFullPathName(), path = out.getFullPathName();
        if (extension == "aiff")
            run ({"sox", in, path}, out);
        else if (extension == "flac")
            run ({"flac", "--silent", "-o", path, in}, out);
        else if (extension == "ogg")
            run ({"oggenc", "--quiet", "-q", "6", "-o", path, in}, out);
        else if (extension == "mp3")
            run ({"lame", "--quiet", "-b", "192", in, path}, out);
        // The path is returned even if the encoder failed, so a caller that needs a clear message
        // must check that the file exists.
        return out;
    }

    // Rising zero crossings per second of the decoded input (the tone's frequency), skipping the
    // encoders' start-up padding.
    double crossingsPerSecond (const InputRecorder& r, double rate)
    {
        const auto& b = r.getActiveFileBuffer();
        const float* x = b.getReadPointer (0);
        const std::int64_t n = r.getFileLength();
        // Only the middle half is counted. For 48000 samples that is 12000 to 36000: a 1 kHz tone
        // crosses about 500 times in those 24000 samples, and 500 * 48000 / 24000 = 1000. One
        // crossing more or less moves the result by 2 Hz, which sets the scale for the callers'
        // tolerances.
        const std::int64_t from = n / 4, to = n - n / 4;
        int crossings = 0;
        for (std::int64_t i = from + 1; i < to; ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
                ++crossings;
        return crossings * rate / (double)(to - from);
    }

    // GoogleTest builds a new fixture for each test, so a loaded file never carries over to the
    // next test; only the files on disk do.
    struct FileInputTest : ::testing::Test
    {
        InputRecorder recorder;
    };

    TEST_F (FileInputTest, EveryOfferedFormatDecodesTheTone)
    {
        // One recorder decodes all the formats in turn, so each pass also checks that a new file
        // replaces the previous one.
        for (const char* ext : {"wav", "aiff", "flac", "ogg", "mp3"})
        {
            const auto file = ext == juce::String ("wav") ? toneFile ("wav") : toneFile (ext);
            ASSERT_TRUE (file.existsAsFile()) << ext;
            juce::String error;
            ASSERT_TRUE (recorder.decodeFileInput (file, 48000.0, error)) << ext << ": " << error;
            // The lossy coders pad the start and may pad the end by a frame or two.
            EXPECT_NEAR ((double)recorder.getFileLength(), 48000.0, 3000.0) << ext;
            EXPECT_NEAR (crossingsPerSecond (recorder, 48000.0), 1000.0, 5.0) << ext;
            EXPECT_EQ (recorder.filePath, file.getFullPathName());
        }
    }

    TEST_F (FileInputTest, ResamplingToAnotherRateKeepsTheToneAndScalesTheLength)
    {
        juce::String error;
        ASSERT_TRUE (recorder.decodeFileInput (toneFile ("wav"), 44100.0, error)) << error;
        // The WAV has no codec padding, so the length is exact: one second at the new rate.
        // Samples kept at 48000 but labelled 44100 would fail here, and would also read as 918.75
        // Hz below.
        EXPECT_EQ (recorder.getFileLength(), 44100);
        EXPECT_NEAR (crossingsPerSecond (recorder, 44100.0), 1000.0, 3.0);
        EXPECT_FALSE (recorder.filePlaying.load());
        EXPECT_EQ (recorder.filePosition.load(), 0);
    }

    TEST_F (FileInputTest, AnHourLongFileLoadsItsFirstFortyFiveMinutesAndASecondLoadIsTurnedAway)
    {
        const auto hour = folder().getChildFile ("hour.wav");
        // At 1000 Hz an hour is only 3,600,000 samples, about 7 MB in 16 bits, and the 50 Hz tone
        // is well below the 500 Hz Nyquist limit.
        ASSERT_TRUE (run ({"sox", "-n", "-r", "1000", "-c", "1", "-b", "16", hour.getFullPathName(), "synth", "3600",
                           "sine", "50"},
                          hour));
        // The worker is held busy on a gate: a file decodes in a blink, and a loaded machine could
        // let it finish before a second load is asked for.
        std::promise<void> gate;
        // A shared_future can be copied, so the lambda capturing it stays copyable; a plain future
        // would make it move-only.
        auto opened = gate.get_future().share();
        ASSERT_TRUE (recorder.runImportJob ([opened] { opened.wait(); }));
        EXPECT_TRUE (recorder.isImportBusy());
        // Starts true, so the check below passes only if the callback really ran and reported a
        // refusal.
        bool secondOk = true;
        juce::String busy;
        recorder.loadFileInput (toneFile ("wav"), 1000.0, [&] (bool ok, juce::String message) {
            secondOk = ok;
            busy = message;
        });
        EXPECT_FALSE (secondOk);
        EXPECT_EQ (busy, "Still busy with the previous file - try again in a moment") << "answered at once";
        // The gate must open before the pump below, or the worker would stay busy until the 60
        // second limit.
        gate.set_value();
        ASSERT_TRUE (testsignals::pumpUntil ([&] { return !recorder.isImportBusy(); }, 60000));
        EXPECT_EQ (recorder.getFileLength(), 0) << "the turned-away file never loaded";

        std::atomic<int> answers{0};
        bool firstOk = false;
        recorder.loadFileInput (hour, 1000.0, [&] (bool ok, juce::String) {
            firstOk = ok;
            ++answers;
        });
        ASSERT_TRUE (testsignals::pumpUntil ([&] { return answers.load() == 1; }, 60000));
        EXPECT_TRUE (firstOk);
        // 45 minutes * 60 seconds * 1000 Hz = 2,700,000 samples, out of the 3,600,000 in the file.
        EXPECT_EQ (recorder.getFileLength(), 2700000);
        // The recorder was never started, so it has no rate to turn samples into seconds, although
        // the samples are loaded.
        EXPECT_DOUBLE_EQ (recorder.getFileLengthSeconds(), 0.0) << "no rate yet";
    }

    TEST_F (FileInputTest, AnUnreadableFileFailsAndKeepsThePreviousOne)
    {
        juce::String error;
        // A good file goes in first, so that the length check after the failure has something to
        // find unchanged.
        ASSERT_TRUE (recorder.decodeFileInput (toneFile ("wav"), 48000.0, error));
        const auto junk = folder().getChildFile ("junk.wav");
        junk.replaceWithText ("this is not audio at all");
        EXPECT_FALSE (recorder.decodeFileInput (junk, 48000.0, error));
        EXPECT_EQ (error, "Unreadable audio file");
        EXPECT_EQ (recorder.getFileLength(), 48000);

        // Through the worker, the message reaches the callback on the message thread.
        juce::String message = "none";
        // Any change from "none" means the callback has run. It captures a local by reference, so
        // the test has to pump until it arrives before leaving the scope.
        recorder.loadFileInput (junk, 48000.0, [&] (bool, juce::String m) { message = m; });
        ASSERT_TRUE (testsignals::pumpUntil ([&] { return message != "none"; }));
        EXPECT_EQ (message, "Unreadable audio file");
    }

    TEST_F (FileInputTest, OverviewAndSeeks)
    {
        // Two non-zero entries show that the call both resizes the vector to the requested count
        // and overwrites what was there.
        std::vector<float> peaks{1.0f, 2.0f};
        recorder.buildFileOverview (0.0, 1.0, 4, peaks);
        EXPECT_EQ (peaks, std::vector<float> (4, 0.0f)) << "no file: zero bins";
        recorder.seekFileInputFraction (0.5);
        EXPECT_EQ (recorder.filePosition.load(), 0) << "seeking without a file changes nothing";

        // A ramp up to 1 in its second half.
        std::vector<float> ramp (10000, 0.0f);
        // The ramp runs from 1 / 5001 at index 5000 to 5000 / 5001 at index 9999, so its peak is
        // just under 1.
        for (int i = 5000; i < 10000; ++i)
            ramp[(size_t)i] = (float)(i - 4999) / 5001.0f;
        const auto file = folder().getChildFile ("halframp.wav");
        ASSERT_TRUE (testsignals::writeWav (file, ramp, 48000.0));
        ASSERT_TRUE (testsignals::loadNow (recorder, file, 48000.0));

        recorder.buildFileOverview (0.0, 1.0, 0, peaks);
        EXPECT_EQ (peaks, std::vector<float> (1, 0.0f)) << "count 0: one zero bin";
        // Loading at the file's own rate keeps 10000 samples, so the two bins split at 5000: one
        // silent, one holding the ramp.
        recorder.buildFileOverview (0.0, 1.0, 2, peaks);
        ASSERT_EQ (peaks.size(), 2u);
        EXPECT_FLOAT_EQ (peaks[0], 0.0f);
        EXPECT_NEAR (peaks[1], 1.0f, 0.01f);

        recorder.seekFileInput (123456);
        EXPECT_EQ (recorder.filePosition.load(), 9999) << "past the end lands on the last sample";
        std::vector<float> recent (10);
        // The playhead is on 9999, which has not been played yet, so the newest sample returned is
        // 9998.
        recorder.readRecentVoiceSamples (recent.data(), 10);
        EXPECT_FLOAT_EQ (recent.back(), ramp[9998]) << "the scope shows the samples before the playhead";
        recorder.seekFileInputFraction (0.5);
        // Half of the last index, 4999.5, rounded down; half of the length would give 5000.
        EXPECT_EQ (recorder.filePosition.load(), 4999);
    }

    TEST_F (FileInputTest, WholeTakeAnalysisGivesOneFramePerHopAtTheSungPitch)
    {
        constexpr double rate = 48000.0;
        // Started before loading, so the recorder already knows its sample rate when the take is
        // analysed.
        ASSERT_TRUE (recorder.startFromHost (rate, false));
        const int n = 48000;
        auto vowel = voicetest::vowel (220.0, {{700.0, 80.0}, {1200.0, 90.0}}, rate, n, 0.4f);
        const auto file = folder().getChildFile ("vowel.wav");
        ASSERT_TRUE (testsignals::writeWav (file, vowel, rate));
        ASSERT_TRUE (testsignals::loadNow (recorder, file, rate));

        for (const int hop : {256, 128})
        {
            std::shared_ptr<std::vector<PitchTracker::Frame>> frames;
            // A separate flag, because the result may be null: waiting on the pointer would turn a
            // failed import into a timeout.
            bool answered = false;
            startVoiceTakeImport (recorder, (std::uint32_t)hop, [&] (auto result) {
                frames = result;
                answered = true;
            });
            ASSERT_TRUE (testsignals::pumpUntil ([&] { return answered; }));
            ASSERT_NE (frames, nullptr);
            // Integer division gives 187 hops of 256 or 375 hops of 128 in the take. The first
            // frame needs a full window, which removes windowSize / hop of them, and the 1 adds
            // that first frame back.
            EXPECT_EQ ((int)frames->size(), n / hop - PitchTracker::windowSize / hop + 1) << "hop " << hop;
            int voiced = 0;
            // The first quarter is skipped to let the tracker settle. 220 Hz is one octave below
            // A4 (MIDI 69), hence note 57.
            for (size_t i = frames->size() / 4; i < frames->size(); ++i)
            {
                const auto& f = (*frames)[i];
                EXPECT_NEAR (f.midiNote, 57.0f, 0.1f) << "frame " << i;
                voiced += f.confidence > 0.5f;
            }
            // Only three quarters of the frames are counted but the bound is half of them all, so
            // more than two thirds of the counted ones must be voiced.
            EXPECT_GT (voiced, (int)frames->size() / 2);
        }
    }
} // namespace
