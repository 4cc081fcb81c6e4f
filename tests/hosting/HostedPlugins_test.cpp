// Real VST3 bundles inserted into the synth host and played through the processor.

#include "HostFakes.h"
#include "TestBundles.h"

#include "hosting/LoadBreadcrumbs.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ForkedChild.h"
#include "support/MessagePump.h"
#include "support/NoteBuilders.h"
#include "support/ProcessorRig.h"
#include "support/TestEnvironment.h"

#include <cmath>
#include <complex>
#include <cstdlib>

using namespace hostfakes;

namespace
{
    // Blank lines are dropped, so an index into the result counts written breadcrumbs. If the file
    // does not exist, the array is empty.
    juce::StringArray breadcrumbLines()
    {
        juce::StringArray lines;
        lines.addLines (quillotone::getLoadBreadcrumbsFile().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    // Makes the named bundle at the given rate and hands its ownership to the host through insert.
    // False means either that the bundle could not be created or that the host refused it.
    bool insertBundle (quillotone::SynthHost& host, const juce::String& name, double rate = 48000.0)
    {
        juce::PluginDescription d;
        auto instance = testbundles::create (name, d, rate);
        if (instance == nullptr)
            return false;
        return insert (host, instance.release(), d);
    }

    // Frequency of the strongest partial within 60 cents of approx: a Hann-windowed DFT searched
    // coarsely, then narrowed to a hundredth of a cent.
    double peakFrequency (const std::vector<float>& x, double rate, double approx, double windowCents = 60.0)
    {
        // Squared magnitude of one DFT term at any frequency, not just a whole bin. The phasor is
        // turned by one complex multiplication per sample, which saves a sine and cosine each
        // time. The sum is not normalised, so values can be compared only within the same buffer.
        const auto power = [&] (double f)
        {
            const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / rate);
            std::complex<double> phasor (1.0, 0.0), sum;
            const double n = (double)x.size();
            for (size_t i = 0; i < x.size(); ++i)
            {
                // The Hann taper falls to zero at both ends, which keeps leakage from the other
                // sounding note out of the search. The division needs at least two samples.
                const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double)i / (n - 1.0));
                sum += phasor * (double)x[i] * window;
                phasor *= step;
            }
            return std::norm (sum);
        };
        const auto atCents = [&] (double c) { return approx * std::pow (2.0, c / 1200.0); };
        double best = 0.0, bestPower = -1.0;
        // The search runs in cents, so the step is the same musical size at any pitch. For half a
        // second of audio the peak is several hertz wide, so steps of 2 cents cannot jump over it.
        for (double c = -windowCents; c <= windowCents; c += 2.0)
            if (const double p = power (atCents (c)); p > bestPower)
                bestPower = p, best = c;
        // Ternary search between the neighbours of the best coarse step, assuming a single maximum
        // there. Each pass keeps two thirds of the range, so 4 cents shrink below 0.01 in 15
        // passes. The result may lie up to 2 cents outside windowCents.
        double lo = best - 2.0, hi = best + 2.0;
        while (hi - lo > 0.01)
        {
            const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
            if (power (atCents (a)) < power (atCents (b)))
                lo = a;
            else
                hi = b;
        }
        return atCents (0.5 * (lo + hi));
    }

    // Signed distance from a MIDI note number, which may be fractional, with note 69 at 440 Hz.
    // Positive means f is sharp: 246.94 Hz against note 59 gives about 0, against note 57 about
    // 200. f must be above zero.
    double centsBetween (double f, double targetNote)
    {
        return 1200.0 * std::log2 (f / (440.0 * std::pow (2.0, (targetNote - 69.0) / 12.0)));
    }
} // namespace

TEST_F (HostTest, AMonoPluginIsMadeStereo)
{
    juce::PluginDescription d;
    auto instance = testbundles::create ("Test Mono Out", d);
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getTotalNumOutputChannels(), 1);
    // release() below empties the smart pointer, so the plain pointer is kept to look at the bus
    // after the host has taken the instance.
    auto* raw = instance.get();
    ASSERT_TRUE (insert (host, instance.release(), d));
    EXPECT_EQ (raw->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (host.getPluginOutputs(), 2);
    int found = 0;
    for (const auto& line : breadcrumbLines())
        found += line.endsWith ("  [2c] Bus channels: before enable=1 after enable: outs=2 ins=0") ? 1 : 0;
    EXPECT_EQ (found, 1);
}

