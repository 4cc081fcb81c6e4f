/*
 * Gives pointer gestures one object through which to read and change the piano roll. A gesture
 * calls the RollPointer interface, and the calls answered inline read the context's view, state
 * and panels, read what the pointer state holds, or pass the event on to an optional hook. Because
 * an adapter lives for one event, whatever must last from a press to its drag and release lies in
 * RollContext or RollMouse, while the list of nearby notes goes away with the adapter. Inline
 * changes write the value first and ask for a repaint after it.
 */
#pragma once

#include "pianoroll/core/RollContext.h"
#include "pianoroll/paint/NoteHitTests.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/mouse/RollPointer.h"

// The pointer gestures' view of the roll, over its context and pointer state: the roll's view for
// the mapping, the last frame's hit zones for what is under the pointer, its selection and copies.
// Built for each event; message thread.
class PianoRollEditor;

namespace quillotone
{
    // Owns nothing but the cache of nearby notes; the context and pointer state are held by
    // reference, so an adapter cannot be assigned to another. A value stored in a new member here
    // would be gone at the next event, so gesture state has to go into RollMouse or RollContext
    // instead.
    class RollPointerAdapter final : public RollPointer
    {
    public:
        // Both arguments are kept as references for the adapter's whole life, so they must outlive
        // it; never pass a temporary.
        RollPointerAdapter (RollContext& context, RollMouse& mouse);

        float beatToX (double beat) const override;
        // Beats are double but x is a float, so a beat sent through beatToX and back comes out
        // slightly changed. Keep the original beat where exactness matters rather than recovering
        // it from pixels.
        double xToBeat (float x) const override;
        float pitchToY (double pitch) const override;
        double yToPitch (float y) const override;
        int yToNoteNumber (float y) const override;
        float pixelsPerBeat() const override;
        float rowHeight() const override;
        juce::Rectangle<float> noteArea() const override;
        double scrollBeats() const override;
        double scrollRows() const override;
        // Sets both axes in one call. To pan along one axis only, pass the current scrollBeats or
        // scrollRows for the other, or that axis moves too.
        void setScroll (double beats, double rows) override;
        // The address of the context's own view, so it is never null, and a write through it
        // changes the live view without any repaint being asked for here.
        RollView* viewState() override { return &ctx.view; }

        double snapBeat (double beat) const override;
        double snapBeatToGrid (double delta) const override;
        double gridStepBeats() const override;
        bool timeSnapOn() const override;
        bool isRepeatSpanVisible() const override;
        bool handleRepeatSpanPress (const PointerEvent& e) override;
        void applyRepeatSpan (int copies) override;
        bool delegateDrag (DragDelegate d, const PointerEvent& e) override;
        // Free Transform (pianoroll/freetransform).
        bool freeTransformActive() const override { return ctx.state.freeTransform.active(); }
        bool handleFreeTransformPress (const PointerEvent& e) override;
        bool handleFreeTransformRelease (const PointerEvent& e) override;
        // A pointer rather than a reference, so the result can be null and a caller has to test it
        // before touching the points.
        std::vector<PitchPoint>* cameraPath() override;
        // Detuned Unison (pianoroll/keys/QuickDetune).
        bool beginQuickUnisonPull (int handle, const PointerEvent& e) override;
        bool unisonPreviewActive() const override;
        bool quickDetunePress (const PointerEvent& e) override;
        bool quickDetuneMouseUp() override;
        bool isEdoMode() const override;
        double snapPitchToDivision (double pitch) const override;
        int pitchDivisions() const override;
        bool pitchSnapOn() const override;
        std::vector<int> tunedRowNotes() const override;

        // Hands out the sequence for editing, while notes() gives the same kind of data read-only;
        // code that only looks should use notes().
        NoteSequence& sequence() override;
        const NoteSequence::NoteList& notes() const override;
        bool resync() override;

        int currentNoteId() const override;
        void setCurrentNoteId (int id) override;
        // A reference to the set itself, not a copy: inserting or erasing takes effect at once. A
        // plain std::set announces nothing, so the gesture that changes it must also ask for the
        // repaint.
        std::set<int>& selectedNoteIds() override;
        std::set<std::pair<int, int>>& selectedPoints() override;
        std::set<std::pair<int, int>>& selectedSegments() override;

