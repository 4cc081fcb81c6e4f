// The guided calibration from real input, three ways with the same expectations: the voice file
// input, the processor's "Voice Sidechain" bus block by block, and a JACK device fed by a client of
// the test's own. The fixtures are made by sox (tones at known levels, a glide holding A2 then A4)
// and praat (Klatt vowels with known formants, low and high); the timer's ticks are driven by the
// test, each one after a thirtieth of a second of audio has been analysed.

#include "GuidedSetupRig.h"
#include "audiodevices/AudioDeviceTypes.h"
#include "audiodevices/JackBufferOrder.h"
#include "HitFixtures.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "support/JackServer.h"
#include "support/WaitFor.h"
#include "voice/InputRecorder.h"
#include "voice/TriggerTeaching.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <iostream>
#include <cmath>
#include <memory>

using setuptest::Rig;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int tickSamples = 1470, blockSamples = 490;

    juce::File fixtureFolder()
    {
        static const juce::File folder = setuptest::makeTestFolder ("guided-fixtures");
        return folder;
    }

    bool run (const juce::String& program, const juce::StringArray& args)
    {
        juce::ChildProcess child;
        juce::StringArray all (program);
        all.addArray (args);
        if (!child.start (all, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;
        const auto output = child.readAllProcessOutput();
        const bool ok = child.waitForProcessToFinish (60000) && child.getExitCode() == 0;
        if (!ok)
            ADD_FAILURE() << program << " " << args.joinIntoString (" ") << ": " << output;
        return ok;
    }

    std::vector<float> readMono (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> buffer (1, (int)reader->lengthInSamples);
        reader->read (&buffer, 0, (int)reader->lengthInSamples, 0, true, false);
        return {buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples()};
    }

    // The synthesised vowels, by the setup's order (OO, OH, AH, EH, EE), and their two pitches.
    constexpr float vowelF1[5] = {320.0f, 500.0f, 750.0f, 550.0f, 300.0f};
    constexpr float vowelF2[5] = {800.0f, 1000.0f, 1250.0f, 1800.0f, 2250.0f};
    constexpr float lowPitchHz = 120.0f, highPitchHz = 150.0f;

    struct Fixtures
    {
        juce::File room, quiet, loud, glide, vowels;
        bool made = false;
    };

    const Fixtures& fixtures()
    {
        static Fixtures f = [] {
            Fixtures x;
            const auto dir = fixtureFolder();
            x.room = dir.getChildFile ("room.wav");
            x.quiet = dir.getChildFile ("quiet.wav");
            x.loud = dir.getChildFile ("loud.wav");
            x.glide = dir.getChildFile ("glide.wav");
            x.vowels = dir.getChildFile ("vowels.wav");
            auto sox = [] (juce::StringArray args) { return run ("/usr/bin/sox", args); };
            auto make = [&sox] (const juce::File& file, juce::StringArray effects) {
                juce::StringArray args {"-n", "-r", "44100", "-c", "1", "-b", "32", "-e", "floating-point", file.getFullPathName()};
                args.addArray (effects);
                return sox (args);
            };
            bool ok = true;
            // Peaks at -60, -30 and -12 dBFS.
            ok = ok && make (x.room, {"synth", "2", "sine", "220", "gain", "-n", "-60"});
            ok = ok && make (x.quiet, {"synth", "2", "sine", "220", "gain", "-n", "-30"});
            ok = ok && make (x.loud, {"synth", "2", "sine", "220", "gain", "-n", "-12"});
            // A2 held, a glide up, A4 held.
            const auto a = dir.getChildFile ("g1.wav"), b = dir.getChildFile ("g2.wav"), c = dir.getChildFile ("g3.wav");
            ok = ok && make (a, {"synth", "1.5", "sine", "110", "gain", "-12"});
            ok = ok && make (b, {"synth", "1.0", "sine", "110/440", "gain", "-12"});
            ok = ok && make (c, {"synth", "1.5", "sine", "440", "gain", "-12"});
            ok = ok && sox ({a.getFullPathName(), b.getFullPathName(), c.getFullPathName(), x.glide.getFullPathName()});
            // Ten Klatt vowels, each held 1.2 s with 1.2 s of silence after it (the meter falls below the
            // hold threshold and stays there for the setup's nine quiet ticks).
            const auto script = dir.getChildFile ("vowel.praat");
            script.replaceWithText ("form Vowel\n real f0 120\n real f1 500\n real f2 1500\n sentence out x.wav\nendform\n"
                                    "Create KlattGrid from vowel: \"v\", 1.2, f0, f1, 80, f2, 100, 2800, 120, 3600, 0.05, 1000\n"
                                    "To Sound\nScale peak: 0.3\nResample: 44100, 50\nSave as WAV file: out$\n");
            juce::StringArray parts;
            const auto gap = dir.getChildFile ("gap.wav");
            ok = ok && sox (juce::StringArray {"-n", "-r", "44100", "-c", "1", "-b", "16", gap.getFullPathName(), "trim", "0", "1.2"});
            for (int h = 0; h < 10 && ok; ++h)
            {
                const auto file = dir.getChildFile ("v" + juce::String (h) + ".wav");
                ok = run ("/usr/bin/praat", {"--run", script.getFullPathName(), juce::String (h % 2 == 0 ? lowPitchHz : highPitchHz),
                                             juce::String (vowelF1[h / 2]), juce::String (vowelF2[h / 2]), file.getFullPathName()});
                parts.add (file.getFullPathName());
                parts.add (gap.getFullPathName());
            }
            parts.add (x.vowels.getFullPathName());
            ok = ok && sox (parts);
            x.made = ok;
            return x;
        }();
        return f;
    }

    // The percussion hits (see HitFixtures.h), made once.
    const hitfixtures::Hits& hits()
    {
        static const hitfixtures::Hits h = hitfixtures::makeHits (fixtureFolder());
        return h;
    }

    //==============================================================================================
    // One way of getting audio into the recorder. play() starts a fixture from its beginning;
    // tick() passes one thirtieth of a second (silence after the fixture's end) and returns once the
    // analysis has had it.
    struct Way
    {
        virtual ~Way() = default;
        virtual const char* name() const = 0;
        virtual bool start (Rig& rig) = 0;
        virtual void play (const juce::File& fixture) = 0;
        virtual bool tick() = 0;
        virtual InputRecorder& recorder() = 0;
        // The input meter as it read at the end of the audio the last tick passed.
        virtual float level() { return recorder().inputPeak.load(); }
        // The engine the analysed frames go to: the rig's, unless the way has one of its own.
        virtual VoiceEngine& voiceEngine (Rig& rig) { return rig.editor.engine; }
    };

    // Counts what the engine has analysed (written on the analysis thread). With a gate set, a
    // frame whose window ends past it waits there: a device keeps its own clock, and without the
    // gate a test thread that the machine's load holds back would read the readings of audio that
    // came later than its tick. The recorder's FIFO holds the input meanwhile.
    struct FrameWatch
    {
        static constexpr std::int64_t open = std::numeric_limits<std::int64_t>::max();
        std::atomic<std::int64_t> analysedEnd{0};
        std::atomic<std::int64_t> gate{open};
        void install (InputRecorder& r, VoiceEngine& engine, quillotone::VoiceSetupReadings& readings)
        {
            r.setFrameCallback ([this, &engine, &readings] (const PitchTracker::Frame& f) {
                testenv::waitFor ([&] { return f.samplePosition + PitchTracker::windowSize <= gate.load(); });
                engine.processFrame (f);
                readings.publish (f);
                analysedEnd.store (f.samplePosition + PitchTracker::windowSize);
            });
        }
        // Frames come every hop once a window is full: the newest lies within a hop of the end.
        bool waitFor (std::int64_t fed, int hop)
        {
            if (fed < PitchTracker::windowSize)
                return true;
            if (testenv::waitFor ([&] { return analysedEnd.load() >= fed - hop; }))
                return true;
            ADD_FAILURE() << "analysed to " << analysedEnd.load() << " of " << fed;
            return false;
        }
    };

    struct FileWay : Way
    {
        InputRecorder rec;
        FrameWatch watch;
        std::int64_t fed = 0;
        const char* name() const override { return "file input"; }
        InputRecorder& recorder() override { return rec; }
        bool start (Rig& rig) override
        {
            if (!rec.startFromHost (rate, true))
                return false;
            watch.install (rec, voiceEngine (rig), rig.editor.readings);
            return true;
        }
        void play (const juce::File& fixture) override
        {
            juce::String error;
            rec.filePlaying.store (false);
            EXPECT_TRUE (rec.decodeFileInput (fixture, rate, error)) << error;
            rec.filePosition.store (0);
            rec.fileInputOn.store (true);
            rec.filePlaying.store (true);
        }
        bool tick() override
        {
            std::array<float, blockSamples> silence{};
            const float* channels[] = {silence.data()};
            for (int i = 0; i < tickSamples / blockSamples; ++i)
                rec.feedBlock (channels, 1, blockSamples);
            fed += tickSamples;
            return watch.waitFor ((std::int64_t)rec.callbackSampleCount.load(), rec.hopSize.load());
        }
    };

    struct SidechainWay : Way
    {
        QuillotoneAudioProcessor processor;
        FrameWatch watch;
        std::vector<float> samples;
        size_t position = 0;
        std::int64_t fed = 0;
        // With its own engine the processor's voice engine gets the frames, and what it plays
        // comes out of the processor's blocks: the channel 16 note-ons are kept here.
        bool ownEngine = false;
        std::vector<int> notesOut;
        const char* name() const override { return "Voice Sidechain bus"; }
        InputRecorder& recorder() override { return processor.getInputRecorder(); }
        VoiceEngine& voiceEngine (Rig& rig) override { return ownEngine ? processor.getVoiceEngine() : rig.editor.engine; }
        bool start (Rig& rig) override
        {
            processor.enableAllBuses();
            processor.prepareToPlay (rate, blockSamples);
            if (!processor.startVoiceCapture())
                return false;
            watch.install (processor.getInputRecorder(), voiceEngine (rig), rig.editor.readings);
            return true;
        }
        void play (const juce::File& fixture) override
        {
            samples = readMono (fixture);
            position = 0;
        }
        bool tick() override
        {
            juce::AudioBuffer<float> buffer (2, blockSamples);
            juce::MidiBuffer midi;
            for (int i = 0; i < tickSamples / blockSamples; ++i)
            {
                buffer.clear();
                for (int k = 0; k < blockSamples && position < samples.size(); ++k, ++position)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, k, samples[position]);
                midi.clear();
                processor.processBlock (buffer, midi);
                for (const auto m : midi)
                    if (const auto message = m.getMessage(); message.isNoteOn() && message.getChannel() == 16)
                        notesOut.push_back (message.getNoteNumber());
            }
            fed += tickSamples;
            auto& r = processor.getInputRecorder();
            return watch.waitFor ((std::int64_t)r.callbackSampleCount.load(), r.hopSize.load());
        }
    };

    // A JACK client "voicefeed" whose one output plays the fixtures in the server's own time. The
    // clips are loaded before it starts and never change; the clip playing and its position share
    // one word, so a new clip never starts from the old one's position.
    struct VoiceFeedClient
    {
        jack_client_t* client = nullptr;
        jack_port_t* port = nullptr;
        std::vector<std::vector<float>> clips;
        static constexpr std::uint64_t none = 0xFFFF;
        std::atomic<std::uint64_t> playing{none << 48};

        bool open (std::vector<std::vector<float>> allClips)
        {
            clips = std::move (allClips);
            client = jack_client_open ("voicefeed", JackNoStartServer, nullptr);
            if (client == nullptr)
                return false;
            port = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            jack_set_process_callback (client, &VoiceFeedClient::process, this);
            return port != nullptr && jack_activate (client) == 0;
        }
        ~VoiceFeedClient()
        {
            if (client != nullptr)
            {
                jack_deactivate (client);
                jack_client_close (client);
            }
        }
        void play (int clip) { playing.store ((std::uint64_t)clip << 48); }
        // The device's client reads this port's buffer after this one in JACK's order, which the
        // buffer's hand-over shows ThreadSanitizer.
        static int process (jack_nframes_t frames, void* arg)
        {
            auto& self = *static_cast<VoiceFeedClient*> (arg);
            auto* out = static_cast<float*> (jack_port_get_buffer (self.port, frames));
            quillotone::jackorder::periodBegins (out);
            auto word = self.playing.load();
            const auto clip = word >> 48;
            std::uint64_t p = word & ((std::uint64_t (1) << 48) - 1);
            const std::vector<float>* samples = clip < self.clips.size() ? &self.clips[(size_t)clip] : nullptr;
            for (jack_nframes_t i = 0; i < frames; ++i)
                out[i] = samples != nullptr && p < samples->size() ? (*samples)[(size_t)p++] : 0.0f;
            self.playing.compare_exchange_strong (word, (clip << 48) | p);
            quillotone::jackorder::periodEnds (out);
            return 0;
        }
    };

    // The recorder's meter after each device block, with the input count it had then: written by a
    // device callback added after the recorder's, so it runs once the recorder has had the block.
    struct MeterLog : juce::AudioIODeviceCallback
    {
        explicit MeterLog (InputRecorder& r) : rec (r) {}
        InputRecorder& rec;
        static constexpr size_t size = 1 << 15;
        std::array<std::uint64_t, size> counts{};
        std::array<float, size> peaks{};
        std::atomic<size_t> written{0};

        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            for (int ch = 0; ch < numOutputs; ++ch)
                if (outputs[ch] != nullptr)
                    juce::FloatVectorOperations::clear (outputs[ch], numSamples);
            const auto w = written.load (std::memory_order_relaxed);
            counts[w % size] = rec.callbackSampleCount.load();
            peaks[w % size] = rec.inputPeak.load();
            written.store (w + 1, std::memory_order_release);
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        // The meter after the first block that reached the input count `target` (waited for).
        float at (std::uint64_t target) const
        {
            float peak = 0.0f;
            testenv::waitFor ([&] {
                const auto w = written.load (std::memory_order_acquire);
                if (w == 0 || counts[(w - 1) % size] < target)
                    return false;
                auto i = w - 1;
                while (i > 0 && w - i < size && counts[(i - 1) % size] >= target)
                    --i;
                peak = peaks[i % size];
                return true;
            });
            return peak;
        }
    };

    struct JackWay : Way
    {
        std::unique_ptr<testenv::JackDummyServer> server;
        VoiceFeedClient feed;
        quillotone::AudioDevices manager;
        InputRecorder rec;
        FrameWatch watch;
        juce::StringArray files;
        std::uint64_t lastCount = 0;
        const char* name() const override { return "JACK"; }
        InputRecorder& recorder() override { return rec; }
        MeterLog meter{rec};
        // The recorder waits for a running frame callback when it stops; a gated one must go on.
        ~JackWay() override
        {
            manager.removeAudioCallback (&meter);
            watch.gate.store (FrameWatch::open);
        }
        // The meter read when the tick's audio came in, not when a loaded machine let the test look.
        float level() override { return meter.at (lastCount); }
        bool start (Rig& rig) override
        {
            if (!testenv::JackDummyServer::available())
                return false;
            // Gapless: the levels and the pitch are measured on the audio as played.
            server = std::make_unique<testenv::JackDummyServer> (fixtureFolder(), "voicefeed", 0, 2, true);
            if (!server->waitUntilRunning ([] (int ms) { juce::Thread::sleep (ms); }))
            {
                ADD_FAILURE() << server->logText();
                return false;
            }
            const auto& fx = fixtures();
            for (const auto& f : {fx.room, fx.quiet, fx.loud, fx.glide, fx.vowels, hits().kicks, hits().hisses, hits().mixed})
                files.add (f.getFullPathName());
            std::vector<std::vector<float>> clips;
            for (const auto& f : files)
                clips.push_back (readMono (juce::File (f)));
            if (!feed.open (std::move (clips)))
                return false;
            manager.initialise (1, 2, nullptr, false);
            manager.setCurrentAudioDeviceType ("JACK", true);
            auto* type = manager.getCurrentDeviceTypeObject();
            if (type == nullptr)
                return false;
            type->scanForDevices();
            EXPECT_TRUE (type->getDeviceNames (true).contains ("voicefeed")) << type->getDeviceNames (true).joinIntoString (", ");
            auto setup = manager.getAudioDeviceSetup();
            setup.inputDeviceName = "voicefeed";
            setup.outputDeviceName = "system";
            setup.useDefaultInputChannels = true;
            setup.useDefaultOutputChannels = true;
            const auto error = manager.setAudioDeviceSetup (setup, true);
            EXPECT_TRUE (error.isEmpty()) << error;
            if (manager.getCurrentAudioDevice() == nullptr)
                return false;
            watch.gate.store (0);
            watch.install (rec, voiceEngine (rig), rig.editor.readings);
            if (!rec.startVoiceCapture (manager, true))
                return false;
            manager.addAudioCallback (&meter);
            return true;
        }
        void play (const juce::File& fixture) override
        {
            lastCount = rec.callbackSampleCount.load();
            feed.play (files.indexOf (fixture.getFullPathName()));
        }
        bool tick() override
        {
            // The server's clock plays the audio; the tick waits until a thirtieth of a second
            // of it has come through the device and been analysed.
            const auto target = lastCount + (std::uint64_t)tickSamples;
            if (!testenv::waitFor ([&] { return rec.callbackSampleCount.load() >= target; }))
                return false;
            lastCount = target;
            watch.gate.store ((std::int64_t)target);
            return watch.waitFor ((std::int64_t)target, rec.hopSize.load());
        }
    };

    //==============================================================================================
    struct Results
    {
        float room = 0, quiet = 0, loud = 0;
        int low = -1, high = -1;
        int holdsWithData = 0, score = -1;
        std::uint64_t dropped = 0;
        std::array<float, 10> f1{}, f2{};
    };

    Results calibrate (Way& way)
    {
        Results r;
        Rig rig;
        rig.editor.inputOn = true;
        if (!way.start (rig))
        {
            ADD_FAILURE() << way.name() << " did not start";
            return r;
        }
        const auto& fx = fixtures();
        bool stalled = false;
        auto ticks = [&way, &stalled] (int n) {
            for (int i = 0; i < n && !stalled; ++i)
                if (!way.tick())
                {
                    ADD_FAILURE() << way.name() << ": the analysis stalled at frame counter "
                                  << way.recorder().frameCounter.load() << ", input " << way.recorder().callbackSampleCount.load();
                    stalled = true;
                }
        };
        auto& s = rig.setup.state;
        auto level = [&way] { return way.level(); };

        // VOLUME: each take runs while its two-second fixture plays.
        s.currentStep = 0;
        const juce::File volume[3] = {fx.room, fx.quiet, fx.loud};
        for (int sub = 0; sub < 3; ++sub)
        {
            way.play (volume[sub]);
            rig.setup.toggleCalibrationTake (sub);
            for (int i = 0; i < 54 && !stalled; ++i)
            {
                ticks (1);
                rig.setup.calibrationTick (level());
            }
            rig.setup.toggleCalibrationTake (sub);
            ticks (15); // the meter decays before the next take
        }
        r.room = rig.editor.profile.noiseFloorDb;
        r.quiet = rig.editor.profile.quietPeakDb;
        r.loud = rig.editor.profile.loudPeakDb;

        // PITCH: the glide for the low take, and again for the high one; each ends by itself.
        for (int sub = 0; sub < 2; ++sub)
        {
            s.currentStep = 1;
            way.play (fx.glide);
            rig.setup.toggleCalibrationTake (sub);
            for (int i = 0; i < 150 && s.activeStep == 1 && !stalled; ++i)
            {
                ticks (1);
                rig.setup.calibrationTick (level());
            }
            EXPECT_EQ (s.activeStep, -1) << way.name();
        }
        r.low = s.resultNote[0];
        r.high = s.resultNote[1];

        // VOWELS: one pass through the ten holds.
        s.currentStep = 2;
        way.play (fx.vowels);
        rig.setup.clickVowelCircle (0);
        for (int i = 0; i < 30 * 30 && s.vowelArmed && !stalled; ++i)
        {
            ticks (1);
            rig.setup.calibrationTick (level());
        }
        for (int h = 0; h < 10; ++h)
        {
            r.holdsWithData += s.holdHasData[(size_t)h] ? 1 : 0;
            r.f1[(size_t)h] = s.holds[(size_t)h].f1Hz;
            r.f2[(size_t)h] = s.holds[(size_t)h].f2Hz;
        }
        r.score = s.vowelScore;
        r.dropped = way.recorder().droppedTotal.load();
        return r;
    }

    void expectCalibrated (const Results& r, const char* way)
    {
        SCOPED_TRACE (way);
        std::cout << way << ": room " << r.room << " quiet " << r.quiet << " loud " << r.loud << " dB, notes " << r.low << ".."
                  << r.high << ", holds " << r.holdsWithData << ", score " << r.score << ", " << r.dropped << " samples dropped\n";
        EXPECT_NEAR (r.room, -60.0f, 1.0f);
        EXPECT_NEAR (r.quiet, -30.0f, 1.0f);
        EXPECT_NEAR (r.loud, -12.0f, 1.0f);
        EXPECT_EQ (r.low, 45);
        EXPECT_EQ (r.high, 69);
        EXPECT_EQ (r.holdsWithData, 10);
        for (int h = 0; h < 10; ++h)
        {
            EXPECT_NEAR (r.f1[(size_t)h], vowelF1[h / 2], 0.1f * vowelF1[h / 2]) << "hold " << h;
            EXPECT_NEAR (r.f2[(size_t)h], vowelF2[h / 2], 0.1f * vowelF2[h / 2]) << "hold " << h;
        }
        EXPECT_GE (r.score, 90);
    }
} // namespace