TEST_F (HostTest, ASixOutputPluginGetsEveryBusAndIsFoldedDown)
{
    // The log is emptied and its run restarted before the insertion, because the lines are
    // compared below by count and by index, and older entries would shift them.
    quillotone::getLoadBreadcrumbsFile().deleteFile();
    quillotone::breadcrumbs::restartRun();
    ASSERT_TRUE (insertBundle (host, "Test Six Out"));
    EXPECT_EQ (host.getPluginNodeId().uid, 101u);
    EXPECT_EQ (host.getPluginOutputs(), 6);
    EXPECT_EQ (host.getScratchChannels(), 6);
    EXPECT_EQ (host.getScratchSamples(), blockSize);

    const char* expected[] = {"  [2] Configuring output buses (nativeMaxOuts=2, buses=3)...",
                              "  [2b] Multi-bus: enabling all 3 output buses",
                              "  [2c] Bus channels: before enable=2 after enable: outs=6 ins=0",
                              "  [3] Graph exclusively gated for node insertion...",
                              "  [4] Adding plugin to graph...",
                              "  [5] Connecting MIDI + audio...",
                              "  [6] Applying default preset...",
                              "  [7] Sending MPE configuration...",
                              "  [8] Load complete \xe2\x80\x94 success"};
    const auto lines = breadcrumbLines();
    ASSERT_EQ (lines.size(), (int)std::size (expected));
    // The first 14 characters of each line are a prefix that the expected texts leave out.
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ (lines[i].substring (14), juce::String::fromUTF8 (expected[i])) << i;

    // Ends the warm-up at once, so the single block processed next can be checked for sound.
    host.warmupSamples.store (0);
    host.process (buffer, midi);
    for (int s = 0; s < blockSize; s += 97)
    {
        // The two sides expect different constant levels, so swapped or duplicated channels would
        // fail as well as a wrong fold-down gain.
        EXPECT_NEAR (buffer.getSample (0, s), 0.09f, 1.0e-6f);
        EXPECT_NEAR (buffer.getSample (1, s), 0.12f, 1.0e-6f);
    }

    host.releasePluginInstance();
    ASSERT_TRUE (insertBundle (host, "Test Six Out"));
    // Node ids go up with each insertion: the same bundle loaded again after a release gets 102,
    // not its old 101.
    EXPECT_EQ (host.getPluginNodeId().uid, 102u);
}

TEST_F (HostTest, TheRevitaliseSinesMpeSwitchIsRaisedOnlyInMpeMode)
{
    struct Case
    {
        int mode;
        bool restoring;
        bool raised;
    };
    // The third case differs from the first only in restoringState: during a restore the switch is
    // left down even in mode 0.
    for (const auto& c : {Case{0, false, true}, Case{1, false, false}, Case{0, true, false}})
    {
        SCOPED_TRACE (juce::String (c.mode) + (c.restoring ? " restoring" : ""));
        outputMode.store (c.mode);
        multiChannelOut.store (false);
        host.setOutputModeSources (&outputMode, &multiChannelOut);
        host.restoringState = c.restoring;
        ASSERT_TRUE (insertBundle (host, "Test Revitalise Sine"));
        auto* parameter = testbundles::parameterNamed (*host.getPluginInstance(), "MPE Enabled");
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getValue() >= 0.5f, c.raised);
        // The pending member count follows the mode alone. In mode 0 it is 15 even while
        // restoring, when the switch itself is not raised.
        EXPECT_EQ (host.pendingMpeMembers.load(), c.mode == 1 ? 0 : 15);
        host.releasePluginInstance();
    }
}

//==================================================================================================
namespace
{
    struct HostedProcessorTest : testenv::ProcessorBlockTest
    {
        // Environment variables belong to the whole process, so values left by loadSine would
        // reach later tests run in it.
        void TearDown() override
        {
            unsetenv ("QUILLOTONE_TEST_SINE_RANGE");
            unsetenv ("QUILLOTONE_TEST_SINE_FOLLOW_RPN");
            ProcessorBlockTest::TearDown();
        }

