#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/QuickBarState.h"
#include "pianoroll/mouse/Audition.h"
#include "pianoroll/mouse/Gestures.h"
#include "pianoroll/mouse/HandleHold.h"
#include "pianoroll/mouse/ScaleLock.h"
#include "pianoroll/mouse/drags/LfoDialogLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <memory>
#include <set>
#include <vector>
#include <utility>

// What the roll's pointer gestures need of the roll: its mapping between pixels and beats or pitches,
// snapping, the model and its local copy, the selection, the shared hit tests and a few services.
// The roll implements it over its own state (see RollPointerAdapter); the gestures in this folder
// use nothing else, so each can be followed here without the roll's other concerns. Message thread.
namespace quillotone
{
    struct RollView;
    struct ShortcutsOverlayState;

    // One pointer event as the gestures read it.
    struct PointerEvent
    {
        float x = 0.0f, y = 0.0f;
        bool shift = false, ctrl = false, alt = false;
        bool left = false, right = false, middle = false;
        int clicks = 1;
        float distanceFromPress = 0.0f;
        juce::uint32 timeMs = 0;

        static PointerEvent from (const juce::MouseEvent& e);
    };

    // The tools a press can be made with.
    enum class RollTool
    {
        pencil = 0,
        point = 1,
        highlight = 2,
        cut = 3,
        brush = 4,
        stamp = 5,
        perform = 6,
        camera = 7,
    };

    // The panels, modals and overlays a press may land on.
    enum class RollPanel
    {
        helpOverlay,
        scanAudio,
        timingPanel,
        setPitch,
        stretchToBpm,
        playbackSettings,
        tuningSnap,
        mpeDefaults,
        midiSettings,
        preferences,
        camera,
        synthLinkDialog,
        linkPanel,
        sketchExport,
        designPanel,
        scanPanel,
        referenceImage,
        noteDesign,
        shortcuts,
        savePatternForm,
        recordArm,
        count
    };

    // Buttons and strips the press chain tests by their rectangle as last painted (empty while not shown).
    enum class RollButton
    {
        recordArmChip,
        quickActionBar,
        keyboardMidi,
        scanLoadCancel,
        helpButton,
        auditionPreview,
        statesButton,
        statesPanel,
        linkButton,
        playbackPanel,
        exprResizeEdge,
        exprBottomStrip,
        exprHeader,
        exprLanes,
        markerBand,
        stampPanel,
        stampLibrary,
        lfoCreate,
        rulerSound,
        floatingPanel,
        count
    };

    // The open flags the side buttons beside the quick-action bar switch.
    enum class SideFlag
    {
        helpOverlay,
        auditionPreview,
        statesPanel,
        linkPanel,
    };

    // Overlays that take their own drags: Free Transform, the repeat span, Detuned Unison, the navigation strip.
    enum class DragDelegate
    {
        freeTransform,
        repeatSpan,
        unison,
        navigator,
    };

    // The Brush tool's panel as its painter last laid it out (all empty while it is not drawn).
    struct BrushPanelLayout
    {
        juce::Rectangle<float> panel, simplifySlider, snapToggle, clearColour, colourButton, header;
        std::vector<juce::Rectangle<float>> recentColours; // one chip per recent colour
    };

    class RollPointer
    {
    public:
        virtual ~RollPointer() = default;

        // ---- Mapping (roll pixels) ----
        virtual float beatToX (double beat) const = 0;
        virtual double xToBeat (float x) const = 0;
        virtual float pitchToY (double pitch) const = 0; // top of the row a fractional pitch sits in
        virtual double yToPitch (float y) const = 0;     // fractional pitch under y
        virtual int yToNoteNumber (float y) const = 0;
        virtual float pixelsPerBeat() const = 0;
        virtual float rowHeight() const = 0;
        virtual juce::Rectangle<float> noteArea() const = 0; // the note grid
        virtual double scrollBeats() const = 0;
        virtual double scrollRows() const = 0;
        virtual void setScroll (double beats, double rows) = 0; // the roll clamps it
        // The view itself, for the drags that move and zoom it; null in rolls without one.
        virtual RollView* viewState() { return nullptr; }

