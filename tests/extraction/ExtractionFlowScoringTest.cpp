// Audio to notes through the roll's flow, scored against tools we did not write: the reference
// melodies (FluidSynth renders) are added as scan layers, analysed, accepted into the sketch by the
// native engine or inserted by the classic one, and the sketch's notes are scored with mir_eval
// (onsets within 50 ms, pitch within 50 cents) beside aubionotes on the same audio.
#include "extraction/ClassicExtractor.h"
#include "extraction/ExtractionFlow.h"
#include "extraction/ScanLayerList.h"
#include "model/NoteSequence.h"
#include "processor/QuillotoneAudioProcessor.h"

#include "ScanFixtures.h"
#include "support/MessagePump.h"
#include "support/ScoringTools.h"
#include "support/TestEnvironment.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <iostream>

using namespace quillotone::extract;

namespace
{
    // Stands in for the roll so that the flow can run without a window. It ignores every request
    // except the toast, which it records as the sign that the classic engine has delivered.
    struct QuietView : ExtractionRollView
    {
        // Set by any toast, whatever its text, and never reset; a new view is needed for each run.
        bool inserted = false;
        void clearNoteAndPointSelections() override {}
        void selectNote (int, bool) override {}
        std::optional<std::pair<double, double>> getTimeSelection() const override { return std::nullopt; }
        void resyncFromSequence() override {}
        void repaint() override {}
        void showStatusToast (const juce::String&, const juce::String&) override { inserted = true; }
    };

    // Runs the scoring script and returns what it printed. An empty string means it did not start
    // or exited with an error, so a command that succeeds has to print something to be told apart
    // from a failure.
    juce::String script (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        juce::StringArray all{testenv::systemPython, QUILLOTONE_SCORING_SCRIPT};
        all.addArray (args);
        if (!p.start (all))
            return {};
        // Reading the output waits for the process to finish, so the exit code is final when it is
        // asked for.
        const auto out = p.readAllProcessOutput();
        return p.getExitCode() == 0 ? out : juce::String();
    }

    // The file as a scan layer of a fresh processor (its audio at audioBpm in a 120 BPM sketch),
    // extracted by the engine and taken into the sketch; the sketch's notes as "onset offset midi"
    // lines in seconds at 120 BPM.
    bool extractIntoSketch (const juce::File& wav, int engine, double audioBpm, const juce::File& est, juce::String& status)
    {
        // A new processor for each file keeps the notes of one melody out of the next one's score.
        // The flow is given the processor's sequence and layers and the view, so it is declared
        // last and destroyed first.
        QuillotoneAudioProcessor processor;
        QuietView view;
        ExtractionFlow flow (processor.getLiveSequence(), &processor.scanLayers, view);
        flow.setEngine (engine);
        auto analyser = std::make_shared<SpectralAnalyzer>();
        // The source tempo and the stretch are set before the audio is loaded. At 120 BPM audio
        // and sketch already agree and the fields keep their defaults.
        if (audioBpm != 120.0)
        {
            analyser->fields.sourceBpm.store (audioBpm);
            analyser->fields.stretchToBpm.store (true);
        }
        auto& layer = processor.scanLayers.appendLayer (wav.getFileName(), analyser, 0, wav.getFullPathName(), false);
        // The analysis below works on the active layer, so the new one has to be selected first.
        processor.scanLayers.selectLayer ((int)layer.id);
        if (!scanfix::load (*analyser, wav, 120.0, 0.0))
            return false;
        flow.analyzeActiveScanLayer();
        if (engine == engineNative)
        {
            // The native engine only prepares a preview, so its notes reach the sketch through the
            // accept call once the flow is idle. The classic engine inserts by itself, and its
            // wait ends on the toast or when its worker has stopped.
            if (!testenv::pumpUntil ([&] { return !flow.busy; }, 120000))
                return false;
            flow.acceptExtractPreview();
        }
        else if (!testenv::pumpUntil ([&] { return view.inserted || (flow.classicWorker && !flow.classicWorker->isRunning()); }, 120000))
            return false;
        flow.classicWorker.reset(); // joined: the classic run's notes are posted by now
        // Joining the worker only guarantees that its notes are queued. Running the posted calls
        // puts them into the sketch, so this has to come after the reset and before the notes are
        // read.
        if (!testenv::runPostedCalls())
            return false;
        status = flow.scanStatusText;
        std::ofstream out (est.getFullPathName().toStdString());
        // Half a beat count is seconds at 120 BPM: a note at beat 2 lasting 1 beat is written as 1
        // to 1.5. The pitch includes microPitch, so it may be fractional.
        for (const auto& n : processor.getLiveSequence().getNotes())
            out << n.startBeat * 0.5 << ' ' << (n.startBeat + n.lengthBeats) * 0.5 << ' ' << (n.noteNumber + n.microPitch) << '\n';
        processor.scanLayers.clear();
        return true;
    }