        int findNoteIdAt (float x, float y, bool includeGhosted) const override;

        // Searches the list the caller passes in place of one the adapter picks, so the answer can
        // only be as complete as that list.
        int findNoteIdAmong (const NoteSequence::NoteList& among, float x, float y, bool includeGhosted) const override;
        std::pair<int, int> hitTestPitchPoint (float x, float y) const override;
        int hitTestNoteStartEdge (float x, float y) const override;
        std::pair<int, int> hitTestPitchCurve (float x, float y) const override;
        std::pair<int, int> hitTestBezierHandle (float x, float y) const override;
        // Asks about one given note and answers with a HandleHit, where the overload above takes
        // only a position and answers with a pair of ints.
        HandleHit hitTestBezierHandle (int noteId, float x, float y) const override;
        int hitTestSmartCopyBadge (float x, float y) const override;
        int hitTestCurveBadge (float x, float y) const override;
        std::pair<int, int> hitTestLfoCurve (float x, float y) const override;
        int hitTestNoteMoveHandle (float x, float y) const override;

        // Reads the rectangle stored in the pointer state instead of working it out again, so the
        // hit test agrees with whatever was last stored there, not with a layout that has changed
        // since.
        juce::Rectangle<float> scanAnchorHandleBounds() const override { return mouse.scanAnchorHandle; }
        // The Brush panel's painter keeps its layout and offset with the pointer state.
        BrushPanelLayout brushPanelLayout() const override { return tool() == RollTool::brush ? mouse.brushPanel : BrushPanelLayout{}; }
        // Adds to the stored offset, so delta is the movement since the last call and not the
        // distance from the press: calls with (3, 0) and then (2, 1) move it by (5, 1) in total.
        // Passing the whole drag distance each time would make the panel run ahead of the pointer.
        // Nothing limits the offset here, and the tool is not checked, although brushPanelLayout
        // gives an empty layout for tools other than the brush.
        void moveBrushPanel (juce::Point<float> delta) override
        {
            mouse.brushPanelOffset += delta;
            // Must follow the change, as the new offset only shows once the roll is painted again.
            repaintRoll();
        }
        bool scanLayerLoaded() const override;
        double scanLayerOffset() const override;
        bool scanAnchorSnaps() const override;
        bool setScanLayerOffset (double beats) override;
        bool traceModeOn() const override { return mouse.traceMode; }
        bool isOverTraceScan (float x, float y) const override;
        // The type is erased, so a holder can keep the snapshot alive and compare pointers, but
        // cannot read it without casting back to the real type. The data stays valid for as long
        // as a copy of the shared_ptr is held.
        std::shared_ptr<const void> scanSnapshot() const override;
        // Being const, this only proposes notes for the traced points; commitTraceCandidates is
        // the separate, non-const step that receives them.
        std::vector<extract::ClassicNote> traceCandidates (const std::vector<std::pair<double, double>>& points) const override;
        void commitTraceCandidates (const std::vector<extract::ClassicNote>& candidates) override;
        bool scanPanelPress (const PointerEvent& e) override;
        juce::Rectangle<float> panelBounds (RollPanel panel) const override;
        void scanPanelDrag (const PointerEvent& e) override;
        void pressReferenceImage (const PointerEvent& e) override;
        void cancelScanSourceLoad() override;
        juce::Rectangle<float> buttonBounds (RollButton) const override;
        void dragReferenceImage (const PointerEvent& e) override;
        void endReferenceImageDrag() override;
        bool pressNoteDesigner (const PointerEvent& e) override;
        bool dragNoteDesigner (const PointerEvent& e) override;
        void releaseNoteDesigner() override;
        void openBrushColourPicker() override;
        bool pressPerformOverlay (const PointerEvent& e) override;
        void dragPerformDetail (const PointerEvent& e) override;
        void endPerformDetailDrag() override;
        void endScanPanelDrags() override;
        void showToast (const juce::String& title, const juce::String& subtitle) override;