        // ---- Snapping ----
        virtual double snapBeat (double beat) const = 0;       // with the time-snap switch and groove
        virtual double snapBeatToGrid (double delta) const = 0; // always to the grid; used on deltas
        virtual double gridStepBeats() const = 0;
        virtual bool timeSnapOn() const { return true; }
        virtual int snapNoteToScale (int noteNumber) const { return scale::snapNoteToScale (scaleLock(), noteNumber); }
        virtual bool isEdoMode() const { return false; }
        virtual double snapPitchToDivision (double pitch) const { return pitch; }
        virtual int pitchDivisions() const { return 12; }
        virtual bool pitchSnapOn() const { return true; }
        // The notes of the tuned (folded) rows, lowest row first; empty while every note has its row.
        virtual std::vector<int> tunedRowNotes() const { return {}; }

        // ---- Model ----
        virtual NoteSequence& sequence() = 0;
        virtual const NoteSequence::NoteList& notes() const = 0;
        // The notes a hit at x can fall on, in list order (a roll with an index over time gives a
        // few near x and those drawing beyond their span); every note by default.
        virtual const NoteSequence::NoteList& notesNearX (float x) const
        {
            juce::ignoreUnused (x);
            return notes();
        }
        virtual bool resync() = 0;

        // ---- Selection ----
        virtual int currentNoteId() const = 0;
        virtual void setCurrentNoteId (int id) = 0;
        virtual std::set<int>& selectedNoteIds() = 0;
        virtual std::set<std::pair<int, int>>& selectedPoints() = 0;
        virtual std::set<std::pair<int, int>>& selectedSegments() = 0;

        // ---- Shared hit tests ----
        virtual int findNoteIdAt (float x, float y, bool includeGhosted) const = 0;
        // The same among some of notes() (kept in its order); by default the whole roll decides.
        virtual int findNoteIdAmong (const NoteSequence::NoteList& among, float x, float y, bool includeGhosted) const
        {
            const int id = findNoteIdAt (x, y, includeGhosted);
            return std::any_of (among.begin(), among.end(), [id] (const NoteData& n) { return n.id == id; }) ? id : -1;
        }
        virtual std::pair<int, int> hitTestPitchPoint (float x, float y) const = 0; // (note, point) or (-1, -1)
        virtual int hitTestNoteStartEdge (float x, float y) const = 0;
        // The curve segment under the pointer: (note, index of its first point), or (-1, -1).
        virtual std::pair<int, int> hitTestPitchCurve (float x, float y) const;
        // The targets the hover and press consult besides those above; (-1, -1) or -1 for none until
        // the painters that draw them publish them.
        virtual int hitTestCurveBadge (float, float) const { return -1; }                          // note
        virtual int hitTestSmartCopyBadge (float, float) const { return -1; }                      // note
        virtual bool hitTestSelectedLfo (float, float) const { return false; }
        virtual bool isOverNoteDesignWidget (float, float) const { return false; }
        // The handle of the selected notes' box (0 top-left, clockwise to 7 left-middle) or of the
        // selected points' box (also 8, the centre) within 6 px; -1 none. See ToolHandles.
        virtual int selectionBoxHandleAt (float x, float y) const;
        virtual int pointBoxHandleAt (float x, float y) const;
        virtual bool hitTestSelectionBoxHandle (float x, float y) const { return selectionBoxHandleAt (x, y) >= 0; }
        virtual bool hitTestPointBoxHandle (float x, float y) const { return pointBoxHandleAt (x, y) >= 0; }
        // A current or selected curved note's grip under the pointer, -1 none.
        virtual int hitTestNoteMoveHandle (float /*x*/, float /*y*/) const { return -1; }
        // The pitch-LFO range handle under the pointer: (note, LFO index), (-1, -1) none (none drawn yet).
        virtual std::pair<int, int> hitTestLfoRangeHandle (float /*x*/, float /*y*/) const { return {-1, -1}; }
        // Detuned Unison's pull on a box handle (1 top-middle, 5 bottom-middle of one note's box);
        // true when the tool started and the box drag stays off.
        virtual bool beginQuickUnisonPull (int /*handle*/, const PointerEvent&) { return false; }

        // A drawn Bezier handle end under the pointer: (note, point), (-1, -1) when none.
        virtual std::pair<int, int> hitTestBezierHandle (float, float) const { return {-1, -1}; }
        // The Bezier handle end of one of the note's pitch points within reach, -1 when none.
        struct HandleHit
        {
            int index = -1;
            bool incoming = false; // the handle before the point
        };
        virtual HandleHit hitTestBezierHandle (int noteId, float x, float y) const
        {
            const auto [note, point] = hitTestBezierHandle (x, y);
            return note == noteId && point >= 0 ? HandleHit{point, false} : HandleHit{};
        }
        // The LFO-carrying part of a pitch curve under the pointer, (-1, -1) when none.
        virtual std::pair<int, int> hitTestLfoCurve (float /*x*/, float /*y*/) const { return {-1, -1}; }

