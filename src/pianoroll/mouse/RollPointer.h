#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/mouse/Audition.h"
#include "pianoroll/mouse/Gestures.h"
#include "pianoroll/mouse/ScaleLock.h"
#include "pianoroll/mouse/drags/LfoDialogLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <set>
#include <vector>
#include <utility>

// What the roll's pointer gestures need of the roll: its mapping between pixels and beats or pitches,
// snapping, the model and its local copy, the selection, the shared hit tests and a few services.
// The roll implements it over its own state (see RollPointerAdapter); the gestures in this folder
// use nothing else, so each can be followed here without the roll's other concerns. Message thread.
namespace quillotone
{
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

    // Overlays that take their own drags: Free Transform, the repeat span, Detuned Unison, the navigation strip.
    enum class DragDelegate
    {
        freeTransform,
        repeatSpan,
        unison,
        navigator,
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

        // ---- Snapping ----
        virtual double snapBeat (double beat) const = 0;       // with the time-snap switch and groove
        virtual double snapBeatToGrid (double delta) const = 0; // always to the grid; used on deltas
        virtual double gridStepBeats() const = 0;
        virtual int snapNoteToScale (int noteNumber) const { return scale::snapNoteToScale (scaleLock(), noteNumber); }
        virtual bool isEdoMode() const { return false; }
        virtual double snapPitchToDivision (double pitch) const { return pitch; }
        virtual int pitchDivisions() const { return 12; }
        virtual bool pitchSnapOn() const { return true; }

        // ---- Model ----
        virtual NoteSequence& sequence() = 0;
        virtual const NoteSequence::NoteList& notes() const = 0;
        virtual bool resync() = 0;

        // ---- Selection ----
        virtual int currentNoteId() const = 0;
        virtual void setCurrentNoteId (int id) = 0;
        virtual std::set<int>& selectedNoteIds() = 0;
        virtual std::set<std::pair<int, int>>& selectedPoints() = 0;
        virtual std::set<std::pair<int, int>>& selectedSegments() = 0;

        // ---- Shared hit tests ----
        virtual int findNoteIdAt (float x, float y, bool includeGhosted) const = 0;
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
        virtual bool hitTestSelectionBoxHandle (float, float) const { return false; }
        virtual bool hitTestPointBoxHandle (float, float) const { return false; }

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
        virtual int curveLayer() const { return 0; }          // 0 pitch curves; 1..3 expression lanes
        virtual int selectedLfoNoteId() const { return -1; }  // the note whose LFO is selected
        // A mouse binding of the tool catalogue (0 "Highlight Select", 1 "Add Pitch Points") held now.
        virtual bool isBindingHeld (int binding, const PointerEvent& e) const;
        // Semitones from pitch that dy pixels reach (up is positive).
        virtual double pixelsToPitchSpan (double /*pitch*/, float dy) const { return -dy / rowHeight(); }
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
        // CC points of the active lane move with dragged notes while this is on.
        virtual bool ccPointsFollowNotes() const { return false; }
        virtual int activeCCLaneId() const { return -1; }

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
        // A feature another part of the program brings: shows "<name>: not available yet".
        virtual void notAvailableYet (const juce::String& name) = 0;

        // ---- Panels and regions ----
        virtual bool isPanelOpen (RollPanel) const { return false; }
        virtual juce::Rectangle<float> panelBounds (RollPanel) const { return {}; }
        virtual juce::Rectangle<float> topBarBounds() const { return {}; }
        virtual juce::Rectangle<float> toolStripBounds() const { return {}; }
        virtual bool isBeyondKeyboardRows (float /*y*/) const { return false; }
        virtual bool freeTransformActive() const { return false; }
        virtual bool unisonPreviewActive() const { return false; }

        // ---- Export button (its rectangle as last painted; empty while hidden) ----
        virtual juce::Rectangle<float> exportButtonBounds() const { return {}; }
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

        // ---- Menus and delete pops (pianoroll/menus) ----
        virtual void showNoteMenu (int /*noteId*/) {}      // the note (selection context) menu
        virtual void showGhostNoteMenu (int /*noteId*/) {} // the two-item menu of a ghosted note
        virtual void showCanvasMenu() {}                   // the empty-canvas (roll settings) menu
        virtual void startDeleteFxForNote (int /*noteId*/) {}
        // A two-line notice (title, subtitle); without one the status line carries the title.
        virtual void showToast (const juce::String& title, const juce::String& /*subtitle*/) { showStatus (title, 3000); }

        // ---- Diagnostics ----
        virtual juce::String paintProbeText (juce::Point<float> point) = 0;
        virtual void deliverPaintProbe (const juce::String& text) = 0; // file, clipboard and status

        // The roll's wall clock in milliseconds (tests move it by hand).
        virtual std::int64_t wallMs() const { return juce::Time::currentTimeMillis(); }

        // Focus and the roll's timer, as a canvas press wants them.
        virtual void takeFocusAndStartTimer() {}
        virtual void setHoveredNote (int /*id*/) {}

        // Convenience over the selection.
        bool isNoteSelected (int id) { return selectedNoteIds().count (id) != 0; }
        const NoteData* findLocal (int id) const;
    };
} // namespace quillotone