TEST (GuidedSetupInput, FromTheVoiceFileInput)
{
    ASSERT_TRUE (fixtures().made);
    FileWay way;
    expectCalibrated (calibrate (way), way.name());
}

TEST (GuidedSetupInput, ThroughTheVoiceSidechainBus)
{
    ASSERT_TRUE (fixtures().made);
    SidechainWay way;
    expectCalibrated (calibrate (way), way.name());
}

TEST (GuidedSetupInput, ThroughAJackDevice)
{
    if (!testenv::JackDummyServer::available())
        GTEST_SKIP() << "no jackd";
    ASSERT_TRUE (fixtures().made);
    JackWay way;
    expectCalibrated (calibrate (way), way.name());
}

//==================================================================================================
// Voice percussion from real hits: kick-like bursts (low-passed noise over a 60 Hz thump) and hiss
// bursts (high-passed noise) at -6 to -24 dBFS, taught twelve of each through the file input and
// the engine's capture, then twenty mixed hits played live.

namespace
{
    // The channel 16 note-ons an engine sends, written on the analysis thread.
    struct NoteLog
    {
        std::array<std::atomic<int>, 256> notes{};
        std::atomic<int> count{0};
        void add (const juce::MidiMessage& m)
        {
            const int n = count.load();
            if (m.isNoteOn() && m.getChannel() == 16 && n < (int)notes.size())
            {
                notes[(size_t)n].store (m.getNoteNumber());
                count.store (n + 1);
            }
        }
    };

