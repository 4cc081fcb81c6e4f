// Against tools we did not write: the extraction's reference melodies (written with mido, rendered
// by FluidSynth) analysed by the input recorder's tracker, printed into notes as a loaded voice file
// is, and scored with mir_eval's note metrics (50 ms onsets, 50 cents) beside aubio's note tracker
// on the same audio. The choir line is reported with the rest; the same audio fed as the
// processor's sidechain input while the recorder captures a take prints to the same score.

#include "model/NoteSequence.h"
#include "audiofiles/SafeAudioFormats.h"
#include "voice/TakePrint.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

#include "support/ScoringTools.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

using namespace quillotone;

namespace
{
    constexpr double rate = 44100.0, tempo = 120.0;

    // The print's settings as the file print passes them from a fresh engine.
    NoteSequence::NoteList printFrames (const std::vector<PitchTracker::Frame>& frames, bool renote)
    {
        std::vector<VoiceFrameIn> in;
        in.reserve (frames.size());
        for (const auto& f : frames)
            in.push_back (toVoiceFrameIn (f, (double)f.samplePosition * tempo / 60.0 / rate));
        VoiceEngine engine;
        TakePrintSettings s;
        s.gateOn = engine.gateOn.load();
        s.gateOff = engine.gateOff.load();
        s.velLookaheadMs = engine.velLookaheadMs.load();
        s.roll.tempoBpm = tempo;
        // Plain notes: a melody's legato steps become notes of their own.
        s.roll.renoteOn = renote;
        s.roll.renoteCents = engine.renoteCents.load();
        NoteSequence sequence;
        printTakeToNotes (sequence, in, s);
        return sequence.getNotes();
    }

    void writeEstimate (const juce::File& wav, const NoteSequence::NoteList& notes)
    {
        std::ofstream est (wav.withFileExtension ("est").getFullPathName().toStdString());
        for (const auto& n : notes)
            est << n.startBeat * 60.0 / tempo << ' ' << (n.startBeat + n.lengthBeats) * 60.0 / tempo << ' ' << n.noteNumber
                << '\n';
    }

    // The file print's path: the recorder decodes and analyses the file, the frames are placed at
    // the sketch tempo from beat 0 and printed with the engine's default settings.
    // gainDb: FluidSynth's renders peak some 12 dB below a singer close to a microphone.
    NoteSequence::NoteList printFile (const juce::File& wav, float gainDb = 12.0f, bool renote = true)
    {
        InputRecorder recorder;
        recorder.inputGainDb.store (gainDb);
        recorder.startFromHost (rate, false);
        juce::String error;
        if (!recorder.decodeFileInput (wav, rate, error))
            return {};
        std::vector<PitchTracker::Frame> frames;
        recorder.analyseFileInput (frames, 128);
        return printFrames (frames, renote);
    }
} // namespace

TEST (TakePrintScoring, PrintedMelodiesBeatAubio)
{
    if (!testenv::scoringToolsPresent())
        GTEST_SKIP() << "needs python3-mido, python3-mir-eval, fluidsynth, timgm6mb-soundfont and aubio-tools "
                        "(scripts/install-deps)";

    const juce::File folder (testenv::makeTempSubfolder ("printed").string());
    ASSERT_TRUE (testenv::runScoringScript (QUILLOTONE_MELODY_SCRIPT, "render", folder).isNotEmpty());
    const auto wavs = folder.findChildFiles (juce::File::findFiles, false, "melody_*.wav");
    ASSERT_GE (wavs.size(), 3);
    for (const auto& wav : wavs)
        writeEstimate (wav, printFile (wav));

    const auto json = juce::JSON::parse (testenv::runScoringScript (QUILLOTONE_MELODY_SCRIPT, "score", folder));
    ASSERT_TRUE (json.isObject()) << "scoring failed";
    const double ours = json["oursMean"];
    const double aubio = json["aubioMean"];
    const auto* perMelody = json["ours"].getArray();
    ASSERT_NE (perMelody, nullptr);
    for (int i = 0; i < perMelody->size(); ++i)
        std::cout << "melody " << i << " (" << json["styles"][i].toString() << "): F " << (double)(*perMelody)[i]
                  << " (aubio " << (double)json["aubio"][i] << ")\n";
    std::cout << "mean note F-measure of the print: ours " << ours << ", aubio " << aubio << '\n';
    EXPECT_GE (ours, 0.8);
    EXPECT_GT (ours, aubio);
}