        MouseGestures& gestures() override;
        PointerAudition& audition() override;
        RollTool tool() const override;
        bool isAnyModalOpen() const override;
        bool isHoldEraseKeyDown() const override;
        bool holdEraseHoverMode() const override;
        void showStatus (const juce::String& text, int durationMs) override;
        void setHint (const juce::String& text) override;
        int bendRange() const override;
        juce::String noteName (int noteNumber) const override;
        void repaintRoll() override;
        void pressMidiSettingsPanel (const PointerEvent& e) override;
        void pressHelpOverlay (const PointerEvent& e) override;
        // Passes on the pointer the panels hold, so it is null whenever theirs is. Compare
        // quickBar, which takes the address of a member and cannot return null.
        ShortcutsOverlayState* shortcutOverlay() override { return ctx.panels.shortcuts; }
        bool adjustTimingTookPress() const override;
        void dragAdjustTimingPanel (const PointerEvent& e) override;
        bool pressRecordArm (const PointerEvent& e) override;
        void pressToolModal (RollPanel panel, const PointerEvent& e) override;
        bool handleAdjustTimingPress (const PointerEvent& e) override;
        void toggleHelpOverlay() override;
        void pressMenuPanel (RollPanel panel, const PointerEvent& e) override;
        bool pressLinkPanel (const PointerEvent& e) override;
        void dragLinkPanel (const PointerEvent& e) override;
        int mergeLinkedNotes (const NoteSequence::NoteList& notes) override;
        bool beginLinkRenameAt (float x, float y) override;
        void dragMenuPanel (RollPanel panel, const PointerEvent& e) override;
        void endMenuPanelDrags() override;
        void setPointerCursor (juce::MouseCursor::StandardCursorType type) override;
        void showToolCursor() override;
        void notAvailableYet (const juce::String& name) override;
        // A constant yes: gesture code that asks before calling joinNotes will not be held back by
        // this answer.
        bool joinAvailable() const override { return true; }
        int joinNotes (const std::vector<int>& idsInTimeOrder) override;