    // A kick and a hat trigger taught from the kick and hiss files through one way of input and
    // the engine's capture, as the panel's timer polls the teaching; then played live.
    struct TriggerRun
    {
        explicit TriggerRun (Way& w) : way (w) {}
        Rig rig;
        Way& way;
        VoiceEngine* engine = nullptr;
        NoteLog log;
        juce::StringArray toasts;
        std::unique_ptr<quillotone::TriggerTeacher> teacher;

        bool start()
        {
            if (!way.start (rig))
                return false;
            engine = &way.voiceEngine (rig);
            auto& rec = way.recorder();
            rec.shortWindowOn.store (true);
            // The frames' hop as the analysis runs; what the engine plays goes to the processor
            // when the way has one (it collects the notes from the blocks), else to the log here.
            auto* sidechain = dynamic_cast<SidechainWay*> (&way);
            VoiceEngine::MidiSink sink = [this] (const juce::MidiMessage& m) { log.add (m); };
            if (sidechain != nullptr)
                sink = [p = &sidechain->processor] (const juce::MidiMessage& m) { p->pushVoiceMidi (m); };
            engine->beginVoiceFrameAnalysis (rate, rec.hopSize.load(), 48.0, sink);
            quillotone::TriggerTeacher::Hooks hooks;
            hooks.copyCapturedAudio = [&rec] (float* d) { rec.copyInputHistory (d); };
            hooks.showToast = [this] (const juce::String& a, const juce::String& b) { toasts.add (a + ": " + b); };
            teacher = std::make_unique<quillotone::TriggerTeacher> (*engine, hooks);
            quillotone::VoiceTrigger kick, hat;
            kick.name = "Kick";
            kick.note = 36;
            hat.name = "Hat";
            hat.note = 42;
            teacher->triggers = {kick, hat};
            return true;
        }