        // ---- Curve editing ----
        virtual void setCurveLayer (int /*layer*/) {}
        virtual int curveLayer() const { return 0; }          // 0 pitch curves; 1..3 expression lanes
        virtual int selectedLfoNoteId() const { return -1; }  // the note whose LFO is selected
        virtual int selectedLfoIndex() const { return -1; }
        // The LFO whose depth line is under the pointer (the selected LFO or one whose handles are
        // shown), and the LFO whose speed handle is: (note, LFO index) or (-1, -1).
        virtual std::pair<int, int> hitTestLfoLine (float /*x*/, float /*y*/) const { return {-1, -1}; }
        virtual std::pair<int, int> hitTestLfoSpeedHandle (float /*x*/, float /*y*/) const { return {-1, -1}; }
        // The band around the selected LFO in which a double click adds a depth point.
        virtual bool hitTestSelectedLfoBand (float /*x*/, float /*y*/) const { return false; }
        // The LFO dialog on a note's points first..last, re-editing LFO `lfoIndex` (-1 a new one).
        virtual void openLfoOnPointRange (int /*noteId*/, int /*first*/, int /*last*/, int /*lfoIndex*/)
        {
            runEntryPoint ("openLfoOnPointRange");
        }
        // The LFO dialog on points first..last of a note's expression lane (1 pressure, 2 slide, else
        // pan) or of a CC lane, and the menus of an LFO already there, at a roll position.
        virtual void openLfoOnExpressionLane (int /*noteId*/, int /*lane*/, int /*first*/, int /*last*/) { runEntryPoint ("openLfoOnExpressionLane"); }
        virtual void openLfoOnCcLane (int /*laneId*/, int /*first*/, int /*last*/) { runEntryPoint ("openLfoOnCcLane"); }
        virtual void showExpressionLfoMenu (int /*noteId*/, int /*lfoIndex*/, juce::Point<float> /*at*/) { runEntryPoint ("showExprLfoMenu"); }
        virtual void showCcLaneLfoMenu (int /*laneId*/, int /*lfoIndex*/, juce::Point<float> /*at*/) { runEntryPoint ("showCCLfoMenu"); }
        virtual void showPitchLfoMenu (int /*noteId*/, int /*lfoIndex*/, juce::Point<float> /*at*/) { runEntryPoint ("showPitchLfoMenu"); }
        virtual bool isAuditionKeyHeld() const { return false; }
        // The Link panel's rename field for a point on its name row; false elsewhere.
        virtual bool beginLinkRenameAt (float /*x*/, float /*y*/) { return false; }
        // The Link panel and its swap-synth card: a press (true when taken), the header or merge
        // drag following the pointer.
        virtual bool pressLinkPanel (const PointerEvent&) { return false; }
        virtual void dragLinkPanel (const PointerEvent&) {}
        // Copies of another instance's notes inserted as one undo step (new ids, no stack group),
        // then the local copy resynced; returns the number inserted.
        virtual int mergeLinkedNotes (const NoteSequence::NoteList& notes);
        // The ruler's time selection dropped; false when there was none.
        virtual bool clearTimeSelection() { return false; }
        // A mouse binding of the tool catalogue (0 "Highlight Select", 1 "Add Pitch Points") held now.
        virtual bool isBindingHeld (int binding, const PointerEvent& e) const;
        // Semitones from pitch that dy pixels reach (up is positive).
        virtual double pixelsToPitchSpan (double /*pitch*/, float dy) const { return -dy / rowHeight(); }
        // The pixels a pitch span from `pitch` covers on screen (up is negative), the inverse of the above.
        virtual float pitchSpanToPixels (double /*pitch*/, double span) const { return (float) (-span * rowHeight()); }
        // The delta that puts pitch + delta on the pitch grid.
        double snapPitchDelta (double pitch, double delta) const
        {
            return isEdoMode() ? snapPitchToDivision (pitch + delta) - pitch : std::round (pitch + delta) - pitch;
        }
        virtual scale::Lock scaleLock() const { return {}; }
        // A point at time t with value; an empty curve also gets (0, value) and (1, value) around it.
        void addPitchPointAt (int noteId, double t, double value);
        // With the tuning option on, the note's point at t onto the tuning (none in this build).
        virtual void snapNewPointToTuning (int /*noteId*/, double /*t*/) {}
        // A drawn note's MPE defaults, drawing defaults and row colour, in this order.
        virtual void finishNewNote (int /*id*/, int /*noteNumber*/) {}
        // Joins the notes (in time order) with the roll's join mode: the joined note's id, -1 when they
        // cannot be joined (or the joining is not in this build).
        virtual int joinNotes (const std::vector<int>& /*idsInTimeOrder*/) { return -1; }
        virtual bool joinAvailable() const { return false; }
        // The LFO dialog while it is open (none in this build unless the roll hands one in).
        virtual drag::LfoDialogLink* lfoDialog() { return nullptr; }
        virtual void rebuildNoteLfoPoints (int /*noteId*/) {}
        // A note's end dragged to a new length while the LFO dialog is open on it.
        virtual void rescaleLfoEditToNoteLength (int /*noteId*/, double /*newLengthBeats*/) {}
        // CC points of the active lane move with dragged notes while this is on.
        virtual bool ccPointsFollowNotes() const { return false; }
        virtual int activeCCLaneId() const { return -1; }