    // ours[i] and aubio[i] belong to the same melody; print walks both lists with one index.
    struct Scores
    {
        std::vector<double> ours, aubio;
        double oursMean = 0.0, aubioMean = 0.0;
    };

    // Writes an .est file beside each melody, then has the script score the whole folder. The
    // result is empty if there are no melodies or the script gives no JSON object. A second call
    // on the folder overwrites the estimates of the first, so one rendering serves several
    // engines.
    std::optional<Scores> scoreFolder (const juce::File& folder, int engine, double audioBpm)
    {
        const auto wavs = folder.findChildFiles (juce::File::findFiles, false, "melody_*.wav");
        if (wavs.isEmpty())
            return std::nullopt;
        for (const auto& wav : wavs)
        {
            juce::String status;
            // A failed melody is recorded and the loop goes on, so the remaining ones are still
            // extracted and scored.
            EXPECT_TRUE (extractIntoSketch (wav, engine, audioBpm, wav.withFileExtension ("est"), status)) << wav.getFileName();
        }
        const auto json = juce::JSON::parse (script ({"score", folder.getFullPathName()}));
        // A failed script yields an empty string, which does not parse to an object and ends up
        // here.
        if (!json.isObject())
            return std::nullopt;
        Scores s;
        for (const auto& v : *json["ours"].getArray())
            s.ours.push_back ((double)v);
        for (const auto& v : *json["aubio"].getArray())
            s.aubio.push_back ((double)v);
        s.oursMean = json["oursMean"];
        s.aubioMean = json["aubioMean"];
        return s;
    }

    // Has the script render the reference melodies at the given tempo into a temporary folder. An
    // empty File is returned if that fails, so callers check the folder before using it.
    juce::File rendered (const char* name, double bpm)
    {
        const juce::File folder (testenv::makeTempSubfolder (name).string());
        if (script ({"render", folder.getFullPathName(), juce::String (bpm)}).isEmpty())
            return {};
        return folder;
    }

    // Only for the test log; each pair reads ours/aubio.
    void print (const char* what, const Scores& s)
    {
        std::cout << what << ": mean F " << s.oursMean << " (aubio " << s.aubioMean << "); per melody";
        for (size_t i = 0; i < s.ours.size(); ++i)
            std::cout << ' ' << s.ours[i] << '/' << s.aubio[i];
        std::cout << '\n';
    }
} // namespace

TEST (ExtractionFlowScoring, NativeAndClassicEnginesBeatAubioOnTheReferenceMelodies)
{
    // A machine without the external tools skips the test rather than failing it.
    if (!testenv::scoringToolsPresent())
        GTEST_SKIP() << "needs python3-mido, python3-mir-eval, fluidsynth and aubio-tools (scripts/install-deps)";
    const auto folder = rendered ("flow-melodies", 120.0);
    ASSERT_TRUE (folder.isDirectory());

    const auto native = scoreFolder (folder, engineNative, 120.0);
    // The scores are dereferenced from here on, so an empty result has to stop the test.
    ASSERT_TRUE (native);
    print ("native", *native);
    // Two separate bars: a fixed floor for the mean F, and a lead over aubio on the same audio.
    // The classic engine has the lower floor, 0.8.
    EXPECT_GE (native->oursMean, 0.9);
    EXPECT_GT (native->oursMean, native->aubioMean);

    // Same audio and references as the native run; only the estimates are replaced.
    const auto classic = scoreFolder (folder, engineClassic, 120.0);
    ASSERT_TRUE (classic);
    print ("classic", *classic);
    EXPECT_GE (classic->oursMean, 0.8);
    EXPECT_GT (classic->oursMean, classic->aubioMean);
}