        void play (const juce::File& f, int seconds, const std::function<void()>& each)
        {
            way.play (f);
            for (int i = 0; i < seconds * 30; ++i)
            {
                ASSERT_TRUE (way.tick());
                each();
            }
        }

        // Teaches both triggers; the captured features of every hit are handed to onCapture.
        void teach (const std::function<void (int trigger)>& onCapture = {})
        {
            engine->triggerCaptureArmed.store (true);
            for (int t = 0; t < 2; ++t)
            {
                teacher->selected = t;
                teacher->capturing = true;
                auto seen = engine->triggerRecords.captureCounter.load();
                play (t == 0 ? hits().kicks : hits().hisses, 10, [&] {
                    const auto c = engine->triggerRecords.captureCounter.load();
                    if (c != seen && (c & 1u) == 0 && onCapture)
                        onCapture (t);
                    seen = c;
                    teacher->pollTriggerTeaching();
                });
            }
            engine->triggerCaptureArmed.store (false);
        }

        // The notes played so far, in order.
        std::vector<int> notesPlayed() const
        {
            if (auto* sidechain = dynamic_cast<const SidechainWay*> (&way))
                return sidechain->notesOut;
            std::vector<int> notes;
            for (int i = 0; i < log.count.load(); ++i)
                notes.push_back (log.notes[(size_t)i].load());
            return notes;
        }
    };

