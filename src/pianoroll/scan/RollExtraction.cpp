/*
 * Connects the roll with the scan panel and with the extraction flow that turns a scan layer into
 * notes. Panel events arrive through the panel methods, which hand the panel a fresh scene and a
 * set of actions. The flow is created on demand by flow() and gets this object as its host; tick()
 * drops its work when the active layer changes. Traced strokes take a separate path, from
 * traceCandidates to commitTraceCandidates, which writes the notes as one undo step.
 */
#include "pianoroll/scan/RollExtraction.h"

#include "extraction/ScanLayerList.h"
#include "extraction/ScanTraceCommit.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/paint/RollPaint.h"
#include "pianoroll/voice/RollCleanUp.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "pianoroll/menus/MenuEntries.h"

#include <algorithm>

namespace quillotone::scan
{
    namespace
    {
        // The list is a member of the processor, so its address also identifies the processor:
        // flow() and tick() compare it with flowLayers to notice that the processor has changed.
        ScanLayerList* layersOf (PianoRollEditor& roll)
        {
            auto* p = roll.getProcessor();
            return p != nullptr ? &p->scanLayers : nullptr;
        }
    } // namespace

    RollExtraction::RollExtraction (PianoRollEditor& r) : roll (r), scanAudio (r.getMouse().gestures.scanSection)
    {
        // The painter keeps a pointer to this object, so it must not be called once the object is
        // gone.
        painter = [this] (juce::Graphics& g, HitZones& zones)
        {
            scanPanel.paint (g, panelScene());
            if (scanPanel.isShown())
                zones.add (scanPanel.bounds, HitRegion::panel);
            paintPanelCard (g, roll.getHooks().clocks.hiResMs());
        };
    }

    // Gathers what the panel needs for one paint, press or drag. The scene holds pointers to live
    // settings such as traceSmoothing and the processor's scanMonitorOnly, so it is built anew for
    // each use and not kept.
    ScanPanelScene RollExtraction::panelScene()
    {
        ScanPanelScene scene;
        const auto area = roll.getView().getNoteArea();
        scene.noteArea = {area[0], area[1], area[2], area[3]};
        scene.gridRight = (float)roll.getGridArea().getRight();
        scene.scale = readRollSettings().uiScale;
        scene.accent = juce::Colour (currentRollColours().accent);
        scene.layers = layersOf (roll);
        // With a layer list this call may create the flow, so the first paint can already do that.
        // Without a list the scene takes whatever flow exists, possibly none.
        scene.flow = scene.layers != nullptr ? &flow() : current.get();
        scene.timeSelection = getTimeSelection();
        scene.numerator = roll.getView().numerator;
        scene.denominator = roll.getView().denominator;
        if (auto* p = roll.getProcessor())
        {
            scene.processorBendRange = p->getEffectivePitchBendRange();
            scene.monitorOnly = &p->scanMonitorOnly;
        }
        scene.traceOn = roll.getMouse().traceMode;
        scene.pointer = roll.getMouseXYRelative().toFloat();
        auto& wheelRecord = roll.getPanels().scanPanel;
        scene.layerFirstRow = &wheelRecord.layerListFirstRow;
        scene.layerListBounds = &wheelRecord.layerList;
        scene.traceSmoothing = &traceSmoothing;
        scene.traceQuantize = &traceQuantize;
        scene.snapAnchor = &roll.getState().scanAnchorSnap;
        scene.displayRangeText = getScanDisplayRangeText();
        // The scene's preview layer is set only while there is a result or there are notes;
        // otherwise it keeps its default.
        if (current != nullptr && (current->previewResult != nullptr || !current->previewNotes.empty()))
            scene.previewLayerId = current->previewLayerId;
        return scene;
    }

    bool RollExtraction::panelPress (juce::Point<float> p, bool left)
    {
        ScanPanelActions actions;
        fillPanelActions (actions);
        return scanPanel.press (panelScene(), p, left, actions);
    }