TEST (ExtractionFlowScoring, AudioAtHundredBpmScannedIntoAHundredTwentyBpmSketch)
{
    if (!testenv::scoringToolsPresent())
        GTEST_SKIP() << "needs python3-mido, python3-mir-eval, fluidsynth and aubio-tools (scripts/install-deps)";
    // This test rewrites its reference files, so it renders into a folder of its own.
    const auto folder = rendered ("flow-melodies-100", 100.0);
    ASSERT_TRUE (folder.isDirectory());
    // The layer stretches 100 BPM audio onto the sketch's beats: a reference onset t seconds into
    // the audio lands at t * 100 / 120 seconds of the sketch.
    for (const auto& ref : folder.findChildFiles (juce::File::findFiles, false, "melody_*.ref"))
    {
        juce::StringArray lines;
        for (const auto& line : juce::StringArray::fromLines (ref.loadFileAsString()))
        {
            const auto parts = juce::StringArray::fromTokens (line, " ", "");
            // Lines without exactly three fields, such as an empty last line, are dropped. For the
            // others both times are scaled and the pitch is kept: an onset at 1.2 s moves to 1.0
            // s.
            if (parts.size() == 3)
                lines.add (juce::String (parts[0].getDoubleValue() * 100.0 / 120.0, 6) + " "
                           + juce::String (parts[1].getDoubleValue() * 100.0 / 120.0, 6) + " " + parts[2]);
        }
        // The references are replaced in place and must be finished before scoreFolder reads the
        // folder.
        ASSERT_TRUE (ref.replaceWithText (lines.joinIntoString ("\n") + "\n"));
    }
    const auto native = scoreFolder (folder, engineNative, 100.0);
    ASSERT_TRUE (native);
    print ("native at 100 BPM", *native);
    EXPECT_GE (native->oursMean, 0.9);
    EXPECT_GT (native->oursMean, native->aubioMean);
}

namespace
{
    // The active layer's grid as the classic engine reads it.
    struct LoadedGrid
    {
        std::shared_ptr<SpectralAnalyzer> analyser = std::make_shared<SpectralAnalyzer>();
        // Owns the grid memory that view() points into, so a view is valid only while this object
        // lives and is not loaded again.
        std::shared_ptr<const SpectralAnalysisSnapshot> snapshot;

        bool load (const juce::File& file)
        {
            if (!scanfix::load (*analyser, file))
                return false;
            snapshot = analyser->getLatestSnapshot();
            // Falls back to the analysis snapshot if there is no latest one; load succeeds only
            // with a snapshot that can be drawn.
            if (snapshot == nullptr)
                snapshot = analyser->getAnalysisSnapshot();
            return snapshot != nullptr && snapshot->isDrawable();
        }

        // Copies no grid data, only pointers and the beat range. Without column peaks the level
        // pointer is null.
        SpectralGridView view() const
        {
            SpectralGridView v;
            v.data = snapshot->grid.data();
            v.columns = snapshot->columns;
            v.startBeat = snapshot->startBeat;
            v.endBeat = snapshot->endBeat;
            v.tempo = snapshot->bpm;
            v.columnLevels = snapshot->columnPeak.empty() ? nullptr : snapshot->columnPeak.data();
            return v;
        }
    };
} // namespace

TEST (ClassicRealAudio, PolyphonicModeFindsEveryToneOfASawtoothTriadWithoutOctaveDuplicates)
{
    if (!testenv::scoringToolsPresent())
        GTEST_SKIP() << "needs sox (scripts/install-deps)";
    const auto three = scanfix::tempFile ("triad3.wav"), mono = scanfix::tempFile ("triad.wav");
    // Each channel gets one sawtooth: 261.63, 329.63 and 392 Hz are C4, E4 and G4, MIDI 60, 64 and
    // 67. The second sox call mixes the three into one channel.
    ASSERT_TRUE (scanfix::run ({"sox", "-R", "-n", "-r", "48000", "-c", "3", "-b", "16", three.getFullPathName(), "synth", "2",
                                "sawtooth", "261.63", "sawtooth", "329.63", "sawtooth", "392", "gain", "-12"}));
    ASSERT_TRUE (scanfix::run ({"sox", three.getFullPathName(), "-c", "1", mono.getFullPathName(), "remix", "1,2,3"}));
    LoadedGrid grid;
    ASSERT_TRUE (grid.load (mono));
    ClassicExtractorSettings poly;
    poly.monophonic = false;
    const auto notes = extractClassicNotes (grid.view(), poly, nullptr);
    // A set, because a tone found as several notes in a row still counts as one pitch.
    std::set<int> pitches;
    for (const auto& n : notes)
        pitches.insert (n.pitch);
    std::string found;
    for (int p : pitches)
        found += std::to_string (p) + " ";
    for (int tone : {60, 64, 67})
        EXPECT_TRUE (pitches.count (tone)) << tone << " missing; found " << found;
    // No tone comes back an octave or two away from where it sounds.
    for (int p : pitches)
        for (int tone : {60, 64, 67})
            if (p != tone && (p - tone) % 12 == 0)
                ADD_FAILURE() << "octave duplicate " << p << " of " << tone << "; found " << found;
}