    // Taught twelve kicks and twelve hisses, then twenty mixed hits live: both triggers classified,
    // and the notes played in order match the hits at least 18 times.
    void teachAndPlay (Way& way)
    {
        SCOPED_TRACE (way.name());
        ASSERT_TRUE (hits().made);
        TriggerRun run (way);
        ASSERT_TRUE (run.start()) << way.name() << " did not start";
        run.teach();
        auto& engine = *run.engine;
        auto& teacher = *run.teacher;
        for (int t = 0; t < 2; ++t)
            ASSERT_EQ (teacher.triggers[(size_t)t].takeCount, 12) << t << "\n" << run.toasts.joinIntoString ("\n");
        EXPECT_EQ (quillotone::classifyTriggerSound (teacher.triggers[0]), quillotone::TriggerKind::kick);
        EXPECT_EQ (quillotone::classifyTriggerSound (teacher.triggers[1]), quillotone::TriggerKind::hiHat);
        quillotone::publishVoiceTriggers (teacher.triggers, true, engine.hopMs, engine);
        ASSERT_EQ (engine.triggersActive.load(), 1);
        const auto before = run.notesPlayed().size();
        run.play (hits().mixed, 17, [] {});
        const auto all = run.notesPlayed();
        const std::vector<int> notes (all.begin() + (std::ptrdiff_t)before, all.end());
        // In order: each expected hit matched by the next note played.
        int right = 0;
        size_t k = 0;
        for (int which : hits().mixedOrder)
            if (k < notes.size())
                right += notes[k++] == (which == 0 ? 36 : 42) ? 1 : 0;
        std::cout << way.name() << ": " << notes.size() << " notes, " << right << " of 20 right\n";
        EXPECT_GE (right, 18);
        EXPECT_LE ((int)notes.size(), 22);
    }
} // namespace

