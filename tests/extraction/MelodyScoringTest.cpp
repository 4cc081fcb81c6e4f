// End to end against tools we did not write: melodies written as MIDI files, rendered through
// FluidSynth with a General MIDI SoundFont, extracted by our engine and scored with mir_eval's
// note metrics (50 ms onset tolerance, pitch within 50 cents) beside aubio's note tracker.

#include "extraction/AudioSourceFile.h"
#include "extraction/ExtractJob.h"
#include "support/ScoringTools.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <fstream>

using namespace quillotone::extract;

namespace
{
    bool toolsPresent() { return testenv::scoringToolsPresent(); }

    juce::String runScript (const juce::String& mode, const juce::File& folder, double bpm = 120.0)
    {
        if (mode != "render" || bpm == 120.0)
            return testenv::runScoringScript (QUILLOTONE_SCORING_SCRIPT, mode, folder);
        juce::ChildProcess p;
        if (!p.start (juce::StringArray{testenv::systemPython, QUILLOTONE_SCORING_SCRIPT, mode, folder.getFullPathName(),
                                        juce::String (bpm)}))
            return {};
        const auto out = p.readAllProcessOutput();
        return p.getExitCode() == 0 ? out : juce::String();
    }
} // namespace

TEST (MelodyScoring, MonophonicMelodiesWithRepeatsVibratoAndFastRunsAreFoundAndBeatAubio)
{
    if (!toolsPresent())
        GTEST_SKIP() << "needs python3-mido, python3-mir-eval, fluidsynth, timgm6mb-soundfont and aubio-tools "
                        "(scripts/install-deps)";

    // The same lines at a second tempo: note lengths, rests and onsets all move against the
    // analysis hop, so a rule tuned to one set of timings shows up here.
    for (const double bpm : {120.0, 100.0})
    {
        SCOPED_TRACE ("rendered at " + std::to_string ((int)bpm) + " BPM");
        const juce::File folder (testenv::makeTempSubfolder (("melodies-" + std::to_string ((int)bpm)).c_str()).string());
        ASSERT_TRUE (runScript ("render", folder, bpm).isNotEmpty());
        const auto wavs = folder.findChildFiles (juce::File::findFiles, false, "melody_*.wav");
        ASSERT_GE (wavs.size(), 3);

        for (const auto& wav : wavs)
        {
            SCOPED_TRACE (wav.getFileName().toStdString());
            const auto load = loadAudioSource (wav, 120.0, 0.0);
            ASSERT_NE (load.source, nullptr) << load.error;
            ExtractRequest req;
            req.source = load.source;
            req.sampleCount = (int64_t)load.source->samples->size();
            // The melodies lie between E2 and A5: the pitch band starts at 60 Hz instead of the
            // default 30 Hz, which also keeps the tracker's long window at 4096 samples.
            req.minHz = 60.0;
            std::atomic<bool> cancel{false};
            const auto result = runExtraction (req, cancel);
            ASSERT_EQ (result->status, ExtractionStatus::Notes) << result->message;

            std::ofstream est (wav.withFileExtension ("est").getFullPathName().toStdString());
            for (const auto& n : result->notes)
            {
                const double onset = n.startBeat * 60.0 / 120.0;
                const double offset = (n.startBeat + n.lengthBeats) * 60.0 / 120.0;
                est << onset << ' ' << offset << ' ' << (n.midiNote + n.centsOffset / 100.0) << '\n';
            }
        }

        const auto json = juce::JSON::parse (runScript ("score", folder));
        ASSERT_TRUE (json.isObject()) << "scoring failed";
        const double ours = json["oursMean"];
        const double aubio = json["aubioMean"];
        const auto* perMelody = json["ours"].getArray();
        ASSERT_NE (perMelody, nullptr);
        for (int i = 0; i < perMelody->size(); ++i)
        {
            const double f = (*perMelody)[i];
            const auto style = json["styles"][i].toString();
            std::cout << "melody " << i << " (" << style << "): F " << f << " (aubio " << (double)json["aubio"][i]
                      << ")\n";
            EXPECT_GE (f, 0.9) << "melody " << i << " (" << style << ")";
            EXPECT_GT (f, (double)json["aubio"][i]) << "melody " << i << " (" << style << ")";
        }
        const double lag = json["medianOnsetLag"];
        std::cout << "mean note F-measure: ours " << ours << ", aubio " << aubio << "; median onset lag "
                  << lag * 1000.0 << " ms\n";
        EXPECT_GE (ours, 0.95);
        EXPECT_GT (ours, aubio);
        EXPECT_LT (std::abs (lag), 0.015);
    }
}