        // ---- Audio scan (the active scan layer; none without a processor or a loaded layer) ----
        // The active layer's start handle as the spectrogram painter last drew it; empty when not drawn.
        virtual juce::Rectangle<float> scanAnchorHandleBounds() const { return {}; }
        virtual bool scanLayerLoaded() const { return false; }
        virtual double scanLayerOffset() const { return 0.0; }
        virtual bool scanAnchorSnaps() const { return false; } // the scan panel's "Snap anchor"
        // Moves the active layer to the offset and reloads its source; false without a layer.
        virtual bool setScanLayerOffset (double /*beats*/) { return false; }
        // The scan panel's TRACE switch, the traced scan under the pointer and its latest analysis.
        virtual bool traceModeOn() const { return false; }
        virtual bool isOverTraceScan (float /*x*/, float /*y*/) const { return false; }
        virtual std::pair<double, double> traceScanPointAt (float x, float y) const { return {xToBeat (x), yToPitch (y)}; }
        virtual std::shared_ptr<const void> scanSnapshot() const { return {}; }
        // The scan panel over the notes: a press on it (true: taken), a drag after a press on its
        // header or reference level, and the release that ends those.
        virtual bool scanPanelPress (const PointerEvent&) { return false; }
        virtual void scanPanelDrag (const PointerEvent&) {}
        virtual void endScanPanelDrags() {}
        // The reference picture's IMAGE panel: a press inside it (always taken), the drag of the
        // slider that press took, and the release that lets that slider go.
        virtual void pressReferenceImage (const PointerEvent&) {}
        virtual void endReferenceImageDrag() {}
        // The computer-keyboard MIDI dialog; the cancel of the active scan layer's source load.
        virtual void openKeyboardMidiDialog() { runEntryPoint ("Computer Keyboard"); }
        virtual void cancelScanSourceLoad() {}
        virtual void dragReferenceImage (const PointerEvent&) {}
        // The note designer: a press while it is open (outside it closes it), the drag of the
        // control that press took (false: none) and the release that ends it; the Brush panel's
        // colour button opens it in brush mode.
        virtual bool pressNoteDesigner (const PointerEvent&) { return false; }
        virtual bool dragNoteDesigner (const PointerEvent&) { return false; }
        virtual void releaseNoteDesigner() {}
        virtual void openBrushColourPicker() { runEntryPoint ("Brush Colour"); }
        // The Perform overlay: a press on its gear or open panel (true: taken; an outside press
        // closes the panel and goes on), the "Pitch detail" drag and its end (which saves).
        virtual bool pressPerformOverlay (const PointerEvent&) { return false; }
        virtual void dragPerformDetail (const PointerEvent&) {}
        virtual void endPerformDetailDrag() {}
        // The scan's ridge follower over a trace of (beat, pitch) points; a finished trace's
        // candidates become one note.
        virtual std::vector<extract::ClassicNote> traceCandidates (const std::vector<std::pair<double, double>>& /*points*/) const
        {
            return {};
        }
        virtual void commitTraceCandidates (const std::vector<extract::ClassicNote>& /*candidates*/) { runEntryPoint ("Trace"); }
        // The roll's two-line notice (the status line carries it where there is none).
        virtual void showToast (const juce::String& title, const juce::String& subtitle)
        {
            showStatus (title + "  |  " + subtitle, 4000);
        }