// Hiss bursts are all noise: their captures must still carry the hit's band shape, or the hat
// trigger matches nothing and holds its hits back.
TEST (TriggerHitsInput, KicksAndHissesAreTaughtTwelveTakesEachAndClassified)
{
    ASSERT_TRUE (hits().made);
    FileWay way;
    TriggerRun run (way);
    ASSERT_TRUE (run.start());
    std::array<int, 2> captures{}, shaped{};
    run.teach ([&] (int t) {
        ++captures[(size_t)t];
        double norm = 0.0;
        for (size_t k = 0; k < 16; ++k)
            norm += (double)run.engine->triggerRecords.capturedTake[k].load() * run.engine->triggerRecords.capturedTake[k].load();
        shaped[(size_t)t] += norm > 0.25 ? 1 : 0;
    });
    for (int t = 0; t < 2; ++t)
    {
        EXPECT_GE (captures[(size_t)t], 12) << t;
        EXPECT_EQ (shaped[(size_t)t], captures[(size_t)t]) << "captures of trigger " << t << " with a band shape";
        EXPECT_EQ (run.teacher->triggers[(size_t)t].takeCount, 12) << t << "\n" << run.toasts.joinIntoString ("\n");
    }
    EXPECT_EQ (quillotone::classifyTriggerSound (run.teacher->triggers[0]), quillotone::TriggerKind::kick);
    EXPECT_EQ (quillotone::classifyTriggerSound (run.teacher->triggers[1]), quillotone::TriggerKind::hiHat);
}

// A band-shape lookalike never silences the right trigger: a kick's detrended band shape resembles
// a hiss's, and only the brightness window tells the two apart. The same through the three ways in.
TEST (TriggerHitsInput, TaughtKicksAndHissesFireTheRightNotesFromTheVoiceFile)
{
    FileWay way;
    teachAndPlay (way);
}

TEST (TriggerHitsInput, TaughtKicksAndHissesFireTheRightNotesThroughTheVoiceSidechainBus)
{
    SidechainWay way;
    way.ownEngine = true;
    teachAndPlay (way);
}

TEST (TriggerHitsInput, TaughtKicksAndHissesFireTheRightNotesThroughAJackDevice)
{
    if (!testenv::JackDummyServer::available())
        GTEST_SKIP() << "no jackd";
    JackWay way;
    teachAndPlay (way);
}
