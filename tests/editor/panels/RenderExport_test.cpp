// The audio export's files as other programs read them (soxi, flac, sox, aubiopitch): the format
// asked for, the range and its tail, the pitch of the notes, the loop's own range, normalising
// with its failures kept safe, a cancel in the tail, and the live output kept silent meanwhile.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "audiofiles/SafeAudioFormats.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "editor/panels/AudioExportRender.h"
#include "editor/panels/ScanEntryComp.h"
#include "pianoroll/PianoRollEditor.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "support/AllocationGuard.h"
#include "support/ProcessorRig.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace quillotone;

namespace
{
    // What a command-line tool prints (stdout and stderr), empty when it could not start.
    juce::String runTool (std::initializer_list<juce::String> words)
    {
        juce::StringArray args;
        for (const auto& w : words)
            args.add (w);
        juce::ChildProcess process;
        if (!process.start (args))
            return {};
        const auto text = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return text;
    }

    int exitCodeOf (std::initializer_list<juce::String> words)
    {
        juce::StringArray args;
        for (const auto& w : words)
            args.add (w);
        juce::ChildProcess process;
        if (!process.start (args))
            return -1;
        process.readAllProcessOutput();
        return process.waitForProcessToFinish (60000) ? (int) process.getExitCode() : -1;
    }

    // The file's sample peak as sox's "stats" gives it (its overall "Pk lev dB"), linear; -1 when
    // sox could not read it.
    double soxPeak (const juce::File& file)
    {
        for (const auto& line : juce::StringArray::fromLines (runTool ({"sox", file.getFullPathName(), "-n", "stats"})))
            if (line.startsWith ("Pk lev dB"))
            {
                const auto level = line.fromFirstOccurrenceOf ("dB", false, false).trim().upToFirstOccurrenceOf (" ", false, false);
                return level == "-inf" ? 0.0 : std::pow (10.0, level.getDoubleValue() / 20.0);
            }
        return -1.0;
    }

    // The median pitch aubiopitch hears between two times, in Hz (0 when none).
    double medianPitch (const juce::File& file, double from, double to)
    {
        std::vector<double> pitches;
        for (const auto& line : juce::StringArray::fromLines (runTool ({"aubiopitch", "-i", file.getFullPathName(), "-u", "Hz"})))
        {
            const auto parts = juce::StringArray::fromTokens (line, " \t", "");
            if (parts.size() < 2)
                continue;
            const double t = parts[0].getDoubleValue(), f = parts[1].getDoubleValue();
            if (t >= from && t <= to && f > 20.0)
                pitches.push_back (f);
        }
        if (pitches.empty())
            return 0.0;
        std::sort (pitches.begin(), pitches.end());
        return pitches[pitches.size() / 2];
    }

    juce::AudioBuffer<float> readAudio (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        quillotone::registerSafeFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    juce::File freshFolder (const juce::String& name)
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        f.deleteRecursively();
        f.createDirectory();
        return f;
    }

    struct RenderExportTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        std::vector<std::pair<juce::String, juce::String>> boxes, warnings;

        void SetUp() override
        {
            AppSettings::instance().showSynthQuickStart = false;
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            editor->setSize (1400, 850);
            editor->showInfoBox = [this] (const juce::String& t, const juce::String& m) { boxes.emplace_back (t, m); };
            editor->showWarningBox = [this] (const juce::String& t, const juce::String& m) { warnings.emplace_back (t, m); };
            editor->startAudioExport = nullptr;
            processor.setRequestedInstrumentKind (instrumentKindSynth);
            processor.setTempoBpm (120.0);
        }
        void TearDown() override
        {
            editor = nullptr;
            testenv::pumpUntil ([] { return false; }, 50);
        }

        void setNotes (const std::vector<std::tuple<int, double, double>>& notes)
        {
            processor.getLiveSequence().setNotes ({});
            for (const auto& [pitch, start, length] : notes)
                processor.getLiveSequence().addNote (pitch, start, length);
            ASSERT_TRUE (testenv::pumpUntil ([&] { return editor->getPianoRoll().getLocalNotes().size() == notes.size(); }, 3000));
        }

        // The roll's loop from one beat to another (the export's Loop range).
        void setLoop (double start, double end)
        {
            auto& state = editor->getPianoRoll().getState();
            state.unbounded = false;
            state.loopEndSet = true;
            state.loopEnd = end;
            state.loopStart = start;
            state.loopRangeSet = true;
        }

        // Renders the export and gives the file (empty when no result frame came).
        juce::File renderExport()
        {
            editor->exportAudioFromRoll();
            if (!testenv::pumpUntil ([&] { return !editor->isRenderBusy() && editor->getAudioResultModal() != nullptr; }, 60000))
                return {};
            return editor->lastRenderedFile;
        }

