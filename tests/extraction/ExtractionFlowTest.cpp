// The roll's extraction flow against a real processor's model and scan layers, the message loop
// pumped for the job's answers. A gated runner holds an extraction open where a test needs to act
// while it runs; the last test runs the real extraction.
#include "extraction/ExtractionFlow.h"
#include "extraction/ScanLayerList.h"
#include "model/NoteSequence.h"
#include "processor/QuillotoneAudioProcessor.h"

#include "FlowAnswers.h"
#include "ScanFixtures.h"
#include "support/MessagePump.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>

using namespace quillotone::extract;

namespace
{
    // Stands in for the roll: it draws nothing and only records what the flow asks of it, so a
    // test can compare the selection and the call counts afterwards.
    struct RecordingView : ExtractionRollView
    {
        std::set<int> selected;
        int anchor = -1;
        int pointSelectionsCleared = 0, resyncs = 0, repaints = 0;
        // The range is in beats, start first. Empty means the user has selected no time, which the
        // flow takes as the whole layer.
        std::optional<std::pair<double, double>> timeSelection;

        // Forgets the anchor along with the selection, so an id left over from an earlier
        // selection shows up in a test if the flow selects without clearing first.
        void clearNoteAndPointSelections() override
        {
            selected.clear();
            anchor = -1;
            ++pointSelectionsCleared;
        }
        // Ids gather in a set, so selecting the same note twice counts once. The last id passed
        // with asAnchor wins.
        void selectNote (int id, bool asAnchor) override
        {
            selected.insert (id);
            if (asAnchor)
                anchor = id;
        }
        std::optional<std::pair<double, double>> getTimeSelection() const override { return timeSelection; }
        void resyncFromSequence() override { ++resyncs; }
        void repaint() override { ++repaints; }
    };

    // Holds every extraction until released (or cancelled), then answers with `notes` notes.
    struct Gate
    {
        // Guards releases, which the test thread raises and the extraction's thread lowers.
        std::mutex mutex;
        std::condition_variable wake;
        // A count rather than a flag: a release given before the extraction has reached its wait
        // is kept and lets that run straight through, so tests may release right after pressing
        // analyze.
        int releases = 0;
        // Read by the extraction without the lock, so a test sets it before it starts an analysis.
        int notes = 3;

        void release()
        {
            std::lock_guard lock (mutex);
            ++releases;
            wake.notify_all();
        }

        // Runs in place of the real extraction. It returns a Cancelled result without notes if the
        // cancel flag is up, and otherwise uses one release and returns the made-up notes.
        std::shared_ptr<ExtractionResult> run (const ExtractRequest& request, const std::atomic<bool>& cancel)
        {
            auto result = makeResultFromRequest (request);
            {
                std::unique_lock lock (mutex);
                // Setting the cancel flag does not notify the condition variable, so the wait
                // wakes every 2 ms to look at it. A plain wait would leave a cancelled run asleep
                // until someone called release.
                while (releases == 0 && !cancel.load())
                    wake.wait_for (lock, std::chrono::milliseconds (2));
                // Each run that gets through takes one release. A run already cancelled here
                // leaves the count as it is.
                if (releases > 0 && !cancel.load())
                    --releases;
            }
            if (cancel.load())
            {
                result->status = ExtractionStatus::Cancelled;
                return result;
            }
            result->status = ExtractionStatus::Notes;
            // With three notes the keys are 60, 62 and 64 at beats 0, 0.5 and 1.0, each 0.4 beats
            // long, so they never overlap. The accept test tells them from its own notes by their
            // being 60 or higher.
            for (int i = 0; i < notes; ++i)
            {
                ExtractedNote n;
                n.midiNote = 60 + 2 * i;
                n.startBeat = 0.5 * i;
                n.lengthBeats = 0.4;
                result->notes.push_back (n);
            }
            // Fixed times, because the status text is compared word for word and shows "13 ms" for
            // them.
            result->analysisMs = 12.5;
            result->segmentMs = 0.5;
            return result;
        }
    };