    void RollExtraction::fillPanelActions (ScanPanelActions& actions)
    {
        actions.clearLayers = [this] { roll.clearScanLayers(); };
        actions.toast = [this] (const juce::String& title, const juce::String& detail) { roll.showStatusToast (title, detail); };
        actions.toggleTrace = [this] { roll.getMouse().traceMode = !roll.getMouse().traceMode; };
        // Runs the same check as the timer, so a preview of the layer that was active before is
        // cancelled at once.
        actions.resyncActiveLayer = [this] { tick(); };
        actions.repaint = [this] { repaint(); };
        actions.followReload = [this]
        {
            roll.wakeTimer();
            roll.repaint();
        };
        // The menu may be answered after the roll is gone, so the callback tests a safe pointer
        // first. A result of 0 means the menu was closed without a choice and is dropped.
        actions.showMenu = [this] (const menus::MenuEntries& entries, std::function<void (int)> chosen)
        {
            juce::Component::SafePointer<PianoRollEditor> safe (&roll);
            menus::MenuCallback callback = [safe, chosen] (int result)
            {
                if (safe != nullptr && result != 0)
                    chosen (result);
            };
            auto menu = menus::toPopupMenu (entries);
            const auto options = juce::PopupMenu::Options().withTargetComponent (&roll).withMousePosition();
            quillotone::menus::present (roll.getMenus().presenter, menu, options, std::move (callback));
        };
        actions.statusMessage = [this] (const juce::String& text, int ms) { roll.showStatusMessage (text, ms); };
        // Uses cancelIfAny and not discard, which would create a flow just to cancel it.
        actions.discardPreview = [this] { cancelIfAny(); };
        actions.openSourceBpmField = [this] (juce::Rectangle<float> box) { openSourceBpmField (box); };
        actions.openOffsetDialog = [this] { openOffsetDialog(); };
        actions.openDisplayRangeDialog = [this] { openScanDisplayRangeDialog(); };
        actions.openGradientStopPicker = [this] (int layer, int stop) { openGradientStopPicker (layer, stop); };
    }

    bool RollExtraction::panelDrag (juce::Point<float> p)
    {
        // A negative dragMode means that no control is being dragged; with the panel not moving
        // either, the drag is not the panel's and false is returned.
        if (!scanPanel.moving && scanPanel.dragMode < 0)
            return false;
        scanPanel.drag (panelScene(), p);
        roll.repaint();
        return true;
    }

    bool RollExtraction::panelRelease()
    {
        // Read before release(), which ends the gesture; the result tells the caller whether the
        // panel had one.
        const bool was = scanPanel.moving || scanPanel.dragMode >= 0;
        scanPanel.release();
        return was;
    }

    bool RollExtraction::panelWheel (juce::Point<float> p, float deltaY)
    {
        if (!scanPanel.wheel (p, deltaY, readRollSettings().uiScale))
            return false;
        roll.repaint();
        return true;
    }

    RollExtraction::~RollExtraction()
    {
        overviewPool.reset(); // a read still running ends before the roll's parts go
    }

    // Returns the flow for the present processor and sequence. A different layer list means a new
    // flow, which discards the old one and its preview; if only the sequence object was exchanged,
    // the flow is kept and pointed at the new one.
    extract::ExtractionFlow& RollExtraction::flow()
    {
        auto* layers = layersOf (roll);
        if (current == nullptr || flowLayers != layers)
        {
            current = std::make_unique<extract::ExtractionFlow> (roll.getSequence(), layers, *this,
                                                                 [this]
                                                                 {
                                                                     // The bend range is looked up when the flow asks for
                                                                     // it, not when the flow is made, so later changes
                                                                     // count; without a processor it is 48.
                                                                     auto* p = roll.getProcessor();
                                                                     return p != nullptr ? p->getEffectivePitchBendRange() : 48;
                                                                 });
            flowLayers = layers;
            // Noting the active layer here keeps the next tick() from taking it for a change and
            // cancelling work that has just begun.
            seenLayerId = layers != nullptr ? layers->getActiveLayerId() : -1;
        }
        else if (&current->getModel() != &roll.getSequence())
            current->setModel (roll.getSequence());
        return *current;
    }

