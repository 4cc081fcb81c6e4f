/*
 * Runs extractions for the active scan layer and carries their notes into the sequence. The native
 * path starts a job, receives its answer in onExtractionResult, holds the result as a preview and
 * inserts the notes only on accept; the classic path inserts its notes as soon as they arrive.
 * Notes computed elsewhere join the preview through beginPostedExtraction followed by
 * showPostedNotes. A generation number and a request id sort out stale answers, while the model
 * stamp and the layer's generation guard the accept. Callbacks reach the flow through a weak
 * handle, so they may outlive it.
 */
#include "extraction/ExtractionFlow.h"

#include "extraction/ScanLayerList.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace quillotone::extract
{
    // Ties beginBatch and endBatch to a scope, so the batch is closed on an early exit or an
    // exception too. The guard holds a reference, so the sequence must outlive it.
    EditBatchGuard::EditBatchGuard (NoteSequence& s) : sequence (s) { sequence.beginBatch(); }
    EditBatchGuard::~EditBatchGuard() { sequence.endBatch(); }

    // The sequence, layer list and view are borrowed and must outlive their use here; the layer
    // list may be null. An empty factory means a plain ExtractJob, created at the first analysis.
    ExtractionFlow::ExtractionFlow (NoteSequence& m, ScanLayerList* l, ExtractionRollView& v, std::function<int()> range,
                                    JobFactory factory)
        : model (&m), layers (l), view (v), bendRange (std::move (range)), makeJob (std::move (factory)),
          self (std::make_shared<ExtractionFlow*> (this))
    {
        // Job starts go through this member, which returns the request id that onExtractionResult
        // later compares with pendingRequestId.
        startJob = [] (ExtractJob& j, ExtractRequest request, ExtractCallback callback)
        { return j.startExtractJob (std::move (request), std::move (callback)); };
    }

    ExtractionFlow::~ExtractionFlow()
    {
        // Answers still on their way find no flow; the job joins its worker as it goes.
        self.reset();
        classicWorker.reset();
        job.reset();
    }

    // Pairs the sequence's address with its version, so a stamp stops matching when another
    // sequence is set or the version moves on.
    std::pair<uint64_t, uint64_t> ExtractionFlow::currentModelStamp() const
    {
        return {(uint64_t)reinterpret_cast<std::uintptr_t> (model), model->getVersion()};
    }

    // The pointer is borrowed from the active layer, so fetch it again for each use instead of
    // storing it. It is null without a layer list, an active layer or an analyser.
    SpectralAnalyzer* ExtractionFlow::activeAnalyser() const
    {
        if (layers == nullptr)
            return nullptr;
        auto* layer = layers->getActiveScanLayer();
        return layer != nullptr ? layer->analyser.get() : nullptr;
    }

    // Checked both when a result arrives and when it is accepted, because the user can switch
    // layers or scan again in between. A non-null analyser implies that layers is non-null, which
    // makes the id lookup valid.
    bool ExtractionFlow::layerStillMatches (int layerId, uint32_t sourceGeneration) const
    {
        auto* analyser = activeAnalyser();
        if (analyser == nullptr || layers->getActiveLayerId() != layerId)
            return false;
        const auto snapshot = analyser->getAnalysisSnapshot();
        return snapshot != nullptr && snapshot->generation == sourceGeneration;
    }

    void ExtractionFlow::clearPreview()
    {
        previewResult.reset();
        previewNotes.clear();
        previewWarnings.clear();
    }

    void ExtractionFlow::setStatus (const juce::String& text)
    {
        scanStatusText = text;
        view.repaint();
    }

    ExtractCallback ExtractionFlow::makeResultCallback()
    {
        // Locking the handle keeps only the stored pointer alive, not the flow itself, so the flow
        // must be destroyed on the same thread that runs these callbacks.
        std::weak_ptr<ExtractionFlow*> handle = self;
        return [handle] (ExtractionResultPtr result)
        {
            if (auto flow = handle.lock(); flow != nullptr && result != nullptr)
                (*flow)->onExtractionResult (std::move (result));
        };
    }

    void ExtractionFlow::analyzeActiveScanLayer()
    {
        auto* analyser = activeAnalyser();
        if (analyser == nullptr)
            return;
        if (job == nullptr)
            job = makeJob ? makeJob() : std::make_unique<ExtractJob>();
        // A second press during a run is a cancel. busy stays true until the job's answer comes
        // back through onExtractionResult, and this test comes before the engine choice, so
        // switching engines does not start a second run alongside.
        if (busy)
        {
            job->cancelExtractJob();
            return setStatus ("Cancelling...");
        }
        if (engine == engineClassic)
            return startClassicExtraction();
        const auto snapshot = analyser->getAnalysisSnapshot();
        if (snapshot == nullptr || snapshot->context == nullptr || snapshot->context->samples == nullptr)
            return setStatus ("Scan a file first.");

        const auto& context = *snapshot->context;
        const auto total = (int64_t)context.samples->size();
        ExtractRequest request;
        request.source = snapshot->context;
        request.sourceGeneration = snapshot->generation;
        request.layerId = layers->getActiveLayerId();
        std::tie (request.model, request.modelVersion) = currentModelStamp();
        request.startSample = 0;
        request.sampleCount = total;

        bool narrowed = false;
        // An absent or practically empty selection means the whole layer.
        if (const auto selection = view.getTimeSelection(); selection && selection->second > selection->first + 1e-6)
        {
            const double tempo = sourceSampleTempo (context);
            // beat0 is the beat at which sample 0 sounds. With beat0 = 4, a tempo of 120 and 48000
            // Hz, beat 6 lies one second in and maps to sample 48000.
            const double beat0 = context.audioOffsetBeats + context.beatOffset - context.decoderDelayBeats;
            auto sampleAt = [&] (double beat)
            { return std::clamp ((int64_t)std::llround ((beat - beat0) * 60.0 / tempo * context.sampleRate), (int64_t)0, total); };
            const auto from = sampleAt (selection->first), to = sampleAt (selection->second);
            // sampleAt clamps to the audio, so a selection wholly outside it collapses to length 0
            // and is caught here as well. At 48 kHz the shortest accepted length is 2400 samples.
            if (to - from < (int64_t)(context.sampleRate * 0.05))
                return setStatus ("The time selection is outside the audio or shorter than 50 ms - clear it or select more.");
            request.startSample = from;
            request.sampleCount = to - from;
            narrowed = true;
        }

        // The job must know the current generation before the start, because onExtractionResult
        // drops a result that carries another one.
        job->setExtractGeneration (extractGeneration);
        // Worked out before the request is moved into the job; the lower bound of 1 keeps a zero
        // sample rate from dividing by zero.
        const double seconds = (double)request.sampleCount / std::max (context.sampleRate, 1.0);
        try
        {
            pendingRequestId = startJob (*job, std::move (request), makeResultCallback());
        }
        catch (const std::system_error& e)
        {
            // No worker could be started: report it and stay idle rather than let it end the program.
            busy = false;
            return setStatus ("Failed: " + juce::String (e.what()));
        }
        busy = true;
        setStatus ((narrowed ? "Analyzing the selection, " : "Analyzing ") + juce::String (seconds, 1) + " s...");
    }

    void ExtractionFlow::onExtractionResult (ExtractionResultPtr result)
    {
        // The generation drops answers from before a cancel or a posted extraction, the id those
        // of an earlier request. Stale answers return before busy is touched, so they cannot end
        // the state of a newer run.
        if (result == nullptr || result->generation != extractGeneration || result->requestId != pendingRequestId)
            return;
        busy = false;
        const auto status = result->status;
        // Only outcomes that say something about the layer's content need the layer to be
        // unchanged; a cancel or failure is reported regardless.
        if ((status == ExtractionStatus::Notes || status == ExtractionStatus::NoNotes)
            && !layerStillMatches (result->layerId, result->sourceGeneration))
        {
            clearPreview();
            return setStatus ("The layer changed while analyzing - analyze again.");
        }
        switch (status)
        {
            case ExtractionStatus::Notes:
                previewResult = result;
                previewLayerId = result->layerId;
                previewSourceGeneration = result->sourceGeneration;
                rebuildExtractPreview();
                return setStatus (juce::String ((int)result->notes.size()) + " notes previewed ("
                                  + juce::String (result->analysisMs + result->segmentMs) + " ms). Accept inserts them.");
            case ExtractionStatus::NoNotes:
                clearPreview();
                return setStatus ("No notes found in this layer.");
            // An earlier preview survives a cancelled run and can still be accepted, unlike after
            // cancelExtraction, which clears it.
            case ExtractionStatus::Cancelled:
                return setStatus ("Cancelled.");
            case ExtractionStatus::Failed:
                clearPreview();
                return setStatus ("Failed: " + juce::String (result->message));
            case ExtractionStatus::Superseded:
            case ExtractionStatus::None:
            default:
                return;
        }
    }

    // Derives the notes and warnings afresh from the held result, so it can be called after any
    // change of mode and leaves both empty when there is no result. The bend range is asked for
    // each time, with 48 semitones when no function was given.
    void ExtractionFlow::rebuildExtractPreview()
    {
        previewNotes.clear();
        previewWarnings.clear();
        if (previewResult == nullptr)
            return;
        previewBendRange = bendRange ? bendRange() : 48;
        auto built = buildExtractPreview (*previewResult, notesMode, previewBendRange);
        previewNotes = std::move (built.notes);
        previewWarnings = std::move (built.warnings);
    }

    void ExtractionFlow::acceptExtractPreview()
    {
        if (previewResult == nullptr || previewNotes.empty())
            return;
        const auto [stampModel, stampVersion] = currentModelStamp();
        if (previewResult->status != ExtractionStatus::Notes || previewResult->model != stampModel
            || previewResult->modelVersion != stampVersion)
            return setStatus ("The sketch changed since this preview - analyze again.");
        if (!layerStillMatches (previewLayerId, previewSourceGeneration))
            return setStatus ("The layer changed since this preview - analyze again.");

        // One undo state taken before the first insertion makes the whole accept a single undo
        // step. It comes after the checks, so a refused accept adds none.
        model->pushUndoState();
        view.clearNoteAndPointSelections();
        bool anchored = false;
        {
            EditBatchGuard batch (*model);
            for (const auto& note : previewNotes)
            {
                const int id = model->insertNote (note);
                // A negative id means nothing was inserted; skipping it leaves the anchor to the
                // first note that really went in.
                if (id < 0)
                    continue;
                view.selectNote (id, !anchored);
                anchored = true;
            }
        }
        // Counted before clearPreview empties the list.
        const auto n = previewNotes.size();
        clearPreview();
        scanStatusText = "Inserted " + juce::String ((int)n) + " notes (Ctrl+Z undoes all of them).";
        view.resyncFromSequence();
        view.repaint();
    }

    // Returns the number the poster must hand back to showPostedNotes. If the generation goes from
    // 4 to 5, a job result stamped 4 is dropped, and notes posted with 5 are shown until another
    // begin or cancel raises it again.
    uint64_t ExtractionFlow::beginPostedExtraction()
    {
        // Whatever the job still computes belongs to the older generation.
        ++extractGeneration;
        if (job != nullptr)
            job->setExtractGeneration (extractGeneration);
        busy = false;
        return extractGeneration;
    }

    void ExtractionFlow::showPostedNotes (uint64_t generation, const std::vector<NoteData>& notes)
    {
        if (generation != extractGeneration)
            return;
        // Ready-made notes are wrapped as a result so that the mode buttons and the accept checks
        // treat them like extracted ones.
        auto result = std::make_shared<ExtractionResult>();
        result->generation = generation;
        result->requestId = pendingRequestId;
        // The stamp is taken when the notes are shown, so only later changes to the sequence block
        // the accept.
        std::tie (result->model, result->modelVersion) = currentModelStamp();
        // Without an analyser the layer id stays -1, and the accept is refused for as long as
        // there is none.
        if (auto* analyser = activeAnalyser())
        {
            result->layerId = layers->getActiveLayerId();
            if (const auto snapshot = analyser->getAnalysisSnapshot())
                result->sourceGeneration = snapshot->generation;
        }
        result->status = notes.empty() ? ExtractionStatus::NoNotes : ExtractionStatus::Notes;
        for (const auto& n : notes)
        {
            ExtractedNote e;
            e.midiNote = n.noteNumber;
            e.startBeat = n.startBeat;
            e.lengthBeats = n.lengthBeats;
            e.velocity = n.velocity;
            e.centsOffset = n.microPitch * 100.0;
            // Bent mode sets microPitch to 0, so the offset is folded into the curve. A microPitch
            // of 0.1 and a point of 0.5 semitones give 60 cents.
            for (const auto& p : n.pitchPoints)
                e.pitchCurve.push_back ({p.time, (n.microPitch + p.value) * 100.0, 1.0});
            result->notes.push_back (std::move (e));
        }
        if (notes.empty())
        {
            clearPreview();
            return setStatus ("No notes found in this layer.");
        }
        previewResult = result;
        previewLayerId = result->layerId;
        previewSourceGeneration = result->sourceGeneration;
        rebuildExtractPreview();
        setStatus (juce::String ((int)notes.size()) + " notes previewed. Accept inserts them.");
    }

    void ExtractionFlow::startClassicExtraction()
    {
        auto* analyser = activeAnalyser();
        if (analyser == nullptr)
            return;
        // While the worker computes, another press cancels it; once it has finished but its notes
        // have not arrived, classicPending makes a press do nothing.
        if (classicWorker != nullptr && classicWorker->isRunning())
        {
            classicWorker->cancel();
            view.repaint();
            return;
        }
        if (classicPending)
            return; // the finished run's notes are on their way
        auto snapshot = analyser->getLatestSnapshot();
        if (snapshot == nullptr)
            snapshot = analyser->getAnalysisSnapshot();
        if (snapshot == nullptr || snapshot->grid.empty() || snapshot->columns < 1)
            return;
        // The worker gets its own copy of the grid, so it does not depend on the snapshot while it
        // runs.
        ClassicGridCopy copy;
        copy.grid = snapshot->grid;
        copy.columnPeak = snapshot->columnPeak;
        copy.columns = snapshot->columns;
        copy.startBeat = snapshot->startBeat;
        copy.endBeat = snapshot->endBeat;
        copy.bpm = snapshot->bpm;
        if (classicWorker == nullptr)
            classicWorker = std::make_unique<ClassicExtractWorker>();
        std::weak_ptr<ExtractionFlow*> handle = self;
        try
        {
            classicWorker->start (std::move (copy), classicSettings,
                                  [handle] (std::vector<NoteData> notes)
                                  {
                                      if (auto flow = handle.lock())
                                      {
                                          (*flow)->classicPending = false;
                                          (*flow)->insertClassicNotes (std::move (notes));
                                      }
                                  });
            // Set only after start has returned, so a worker that could not be started does not
            // block the next attempt.
            classicPending = true;
        }
        catch (const std::system_error& e)
        {
            return setStatus ("Failed: " + juce::String (e.what()));
        }
        view.startTimer33();
        view.repaint();
    }

    // Puts classic notes straight into the sequence, without a preview. An empty list returns
    // before the undo state is pushed, so it leaves no undo step that changes nothing.
    void ExtractionFlow::insertClassicNotes (std::vector<NoteData> notes)
    {
        if (notes.empty())
            return;
        model->pushUndoState();
        view.clearNoteAndPointSelections();
        bool anchored = false;
        for (auto& note : notes)
        {
            const int id = model->insertNote (std::move (note));
            view.cleanUpSungNote (id);
            view.applyNoteExpressionDefaults (id);
            view.selectNote (id, !anchored);
            anchored = true;
        }
        view.resyncFromSequence();
        view.repaint();
        // Moving the elements out leaves the vector's length unchanged, so size() still gives the
        // count.
        view.showStatusToast (juce::String ((int)notes.size()) + " notes extracted", "Cleaned like a voice take - undo to revert");
    }

    void ExtractionFlow::cancelExtraction()
    {
        // Raising the generation makes the job's own answer stale, so busy and the status text
        // have to be reset here instead of in onExtractionResult.
        ++extractGeneration;
        if (job != nullptr)
        {
            job->setExtractGeneration (extractGeneration);
            job->cancelExtractJob();
        }
        busy = false;
        clearPreview();
        setStatus ({});
    }

    void ExtractionFlow::chooseStraight()
    {
        // Uses the remembered tuning choice, so coming back from bent restores it.
        notesMode = notesModeFor (false, keepTuning);
        rebuildExtractPreview();
        view.repaint();
    }

    void ExtractionFlow::chooseBent()
    {
        notesMode = notesBent;
        rebuildExtractPreview();
        view.repaint();
    }

    void ExtractionFlow::toggleKeepTuning()
    {
        keepTuning = !keepTuning;
        // While the notes are bent only the remembered choice changes; it takes effect at the next
        // chooseStraight.
        notesMode = notesModeFor (notesMode == notesBent, keepTuning);
        rebuildExtractPreview();
        view.repaint();
    }

    void ExtractionFlow::setEngine (int newEngine)
    {
        // The clamp relies on engineNative being the lower of the two values. The choice is read
        // at the next analysis and does not affect a running one.
        engine = std::clamp (newEngine, (int)engineNative, (int)engineClassic);
        view.repaint();
    }

    void ExtractionFlow::setModel (NoteSequence& newModel)
    {
        if (&newModel == model)
            return;
        // The held preview and the running request carry the old sequence's stamp, so both are
        // dropped before the switch. Setting the same sequence again returns earlier and keeps
        // them.
        cancelExtraction();
        model = &newModel;
    }
} // namespace quillotone::extract