        // The MIDI buffer is passed by reference and may come back holding events, so it is
        // cleared first to keep them from being fed in as input.
        void block()
        {
            midi.clear();
            processor.processBlock (buffer, midi);
        }

        // Plays the notes from beat 0 and returns half a second of the left channel, taken after
        // the warm-up and a settling time.
        std::vector<float> playAndCapture (const std::vector<NoteData>& notes)
        {
            processor.getLiveSequence().setNotes (notes);
            processor.prepareNotePlayback();
            processor.setInternalPosition (0.0);
            processor.startInternalTransport();
            std::vector<float> captured;
            // The added block rounds the two seconds up: at 48000 Hz with blocks of 512, 187.5
            // becomes 188. The notes passed in must outlast warm-up, settling and capture
            // together, about 2.8 seconds.
            const int warmupBlocks = (int)(2.0 * rate) / blockSize + 1, settleBlocks = 30;
            const int captureSamples = (int)(0.5 * rate);
            for (int b = 0; b < warmupBlocks + settleBlocks; ++b)
                block();
            while ((int)captured.size() < captureSamples)
            {
                block();
                captured.insert (captured.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            }
            // Whole blocks were appended, so the capture may overshoot. It is cut to exactly half
            // a second.
            captured.resize ((size_t)captureSamples);
            return captured;
        }

        bool loadSine (bool mpeEnabled)
        {
            // The synth's own range differs from the program's, so only following RPN 0 tunes it.
            setenv ("QUILLOTONE_TEST_SINE_RANGE", "24", 1);
            setenv ("QUILLOTONE_TEST_SINE_FOLLOW_RPN", "1", 1);
            juce::PluginDescription d;
            auto instance = testbundles::create ("Test MPE Sine", d);
            if (instance == nullptr)
                return false;
            testbundles::parameterNamed (*instance, "MPE Enabled")->setValue (mpeEnabled ? 1.0f : 0.0f);
            return insert (processor.getSynthHost(), instance.release(), d);
        }

        // Two notes sounding together with opposite bends, each constant because its two points
        // agree: 57 raised by 2 semitones sounds as 59, and 64 lowered by 1 as 63.
        static std::vector<NoteData> bentPair()
        {
            auto a3 = testenv::makeNote (57, 0.0, 16.0, 100);
            a3.pitchPoints = {{0.0, 2.0}, {1.0, 2.0}};
            auto e4 = testenv::makeNote (64, 0.0, 16.0, 100);
            e4.pitchPoints = {{0.0, -1.0}, {1.0, -1.0}};
            return {a3, e4};
        }
    };
} // namespace

TEST_F (HostedProcessorTest, OverlappingBentNotesSoundAtTheirOwnPitchesAfterTheWarmup)
{
    ASSERT_TRUE (loadSine (true));
    ASSERT_TRUE (processor.getSynthHost().isReady());
    const auto audio = playAndCapture (bentPair());
    // peakFrequency returns a number even for silence, about 62 cents below its guess, so the
    // level is checked first to tell a mute synth from a mistuned one.
    ASSERT_GT (*std::max_element (audio.begin(), audio.end()), 0.05f) << "the hosted synth sounds";
    // The guesses are notes 59 and 63. The 60-cent window leaves out the unbent pitches, 200 and
    // 100 cents away, so a missing bend cannot pass.
    const double low = peakFrequency (audio, rate, 246.94), high = peakFrequency (audio, rate, 311.13);
    EXPECT_NEAR (centsBetween (low, 59.0), 0.0, 1.0) << low;
    EXPECT_NEAR (centsBetween (high, 63.0), 0.0, 1.0) << high;
}

TEST_F (HostedProcessorTest, WithoutMpeOneBendMovesBothNotes)
{
    ASSERT_TRUE (loadSine (false));
    const auto audio = playAndCapture (bentPair());
    // Both notes follow the same (last) bend, so neither pair of offsets matches its own bend.
    // Searched around the unbent notes, wide enough for either bend.
    const double low = peakFrequency (audio, rate, 220.0, 330.0), high = peakFrequency (audio, rate, 329.63, 330.0);
    const double lowOffset = centsBetween (low, 57.0), highOffset = centsBetween (high, 64.0);
    EXPECT_NEAR (lowOffset, highOffset, 2.0);
    // True when at least one note misses its own bend by more than 30 cents. If both were moved by
    // 200, the upper one would be 300 away from its -100.
    EXPECT_TRUE (std::abs (lowOffset - 200.0) > 30.0 || std::abs (highOffset + 100.0) > 30.0);
}

TEST_F (HostedProcessorTest, AFaultingPluginFallsSilentAndTheNextOneSounds)
{
    if (testenv::sanitizerOwnsFaultSignals())
        GTEST_SKIP() << "a sanitizer's own fault handling holds the fault signals here";
    const auto marker = juce::File (testenv::makeTempSubfolder ("fault").string()).getChildFile ("destroyed.txt");
    // The steps run in a child process, so the parent sees just the returned number. Each stage
    // has its own code, which names the step that failed.
    const int result = testenv::runInForkedChild (
        [&]
        {
            setenv ("QUILLOTONE_TEST_FAULT", "process", 1);
            auto& host = processor.getSynthHost();
            int faults = 0;
            host.onAudioFault = [&] (const juce::String&) { ++faults; };
            juce::PluginDescription d;
            if (!testbundles::describe ("Test Fault", d))
                return 10;
            // Only the hosted instance marks its destruction (the scan made and freed one of its own).
            setenv ("QUILLOTONE_TEST_FAULT_MARKER", marker.getFullPathName().toRawUTF8(), 1);
            auto instance = testbundles::createFrom (d);
            if (instance == nullptr || !insert (host, instance.release(), d))
                return 2;
            host.warmupSamples.store (0);
            processor.getLiveSequence().setNotes ({testenv::makeNote (60, 0.0, 16.0)});
            processor.prepareNotePlayback();
            processor.startInternalTransport();
            for (int b = 0; b < 3; ++b)
                block();
            // The audio side silences the output and raises the fault flag first. Removing the
            // plug-in is left to the timer tick below.
            if (!isSilent (buffer) || !host.isAudioFaulted())
                return 3;
            // The host's 200 ms timer handles the fault at its next tick (a forked child has no
            // timer thread, so the tick is run here).
            if (!host.isTimerRunning() || host.getTimerPeriod() != 200)
                return 5;
            host.runTimerTick();
            if (host.isReady() || host.getPluginInstance() != nullptr)
                return 4;
            if (faults != 1)
                return 6;
            // The faulted instance has left the host but must not have been destroyed, since its
            // destruction would have written this file.
            if (marker.exists())
                return 11;
            const auto lines = breadcrumbLines();
            // An empty log gives an empty string here, which ends in code 7. The offset after +0x
            // is left unchecked because it depends on the build.
            const auto last = lines[lines.size() - 1];
            std::fprintf (stderr, "%s\n", last.toRawUTF8());
            if (!last.contains ("  [AUDIO-AV] 'Test Fault' faulted inside processBlock at Test Fault.so+0x"))
                return 7;
            // The kept instance's code stays loaded through the framework's unload at exit.
            if (!testbundles::staysLoadedThroughCloses ("Test Fault"))
                return 12;

            unsetenv ("QUILLOTONE_TEST_FAULT_MARKER");
            if (!loadSine (true))
                return 8;
            // The held note reaches the new synth with the engine's resend at the end of its warm-up.
            float peak = 0.0f;
            // The transport is not restarted, so the note set before the fault must sound through
            // the replacement. The first 220 blocks leave room for the warm-up, and the level is
            // taken from the last 20.
            for (int b = 0; b < 240; ++b)
            {
                block();
                if (b >= 220)
                    peak = std::max (peak, buffer.getMagnitude (0, 0, blockSize));
            }
            return peak > 0.05f ? 0 : 9;
        },
        30000);
    EXPECT_EQ (result, 0);
}