        // ---- State and services ----
        virtual MouseGestures& gestures() = 0;
        virtual PointerAudition& audition() = 0;
        virtual RollTool tool() const = 0;
        virtual bool isAnyModalOpen() const = 0;
        virtual bool isHoldEraseKeyDown() const = 0;
        virtual bool holdEraseHoverMode() const = 0;
        virtual void showStatus (const juce::String& text, int durationMs) = 0;
        virtual void setHint (const juce::String& text) = 0;
        virtual int bendRange() const = 0;
        virtual juce::String noteName (int noteNumber) const = 0;
        virtual void repaintRoll() = 0;
        virtual void setPointerCursor (juce::MouseCursor::StandardCursorType type) = 0;
        virtual void showToolCursor() {} // the current tool's own cursor
        // A feature another part of the program brings: shows "<name>: not available yet".
        virtual void notAvailableYet (const juce::String& name) = 0;

        // ---- Panels and regions ----
        virtual bool isPanelOpen (RollPanel) const { return false; }
        virtual juce::Rectangle<float> panelBounds (RollPanel) const { return {}; }
        // A press on the open recording settings panel (which takes every press).
        virtual void pressMidiSettingsPanel (const PointerEvent&) {}
        // A press inside the open Help overlay (it takes every press inside).
        virtual void pressHelpOverlay (const PointerEvent&) {}
        // The shortcut overlay's state, whose card and list the overlay's drags move (none: a roll
        // without it).
        virtual ShortcutsOverlayState* shortcutOverlay() { return nullptr; }
        // A press on an open tool modal (Set Pitch, Playback Settings, Tuning Snap: each takes every
        // press), and one on the open Adjust Timing panel (true when its handler took it).
        virtual void pressToolModal (RollPanel, const PointerEvent&) {}
        virtual bool handleAdjustTimingPress (const PointerEvent&) { return false; }
        // Whether that panel took the running gesture's press, and its title-strip move.
        virtual bool adjustTimingTookPress() const { return false; }
        virtual void dragAdjustTimingPanel (const PointerEvent&) {}
        // The "?" side button: the Help overlay opens or closes.
        virtual void toggleHelpOverlay() {}
        // A press on the record-arm chip or inside its open popup; false when on neither.
        virtual bool pressRecordArm (const PointerEvent&) { return false; }
        // A press on an open preferences or camera panel (each takes every press).
        virtual void pressMenuPanel (RollPanel, const PointerEvent&) {}
        // The camera and preferences panels: a drag after a press on one of their sliders or the
        // scroll bar, and the release that ends it.
        virtual void dragMenuPanel (RollPanel, const PointerEvent&) {}
        virtual void endMenuPanelDrags() {}
        virtual juce::Rectangle<float> topBarBounds() const { return {}; }
        virtual juce::Rectangle<float> toolStripBounds() const { return {}; }
        // The tool buttons as laid out now (0..6, empty when none) and the switch to a tool (its
        // cursor shown, nothing else changed); the top bar's other elements as last painted (see
        // TopBarElement) and what a press on one does. See TopBarPress.
        virtual juce::Rectangle<float> toolButtonBounds (int /*index*/) const { return {}; }
        virtual void selectTool (int /*toolMode*/) {}
        virtual juce::Rectangle<float> topBarElementBounds (int /*element*/) const { return {}; }
        virtual void applyTopBarElement (int /*element*/) {}
        // The ruler and the key column: the end flag's beat (-1 while the sketch has no end), the
        // paste and play cursor, and the key column back to its automatic width.
        virtual double endFlagBeat() const { return -1.0; }
        virtual double songStartBeat() const { return 0.0; } // the song start line
        virtual void setPasteCursorBeat (double /*beat*/) {}
        virtual void setAutomaticKeyColumnWidth() {}
        virtual void setKeyColumnWidth (int /*pixels*/) {}
        // The pitch wheel (0..16383) that retunes a key to the active tuning; 8192 for none.
        virtual int rowTuningBend (int /*noteNumber*/) const { return 8192; }
        // The ruler's own gestures (TopBarPress): 0 the press, 1 a drag, 2 the release; true when taken.
        virtual bool rulerGesture (int /*phase*/, const PointerEvent&) { return false; }
        // A row's settings dialog beside the keys (the note, the press's y).
        virtual void openNoteRowSettings (int /*noteNumber*/, float /*y*/) {}
        virtual bool isBeyondKeyboardRows (float /*y*/) const { return false; }
        virtual juce::Rectangle<float> buttonBounds (RollButton) const { return {}; }
        // The scan load's cancel box: asks the active layer's load to stop; true when one ran.
        virtual bool cancelScanLoad() { return false; }
        // A right press that cleared a selection: its double-click starts no erase stroke.
        virtual bool rightPressClearedSelection() const { return false; }
        virtual bool isRepeatSpanVisible() const { return false; }
        // The Camera tool's path (beat, rows above the note area's centre line), sorted by beat.
        virtual std::vector<PitchPoint>* cameraPath() { return nullptr; }
        const std::vector<PitchPoint>* cameraPath() const { return const_cast<RollPointer*> (this)->cameraPath(); }
        // The repeat span's buttons; true when one took the press.
        virtual bool handleRepeatSpanPress (const PointerEvent&) { return false; }
        // The mode pills; true when one took the press (and opened its menu).
        virtual bool handleModePillPress (const PointerEvent&) { return false; }
        virtual BrushPanelLayout brushPanelLayout() const { return {}; }
        // The buttons held at this moment (not as the event saw them): a release of one button while
        // another stays down, a right button pressed during a left drag.
        virtual bool leftButtonHeldNow() const { return juce::ModifierKeys::currentModifiers.isLeftButtonDown(); }
        virtual bool rightButtonHeldNow() const { return juce::ModifierKeys::currentModifiers.isRightButtonDown(); }
        virtual void moveBrushPanel (juce::Point<float> /*delta*/) {}
        virtual bool freeTransformActive() const { return false; }
        // The open Free Transform's mesh, buttons and grid; true when it took the press.
        virtual bool handleFreeTransformPress (const PointerEvent&) { return false; }
        virtual bool unisonPreviewActive() const { return false; }
        // A press while Detuned Unison runs; true when its overlay took it.
        virtual bool quickDetunePress (const PointerEvent&) { return false; }

