#pragma once

// The roll's side of turning a scan layer into notes: it owns the extraction flow (Analyze,
// preview, Accept, Discard, the classic engine) bound to the roll's note model, its selection and
// its processor's scan layers, shows the flow's status lines in the roll's status bar, and turns a
// finished trace over the spectrogram into a note. Message thread only.

#include "extraction/ExtractionFlow.h"
#include "pianoroll/mouse/HoverGeometry.h"
#include "pianoroll/paint/ScanLayerPass.h"
#include "pianoroll/scan/ScanAudioDialog.h"
#include "pianoroll/scan/ScanDialogFrame.h"
#include "pianoroll/scan/ScanPanel.h"

#include <juce_graphics/juce_graphics.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

#include <memory>
#include <utility>
#include <vector>

class PianoRollEditor;

namespace quillotone
{
    class HitZones;
}

namespace quillotone::scan
{
    // The offset dialog's text as beats: empty is 0; an optional sign, digits and at most one decimal
    // point, blanks around ignored; anything else has no value.
    std::optional<double> parseOffsetBeats (const juce::String& text);

    class RollExtraction final : public extract::ExtractionRollView
    {
    public:
        explicit RollExtraction (PianoRollEditor& roll);
        ~RollExtraction() override;

        // The flow on the roll's current model and its processor's layers (made anew when the
        // processor changes; a model switch cancels what runs).
        extract::ExtractionFlow& flow();

        // The menu's actions.
        void analyze();
        void analyzeClassic();
        void accept();
        void discard();
        // Drops what runs or shows, without making a flow when none exists yet.
        void cancelIfAny();
        // Notes worked out off the message thread, posted as the flow's preview (see
        // ExtractionFlow::showPostedNotes).
        uint64_t beginPostedExtraction() { return flow().beginPostedExtraction(); }
        void showPostedNotes (uint64_t generation, const std::vector<NoteData>& notes) { flow().showPostedNotes (generation, notes); }
        bool hasPreview() const;
        // The preview's notes for the paint (null when no flow exists yet).
        const std::vector<NoteData>* previewNotes() const { return current != nullptr ? &current->previewNotes : nullptr; }
        bool isBusy() const;

        // The scan panel over the roll: its painter for the paint pass, and the pointer events that
        // land on it (each true when the panel took the event).
        const std::function<void (juce::Graphics&, quillotone::HitZones&)>& panelPainter() const { return painter; }
        ScanPanel& panel() noexcept { return scanPanel; }
        ScanPanelScene panelScene();
        bool panelPress (juce::Point<float> p, bool left);
        bool panelDrag (juce::Point<float> p);
        bool panelRelease();
        bool panelWheel (juce::Point<float> p, float deltaY);

        // The pointer resting over the panel (scan/ScanPanelHover.cpp): the hand over a control that
        // answers, the control's title and body in the status bar, and its card (title, body, tip)
        // shown 500 ms after its texts change, in the area below the panel. False when the panel is
        // hidden, collapsed or not under the pointer: the status hint it set and its card go.
        bool panelHover (juce::Point<float> p, double nowMs);
        void clearPanelHover();
        const hover::HoverHint& panelCard() const noexcept { return card; }
        juce::Rectangle<float> panelCardArea() const noexcept { return cardArea; }
        // Where the card was painted last (empty while none shows).
        juce::Rectangle<float> paintedCard() const noexcept { return cardPainted; }
        void paintPanelCard (juce::Graphics& g, double nowMs);

        // What the roll's spectrogram pass keeps between paints.
        ScanPaintCache& paintCache() noexcept { return scanPaint; }

        // The roll's tick: a changed active layer or an emptied layer list cancels the extraction.
        void tick();

        // The Scan Audio dialog (scan/RollScanAudio.cpp): opened for a file, painted over the roll,
        // given the pointer while open, closed by its buttons (confirm adds the layer).
        void beginAudioScan (const juce::String& path);
        void startScanWaveformOverview (const juce::String& path);
        void closeScanConfirmModal (bool confirm);
        // The roll's frame while the dialog is open: `behind` paints the roll's passes. The window's
        // paints come from the kept frame, a picture of the roll alone draws everything.
        void paintScanConfirm (juce::Graphics& g, const std::function<void (juce::Graphics&)>& behind);
        // A change of the dialog's own: repaints only the part of it that changed.
        void repaintScanDialog();
        ScanDialogFrame& scanDialogFrame() noexcept { return dialogFrame; }
        void scanAudioPress (juce::Point<float> p, int clicks);
        void scanAudioRelease() { scanAudio.release(); }
        juce::MouseCursor::StandardCursorType scanAudioCursor (juce::Point<float> p) const { return scanAudio.cursorAt (p); }
        ScanAudioDialog& scanAudioDialog() noexcept { return scanAudio; }
        juce::TextEditor* scanBpmEditor() const noexcept { return scanBpmField.get(); }
        // Unset: the processor's wrapper decides whether the "Match project tempo" row shows.
        std::optional<bool> standaloneForTests;