        AudioExportResultComp* result() const
        {
            auto* modal = editor->getAudioResultModal();
            return modal != nullptr ? dynamic_cast<AudioExportResultComp*> (modal->getBody()) : nullptr;
        }
    };
} // namespace

// A bar of A4 at 120 bpm: two seconds and the tail, in the format asked for, at 440 Hz.
TEST_F (RenderExportTest, ABarOfA4IsWrittenAsAskedAndSoundsAt440Hz)
{
    setNotes ({{69, 0.0, 4.0}});
    setLoop (0.0, 4.0);
    struct Case
    {
        bool flac;
        int depthAsked, depthWritten;
        const char* description;
    };
    const Case cases[] = {{false, 24, 24, "24-bit 48kHz WAV"}, {true, 16, 16, "16-bit 48kHz FLAC"}, {true, 32, 24, "24-bit 48kHz FLAC"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        editor->exportSettings.rangeMode = 1;
        editor->exportSettings.sampleRate = 48000.0;
        editor->exportSettings.tailSeconds = 1.0;
        editor->exportSettings.compressed = c.flac;
        editor->exportSettings.bitDepth = c.depthAsked;
        const auto file = renderExport();
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getFileExtension(), c.flac ? ".flac" : ".wav");
        EXPECT_EQ (editor->lastRenderOutcome->description, c.description);
        EXPECT_EQ (runTool ({"soxi", "-r", file.getFullPathName()}).trim(), "48000");
        EXPECT_EQ (runTool ({"soxi", "-b", file.getFullPathName()}).trim(), juce::String (c.depthWritten));
        EXPECT_EQ (runTool ({"soxi", "-c", file.getFullPathName()}).trim(), "2");
        EXPECT_EQ (runTool ({"soxi", "-s", file.getFullPathName()}).trim(), juce::String ((int) ((2.0 + 1.0) * 48000.0)))
            << "the range, its tail, and a last block shorter than 512";
        if (c.flac)
            EXPECT_EQ (exitCodeOf ({"flac", "-t", "-s", file.getFullPathName()}), 0);
        else
        {
            const double hz = medianPitch (file, 0.2, 1.8);
            ASSERT_GT (hz, 0.0);
            EXPECT_LT (std::abs (1200.0 * std::log2 (hz / 440.0)), 5.0) << hz << " Hz";
        }
        editor->closeAudioResultModal();
    }
    processor.setPlayHead (nullptr);
}

// The loop's range starts at the loop, as its MIDI export does.
TEST_F (RenderExportTest, TheLoopRangeRendersFromTheLoopStartToItsEnd)
{
    // A note before the loop and one inside it, half a beat after the loop start.
    setNotes ({{60, 0.0, 3.0}, {69, 4.5, 2.5}});
    setLoop (4.0, 8.0);
    editor->exportSettings.rangeMode = 1;
    editor->exportSettings.tailSeconds = 1.0;
    editor->exportSettings.sampleRate = 48000.0;
    editor->exportSettings.bitDepth = 24;
    editor->exportSettings.compressed = false;
    const auto file = renderExport();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (runTool ({"soxi", "-s", file.getFullPathName()}).trim(), "144000") << "four beats at 120 bpm and a second of tail";
    const auto audio = readAudio (file);
    ASSERT_EQ (audio.getNumSamples(), 144000);
    EXPECT_LT (audio.getMagnitude (0, 0, 11000), 1.0e-4f) << "nothing of the note before the loop";
    EXPECT_GT (audio.getRMSLevel (0, 14400, 48000), 0.01f) << "the loop's note from a quarter second in";
    const double hz = medianPitch (file, 0.4, 1.2);
    EXPECT_LT (std::abs (1200.0 * std::log2 (hz / 440.0)), 5.0) << hz << " Hz";
}