    // Writes one mono line of sine tones, each followed by its silence. By default a tone lasts
    // 0.4 s and the gap 0.1 s, so onsets lie 0.5 s apart, one beat at 120 BPM. A failed write
    // gives back an empty File, which the callers notice when loading it fails.
    juce::File toneFile (const juce::String& name, std::initializer_list<int> notes, double seconds = 0.4, double gap = 0.1)
    {
        constexpr double rate = 48000.0;
        std::vector<float> x;
        for (int n : notes)
        {
            // Equal temperament around A4: key 69 gives 440 Hz, and key 57, twelve semitones
            // lower, gives 220 Hz.
            const double hz = 440.0 * std::pow (2.0, (n - 69) / 12.0);
            const int len = (int)(seconds * rate);
            for (int i = 0; i < len; ++i)
            {
                // Ramps of 240 samples, 5 ms at 48 kHz, at both ends. Without them the tone would
                // start and stop with a click, a broadband sound that belongs to no key.
                const double env = std::min ({1.0, i / 240.0, (len - i) / 240.0});
                x.push_back ((float)(0.5 * env * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
            }
            x.insert (x.end(), (size_t)(gap * rate), 0.0f);
        }
        const auto file = scanfix::tempFile (name);
        return scanfix::writeWav (file, x, rate) ? file : juce::File();
    }

    // Joins a real processor with a flow whose job runs the gate. Every request that flow starts
    // is copied into started, so tests can check what was asked for as well as what came back.
    struct FlowTest : ::testing::Test
    {
        QuillotoneAudioProcessor processor;
        RecordingView view;
        Gate gate;
        std::vector<ExtractRequest> started;
        std::unique_ptr<ExtractionFlow> flow;
        int layerId = -1;

        void SetUp() override
        {
            // The lambda returning 2 supplies the bend range that later shows up as
            // previewBendRange. The last argument makes the job, here one that calls the gate
            // instead of analysing audio.
            flow = std::make_unique<ExtractionFlow> (
                processor.getLiveSequence(), &processor.scanLayers, view, [] { return 2; },
                [this] { return std::make_unique<ExtractJob> ([this] (const ExtractRequest& r, const std::atomic<bool>& c) { return gate.run (r, c); }); });
            // The default is copied out before startJob is replaced. Calling flow->startJob from
            // inside the new lambda would call the lambda itself without end.
            auto defaultStart = flow->startJob;
            flow->startJob = [this, defaultStart] (ExtractJob& j, ExtractRequest r, ExtractCallback cb)
            {
                // The copy has to be taken before the request is moved into the default start.
                started.push_back (r);
                return defaultStart (j, std::move (r), std::move (cb));
            };
        }

        void TearDown() override
        {
            // Lets go of a run that a failed test left at the gate before the flow is destroyed.
            // The layers are cleared last because the flow holds a pointer to their list.
            gate.release();
            flow.reset();
            processor.scanLayers.clear();
        }

        // A layer with the file loaded, made active.
        int addLoadedLayer (const juce::File& file)
        {
            auto analyser = std::make_shared<SpectralAnalyzer>();
            // EXPECT rather than ASSERT, since ASSERT returns without a value and this function
            // returns an id.
            EXPECT_TRUE (scanfix::load (*analyser, file));
            auto& layer = processor.scanLayers.appendLayer ("tones", analyser, 0, file.getFullPathName(), false);
            processor.scanLayers.selectLayer ((int)layer.id);
            return (int)layer.id;
        }

        // Pumps the message loop until the flow is idle, which covers finished, cancelled and
        // refused runs alike. False means that 20 seconds passed first.
        bool answered() { return testenv::pumpUntil ([this] { return !flow->busy; }, 20000); }
    };
} // namespace

TEST_F (FlowTest, ALoadingLayerAndTimeSelectionsOutsideTheAudioStartNothing)
{
    // This analyser is never given a file, so the layer is active but has nothing to analyse.
    auto& loading = processor.scanLayers.appendLayer ("loading", std::make_shared<SpectralAnalyzer>(), 0, {}, false);
    processor.scanLayers.selectLayer ((int)loading.id);
    flow->analyzeActiveScanLayer();
    EXPECT_EQ (flow->scanStatusText, "Scan a file first.");
    EXPECT_TRUE (started.empty());
    EXPECT_FALSE (flow->busy);

    const auto file = toneFile ("one.wav", {69}, 1.0, 0.0);
    layerId = addLoadedLayer (file);
    // The expected sample numbers come from the loaded snapshot rather than from the file's own
    // rate, so they hold in whatever rate the analyser keeps its samples.
    const auto snapshot = processor.scanLayers.getActiveScanLayer()->analyser->getAnalysisSnapshot();
    ASSERT_NE (snapshot, nullptr);
    const double sr = snapshot->context->sampleRate;
    const auto total = (int64_t)snapshot->context->samples->size();
    const auto minimum = (int64_t)(sr * 0.05);
    // 120 BPM is two beats a second: at 48 kHz sample 12000 lies at 0.25 s, which is beat 0.5.
    auto beatOf = [&] (double sample) { return sample / sr * 2.0; }; // 120 BPM, audio from beat 0

    // start and count are compared only for accepted cases; status is the beginning of the
    // expected text, not all of it.
    struct Case
    {
        const char* what;
        std::optional<std::pair<double, double>> selection;
        bool accepted;
        int64_t start, count;
        const char* status;
    };
    // The two cases around the limit differ by one sample. At 48 kHz 50 ms are 2400 samples, so
    // 12000 to 14400 is accepted and 12000 to 14399 is refused. A range no longer than 1e-6 beat
    // counts as no selection at all, so it analyses the whole layer instead of being refused as
    // too short.
    const Case cases[] = {
        {"no selection: the whole layer", std::nullopt, true, 0, total, "Analyzing "},
        {"wholly after the audio", std::pair {beatOf (total) + 1.0, beatOf (total) + 3.0}, false, 0, 0,
         "The time selection is outside the audio or shorter than 50 ms - clear it or select more."},
        {"wholly before the audio", std::pair {-3.0, -1.0}, false, 0, 0,
         "The time selection is outside the audio or shorter than 50 ms - clear it or select more."},
        {"exactly 50 ms", std::pair {beatOf (12000), beatOf (12000 + (double)minimum)}, true, 12000, minimum, "Analyzing the selection, "},
        {"a sample short of 50 ms", std::pair {beatOf (12000), beatOf (12000 + (double)minimum - 1.0)}, false, 0, 0,
         "The time selection is outside the audio or shorter than 50 ms"},
        {"not longer than 1e-6 beat: ignored", std::pair {0.5, 0.5 + 1e-6}, true, 0, total, "Analyzing "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        started.clear();
        view.timeSelection = c.selection;
        flow->analyzeActiveScanLayer();
        EXPECT_TRUE (flow->scanStatusText.startsWith (c.status)) << flow->scanStatusText;
        ASSERT_EQ (started.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ (flow->busy, c.accepted);
        // A refused case must not reach the release below: with no run to use it, the release
        // would stay counted and let the next case through before its busy check.
        if (!c.accepted)
            continue;
        EXPECT_EQ (started[0].startSample, c.start);
        EXPECT_EQ (started[0].sampleCount, c.count);
        EXPECT_EQ (started[0].layerId, layerId);
        // Generation and version mark the state of the layer and of the sketch that the analysis
        // started from. Tests below change one or the other and expect a refusal.
        EXPECT_EQ (started[0].sourceGeneration, snapshot->generation);
        EXPECT_EQ (started[0].modelVersion, processor.getLiveSequence().getVersion());
        gate.release();
        ASSERT_TRUE (answered());
        EXPECT_EQ (flow->scanStatusText, "3 notes previewed (13 ms). Accept inserts them.");
    }
}

TEST_F (FlowTest, AnalyzeTwiceCancelsAndAThirdPressStartsAnew)
{
    layerId = addLoadedLayer (toneFile ("cancel.wav", {60, 64}));
    flow->analyzeActiveScanLayer();
    ASSERT_TRUE (flow->busy);
    // While a run is open the same call means cancel, so it sends no second request; that is why
    // started holds two requests after three presses.
    flow->analyzeActiveScanLayer();
    EXPECT_EQ (flow->scanStatusText, "Cancelling...");
    EXPECT_TRUE (flow->busy) << "until the answer comes";
    // No release is needed, because the gate sees the cancel flag by itself.
    ASSERT_TRUE (answered());
    EXPECT_EQ (flow->scanStatusText, "Cancelled.");
    EXPECT_EQ (flow->previewResult, nullptr);

    flow->analyzeActiveScanLayer();
    EXPECT_TRUE (flow->busy);
    EXPECT_EQ (started.size(), 2u);
    EXPECT_TRUE (flow->scanStatusText.startsWith ("Analyzing ")) << flow->scanStatusText;
    gate.release();
    ASSERT_TRUE (answered());
    EXPECT_EQ (flow->previewNotes.size(), 3u);
}

TEST_F (FlowTest, AnswersForALayerThatChangedMeanwhileAreDropped)
{
    const auto file = toneFile ("layer.wav", {62});
    layerId = addLoadedLayer (file);
    const int other = addLoadedLayer (toneFile ("other.wav", {67}));
    // Adding a layer also makes it active, so the first one has to be selected again.
    processor.scanLayers.selectLayer (layerId);

    // Another active layer: the roll cancels, and the answer that still comes changes nothing.
    const auto answers = flowanswers::count (*flow);
    flow->analyzeActiveScanLayer();
    processor.scanLayers.selectLayer (other);
    flow->cancelExtraction();
    gate.release();
    ASSERT_TRUE (testenv::pumpUntil ([&] { return answers->load() == 1; }, 20000)) << "the dropped answer arrives";
    EXPECT_EQ (flow->previewResult, nullptr);
    // Leaving the layer ends without any text, unlike a second press, which ends in "Cancelled."
    EXPECT_TRUE (flow->scanStatusText.isEmpty()) << flow->scanStatusText;

    // A reload of the layer under a running analysis refuses the answer and clears the old preview.
    processor.scanLayers.selectLayer (layerId);
    flow->analyzeActiveScanLayer();
    gate.release();
    ASSERT_TRUE (answered());
    // A preview has to be there first, or the check that the refusal clears it would prove
    // nothing.
    ASSERT_EQ (flow->previewNotes.size(), 3u);
    auto& analyser = *processor.scanLayers.findLayer (layerId)->analyser;
    const auto before = analyser.getAnalysisSnapshot()->generation;
    flow->analyzeActiveScanLayer();
    analyser.reloadSource();
    ASSERT_TRUE (scanfix::waitForLoad (analyser));
    // Makes sure the reload really gave a new generation, the change this case depends on.
    ASSERT_NE (analyser.getAnalysisSnapshot()->generation, before);
    gate.release();
    ASSERT_TRUE (answered());
    EXPECT_EQ (flow->scanStatusText, "The layer changed while analyzing - analyze again.");
    EXPECT_EQ (flow->previewResult, nullptr);
    EXPECT_TRUE (flow->previewNotes.empty());
}

TEST_F (FlowTest, AcceptRefusesAStalePreviewAndInsertsAFreshOneAsOneUndoStep)
{
    layerId = addLoadedLayer (toneFile ("accept.wav", {60, 62, 64}));
    auto& sketch = processor.getLiveSequence();
    // Keys 40 and 41 lie below the gate's lowest note, 60, so the inserted notes can be picked out
    // by key alone.
    NoteData existing;
    existing.noteNumber = 40;
    sketch.insertNote (existing);

    flow->analyzeActiveScanLayer();
    gate.release();
    ASSERT_TRUE (answered());
    ASSERT_EQ (flow->previewNotes.size(), 3u);

    // An edit after the preview: refused, the preview stays.
    NoteData edit;
    edit.noteNumber = 41;
    // This insert moves the sketch on from the version the preview was made for.
    sketch.insertNote (edit);
    flow->acceptExtractPreview();
    EXPECT_EQ (flow->scanStatusText, "The sketch changed since this preview - analyze again.");
    EXPECT_EQ (flow->previewNotes.size(), 3u);
    EXPECT_EQ (sketch.getNotes().size(), 2u);

    // Analysing again takes the sketch as it now stands, so the new preview can be accepted.
    flow->analyzeActiveScanLayer();
    gate.release();
    ASSERT_TRUE (answered());
    // An id no inserted note is expected to have: it must be gone after the accept, which shows
    // that the old selection was cleared and not added to.
    view.selected = {999};
    flow->acceptExtractPreview();
    EXPECT_EQ (flow->scanStatusText, "Inserted 3 notes (Ctrl+Z undoes all of them).");
    const auto notes = sketch.getNotes();
    ASSERT_EQ (notes.size(), 5u);
    std::set<int> inserted;
    for (const auto& n : notes)
        if (n.noteNumber >= 60)
            inserted.insert (n.id);
    EXPECT_EQ (view.selected, inserted) << "exactly the inserted notes are selected";
    EXPECT_TRUE (inserted.count (view.anchor)) << "one of them the anchor";
    // One resync for two accepts: the refused one did not touch the view.
    EXPECT_EQ (view.resyncs, 1);
    EXPECT_EQ (flow->previewResult, nullptr);
    EXPECT_TRUE (flow->previewNotes.empty());

    // From five notes back to two: the three go together, while the notes at 40 and 41, put in
    // before the accept, stay.
    sketch.undo();
    EXPECT_EQ (sketch.getNotes().size(), 2u) << "one undo takes all three back";
}

TEST_F (FlowTest, NotesModesRebuildTheHeldPreviewWithoutAnalysingAgain)
{
    gate.notes = 1;
    layerId = addLoadedLayer (toneFile ("modes.wav", {60}));
    flow->analyzeActiveScanLayer();
    gate.release();
    ASSERT_TRUE (answered());
    // The value comes from the fixture's lambda, not from a default.
    ASSERT_EQ (flow->previewBendRange, 2);
    // The first toggle turns tuning on from the starting mode. Once bent is chosen the same toggle
    // changes nothing, and only chooseStraight leaves bent.
    flow->toggleKeepTuning();
    EXPECT_EQ (flow->notesMode, notesKeepTuning);
    flow->chooseBent();
    EXPECT_EQ (flow->notesMode, notesBent);
    flow->toggleKeepTuning();
    EXPECT_EQ (flow->notesMode, notesBent) << "bent stays bent";
    flow->chooseStraight();
    EXPECT_EQ (flow->notesMode, notesStraight);
    EXPECT_EQ (flow->previewNotes.size(), 1u);
    EXPECT_EQ (started.size(), 1u) << "no new analysis";
}

TEST_F (FlowTest, AJobThatCannotStartAThreadReportsTheFailureAndStaysIdle)
{
    layerId = addLoadedLayer (toneFile ("fail.wav", {60}));
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void, which does not fit startJob.
    flow->startJob = [] (ExtractJob&, ExtractRequest, ExtractCallback) -> uint64_t
    { throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again), "no thread"); };
    EXPECT_NO_THROW (flow->analyzeActiveScanLayer());
    // Only the beginning is compared: std::system_error adds the error code's own text after the
    // given message, and that text differs between platforms.
    EXPECT_TRUE (flow->scanStatusText.startsWith ("Failed: no thread")) << flow->scanStatusText;
    EXPECT_FALSE (flow->busy);
}

TEST_F (FlowTest, AnAnswerAfterTheFlowIsGoneTouchesNothing)
{
    layerId = addLoadedLayer (toneFile ("gone.wav", {60}));
    // The callback is taken out by hand so that it can outlive the flow, as one still waiting in
    // the message queue would.
    auto callback = flow->makeResultCallback();
    auto result = std::make_shared<ExtractionResult>();
    result->status = ExtractionStatus::Notes;
    // From here on the callback must find out for itself that the flow is gone. TearDown's second
    // reset then does nothing.
    flow.reset();
    EXPECT_NO_THROW (callback (result));
}

TEST_F (FlowTest, TheClassicButtonPressedTwiceCancelsAndARunIsUndoneInOneStep)
{
    // Adds the three calls that only the classic path's checks look at. RecordingView leaves them
    // at their inherited behaviour.
    struct ClassicView : RecordingView
    {
        std::vector<std::pair<juce::String, juce::String>> toasts;
        // Ids are kept in call order, so comparing the two lists checks that the same notes were
        // visited in the same order.
        std::vector<int> defaults, cleaned;
        void showStatusToast (const juce::String& t, const juce::String& d) override { toasts.emplace_back (t, d); }
        void applyNoteExpressionDefaults (int id) override { defaults.push_back (id); }
        void cleanUpSungNote (int id) override { cleaned.push_back (id); }
    };
    ClassicView classicView;
    // A flow of its own, declared after its view so that it is destroyed first; the fixture's flow
    // stays idle in this test.
    ExtractionFlow classic (processor.getLiveSequence(), &processor.scanLayers, classicView);
    // Eight tones of 0.5 s with 0.15 s gaps, about 5.2 s of audio.
    layerId = addLoadedLayer (toneFile ("classic.wav", {57, 60, 64, 67, 69, 72, 74, 76}, 0.5, 0.15));
    classic.setEngine (engineClassic);
    auto& sketch = processor.getLiveSequence();

    classic.analyzeActiveScanLayer();
    ASSERT_NE (classic.classicWorker, nullptr);
    classic.analyzeActiveScanLayer(); // the second press cancels
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !classic.classicWorker->isRunning(); }, 20000));
    classic.classicWorker.reset();          // joined: its completion is posted by now
    ASSERT_TRUE (testenv::runPostedCalls()); // and has run
    EXPECT_TRUE (sketch.getNotes().empty()) << "a cancelled run inserts nothing";
    EXPECT_TRUE (classicView.toasts.empty());

    classic.analyzeActiveScanLayer();
    // The toast marks the end of the run here, since it is shown once the notes are in the sketch.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !classicView.toasts.empty(); }, 20000));
    const auto notes = sketch.getNotes();
    // The classic engine is not held to all eight tones; six are enough. The checks after this use
    // the number of notes it really found.
    ASSERT_GE (notes.size(), 6u);
    EXPECT_EQ (classicView.toasts[0].first, juce::String ((int)notes.size()) + " notes extracted");
    EXPECT_EQ (classicView.toasts[0].second, "Cleaned like a voice take - undo to revert");
    EXPECT_EQ (classicView.selected.size(), notes.size());
    EXPECT_EQ (classicView.defaults.size(), notes.size());
    EXPECT_EQ (classicView.cleaned, classicView.defaults) << "each inserted note is cleaned up like a sung take";
    EXPECT_TRUE (started.empty()) << "the native job never ran";
    sketch.undo();
    EXPECT_TRUE (sketch.getNotes().empty()) << "one undo removes the whole run";
}