        bool isPanelOpen (RollPanel) const override;
        juce::Rectangle<float> topBarBounds() const override;
        // The top bar's (TopBarPress.cpp).
        juce::Rectangle<float> toolStripBounds() const override;
        juce::Rectangle<float> toolButtonBounds (int index) const override;
        void selectTool (int toolMode) override;
        juce::Rectangle<float> topBarElementBounds (int element) const override;
        void applyTopBarElement (int element) override;
        float uiScale() const override;
        // Only perform has its own branch; any other tool falls through to the stamp grid's hook,
        // so call this for those two tools and no others. The result is the hook's answer, and
        // false when no hook is installed, which lets the caller treat the press as not taken.
        bool livePress (RollTool tool, const PointerEvent& e) override
        {
            const auto& f = tool == RollTool::perform ? ctx.hooks.performPress : ctx.hooks.stampGridPress;
            // The test comes first so that an empty hook is never called. Of the modifier keys
            // only ctrl is passed on; a hook that needs another one needs a wider signature.
            return f && f (e.x, e.y, e.ctrl);
        }
        // Same pattern as livePress: without a hook the release counts as not handled. The hook
        // gets the position alone, so it must remember from the press anything else it needs.
        bool endPerformPress (const PointerEvent& e) override
        {
            return ctx.hooks.performRelease && ctx.hooks.performRelease (e.x, e.y);
        }
        bool endStampPlacement (const PointerEvent& e) override
        {
            return ctx.hooks.stamp.release && ctx.hooks.stamp.release (e.x, e.y);
        }
        // Passes shift where livePress passes ctrl, so the two stamp hooks do not see the same
        // modifiers.
        bool stampPanelPress (const PointerEvent& e) override
        {
            return ctx.hooks.stamp.panelPress && ctx.hooks.stamp.panelPress (e.x, e.y, e.shift);
        }
        double endFlagBeat() const override;
        double songStartBeat() const override;
        void setPasteCursorBeat (double beat) override;
        void setAutomaticKeyColumnWidth() override;
        void setKeyColumnWidth (int pixels) override;
        int rowTuningBend (int noteNumber) const override;
        bool rulerGesture (int phase, const PointerEvent& e) override;
        void openNoteRowSettings (int noteNumber, float y) override;
        // Reads a flag kept with the gestures rather than in the adapter, because the press that
        // set it was handled by an earlier adapter.
        bool rightPressClearedSelection() const override { return mouse.gestures.right.clearedSelection; }
        bool cancelScanLoad() override;
        bool handleStatesPanelPress (const PointerEvent&) override;
        bool stampPanelMenuPress (const PointerEvent&) override;
        bool customChordMenuPress (const PointerEvent&) override;
        bool stampCommitPress (const PointerEvent&) override;
        void setStampGhost (float x, float y) override;
        bool saveStampFormPress (const PointerEvent&) override;
        void showAuditionCursor (bool sounding) override;
        bool isBeyondKeyboardRows (float y) const override;
        juce::String paintProbeText (juce::Point<float> point) override;
        void deliverPaintProbe (const juce::String& text) override;
        juce::Rectangle<float> exportButtonBounds() const override;
        bool isExportButtonArmed() const override;
        void setExportButtonArmed (bool armed) override;
        juce::File writeExportDragFile (int scope) override;
        bool handleModePillPress (const PointerEvent&) override;
        // Points into the context, so changes through it persist after this event.
        QuickBarState* quickBar() override { return &ctx.panels.quickBar; }
        void confirmUnlinkSmartCopies (const std::vector<int>& ids) override;
        bool sideFlag (SideFlag) const override;
        void setSideFlag (SideFlag, bool) override;
        // The area is rounded outwards to whole pixels so that partly covered edge pixels are
        // redrawn too: x from 10.4 to 20.2 repaints 10 to 21. Rounding to the nearest pixel would
        // leave traces of the old drawing at the edges.
        void repaintArea (juce::Rectangle<float> area) override { ctx.component.repaint (area.getSmallestIntegerContainer()); }
        void repaintScanDialog() override;
        void toggleQuickBarCollapsed() override;
        void openQuickActionSettings (int index) override;
        void runQuickAction (int index, const PointerEvent&) override;
        void invertSelectionPitch() override;
        void reverseSelectionInTime() override;
        // Takes path strings, while writeExportDragFile returns a juce::File, so the caller has to
        // convert the file to its full path name in between.
        bool dragFilesOut (const juce::StringArray& files) override;
        bool hasSelectedUnghostedNote() const override;
        void runEntryPoint (const juce::String& name) override;
        juce::Rectangle<float> warpHintChipBounds() const override { return ctx.panels.warpHintChip; }
        juce::Rectangle<float> warpHintDismissBounds() const override { return ctx.panels.warpHintDismiss; }
        void dismissWarpHint() override;
        void takeFocusAndStartTimer() override;
        void restartRollTimer (int intervalMs) override;
        HandleHold* handleHold() override;
        // Being 32 bits wide, a millisecond count wraps after about 49.7 days. Subtract two
        // readings as unsigned values rather than comparing them: 5 minus 4294967290 gives 11, the
        // right distance across the wrap.
        std::uint32_t millisecondCounter() const override;
        void setHoveredNote (int id) override;
        // A wall clock can jump when the system time is changed, so elapsed times belong to
        // monotonicMs, and the two values must not be mixed.
        std::int64_t wallMs() const override;
        double monotonicMs() const override;
        void copyGrooveFromSequence() override;
        void showPitchPointMenu (int noteId, int pointIndex, float x, float y) override;
        // Takes a pitch besides the distance, so the result may depend on where on the roll it is
        // measured. Do not carry a span worked out at one pitch over to another.
        double pixelsToPitchSpan (double pitch, float dy) const override;
        float pitchSpanToPixels (double pitch, double span) const override;
        scale::Lock scaleLock() const override;
        // Does nothing when no hook is installed, and returns nothing, so the caller cannot tell
        // whether the note was finished.
        void finishNewNote (int id, int noteNumber) override
        {
            if (ctx.hooks.finishNewNote)
                ctx.hooks.finishNewNote (id, noteNumber);
        }
        void saveSettings() override;
        float keyColumnWidth() const override { return (float) ctx.view.keyColumnWidth; }
        void storeKeyColumnWidth (int pixels) override;
        int curveLayer() const override { return ctx.state.curveLayer; }
        // Stores the layer as given, without a range check, and repaints even if it is unchanged.
        // The value lives in the roll's state, so it outlasts the event.
        void setCurveLayer (int layer) override
        {
            ctx.state.curveLayer = layer;
            ctx.repaint();
        }
        void showNoteMenu (int noteId) override;
        void showGhostNoteMenu (int noteId) override;
        void showCanvasMenu() override;
        void startDeleteFxForNote (int noteId) override;
        // The LFO overlay's side (pianoroll/lfo/LfoPointer.cpp).
        int selectedLfoNoteId() const override;
        int selectedLfoIndex() const override;
        std::pair<int, int> hitTestLfoLine (float x, float y) const override;
        std::pair<int, int> hitTestLfoSpeedHandle (float x, float y) const override;
        bool hitTestSelectedLfoBand (float x, float y) const override;
        bool clearTimeSelection() override;
        void lfoDrag (int entry, const PointerEvent&) override;
        void selectLfo (int noteId, int index) override;
        void rebuildNoteLfoPoints (int noteId) override;
        // Test for null before use, as with other pointers handed out here.
        drag::LfoDialogLink* lfoDialog() override;
        void rescaleLfoEditToNoteLength (int noteId, double newLengthBeats) override;
        void openLfoOnPointRange (int noteId, int first, int last, int lfoIndex) override;
        void openLfoOnExpressionLane (int noteId, int lane, int first, int last) override;
        void openLfoOnCcLane (int laneId, int first, int last) override;
        void showExpressionLfoMenu (int noteId, int lfoIndex, juce::Point<float> at) override;
        void showCcLaneLfoMenu (int laneId, int lfoIndex, juce::Point<float> at) override;
        void showPitchLfoMenu (int noteId, int lfoIndex, juce::Point<float> at) override;
        bool lfoHandlePress (const PointerEvent&) override;
        bool lfoRangeButtonPress (const PointerEvent&) override;
        bool overLfoRangeButton (float x, float y) const override;
        bool lfoDialogPointPress (const PointerEvent&) override;
        // Has three outcomes: empty, true and false. In a condition the optional itself only tells
        // whether it holds a value, so one holding false still counts as true; check for a value
        // first and then read it.
        std::optional<bool> toggleLaneHoldHandles (int kind, int targetId, int pointIndex, bool inHandle) override;
        bool bezierHandlePress (const PointerEvent&) override;
        // Not an override, so it cannot be reached through RollPointer; the caller needs the
        // adapter's own type.
        void lfoHover (const PointerEvent&); // the overlay's hovered bracket, LFO and points
        bool overExpressionPanel (float x, float y, bool lanes) const override;
        bool expressionStripPress (const PointerEvent&) override;
        bool expressionLanePress (const PointerEvent&) override;
        bool expressionDrag (const PointerEvent&) override;
        bool laneDragArmed (int gesture) override;
        bool laneDrag (int gesture, const PointerEvent&) override;
        void expressionRelease (const PointerEvent&) override;
        void endLfoKnobDrag() override;
        std::pair<int, int> hitTestLfoRangeHandle (float x, float y) const override;