// Steady vowels with an exact fundamental, synthesised by praat's Klatt synthesiser: one note each
// at the fundamental's number, its pitch curve flat within 10 cents of it.
TEST (TakePrintScoring, SynthesisedVowelsPrintAsOneFlatNoteEach)
{
    const juce::File praat ("/usr/bin/praat");
    if (!praat.existsAsFile())
        GTEST_SKIP() << "needs praat (scripts/install-deps)";
    struct Vowel
    {
        const char* name;
        int note;
        int f1, f2;
    };
    const juce::File folder (testenv::makeTempSubfolder ("vowels").string());
    for (const Vowel& v : {Vowel{"a", 57, 800, 1200}, Vowel{"e", 62, 500, 1900}, Vowel{"i", 55, 300, 2300},
                           Vowel{"o", 48, 500, 900}, Vowel{"u", 67, 320, 800}})
    {
        SCOPED_TRACE (v.name);
        const auto wav = folder.getChildFile (juce::String (v.name) + ".wav");
        const double f0 = 440.0 * std::pow (2.0, (v.note - 69) / 12.0);
        juce::ChildProcess p;
        ASSERT_TRUE (p.start (juce::StringArray{praat.getFullPathName(), "--run", QUILLOTONE_VOWEL_SCRIPT, juce::String (f0, 4),
                                                juce::String (v.f1), juce::String (v.f2), wav.getFullPathName()}));
        p.readAllProcessOutput();
        ASSERT_EQ (p.getExitCode(), 0u);
        ASSERT_TRUE (wav.existsAsFile());

        // The render peaks at half scale, as a singer near the microphone would.
        const auto notes = printFile (wav, 0.0f, false);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].noteNumber, v.note);
        ASSERT_FALSE (notes[0].pitchPoints.empty());
        for (const auto& point : notes[0].pitchPoints)
            EXPECT_LE (std::abs (point.value), 0.1) << "at " << point.time;
    }
}

namespace
{
    bool waitFor (const std::function<bool()>& done, int ms = 10000)
    {
        return testenv::waitFor (done, [] { juce::Thread::sleep (1); }, ms);
    }

    // The live path: the file's audio fed block by block as the processor's sidechain input while
    // the recorder captures a take; the take's frames.
    std::vector<PitchTracker::Frame> sidechainTakeFrames (const juce::File& wav)
    {
        juce::AudioFormatManager formats;
        quillotone::registerSafeFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
        if (reader == nullptr || reader->sampleRate != rate)
            return {};
        const int length = (int)reader->lengthInSamples;
        juce::AudioBuffer<float> audio (2, length);
        reader->read (&audio, 0, length, 0, true, true);

        constexpr int block = 512;
        QuillotoneAudioProcessor processor;
        processor.setRequestedInstrumentKind (instrumentKindNone);
        processor.enableAllBuses();
        processor.setVoiceAnalysisWanted (true);
        processor.prepareToPlay (rate, block);
        auto& recorder = processor.getInputRecorder();
        recorder.inputGainDb.store (12.0f);
        recorder.beginTakeCapture (0.0);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += block)
        {
            buffer.clear();
            const int count = std::min (block, length - start);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, audio, std::min (ch, audio.getNumChannels() - 1), start, count);
            processor.processBlock (buffer, midi);
            // As from a live input, the analysis keeps up with the blocks.
            const auto due = (std::uint64_t)std::max (0, (start + block - PitchTracker::windowSize) / recorder.hopSize.load());
            waitFor ([&] { return recorder.frameCounter.load() + 2 >= due; });
        }
        waitFor ([&] { return recorder.getTakeFrameCount() + 2 >= (std::uint64_t)((length - PitchTracker::windowSize) / recorder.hopSize.load()); });
        recorder.endTakeCapture();
        const auto taken = recorder.getTakeFrames();
        std::vector<PitchTracker::Frame> frames (taken.begin(), taken.end());
        processor.setVoiceCaptureTarget (nullptr);
        return frames;
    }
} // namespace

TEST (TakePrintScoring, SidechainTakesPrintAsTheFilePrintDoes)
{
    if (!testenv::scoringToolsPresent())
        GTEST_SKIP() << "needs python3-mido, python3-mir-eval, fluidsynth, timgm6mb-soundfont and aubio-tools "
                        "(scripts/install-deps)";
    const juce::File folder (testenv::makeTempSubfolder ("sidechain").string());
    ASSERT_TRUE (testenv::runScoringScript (QUILLOTONE_MELODY_SCRIPT, "render", folder).isNotEmpty());
    const auto wavs = folder.findChildFiles (juce::File::findFiles, false, "melody_*.wav");
    ASSERT_GE (wavs.size(), 3);
    auto score = [&]
    {
        const auto json = juce::JSON::parse (testenv::runScoringScript (QUILLOTONE_MELODY_SCRIPT, "score", folder));
        return json.isObject() ? (double)json["oursMean"] : -1.0;
    };
    for (const auto& wav : wavs)
        writeEstimate (wav, printFile (wav));
    const double filePrint = score();
    ASSERT_GE (filePrint, 0.0) << "scoring failed";
    for (const auto& wav : wavs)
    {
        const auto frames = sidechainTakeFrames (wav);
        ASSERT_FALSE (frames.empty()) << wav.getFileName();
        writeEstimate (wav, printFrames (frames, true));
    }
    const double sidechain = score();
    std::cout << "mean note F-measure: file print " << filePrint << ", sidechain take " << sidechain << '\n';
    EXPECT_NEAR (sidechain, filePrint, 0.03);
}