// The peak brought to -1 dBFS in one file under the render's name; a silent render untouched.
TEST (RenderNormalize, ThePeakEndsAtMinusOneDbInOneFileAndSilenceIsLeftAlone)
{
    const auto folder = freshFolder ("normalize-test");
    RenderSettings settings;
    settings.endBeat = 4.0;
    settings.tailSeconds = 0.25;
    settings.normalize = true;
    juce::String failure ("unset");
    float peak = 0.0f;
    settings.normalizeFailureOut = &failure;
    settings.peakOut = &peak;
    for (const bool flac : {false, true})
    {
        settings.flac = flac;
        const auto out = folder.getChildFile (flac ? "render.flac" : "render.wav");
        int block = 0;
        const auto render = [&block] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.25f * (float) std::sin (0.05 * (block * 512 + i)));
            ++block;
        };
        failure = "unset";
        ASSERT_TRUE (exportAudio (out, render, {}, settings, nullptr));
        EXPECT_TRUE (failure.isEmpty()) << failure;
        EXPECT_NEAR (soxPeak (out), 0.891, 0.001);
        EXPECT_NEAR (peak, 0.891f, 0.001f) << "the statistics tell the file's peak";
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no \"_norm\" file remains";
        out.deleteFile();
    }

    settings.flac = false;
    const auto silent = folder.getChildFile ("silent.wav");
    failure.clear();
    ASSERT_TRUE (exportAudio (silent, [] (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}, {}, settings, nullptr));
    EXPECT_FALSE (failure.isEmpty()) << "a silent render is not normalised";
    EXPECT_EQ (soxPeak (silent), 0.0);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

// A "_norm" copy that cannot be written, or cannot take the render's place, leaves the render as it
// was under its name and says why.
TEST (RenderNormalize, AFailedCopyOrMoveKeepsTheRenderAsItWas)
{
    struct RefusingStream : juce::OutputStream
    {
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return 0; }
        bool write (const void*, size_t) override { return false; }
    };
    const auto folder = freshFolder ("normalize-fault-test");
    for (const bool failMove : {false, true})
    {
        SCOPED_TRACE (failMove ? "the move fails" : "the copy's writes fail");
        RenderSettings settings;
        settings.endBeat = 2.0;
        settings.tailSeconds = 0.0;
        settings.normalize = true;
        int moves = 0;
        if (failMove)
            settings.replaceWithNormalized = [&moves] (const juce::File&, const juce::File&) { return ++moves, false; };
        else
            settings.openNormalizedStream = [] (const juce::File&) -> std::unique_ptr<juce::OutputStream>
            { return std::make_unique<RefusingStream>(); };
        juce::String failure;
        settings.normalizeFailureOut = &failure;
        const auto out = folder.getChildFile ("render.wav");
        const auto render = [] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (0, i, i % 2 == 0 ? 0.5f : -0.5f);
        };
        ASSERT_TRUE (exportAudio (out, render, {}, settings, nullptr)) << "the render itself was written";
        EXPECT_FALSE (failure.isEmpty());
        EXPECT_EQ (moves, failMove ? 1 : 0);
        ASSERT_TRUE (out.existsAsFile());
        EXPECT_NEAR (soxPeak (out), 0.5, 0.001) << "the unnormalised render";
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no \"_norm\" file remains";
        out.deleteFile();
        auto plain = settings;
        EXPECT_TRUE (describeRender (plain).endsWith (", normalized"));
        plain.normalize = false;
        plain.includeEffects = false;
        EXPECT_EQ (describeRender (plain), "24-bit 48kHz WAV, dry (no FX)");
    }
}

// Through the editor: a render that could not be normalised is not described so and says why.
TEST_F (RenderExportTest, ASilentNormalisedExportIsNotCalledNormalised)
{
    setNotes ({});
    editor->exportSettings.rangeMode = 0;
    editor->exportSettings.tailSeconds = 0.5;
    editor->exportSettings.secondFlag = true;
    const auto file = renderExport();
    ASSERT_TRUE (file.existsAsFile());
    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].first, "Export is silent");
    EXPECT_TRUE (warnings[0].second.startsWith ("The render produced no MIDI at all"));
    EXPECT_FALSE (editor->lastRenderOutcome->description.contains ("normalized")) << editor->lastRenderOutcome->description;
    ASSERT_NE (result(), nullptr);
    EXPECT_TRUE (result()->getStatistics().contains ("SILENT"));
    EXPECT_TRUE (result()->getStatistics().contains ("not normalised: ")) << result()->getStatistics();

    // With notes the same setting normalises and says so.
    editor->closeAudioResultModal();
    warnings.clear();
    setNotes ({{69, 0.0, 2.0}});
    const auto loud = renderExport();
    ASSERT_TRUE (loud.existsAsFile());
    EXPECT_TRUE (warnings.empty());
    EXPECT_TRUE (editor->lastRenderOutcome->description.endsWith (", normalized")) << editor->lastRenderOutcome->description;
    EXPECT_NEAR (soxPeak (loud), 0.891, 0.001);
}