        // ---- The quick-action bar (its rectangles as last painted; null in rolls without one) ----
        virtual QuickBarState* quickBar() { return nullptr; }
        // Folds or unfolds the column and keeps the choice in the settings.
        virtual void toggleQuickBarCollapsed() {}
        // The action's settings on the selection; with nothing selected a toast says so.
        virtual void openQuickActionSettings (int /*index*/) {}
        virtual void runQuickAction (int /*index*/, const PointerEvent&) {}
        // The selection mirrored in pitch, or reversed in time inside its span; one undo step each.
        virtual void invertSelectionPitch() {}
        virtual void reverseSelectionInTime() {}

        // Asks whether the linked notes should break free (one question over the roll at a time);
        // confirming unlinks them as one undo step. Nothing without a roll to ask in.
        virtual void confirmUnlinkSmartCopies (const std::vector<int>& /*ids*/) {}

        // ---- Side buttons (their rectangles through buttonBounds) ----
        virtual bool sideFlag (SideFlag) const { return false; }
        virtual void setSideFlag (SideFlag, bool) {}
        // Audition preview mode ends (its sounding preview with it).
        virtual void endAuditionPreviewMode() { setSideFlag (SideFlag::auditionPreview, false); }
        // The open states panel's press; false until the panel exists or when it did not take it.
        virtual bool handleStatesPanelPress (const PointerEvent&) { return false; }
        // A part of the roll painted again (the whole roll by default).
        virtual void repaintArea (juce::Rectangle<float>) { repaintRoll(); }
        // The Scan Audio dialog changed and nothing behind it: the part of it that changed is painted again.
        virtual void repaintScanDialog() { repaintRoll(); }

        // ---- Export button (its rectangle as last painted; empty while hidden) ----
        virtual juce::Rectangle<float> exportButtonBounds() const { return {}; }
        // The drag-out: the sketch as a temporary MIDI file (scope 0 the export modal's, 1 the
        // selected unghosted notes, 2 every unghosted note; empty when nothing was written), and
        // the files handed to another program as an external drag (false when it did not start).
        virtual juce::File writeExportDragFile (int) { return {}; }
        virtual bool dragFilesOut (const juce::StringArray&) { return false; }
        virtual bool hasSelectedUnghostedNote() const { return false; }
        virtual bool isExportButtonArmed() const { return false; }
        virtual void setExportButtonArmed (bool) {}

