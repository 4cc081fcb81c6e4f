#pragma once

// The roll's side of turning a scan layer into notes: Analyze starts (or cancels) an extraction of
// the active layer or of the time selection, the answer becomes a preview, and Accept inserts the
// previewed notes as one undo step, refusing a preview that the sketch or the layer has outgrown.
// The roll owns one and forwards its buttons here. Message thread only.

#include "extraction/ClassicExtractWorker.h"
#include "extraction/ExtractJob.h"
#include "extraction/ExtractPreview.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class NoteSequence;
class ScanLayerList;
class SpectralAnalyzer;

namespace quillotone::extract
{
    // What the extraction asks of the roll that shows it.
    class ExtractionRollView
    {
    public:
        virtual ~ExtractionRollView() = default;
        // Empties the note selection (anchor none) and both point selections.
        virtual void clearNoteAndPointSelections() = 0;
        // Adds a note to the selection, as its anchor when asked.
        virtual void selectNote (int noteId, bool asAnchor) = 0;
        // The time selection in beats, when there is one.
        virtual std::optional<std::pair<double, double>> getTimeSelection() const = 0;
        virtual void resyncFromSequence() = 0;
        virtual void repaint() = 0;
        virtual void showStatusToast (const juce::String& /*title*/, const juce::String& /*detail*/) {}
        // The roll's expression defaults for a note made from audio.
        virtual void applyNoteExpressionDefaults (int /*noteId*/) {}
        // The roll's recorded-note clean-up of a note the classic engine heard, as of a sung take.
        virtual void cleanUpSungNote (int /*noteId*/) {}
        // The roll's timer at 33 ms, so a running classic extraction shows its state.
        virtual void startTimer33() {}
        virtual void showStatusMessage (const juce::String&, int /*durationMs*/) {}
    };

    // Opens an edit batch for its lifetime, so a throw between the edits still closes it.
    class EditBatchGuard
    {
    public:
        explicit EditBatchGuard (NoteSequence& s);
        ~EditBatchGuard();
        EditBatchGuard (const EditBatchGuard&) = delete;
        EditBatchGuard& operator= (const EditBatchGuard&) = delete;

    private:
        NoteSequence& sequence;
    };

    enum ExtractEngine : int
    {
        engineNative = 0,
        engineClassic = 1,
    };

    class ExtractionFlow
    {
    public:
        using JobFactory = std::function<std::unique_ptr<ExtractJob>()>;
        // How a request reaches the job; the default calls startExtractJob.
        using JobStarter = std::function<uint64_t (ExtractJob&, ExtractRequest, ExtractCallback)>;

        // layers may be null (no scan layers: Analyze does nothing); bendRange gives the receiver's
        // pitch-bend range (48 when empty).
        ExtractionFlow (NoteSequence& model, ScanLayerList* layers, ExtractionRollView& view, std::function<int()> bendRange = {},
                        JobFactory makeJob = {});
        ~ExtractionFlow();

        ExtractionFlow (const ExtractionFlow&) = delete;
        ExtractionFlow& operator= (const ExtractionFlow&) = delete;

        void analyzeActiveScanLayer();
        void onExtractionResult (ExtractionResultPtr result);
        void acceptExtractPreview();
        void rebuildExtractPreview();
        void cancelExtraction();
        // The roll's note model and its version, as a request carries them.
        std::pair<uint64_t, uint64_t> currentModelStamp() const;

        // The panel's controls.
        void chooseStraight();
        void chooseBent();
        void toggleKeepTuning();
        void setEngine (int newEngine);
        // The roll now edits another model: whatever runs or shows belongs to the old one.
        void setModel (NoteSequence& newModel);

        // Notes worked out elsewhere (not by the job) shown as this flow's preview, so they paint,
        // change with the notes mode and go in through Accept like the job's own. A posting starts
        // a new generation; notes posted under an older one (or before a Discard) are dropped.
        uint64_t beginPostedExtraction();
        void showPostedNotes (uint64_t generation, const std::vector<NoteData>& notes);

        // The completion callback for startExtractJob: it reaches this flow only while it lives.
        ExtractCallback makeResultCallback();

        // The classic engine's Analyze: starts a run on the active layer's grid, or cancels the
        // running one.
        void startClassicExtraction();
        // The classic run's answer: the notes go in as one undo step, selected.
        void insertClassicNotes (std::vector<NoteData> notes);

        JobStarter startJob;
        ClassicExtractorSettings classicSettings;
        std::unique_ptr<ClassicExtractWorker> classicWorker;
        // From a classic run's start until its answer reached this flow: the worker stops running
        // before its notes arrive, and a second run started between would insert them twice.
        bool classicPending = false;

        // State (initial values as after construction).
        int notesMode = notesStraight;
        bool keepTuning = false;
        int engine = engineNative;
        std::unique_ptr<ExtractJob> job;
        uint64_t extractGeneration = 1;
        uint64_t pendingRequestId = 0;
        bool busy = false;
        ExtractionResultPtr previewResult;
        std::vector<NoteData> previewNotes;
        std::vector<std::string> previewWarnings;
        int previewBendRange = 0;
        int previewLayerId = -1;
        uint32_t previewSourceGeneration = ~(uint32_t)0;
        juce::String scanStatusText;

        NoteSequence& getModel() const noexcept { return *model; }

    private:
        SpectralAnalyzer* activeAnalyser() const;
        bool layerStillMatches (int layerId, uint32_t sourceGeneration) const;
        void clearPreview();
        void setStatus (const juce::String& text);

        NoteSequence* model;
        ScanLayerList* layers;
        ExtractionRollView& view;
        std::function<int()> bendRange;
        JobFactory makeJob;
        std::shared_ptr<ExtractionFlow*> self; // the callbacks' weak handle on this flow
    };
} // namespace quillotone::extract
