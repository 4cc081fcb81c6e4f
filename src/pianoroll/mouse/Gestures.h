#pragma once

#include "pianoroll/mouse/DragStates.h"
#include "pianoroll/mouse/HoldErase.h"
#include "pianoroll/mouse/drags/EndPointMove.h"
#include "pianoroll/mouse/drags/NoteDrags.h"
#include "model/NoteSequence.h"
#include "extraction/ClassicExtractor.h"
#include "transforms/BrushFit.h"
#include "pianoroll/menus/RightPressRecords.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include <set>

// The records a press leaves for the drag and the release of one pointer gesture: which gesture is
// armed, the ids it works on and what it remembered at the press. A press arms at most one; the
// release clears it, and a press that finds one still set after a lost release clears them all first.
// Owned by the roll; message thread.
namespace quillotone
{
    // Drag modes the roll reports while a gesture runs.
    enum class DragMode
    {
        none = 0,
        point = 2,
        resize = 3,
        move = 4,
        handle = 5,
        pointBox = 12,
        brush = 14,
        scanOffset = 16,
        lane = 20, // editing in the expression panel's lanes
    };

    // The repeat span's state (pianoroll/mouse/RepeatSpan): it lives across gestures.
    struct RepeatSpanState
    {
        std::vector<int> noteIds; // sorted: the selection at the last sync
        double start = 0.0, end = 0.0, contentStart = 0.0, contentEnd = 0.0;
        bool followsContent = true;
        int dragPart = 0, hoverPart = 0; // 0 none, 1 start handle, 2 end handle, 3 duplicate button
        int copyCount = 0;               // signed: negative before the span
        float pressX = 0.0f;
        bool shown = false; // the span is shown at this paint
        // As last painted; empty when the span was not drawn.
        juce::Rectangle<float> buttonRect, startHandleRect, endHandleRect;
    };

    struct MouseGestures
    {
        // ---- The press ----
        float pressX = 0.0f, pressY = 0.0f;
        float maxTravel = 0.0f; // largest distance from the press so far, whole pixels
        float lastDragX = 0.0f, lastDragY = 0.0f; // where the gesture last followed the pointer (the press at first)
        DragMode dragMode = DragMode::none;
        int lastTaker = -1;     // the press row that took the last press: 0 prelude, -1 none
        int lastDragTaker = -1; // the drag entry that took the last drag event, -1 none
        int pendingClickNoteId = -1;
        double lastUsedLength = 1.0; // the length the next drawn note gets
        // The gesture's undo step waits for its first change, so a click that moves nothing leaves the
        // history alone; the drag records it once, before that change.
        bool undoPending = false;
        int pendingAltClickNoteId = -1; // Alt press on a note: the release places a pitch point there
        bool curvePrepared = false;     // this press gave a note its flat curve and recorded the undo step
        int segmentPressNoteId = -1, segmentPressIndex = -1;
        bool keyPreviewSounding = false;
        // Written for the regions below the Link panel by every press that reaches them: the press
        // lies on a note that is neither the current one nor selected, and the current note's length.
        bool pressOnOtherUnselectedNote = false;
        double currentNoteLengthBeats = 0.0;

        // ---- Pitch point drag ----
        bool pointDragActive = false;
        int pointIndex = -1;
        double pointPressT = 0.0, pointPressValue = 0.0;
        bool lfoAnchorPointDrag = false; // the press took an LFO's start or end marker: time only
        drag::EndPointMove endPointMove; // the same point of every selected note

        // ---- Curve segment drag: both points of a grabbed segment move together ----
        bool segmentDragActive = false;
        int segmentNoteId = -1, segmentIndex = -1;
        double segmentValues[2] = {0.0, 0.0}, segmentTimes[2] = {0.0, 0.0};
        double segmentNoteStart = 0.0, segmentNoteLength = 1.0;
        std::vector<std::pair<double, double>> segmentPointsAtPress; // (absolute beat, value)

        // ---- Note move (also the Shift duplicate) ----
        bool moveActive = false;
        int moveIndex = -1;
        bool moveCopy = false;    // Shift: copies move, the sources stay
        bool copiesMade = false;
        int moveNoteId = -1;
        double movePressBeat = 0.0, movePressPitch = 0.0;
        double movePressExactPitch = 0.0; // the fractional pitch under the press (equal divisions)
        drag::PressSnapshot moveSnapshot;
        // The free rest of a row a Ctrl drag left on a note; the next snapped drag of it takes it out.
        int carriedNoteId = -1;
        double carriedFraction = 0.0;
        bool bodyStarted = false;        // this gesture's first body placement has run
        double carriedAtPress = 0.0;     // the carried rest when this gesture began
        double pointsShiftApplied = 0.0; // the rest this gesture has added to a curved note's points