    private:
        notehits::Scene scene() const;
        // The notes a hit at x could fall on, in list order: those whose span comes within a
        // reach of x, from the time index, and every note whose selection, hover or points draw
        // handles or badges beyond its span. Built once for the hit tests of one event (a few
        // dozen notes copied, where each test would visit every note); all notes when the view
        // has no mapping to trust or the few would not be few.
        const NoteSequence::NoteList& notesNear (float x) const;
        notehits::Scene sceneNear (float x, bool scaled) const;

    public:
        // Public door to notesNear for gesture code. The reference can lead to the adapter's own
        // list, so it must not be kept beyond the event.
        const NoteSequence::NoteList& notesNearX (float x) const override { return notesNear (x); }
        // From the notes' id index: a hover or press asks for a few notes by id, often for none
        // (id -1), and a walk over every note each time adds up on a long sketch.
        const NoteData* findLocal (int id) const override;

    private:
        // Mutable because the const hit tests fill it on first need. It holds copies, so a note
        // edited in the sequence keeps its old values here until the list is rebuilt; make edits
        // through sequence(), never on these.
        mutable NoteSequence::NoteList near;
        mutable std::vector<std::uint32_t> nearIndexes;
        mutable std::uint64_t nearKey = 0;
        // The state before the first build: nothing is built, and nearAll is true, so an empty
        // near list does not stand for a roll without notes.
        mutable bool nearAll = true, nearBuilt = false;
        void showGridDivisionMenu (PianoRollEditor&);

        // Members are initialised in declaration order, so the cache fields above come to life
        // before these references and their initialisers must not use them.
        RollContext& ctx;
        RollMouse& mouse;
    };
} // namespace quillotone