    void RollExtraction::analyze()
    {
        auto& f = flow();
        // Pressed while the classic engine runs, it cancels that run.
        const bool classicRuns = f.classicWorker != nullptr && f.classicWorker->isRunning();
        f.setEngine (classicRuns ? extract::engineClassic : extract::engineNative);
        f.analyzeActiveScanLayer();
    }

    void RollExtraction::analyzeClassic()
    {
        auto& f = flow();
        f.setEngine (extract::engineClassic);
        f.analyzeActiveScanLayer();
    }

    void RollExtraction::accept() { flow().acceptExtractPreview(); }

    void RollExtraction::discard() { flow().cancelExtraction(); }

    // Unlike accept() and discard(), this does not create a flow when there is none.
    void RollExtraction::cancelIfAny()
    {
        if (current != nullptr)
            current->cancelExtraction();
    }

    // Counts notes only: a result without notes is no preview here, though panelScene() and tick()
    // do take it into account.
    bool RollExtraction::hasPreview() const { return current != nullptr && !current->previewNotes.empty(); }

    bool RollExtraction::isBusy() const
    {
        // The classic engine can be waiting or still running while the busy flag is off, so all
        // three states are checked.
        return current != nullptr
               && (current->busy || current->classicPending || (current->classicWorker != nullptr && current->classicWorker->isRunning()));
    }

    // Keeps the flow in step with the roll. With no flow it returns at once, so ticks alone do not
    // create one.
    void RollExtraction::tick()
    {
        if (current == nullptr)
            return;
        auto* layers = layersOf (roll);
        if (flowLayers != layers)
        {
            current.reset(); // the processor changed: its answers belong to the old one
            flow();
            return;
        }
        if (&current->getModel() != &roll.getSequence())
            current->setModel (roll.getSequence());
        const int active = layers != nullptr ? layers->getActiveLayerId() : -1;
        const bool noLayer = layers == nullptr || layers->layers.empty() || layers->getActiveAnalyser() == nullptr;
        // Work is dropped when the active layer changed, or when no usable layer is left while
        // something runs or a result waits. If layer 3 was seen and 5 is active now, 5 is stored
        // and the extraction cancelled; the next tick finds them equal and does nothing.
        if (active != seenLayerId || (noLayer && (current->busy || current->previewResult != nullptr)))
        {
            seenLayerId = active;
            if (current->busy || current->previewResult != nullptr || !current->previewNotes.empty())
                current->cancelExtraction();
        }
    }

    std::vector<extract::ClassicNote> RollExtraction::traceCandidates (const std::vector<std::pair<double, double>>& stroke)
    {
        auto* layers = layersOf (roll);
        const auto analyser = layers != nullptr ? layers->getActiveAnalyser() : nullptr;
        const auto snapshot = analyser != nullptr ? analyser->getLatestSnapshot() : nullptr;
        // A stroke needs two points to have a direction. The last test also refuses an empty beat
        // range, which would make the division below divide by zero.
        if (snapshot == nullptr || !snapshot->isDrawable() || stroke.size() < 2 || !(snapshot->endBeat > snapshot->startBeat))
            return {};
        extract::SpectralGridView view;
        // The view only points into the snapshot's data and copies nothing, so it must not outlive
        // the snapshot.
        view.data = snapshot->grid.data();
        view.columns = snapshot->columns;
        view.startBeat = snapshot->startBeat;
        view.endBeat = snapshot->endBeat;
        view.tempo = snapshot->bpm > 0.0 ? snapshot->bpm : 120.0;
        view.columnLevels = snapshot->columnPeak.empty() ? nullptr : snapshot->columnPeak.data();
        std::vector<extract::StrokePoint> points;
        // Beats become fractional columns: with a snapshot from beat 4 to 12 and 800 columns, beat
        // 6 lies at (6 - 4) / 8 x 800 = 200. Points outside the snapshot give columns below 0 or
        // past the last one; they are passed on unclamped.
        for (const auto& [beat, pitch] : stroke)
            points.push_back ({(beat - view.startBeat) / (view.endBeat - view.startBeat) * view.columns, pitch});
        return extract::traceExtractAlongStroke (view, flow().classicSettings, points, traceRidgeRange);
    }