        // The typed fields over the panel's boxes (scan/RollScanFields.cpp).
        void openSourceBpmField (juce::Rectangle<float> box);
        void closeSourceBpmField (bool commit);
        juce::TextEditor* sourceBpmEditor() const noexcept { return sourceBpmField.get(); }
        // The note colouring's MIN (edge 0) or MAX (edge 1) typed over its box in the design panel:
        // any 12 characters, read by `parsePitchText` when committed; text naming no pitch changes
        // nothing. Opening the other edge replaces the field.
        void openPitchRangeField (int edge);
        void closePitchRangeField (bool commit);
        juce::TextEditor* pitchRangeEditor() const noexcept { return pitchRangeField.get(); }
        void openOffsetDialog();
        // The offset dialog's answer for the active layer: an empty field is 0, a number of beats
        // (sign, digits, one decimal point) is taken and the source reloads; any other text leaves the
        // offset as it was and says so. False when nothing changed.
        bool applyAudioOffsetText (const juce::String& text);
        void openScanDisplayRangeDialog();
        juce::String getScanDisplayRangeText() const;
        // The colour picker of one gradient stop: a call-out box owning the selector.
        void openGradientStopPicker (int layerId, int stopIndex);
        // Shows a picker over the roll; unset, in a call-out box that owns it (tests keep it instead).
        std::function<void (std::unique_ptr<juce::Component>, juce::Rectangle<int>)> onOpenPicker;
        juce::Component::SafePointer<juce::Component> lastStopPicker;
        // The alert windows the roll has open (null when none): for the window tests.
        std::shared_ptr<juce::AlertWindow> offsetWindow() const { return heldOffsetWindow.lock(); }
        std::shared_ptr<juce::AlertWindow> rangeWindow() const { return heldRangeWindow.lock(); }

        // A finished stroke of (beat, pitch) points over the active layer: the traced note goes in
        // as one undo step, selected. Returns the number of notes inserted.
        int commitTrace (const std::vector<std::pair<double, double>>& stroke);
        // The ridge follower's pieces along a stroke over the active layer (empty without a
        // drawable analysis), and their insertion as the one traced note.
        std::vector<extract::ClassicNote> traceCandidates (const std::vector<std::pair<double, double>>& stroke);
        int commitTraceCandidates (const std::vector<extract::ClassicNote>& pieces);
        double traceRidgeRange = 1.5;
        double traceSmoothing = 0.09;
        double traceQuantize = 0.22;

        // ExtractionRollView
        void clearNoteAndPointSelections() override;
        void selectNote (int noteId, bool asAnchor) override;
        std::optional<std::pair<double, double>> getTimeSelection() const override;
        void resyncFromSequence() override;
        void repaint() override;
        void showStatusToast (const juce::String& title, const juce::String& detail) override;
        void applyNoteExpressionDefaults (int noteId) override;
        void cleanUpSungNote (int noteId) override;
        void startTimer33() override;
        void showStatusMessage (const juce::String& text, int durationMs) override;

    private:
        void fillPanelActions (ScanPanelActions& actions);
        bool isStandalone() const;
        ScanAudioScene scanScene() const;

        PianoRollEditor& roll;
        ScanAudioDialog scanAudio;
        ScanDialogFrame dialogFrame;
        std::unique_ptr<juce::TextEditor> scanBpmField, sourceBpmField, pitchRangeField;
        int pitchRangeEdge = 0;
        std::weak_ptr<juce::AlertWindow> heldOffsetWindow, heldRangeWindow;
        std::unique_ptr<juce::ThreadPool> overviewPool;
        std::unique_ptr<extract::ExtractionFlow> current;
        ScanPanel scanPanel;
        std::function<void (juce::Graphics&, quillotone::HitZones&)> painter;
        const void* flowLayers = nullptr;
        int seenLayerId = -1;
        juce::String shownStatus;
        hover::HoverHint card;
        ScanPaintCache scanPaint;
        juce::Rectangle<float> cardArea, cardPainted;
        juce::String hoverStatus; // the status hint the panel put there, taken back when the pointer leaves
        // The repaint that shows the hover card once its delay is over; owned here, so a repaint
        // still pending when the roll goes is dropped with it.
        struct CardRepaint final : juce::Timer
        {
            std::function<void()> repaint;
            void timerCallback() override
            {
                stopTimer();
                if (repaint)
                    repaint();
            }
        } cardRepaint;
    };
} // namespace quillotone::scan