        // ---- Warp hint chip (rectangles as last painted) ----
        virtual juce::Rectangle<float> warpHintChipBounds() const { return {}; }
        virtual juce::Rectangle<float> warpHintDismissBounds() const { return {}; }
        // Stores "warpHintDismissed" = true (saved) and empties both rectangles.
        virtual void dismissWarpHint() {}

        // ---- Entry points into features other parts of the program bring ----
        // Runs the named entry point (e.g. "Sketch Export" with its tab); one nobody installed shows
        // "<name>: not available yet".
        virtual void runEntryPoint (const juce::String& name) { notAvailableYet (name); }
        // An overlay's drag handler; true when it took the event.
        virtual bool delegateDrag (DragDelegate, const PointerEvent&) { return false; }

        // The picture of notes about to go, for their fade-out (none until the snapshots exist).
        virtual void snapshotNotesForFade (const std::vector<int>& /*ids*/) {}

        // ---- The Stamp tool ----
        // The chord the stamp would place with its ghost at (x, y); none until the chord stamps exist.
        virtual NoteSequence::NoteList stampChordAt (float /*x*/, float /*y*/) const { return {}; }
        virtual void setStampGhost (float /*x*/, float /*y*/) {}
        // A left press in the grid with the Perform or the Stamp tool, as the roll's live features
        // take it (false: the later rows go on).
        virtual bool livePress (RollTool, const PointerEvent&) { return false; }
        // A press on the "Add chord" button over a chosen root: the chord goes in (true when taken).
        virtual bool stampCommitPress (const PointerEvent&) { return false; }
        // The release of a Perform press: a running capture becomes one note (true when one ran).
        virtual bool endPerformPress (const PointerEvent&) { return false; }
        // The release of a Stamp placement: the chord goes down (true when one was under way).
        virtual bool endStampPlacement (const PointerEvent&) { return false; }
        // A press on the Stamp tool's palette (true when taken: every press inside it is).
        virtual bool stampPanelPress (const PointerEvent&) { return false; }
        // A right press on a chip of the user's own chords: its Edit/Delete menu (true when shown).
        virtual bool customChordMenuPress (const PointerEvent&) { return false; }
        // A right press on the palette: a pattern card's menu in the Patterns tab (true when taken).
        virtual bool stampPanelMenuPress (const PointerEvent&) { return false; }
        // A press while the Save as Pattern form is open (it takes every press).
        virtual bool saveStampFormPress (const PointerEvent&) { return false; }
        // The audition cursor, with sound waves while voices sound; the plain cursor until the roll's
        // own cursor set has it.
        virtual void showAuditionCursor (bool /*sounding*/) {}

        // ---- Services the release ends gestures through; each does nothing until its feature exists ----
        virtual bool handleFreeTransformRelease (const PointerEvent&) { return false; }
        virtual void placePreviewClip (double /*beat*/, int /*noteNumber*/) {}
        virtual void logRestartAudition();
        virtual void applyRepeatSpan (int /*copies*/) { notAvailableYet ("Repeat span"); }
        // Detuned Unison's release: arms the tool after its first pull (or cancels it without spread)
        // and ends a rail point's drag; false when the tool is not running.
        virtual bool quickDetuneMouseUp() { return false; }
        virtual void saveSettings() {}
        virtual void storeGridOpacity() {}
        virtual void endDesignPanelDrags() {}
        virtual void storeRecordSimplifyStrength (bool /*expression*/) {}
        virtual void selectLfo (int /*noteId*/, int /*index*/) {}
        // The LFO overlay's presses (pianoroll/lfo): the selected LFO's handles and the brackets
        // that put a new LFO on a point range; false leaves the press to the later rows.
        virtual bool lfoHandlePress (const PointerEvent&) { return false; }
        virtual bool lfoRangeButtonPress (const PointerEvent&) { return false; }
        virtual bool overLfoRangeButton (float /*x*/, float /*y*/) const { return false; }
        // The LFO dialog's range points, then the Bezier handle ends and Alt presses on the curve.
        virtual bool lfoDialogPointPress (const PointerEvent&) { return false; }
        virtual bool bezierHandlePress (const PointerEvent&) { return false; }
        // The expression panel (pianoroll/expression): its strip and ruler, its lanes, their drags and release.
        // Over the panel's strip, height edge or ruler (lanes false), or its lane area (lanes true).
        virtual bool overExpressionPanel (float /*x*/, float /*y*/, bool /*lanes*/) const { return false; }
        virtual bool expressionStripPress (const PointerEvent&) { return false; }
        virtual bool expressionLanePress (const PointerEvent&) { return false; }
        virtual bool expressionDrag (const PointerEvent&) { return false; }
        // A lane gesture of the panel by its place among the chain's lane entries (0 the first): whether
        // a press armed it, and its drag step (true: it took the event).
        virtual bool laneDragArmed (int gesture) { return gestures().later.laneStates[gesture]; }
        virtual bool laneDrag (int /*gesture*/, const PointerEvent&) { return true; }
        virtual void expressionRelease (const PointerEvent&) {}
        // A depth-knob or rate drag of an LFO ended: it becomes the selected LFO.
        virtual void endLfoKnobDrag() {}
        // The LFO gestures' drag steps, by their chain entry (21 a new LFO's depth, 23 a depth
        // handle, 24 a speed point, 25 a depth point); an entry another part does not bring yet does nothing.
        virtual void lfoDrag (int /*entry*/, const PointerEvent&) {}
        virtual float uiScale() const { return 1.0f; }
        virtual float keyColumnWidth() const { return noteArea().getX(); }
        virtual void storeKeyColumnWidth (int /*pixels*/) {}
        // ---- Menus and delete pops (pianoroll/menus) ----
        virtual void showNoteMenu (int /*noteId*/) {}      // the note (selection context) menu
        virtual void showGhostNoteMenu (int /*noteId*/) {} // the two-item menu of a ghosted note
        virtual void showCanvasMenu() {}                   // the empty-canvas (roll settings) menu
        virtual void startDeleteFxForNote (int /*noteId*/) {}