        // ---- Note resize ----
        bool resizeActive = false;
        double resizeAccumulated = 0.0;
        bool resizeFromStart = false;
        int resizeIndex = -1;
        int resizeNoteId = -1;
        drag::PressSnapshot resizeSnapshot;
        std::map<int, double> edgeEndOffsets;   // curve offset at each curved note's old end
        std::map<int, int> edgeAddedEndPoints;  // the end point this drag added to a curve

        // ---- The note a press has just drawn ----
        bool newNoteActive = false;
        int newNoteId = -1;
        double newNoteStart = 0.0;

        // ---- View and handle gestures ----
        bool panActive = false;
        float panPressX = 0.0f, panPressY = 0.0f;
        double panScrollX = 0.0, panScrollY = 0.0;
        bool handleDragActive = false;
        int handleNoteId = -1, handlePointIndex = -1;
        bool handleNew = false; // pulling new handles out of a point
        bool handleIncoming = false; // the handle before the point
        float handlePressX = 0.0f, handlePressY = 0.0f;

        // ---- A point just drawn: a drag past 8 px pulls handles out of it ----
        bool pendingPointDragActive = false;
        int pendingPointNoteId = -1, pendingPointIndex = -1;
        double pendingPointT = 0.0;

        // ---- A press on a curve segment the release may turn into a segment selection ----
        int pendingSegmentNoteId = -1, pendingSegmentIndex = -1;

        // ---- Right-drag or Point tool box around pitch points ----
        bool pointBoxActive = false, pointBoxFromRight = false;
        double pointBoxPressBeat = 0.0, pointBoxPressPitch = 0.0;

        // ---- Brush stroke: the samples the release turns into notes, and the note sounding for it on
        // the audition channel (-1 for none) ----
        bool brushActive = false;
        std::vector<BrushSample> brushPoints;
        int brushAuditionNote = -1;

        // ---- CC points following moved notes ----
        std::vector<NoteSequence::CCPointRef> ccPointsUnderNotes;
        double ccShiftApplied = 0.0;
        bool duplicateArmed = false; // a Shift press: the copies take copies of the CC points with them
        bool ccCopiesDone = false;
        int bendNoteId = -1, bendSegmentIndex = -1;
        std::int64_t lastMiddleSegmentMs = 0; // the middle button's own double press on a segment
        // The double click's guard between a point it added and one it deletes (the millisecond
        // counter), and whether the gesture's first press only selected the note it landed on.
        std::uint32_t lastPointAddMs = 0;
        bool pointAddedByDoubleClick = false;
        bool pressSelectedNewNote = false;
        float lastMiddleSegmentX = 0.0f, lastMiddleSegmentY = 0.0f;
        bool curveBendActive = false;
        bool exprPointDrag = false, exprValueDrag = false, exprPointAlt = false, exprValueAlt = false;
        bool rightEraseArmed = false, rightEraseActive = false;
        bool loopControlPressed = false, loopStartFlagDrag = false, cueDrag = false;
        bool shortcutsScrollDrag = false;
        bool segmentHoldArmed = false, segmentHoldActive = false;
        // A plain press on a curved note's body: the segment under it, for the hold that may bend it.
        struct SegmentHold
        {
            int noteId = -1, first = -1; // points first and first + 1
            float pressX = 0.0f, pressY = 0.0f;
            std::uint32_t pressMs = 0; // the monotonic counter, taken modulo 2^32
            double values[2] = {0.0, 0.0}, times[2] = {0.0, 0.0};
            double noteStart = 0.0, noteLength = 1.0;
            std::vector<std::pair<double, double>> points; // (absolute beat, value)
            float progress = 0.0f; // elapsed share of the hold's time, for its ring
        } segmentHold;

        // ---- Box selection and the razor ----
        bool boxActive = false;
        double boxPressBeat = 0.0, boxPressPitch = 0.0;
        float boxX = 0.0f, boxY = 0.0f; // the current corner
        bool razorActive = false;
        float razorX0 = 0.0f, razorY0 = 0.0f, razorX1 = 0.0f, razorY1 = 0.0f;

        // ---- Set when a Pencil box selection left notes selected: the selection's handles are live and
        // a press on a selected note picks the selection up; a press that misses it clears the latch ----
        bool selectionLatch = false;