// The real extraction on three clean tones, previewed and accepted into the sketch.
TEST (ExtractionFlowReal, ThreeTonesBecomeThreeNotesInTheSketch)
{
    QuillotoneAudioProcessor processor;
    RecordingView view;
    // Built without a bend range source or a job factory, so the flow uses its own defaults and
    // the real extraction runs.
    ExtractionFlow flow (processor.getLiveSequence(), &processor.scanLayers, view);
    auto analyser = std::make_shared<SpectralAnalyzer>();
    ASSERT_TRUE (scanfix::load (*analyser, toneFile ("real.wav", {57, 60, 64})));
    processor.scanLayers.selectLayer ((int)processor.scanLayers.appendLayer ("real", analyser, 0, {}, false).id);
    flow.analyzeActiveScanLayer();
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !flow.busy; }, 60000));
    ASSERT_EQ (flow.previewNotes.size(), 3u) << flow.scanStatusText;
    EXPECT_EQ (flow.previewBendRange, 48) << "without a receiver";
    flow.acceptExtractPreview();
    auto notes = processor.getLiveSequence().getNotes();
    ASSERT_EQ (notes.size(), 3u);
    // Sorted by start, so the checks do not depend on the order in which the sequence keeps its
    // notes.
    std::sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.startBeat < b.startBeat; });
    const int expected[] = {57, 60, 64};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (notes[i].noteNumber, expected[i]);
        // The tolerance of 0.05 beat is 25 ms at 120 BPM.
        EXPECT_NEAR (notes[i].startBeat, i * 1.0, 0.05) << "0.5 s apart at 120 BPM";
    }
    processor.scanLayers.clear();
}

