// Against tools we did not write: melodies written as MIDI files with mido, rendered by FluidSynth
// with General MIDI's "Voice Oohs", fed through the input recorder's chain and tracker and the
// voice engine, and scored with mir_eval's note metrics (50 ms onsets, 50 cents) beside aubio's
// note tracker on the same audio.

#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

#include "support/ScoringTools.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
    bool toolsPresent() { return testenv::scoringToolsPresent(); }

    juce::String runScript (const juce::String& mode, const juce::File& folder)
    {
        return testenv::runScoringScript (QUILLOTONE_VOICE_SCORING_SCRIPT, mode, folder);
    }

    struct SungNote
    {
        double onset, offset;
        int midi;
    };

    // The take's frames through the engine, as the editor's frame callback runs it; the notes are
    // read from the engine's note event log and the note-ons it sent.
    std::vector<SungNote> notesOf (const juce::File& wav, double rate)
    {
        InputRecorder recorder;
        // FluidSynth's voice peaks near 0.12, some 12 dB below a singer close to a microphone:
        // the input gain brings it up to where the default gates expect a voice.
        recorder.inputGainDb.store (12.0f);
        recorder.startFromHost (rate, false);
        juce::String error;
        if (!recorder.decodeFileInput (wav, rate, error))
            return {};
        std::vector<PitchTracker::Frame> frames;
        recorder.analyseFileInput (frames, 128);

        VoiceEngine engine;
        // The entry mode for melodies: the onset pitch is taken once the attack has settled
        // (Instant takes the first frames, which still scoop up from below on this sound).
        engine.noteEntryMode.exchange (1);
        int lastOn = -1;
        engine.beginVoiceFrameAnalysis (rate, 128, 48.0, [&] (const juce::MidiMessage& m) {
            if (m.isNoteOn())
                lastOn = m.getNoteNumber();
        });
        std::vector<SungNote> notes;
        std::uint32_t seen = 0;
        auto collect = [&] {
            const auto& log = engine.display;
            for (; seen < log.eventCounter.load(); ++seen)
            {
                const auto& e = log.eventLog[seen % VoiceDisplayState::eventLogSize];
                const double t = (double)e.sample.load() / rate;
                if (e.kind.load() == 0)
                {
                    if (!notes.empty() && notes.back().offset < 0.0)
                        notes.back().offset = t;
                }
                else
                {
                    if (!notes.empty() && notes.back().offset < 0.0)
                        notes.back().offset = t; // a continuation ends the note before it
                    notes.push_back ({t, -1.0, lastOn});
                }
            }
        };
        for (const auto& f : frames)
        {
            engine.clockSample.exchange (f.samplePosition + PitchTracker::windowSize);
            engine.processFrame (f);
            collect();
        }
        engine.endHeldNote (0);
        collect();
        return notes;
    }
} // namespace

TEST (VoiceScoring, SungMelodiesScoreAtLeast90PercentAndBeatAubio)
{
    if (!toolsPresent())
        GTEST_SKIP() << "needs python3-mido, python3-mir-eval, fluidsynth, timgm6mb-soundfont and aubio-tools "
                        "(scripts/install-deps)";

    const juce::File folder (testenv::makeTempSubfolder ("sung").string());
    ASSERT_TRUE (runScript ("render", folder).isNotEmpty());
    const auto wavs = folder.findChildFiles (juce::File::findFiles, false, "melody_*.wav");
    ASSERT_GE (wavs.size(), 3);

    for (const auto& wav : wavs)
    {
        const auto notes = notesOf (wav, 44100.0);
        std::ofstream est (wav.withFileExtension ("est").getFullPathName().toStdString());
        for (const auto& n : notes)
            est << n.onset << ' ' << (n.offset > n.onset ? n.offset : n.onset + 0.05) << ' ' << n.midi << '\n';
    }

    const auto json = juce::JSON::parse (runScript ("score", folder));
    ASSERT_TRUE (json.isObject()) << "scoring failed";
    const double ours = json["oursMean"];
    const double aubio = json["aubioMean"];
    const auto* perMelody = json["ours"].getArray();
    ASSERT_NE (perMelody, nullptr);
    for (int i = 0; i < perMelody->size(); ++i)
        std::cout << "melody " << i << ": F " << (double)(*perMelody)[i] << " (aubio " << (double)json["aubio"][i]
                  << ")\n";
    std::cout << "mean note F-measure: ours " << ours << ", aubio " << aubio << '\n';
    EXPECT_GE (ours, 0.9);
    EXPECT_GT (ours, aubio);
}