        // ---- Diagnostics ----
        virtual juce::String paintProbeText (juce::Point<float> point) = 0;
        virtual void deliverPaintProbe (const juce::String& text) = 0; // file, clipboard and status

        // The roll's wall clock in milliseconds (tests move it by hand).
        virtual std::int64_t wallMs() const { return juce::Time::currentTimeMillis(); }
        // A monotonic millisecond counter for holds and timed presses, so that a change of the
        // wall clock neither fires nor blocks them (tests move it by hand).
        virtual double monotonicMs() const { return juce::Time::getMillisecondCounterHiRes(); }
        // After an undo: the groove the sequence keeps (on, swing, tighten, division) back into the roll's.
        virtual void copyGrooveFromSequence() {}
        // The pitch-point menu of a held right press (the point menus bring it).
        virtual void showPitchPointMenu (int /*noteId*/, int /*pointIndex*/, float /*x*/, float /*y*/) {}

        // The press-and-hold on a curve handle (see HandleHold.h): the roll's record, none without one.
        virtual HandleHold* handleHold() { return nullptr; }
        // Arms the hold for a press on a handle (kind 1 a pitch point's handle) at the millisecond
        // counter's time; any other kind only clears the previous one.
        virtual void armHold (int kind, int noteId, int index, bool inHandle, const PointerEvent& e);
        // A fired hold on a lane point's handle (kind 3 note lane, 5 automation lane): the new linked
        // state, nothing when the lane's handle drag is no longer on that point.
        virtual std::optional<bool> toggleLaneHoldHandles (int /*kind*/, int /*targetId*/, int /*pointIndex*/, bool /*inHandle*/)
        {
            return std::nullopt;
        }
        // True while an armed hold must still wait (the drag does nothing); see hold::checkMovement.
        bool checkHoldMovement (float x, float y);
        // The release and a double click end a hold (repainting when one was armed).
        void cancelHold();
        virtual std::uint32_t millisecondCounter() const { return juce::Time::getMillisecondCounter(); }

        // Focus and the roll's timer, as a canvas press wants them.
        virtual void takeFocusAndStartTimer() {}
        // The roll's loop restarted at this period.
        virtual void restartRollTimer (int /*intervalMs*/) {}
        virtual void setHoveredNote (int /*id*/) {}

        // Convenience over the selection.
        bool isNoteSelected (int id) { return selectedNoteIds().count (id) != 0; }
        // The first local note with this id (list order), or null.
        virtual const NoteData* findLocal (int id) const;
        // The local notes with these ids (and `alsoId`), in list order: a walk over the few that
        // draw handles rather than over every note.
        std::vector<const NoteData*> localsOf (const std::set<int>& ids, int alsoId = -1) const;
    };
} // namespace quillotone