TEST (ClassicRealAudio, AStrokeOverAVibratoToneTracesItsBends)
{
    if (!testenv::scoringToolsPresent())
        GTEST_SKIP() << "needs python3-mido and fluidsynth (scripts/install-deps)";
    // One organ note of three seconds at E4 bent +-30 cents at 5 Hz (the bend range is 2 semitones).
    const auto mid = scanfix::tempFile ("vibrato.mid"), wav = scanfix::tempFile ("vibrato.wav");
    // 500000 microseconds per beat is 120 BPM, so 480 ticks per beat make 960 ticks a second. The
    // note starts at tick 240, 0.25 s, and 300 wheel steps of 10 ticks last 3.125 s, which puts
    // its end at 3.375 s. A 0.30 semitone bend in a range of 2 is 0.15 of the full wheel, about
    // 1229.
    const juce::String make = "import math, mido\n"
                              "m = mido.MidiFile(ticks_per_beat=480); t = mido.MidiTrack(); m.tracks.append(t)\n"
                              "t.append(mido.MetaMessage('set_tempo', tempo=500000))\n"
                              "t.append(mido.Message('program_change', program=19, time=0))\n"
                              "t.append(mido.Message('note_on', note=64, velocity=100, time=240))\n"
                              "for k in range(1, 301):\n"
                              "    t.append(mido.Message('pitchwheel', pitch=int(round(8191 * 0.30 / 2 * math.sin(2 * math.pi * 5 * k * 10 / 960.0))), time=10))\n"
                              "t.append(mido.Message('note_off', note=64, velocity=0, time=0))\n"
                              "t.append(mido.MetaMessage('end_of_track', time=480))\n"
                              "m.save('" + mid.getFullPathName() + "')\n";
    ASSERT_TRUE (scanfix::run ({testenv::systemPython, "-c", make}));
    // Reverb and chorus are switched off, since their tail and modulation would blur the pitch
    // being measured.
    ASSERT_TRUE (scanfix::run ({"fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.8", "-r", "48000", "-F", wav.getFullPathName(),
                                "/usr/share/sounds/sf2/TimGM6mb.sf2", mid.getFullPathName()}));
    LoadedGrid grid;
    ASSERT_TRUE (grid.load (wav));
    const auto view = grid.view();
    const double beatsPerColumn = (view.endBeat - view.startBeat) / view.columns;
    // Turns seconds into beats, two to the second, and then into a fractional column. With a start
    // at beat 0 and 0.05 beats per column, 0.4 s is beat 0.8 and column 16.
    auto columnAt = [&] (double seconds) { return (seconds * 2.0 - view.startBeat) / beatsPerColumn; };
    // The tone runs from 0.25 s to 3.375 s; the stroke keeps off its attack and release.
    const auto notes = traceExtractAlongStroke (view, {}, {{columnAt (0.4), 64.3}, {columnAt (3.1), 63.8}}, 1.5);
    ASSERT_EQ (notes.size(), 1u);
    const auto& n = notes[0];
    ASSERT_GE (n.curve.size(), 2u);
    // Reads the curve at a fraction of the note by linear interpolation: between 0.1 at 0.2 and
    // 0.3 at 0.4, time 0.3 gives 0.2. Past the last point its value is held, and two points at the
    // same time return the earlier value instead of dividing by zero.
    auto curveAt = [&] (double t)
    {
        for (size_t i = 1; i < n.curve.size(); ++i)
            if (t <= n.curve[i].t)
            {
                const auto& a = n.curve[i - 1];
                const auto& b = n.curve[i];
                return a.value + (b.value - a.value) * (b.t > a.t ? (t - a.t) / (b.t - a.t) : 0.0);
            }
        return n.curve.back().value;
    };
    double sum = 0.0;
    int count = 0;
    for (int k = 0; k <= 200; ++k)
    {
        // 201 moments from 0.6 s to 2.9 s, inside the stroke's 0.4 s to 3.1 s.
        const double seconds = 0.6 + 2.3 * k / 200.0;
        const double beat = seconds * 2.0;
        const double t = (beat - n.start) / n.length;
        // A moment outside the traced note has no curve value and is left out of the error.
        if (t < 0.0 || t > 1.0)
            continue;
        // The wheel's sine starts with the note, so its phase is counted from 0.25 s; otherwise
        // the two curves would be compared out of step.
        const double bend = 0.30 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.0 * (seconds - 0.25));
        // Both sides are semitones relative to 64. Adding the note's own pitch makes the result
        // independent of how the trace splits it between pitch and curve.
        const double traced = n.pitch + curveAt (t) - 64.0;
        sum += (traced - bend) * (traced - bend);
        ++count;
    }
    // Keeps a short trace from passing on a few good moments, and rules out a division by zero
    // below.
    ASSERT_GT (count, 150);
    const double rmsCents = std::sqrt (sum / count) * 100.0;
    std::cout << "vibrato trace: " << n.curve.size() << " points, RMS " << rmsCents << " cents\n";
    EXPECT_LT (rmsCents, 25.0);
}