// A cancel from another thread while the tail renders deletes the file.
TEST (RenderCancel, ACancelDuringTheTailDeletesTheFile)
{
    const auto out = freshFolder ("cancel-tail-test").getChildFile ("render.wav");
    RenderSettings settings;
    settings.endBeat = 2.0; // one second of range
    settings.tailSeconds = 4.0;
    std::atomic<float> progress{0.0f};
    settings.progressOut = &progress;
    std::atomic<bool> cancel{false}, tailReached{false};
    std::atomic<bool> renderedInTail{false};
    const double rangeShare = 1.0 / 5.0;
    std::thread canceller (
        [&]
        {
            while (progress.load() <= rangeShare + 0.05)
                std::this_thread::yield();
            tailReached.store (true);
            cancel.store (true);
        });
    const auto render = [&] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        buffer.setSample (0, 0, 0.5f);
        if (tailReached.load())
            renderedInTail.store (true);
        // Slow enough that the other thread's cancel lands within the tail.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    };
    EXPECT_FALSE (exportAudio (out, render, {}, settings, &cancel));
    canceller.join();
    EXPECT_TRUE (tailReached.load());
    EXPECT_LT (progress.load(), 1.0f) << "stopped before the end";
    EXPECT_FALSE (out.exists());
}

// While a render runs the live block is silent and sends nothing, without allocating; the MIDI
// output comes back as it was.
TEST_F (RenderExportTest, TheLiveOutputIsSilentWhileARenderRunsAndComesBackAsItWas)
{
    testenv::FakePlayHead head; // no host position: the processor runs on its own
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 512);
    // A long sketch so the render is still running while the live blocks are checked.
    setNotes ({{60, 0.0, 2.0}, {64, 400.0, 2.0}});
    editor->exportSettings.rangeMode = 0;
    editor->exportSettings.tailSeconds = 0.0;
    editor->exportSettings.bitDepth = 16;
    for (const bool outputWas : {true, false})
    {
        SCOPED_TRACE (outputWas ? "output on" : "output off");
        processor.getSketchSettings().outputEnabled = outputWas;
        processor.applySketchSettings();

        std::atomic<bool> stop{false};
        std::atomic<int> activeBlocks{0}, loudBlocks{0}, midiBlocks{0};
        std::atomic<long> allocations{0};
        std::atomic<int> soundedOutside{0};
        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, 512);
                juce::MidiBuffer midi;
                midi.ensureSize (4096);
                int n = 0;
                while (!stop.load())
                {
                    const bool active = processor.renderActive.load();
                    // A test tone asked for, a note and a level in the buffer on each block: a block
                    // that plays on shows it.
                    processor.requestTestTone();
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (0, i, 0.5f), buffer.setSample (1, i, -0.5f);
                    midi.clear();
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (n++ % 12), (juce::uint8) 100), 0);
                    long made = 0;
                    {
                        testenv::ScopedAllocationGuard guard;
                        processor.processBlock (buffer, midi);
                        made = guard.allocations();
                    }
                    if (active && processor.renderActive.load())
                    {
                        activeBlocks.fetch_add (1);
                        allocations.fetch_add (made);
                        if (buffer.getMagnitude (0, 512) > 0.0f)
                            loudBlocks.fetch_add (1);
                        if (!midi.isEmpty())
                            midiBlocks.fetch_add (1);
                    }
                    else if (!active && buffer.getMagnitude (0, 512) > 0.0f)
                        soundedOutside.fetch_add (1);
                    std::this_thread::yield();
                }
            });
        // With the output on the live blocks sound before the render starts.
        const bool sounded = !outputWas || testenv::pumpUntil ([&] { return soundedOutside.load() > 0; }, 10000);
        if (sounded)
            editor->exportAudioFromRoll();
        // A render may end before the live thread has had its blocks (a loaded machine gives the
        // render thread the cores): it is rendered again until the live blocks add up.
        int renders = 1;
        const bool finished = sounded && testenv::pumpUntil (
            [&]
            {
                if (editor->isRenderBusy() || editor->getAudioResultModal() == nullptr)
                    return false;
                if (activeBlocks.load() > 50)
                    return true;
                editor->closeAudioResultModal();
                editor->exportAudioFromRoll();
                ++renders;
                return false;
            },
            60000);
        stop.store (true);
        audio.join();
        ASSERT_TRUE (sounded) << "the live blocks play the test tone outside a render";
        ASSERT_TRUE (finished) << renders << " renders, " << activeBlocks.load() << " live blocks during them";
        EXPECT_GT (activeBlocks.load(), 50);
        EXPECT_EQ (loudBlocks.load(), 0);
        EXPECT_EQ (midiBlocks.load(), 0);
        EXPECT_EQ (allocations.load(), 0);
        EXPECT_FALSE (processor.renderActive.load());
        EXPECT_EQ (processor.getSketchSettings().outputEnabled, outputWas);
        editor->closeAudioResultModal();
    }
    processor.setPlayHead (nullptr);
}