    int RollExtraction::commitTrace (const std::vector<std::pair<double, double>>& stroke)
    {
        return commitTraceCandidates (traceCandidates (stroke));
    }

    int RollExtraction::commitTraceCandidates (const std::vector<extract::ClassicNote>& pieces)
    {
        // Stays empty while time snapping is off, which is how traceNotesForSketch learns not to
        // snap to the grid.
        std::function<double (double)> snap;
        if (roll.getState().timeSnapOn)
            snap = [this] (double beat) { return roll.snapBeatToGrid (beat); };
        auto notes = extract::traceNotesForSketch (pieces, traceSmoothing, traceQuantize, snap, &roll.getGrooveSettings());
        // Leaves before the undo state is pushed, so a stroke that finds nothing adds no empty
        // undo step and keeps the selection.
        if (notes.empty())
            return 0;
        auto& sequence = roll.getSequence();
        // Pushed once before the first insertion, so a single undo removes all notes of the
        // stroke.
        sequence.pushUndoState();
        // The old selections go first, so that afterwards exactly the new notes are selected.
        clearNoteAndPointSelections();
        auto& selection = roll.getState().selection;
        // A negative id means the sequence did not take the note; it is neither selected nor
        // counted.
        for (auto& n : notes)
            if (const int id = sequence.insertNote (std::move (n)); id >= 0)
                selection.noteIds.insert (id);
        if (!selection.noteIds.empty())
            selection.primaryNoteId = *selection.noteIds.begin();
        roll.resyncFromSequence();
        roll.repaint();
        // The number of notes really inserted, which can be lower than the number of candidates.
        return (int)selection.noteIds.size();
    }

    void RollExtraction::clearNoteAndPointSelections()
    {
        roll.getState().selection.clear();
        roll.getMouse().selectedPoints.clear();
        roll.getMouse().selectedSegments.clear();
    }

    void RollExtraction::selectNote (int noteId, bool asAnchor)
    {
        auto& selection = roll.getState().selection;
        // Adds to the selection without clearing it, so several notes can be selected one after
        // another; clearNoteAndPointSelections() starts afresh.
        selection.noteIds.insert (noteId);
        if (asAnchor)
            selection.primaryNoteId = noteId;
    }

    std::optional<std::pair<double, double>> RollExtraction::getTimeSelection() const
    {
        const auto& range = roll.getState().rulerRange;
        if (!range.active)
            return std::nullopt;
        // A range dragged backwards is put in order: start 8 and end 4 give 4, 8. An active range
        // of no length comes back as two equal beats.
        return std::make_pair (std::min (range.start, range.end), std::max (range.start, range.end));
    }

    void RollExtraction::resyncFromSequence() { roll.resyncFromSequence(); }

    void RollExtraction::repaint()
    {
        // Without the scan panel on screen, the flow's status line shows in the status bar.
        if (current != nullptr && current->scanStatusText != shownStatus)
        {
            // Remembered so that each text is announced once and not again at every repaint. An
            // empty text is remembered too but not shown, which lets the same message appear again
            // after a clear.
            shownStatus = current->scanStatusText;
            if (shownStatus.isNotEmpty())
                roll.showStatusMessage (shownStatus, 5000);
        }
        roll.repaint();
    }

    void RollExtraction::showStatusToast (const juce::String& title, const juce::String& detail) { roll.showStatusToast (title, detail); }

    void RollExtraction::applyNoteExpressionDefaults (int noteId) { roll.applyNoteExpressionDefaults (noteId, true, false); }

    // Cleaned like a sung take, its vibrato left in the curve.
    void RollExtraction::cleanUpSungNote (int noteId) { quillotone::cleanUpRecordedNote (roll, noteId, true, false); }

    // Starts no timer of its own: it wakes the roll's, as addLayerToRoll does.
    void RollExtraction::startTimer33() { roll.wakeTimer(); }

    void RollExtraction::showStatusMessage (const juce::String& text, int durationMs) { roll.showStatusMessage (text, durationMs); }
} // namespace quillotone::scan