// A layer stretched from its own tempo onto the sketch's keeps its samples at the audio's tempo; the
// notes land on the sketch's beats the way the layer's picture does.
TEST (ExtractionFlowReal, AStretchedLayersNotesLandOnTheSketchsBeats)
{
    struct Case
    {
        double audioBpm;
        double expectedFirstBeat; // the first tone sounds at 0.5 s of the file
    };
    // At 120 BPM the layer matches the sketch and is not stretched. At 100 BPM the tone at 0.5 s
    // belongs on beat 0.5 * 100 / 60 = 0.833. Reading it at the sketch's tempo would give 1.0,
    // which is 0.167 off and well outside the tolerance.
    for (const auto& c : {Case{120.0, 1.0}, Case{100.0, 0.5 * 100.0 / 60.0}})
    {
        QuillotoneAudioProcessor processor;
        RecordingView view;
        ExtractionFlow flow (processor.getLiveSequence(), &processor.scanLayers, view);
        auto analyser = std::make_shared<SpectralAnalyzer>();
        // Tempo and stretch are set before the file is loaded, so they are in place for the load
        // and for the analysis after it.
        analyser->fields.sourceBpm.store (c.audioBpm);
        analyser->fields.stretchToBpm.store (c.audioBpm != 120.0);
        const auto file = toneFile ("stretch.wav", {50, 62, 69}, 0.4, 0.1);
        ASSERT_TRUE (scanfix::load (*analyser, file));
        processor.scanLayers.selectLayer ((int)processor.scanLayers.appendLayer ("s", analyser, 0, {}, false).id);
        flow.analyzeActiveScanLayer();
        ASSERT_TRUE (testenv::pumpUntil ([&] { return !flow.busy; }, 60000));
        ASSERT_EQ (flow.previewNotes.size(), 3u) << flow.scanStatusText;
        // A copy, so that sorting leaves the flow's own preview in its order. Nothing is accepted
        // here: the beats are read straight from the preview.
        auto notes = flow.previewNotes;
        std::sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.startBeat < b.startBeat; });
        // Index 1 is the tone that starts 0.5 s into the file. The one at index 0 starts at zero,
        // where every tempo gives the same beat and a wrong one would not show.
        EXPECT_NEAR (notes[1].startBeat, c.expectedFirstBeat, 0.05) << c.audioBpm;
        processor.scanLayers.clear();
    }
}