        // ---- Handle grabs whose drags other parts of the roll bring: the press records where they began ----
        int moveHandleNoteId = -1; // a curved note's grip grabbed (the press also arms its move)
        struct LfoRangeGrab
        {
            int noteId = -1, lfoIndex = -1, counter = 0;
            float pressX = 0.0f, pressY = 0.0f;
            PitchLfo lfo;
            std::vector<PitchPoint> points; // the note's pitch points at the press
        } lfoRange;
        struct BoxBounds
        {
            double earliestBeat = 0.0, latestBeat = 0.0, lowestPitch = 0.0, highestPitch = 0.0;
        };
        struct SelectionBoxGrab
        {
            bool active = false;
            int handle = -1; // 0 top-left, clockwise to 7 left-middle
            float pressX = 0.0f, pressY = 0.0f;
            BoxBounds bounds;             // the box at the press (curves included)
            NoteSequence::NoteList notes; // the selected notes at the press
            // The grabbed handle's place minus the pointer's at the press, so the handle does not jump.
            double grabOffsetBeat = 0.0, grabOffsetPitch = 0.0;
        } selectionBox;
        struct PointBoxGrab
        {
            bool active = false;
            int handle = -1; // 0..7 as the selection box, 8 the centre
            BoxBounds bounds;
            struct Entry
            {
                int id = -1;
                double start = 0.0, length = 1.0;
                int noteNumber = 60;
                std::vector<int> points; // its selected points
                std::vector<PitchPoint> all; // every point of the note at the press
            };
            std::vector<Entry> notes;
        } pointBoxGrab;

        // ---- Audio scan: the layer's offset drag and a trace over it ----
        struct ScanOffsetDrag
        {
            bool active = false;
            bool snaps = false;         // the scan panel's "Snap anchor" at the press
            double anchorBeat = 0.0;    // the beat under the press
            double offsetAtPress = 0.0; // the layer's offset then (beats)
            double delta = 0.0;         // accumulated by the drag, applied by the release
        } scanOffset;
        struct TraceStroke
        {
            bool active = false;
            std::vector<std::pair<double, double>> points; // (beat, pitch)
            std::shared_ptr<const void> snapshot;          // the scan's analysis when the trace began
            // What the scan's ridge follower made of the points so far: previewed while dragging
            // and inserted by the release, so the note is the line the user saw.
            std::vector<extract::ClassicNote> candidates;
            float phase = 0.0f;
        } trace;

        // ---- Hold to Erase and scrub ----
        erase::State erase;
        bool scrubActive = false;
        float scrubX = -1.0f;

        // ---- Ghost stroke (its flag is later.ghostStrokeActive) ----
        bool ghostTargetChosen = false, ghostTarget = false;
        std::set<int> ghostedThisGesture;
        float ghostLastX = 0.0f, ghostLastY = 0.0f;

        // ---- Notes carried from another instance's Link panel, dropped by the release ----
        NoteSequence::NoteList linkCarriedNotes;

        // ---- What the release remembers of the gesture ----
        bool pressedOnNote = false; // the press found a note under the pointer
        int lastPressedNoteId = -1, lastDraggedNoteId = -1;
        // ---- Right-button presses the release finishes (pianoroll/menus/RightPress) ----
        rightpress::Records right;

        // ---- Gestures whose presses other parts bring ----
        DragStates later;

        // ---- The Scan Audio panel's section strip (not a gesture record) ----
        ScanSectionStrip scanSection;

        // ---- The repeat span (not a gesture record: the release leaves it) ----
        RepeatSpanState repeat;
        // The points the last point rectangle selected: while they are the selection, two of them are
        // boxed too.
        std::set<std::pair<int, int>> pointsFromBox;

        // True when a gesture that only a release ends is still set.
        bool anyStaleGesture() const noexcept
        {
            return pointDragActive || segmentDragActive || pendingPointDragActive || pointBoxActive || brushActive || moveActive || resizeActive || panActive || handleDragActive || curveBendActive
                   || boxActive || razorActive
                   || rightEraseArmed || rightEraseActive || loopControlPressed || loopStartFlagDrag
                   || shortcutsScrollDrag || selectionBox.active || pointBoxGrab.active || scanOffset.active || trace.active
                   || later.helpOverlayMoving || later.timingPanelMoving || later.linkPanelMoving || later.brushPanelMoving
                   || later.recordModalMoving;
        }

        // After a lost release: every gesture record back to idle. True when something was set.
        bool resetStaleGestures() noexcept;

        // The note gestures back to idle (the release's common ending).
        void clearNoteGestures() noexcept;

        // The pending point drag, pending segment click, point box, brush stroke and CC follow back to idle.
        void clearCurveRecords() noexcept;
    };

    // A release is a click when the pointer never went 4 px from the press and ends at most 3 px away.
    inline bool isClick (float maxTravel, float distanceFromPress) noexcept
    {
        return maxTravel < 4.0f && distanceFromPress <= 3.0f;
    }
} // namespace quillotone
