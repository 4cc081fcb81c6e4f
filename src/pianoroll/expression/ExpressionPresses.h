#pragma once

#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/expression/ExpressionPanel.h"
#include "pianoroll/mouse/RollPointer.h"

#include "model/NoteSequence.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

// The expression panel's presses, drags, releases and wheel, over the rectangles its last paint
// recorded. Each press that changes the model records one undo step before its first change.
// Message thread.
namespace quillotone
{
// The lane gestures a press of the panel arms, in the order the drag chain tries them (entries 69
// on); each has its own drag step.
enum class LaneGesture
{
    velocityPaint,   // every note the pointer crosses takes the velocity at its height
    ccHandle,        // a Bezier handle of an automation point
    ccBend,          // an automation segment bent
    noteBend,        // a note lane segment bent
    ccPoint,         // one automation point
    ccMulti,         // the selected automation points together
    ccBox,           // a rubber band over the automation lane
    ccRange,         // the automation lane's range marker
    noteRange,       // a note's range marker
    noteBox,         // a rubber band over the current note's lane
    velocityOne,     // the velocity of the pressed stem's note alone
    noteMulti,       // the selected points of a note lane together
    notePoint,       // one note lane point (and the points linked to it)
    noteHandle,      // a Bezier handle of a note lane point
    ccPasteCursor,   // the automation lane's paste cursor
    notePasteCursor, // a note lane's paste cursor
};
inline constexpr int laneGestureCount = 16;
bool laneGestureArmed (const ExpressionPanelState&, LaneGesture);

struct ExpressionPress
{
    RollPointer& roll;
    RollState& state;
    RollView& view;
    ExpressionPanelState& p;
    float uiScale = 1.0f;
    std::function<void()> startAnimation {}; // the open/close slide's clock and the roll's timer
    // Shows a pop-up menu at the pointer; a chosen item reaches the handler with a press made afresh
    // (the roll may have changed meanwhile; nothing runs when it is gone or the menu was dismissed).
    std::function<void (const juce::PopupMenu&, std::function<void (ExpressionPress&, int)>)> showMenu {};
    std::function<std::uint32_t()> nowMs {}; // the roll's millisecond counter
    // The menu of an automation lane's tab, and the "+" button's target menu, at the pointer.
    std::function<void (int laneId, juce::Point<float> at)> showLaneMenu {};
    std::function<void (juce::Point<float> at)> showAddLaneMenu {};

    // The strip, the height edge and the ruler; false when the press is elsewhere.
    bool strip (const PointerEvent&);
    // The lane area (and in the velocity lane its ruler too).
    bool lane (const PointerEvent&);
    // The panel's own height drag; false when it does not run.
    bool drag (const PointerEvent&);
    // Whether a press armed the lane gesture, and its drag step (false when it is not armed).
    bool armed (LaneGesture) const;
    bool drag (LaneGesture, const PointerEvent&);
    // Ends whatever gesture of the panel runs.
    void release (const PointerEvent&);

    void toggleOpen();
    void selectLane (int lane, int ccLaneId = -1);

    // The point menu's choices, applied to the selection of the note lane shown.
    void applyPointMenu (int noteId, int index, int result);
    // The automation lane's point menu, on the lane's point selection.
    void applyCcPointMenu (int laneId, int index, int result);

    // A press held on a lane point's handle (kind 3 the note lane shown, 5 an automation lane):
    // the point's handles switch between linked and independent, when the handle drag the press
    // began is still on that point. The new linked state, or nothing when the drag moved on.
    std::optional<bool> toggleHeldHandles (int kind, int targetId, int pointIndex, bool inHandle);

private:
    bool ruler (const PointerEvent&);
    bool notePress (const PointerEvent&);
    bool noteDrag (LaneGesture, const PointerEvent&);
    bool velocityDrag (const PointerEvent&, int noteId);
    void noteRelease (const PointerEvent&);
    void storeLane (int noteId, std::vector<PitchPoint> points);
    void rebuildLfos (int noteId, bool throttled);
    bool startHandleDrag (const NoteData&, int index, bool in, const PointerEvent&);
    bool velocityPress (const PointerEvent&);
    double noteFraction (const NoteData&, float x, bool alt) const;
    bool ccPress (const PointerEvent&);
    bool ccDrag (LaneGesture, const PointerEvent&);
    void ccRelease (const PointerEvent&);
    // Throttled: the LFO renders are rebuilt at most every 16 ms of a gesture (a handle or a bend
    // does not move the anchors, and a render costs more than the edit).
    void storeCcLane (int laneId, std::vector<AutomationPoint> points, bool throttled = false);
    void rebuildCcLfos (int laneId);
    // The pointer's (beat, value), snapped with SNAP on and Alt not held; the value limited to 0..1.
    std::pair<double, double> ccPointerValue (const PointerEvent&, bool snapped) const;
};

namespace expression
{
    // Every expression LFO of the note generated again over its lane's points.
    void rebuildNoteExpressionLfos (NoteSequence&, int noteId);
    // Wheel over the visible tab row of the open panel: the row scrolls. True when it took the wheel.
    bool wheelOverTabs (ExpressionPanelState&, bool panelOpen, juce::Point<float> at, float deltaX, float deltaY, float uiScale);
    // A pointer move (or leaving the roll: no position): keeps the pointer for the tabs' brightening and
    // the note lane point within 10 px of it (of the current and the selected notes, nearest first) for
    // the hover ring. Returns what must be painted again, empty when nothing shown changed.
    juce::Rectangle<int> trackPointer (ExpressionPanelState&, const RollView&, const RollState&, const NoteSequence::NoteList&,
                                       std::optional<juce::Point<float>> at);

    // What a resting pointer is on in the lane body, by the presses' own geometry. A handle of one
    // of the selected points, less than 10 px away:
    bool ccLaneHandleNear (const RollView&, const CCAutomationLane&, const std::set<int>& selected, juce::Rectangle<float> lane,
                           juce::Point<float> at);
    bool noteLaneHandleNear (const RollView&, const NoteData&, int panelLane, const std::set<int>& selected, juce::Rectangle<float> lane,
                             juce::Point<float> at);
    // A point (automation: less than 12 px; note lanes: 10 px or nearer) or the curve between two
    // points (12 px or nearer, inside the note for a note lane).
    enum class CurveSpot
    {
        none,
        point,
        segment
    };
    CurveSpot ccLaneCurveSpot (const RollView&, const CCAutomationLane&, juce::Rectangle<float> lane, juce::Point<float> at);
    CurveSpot noteLaneCurveSpot (const RollView&, const NoteData&, int panelLane, juce::Rectangle<float> lane, juce::Point<float> at);
} // namespace expression
} // namespace quillotone
