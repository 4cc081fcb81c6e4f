#pragma once

#include "pianoroll/expression/FaintCurveLayer.h"
#include "processor/midi/MidiRecorder.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

// The expression panel under the note grid: the strip with its tabs and toggles, the 18 px ruler and
// one lane (velocity, pressure, slide, pan or an automation lane). Its open flag, reveal and lane
// height are the roll's (RollState::expressionPanelOpen, RollView::expressionPanelReveal and
// expressionPanelHeight); this is the rest, kept between paints. The paint empties and records the
// control rectangles every time, so a control not laid out now can be neither seen nor clicked.
// Message thread.
namespace quillotone
{
namespace expression
{
    inline constexpr int minLaneHeight = 60, maxLaneHeight = 400;
    inline constexpr float rulerHeight = 18.0f;
    enum Lane
    {
        velocity = 0,
        pressure = 1,
        slide = 2,
        pan = 3,
        automation = 4
    };

    // Lane colours (ARGB): Velocity, Pressure, Slide, Pan.
    inline constexpr std::array<juce::uint32, 4> laneColours { 0xFFEAB308u, 0xFFF97316u, 0xFF8B5CF6u, 0xFF22D3EEu };
    inline constexpr juce::uint32 recColour = 0xFFEF4444u, lockColour = 0xFFF59E0Bu;

    // (y from a value, and velocities both ways, are the roll's: expressionValueToY, velocityToY, yToVelocity.)
    // A y over the lane as a value 0..1 (the bottom eleventh lies below 0).
    double yToValue (float y, juce::Rectangle<float> lane) noexcept;
    // A vertical pixel distance as a value distance (0 for a lane without height).
    double deltaToValue (float pixels, juce::Rectangle<float> lane) noexcept;
    // The lane's value snapping step by its height: 0.25 below 180 px, 0.1 from 180, 0.05 from 300.
    double valueStep (float laneHeight) noexcept;
    // The open/close slide: the pixels of (lane height + ruler) the panel takes at reveal a (smoothstep).
    int revealedPixels (float reveal, int laneHeight) noexcept;
} // namespace expression

struct ExpressionPanelState
{
    int lane = expression::velocity; // 0..4
    int ccLaneId = -1;               // the automation lane shown with lane 4
    bool snap = false, lockToNotes = false;
    std::array<bool, 4> laneRecordArm { false, true, true, false };

    float tabScroll = 0.0f;
    int tabScrollKey = -1;

    // The ruler's ranges and paste cursors: automation lanes in beats, note lanes in fractions of a note.
    bool ccRangeActive = false, ccRangeDragging = false;
    double ccRangeStart = 0.0, ccRangeEnd = 0.0;
    bool ccPasteCursorOn = false, ccPasteCursorDragging = false;
    double ccPasteCursorBeat = 0.0;
    bool noteRangeActive = false, noteRangeDragging = false;
    double noteRangeStart = 0.0, noteRangeEnd = 0.0;
    int noteRangeNoteId = -1;
    bool notePasteCursorOn = false, notePasteCursorDragging = false;
    double notePasteCursorPos = 0.0;
    int notePasteCursorNoteId = -1;

    // The height drag.
    bool laneResizing = false;
    float resizeStartY = 0.0f;
    int resizeStartHeight = 150;

    // The velocity lane's press and sweep.
    bool velocityDragging = false;
    bool velocityPaint = true; // across notes; false: the pressed stem's note alone
    int velocityDragNoteId = -1;
    bool velocityUndoPending = false; // a sweep begun on empty lane records its step at its first change

    // The lane point selection of one note's current lane (pressure, slide, pan).
    std::set<int> lanePointSelection;
    int lanePointSelectionNoteId = -1;
    // The point menu asks Adjust Timing to open on that selection (set while it runs the command).
    bool adjustTimingRequested = false;

    // The note lanes' gestures (one at a time).
    bool pointDragging = false;
    int pointDragNoteId = -1, pointDragIndex = -1;
    bool multiDragging = false;
    std::map<int, std::pair<double, double>> dragOrigins; // selected index -> (time, value) at the press
    std::pair<double, double> dragAnchor { 0.0, 0.0 };
    std::vector<std::pair<int, int>> paintTargets; // (note, index) painted onto the other selected notes
    bool handleDragging = false, handleIsIn = false, handlePullOut = false, handleIndependent = false, handleMoved = false;
    int handleNoteId = -1, handlePointIndex = -1;
    juce::Point<float> handleOrigin;
    bool bendDragging = false;
    int bendNoteId = -1, bendSegment = -1;
    bool boxSelecting = false;
    juce::Point<float> boxStart, boxEnd;
    double copiedValue = -1.0;
    std::array<double, 3> lastEdited { 0.0, 0.5, 0.5 };
    std::uint32_t lfoRebuildTimeMs = 0;
    bool anyLaneGesture() const noexcept { return pointDragging || multiDragging || handleDragging || bendDragging || boxSelecting; }

    // The automation lane's point selection and gestures (one at a time, on the lane ccGestureLaneId).
    std::set<int> ccPointSelection;
    int ccPointSelectionLaneId = -1;
    int ccGestureLaneId = -1;
    bool ccPointDragging = false;
    int ccPointDragIndex = -1;
    bool ccMultiDragging = false;
    std::map<int, std::pair<double, double>> ccDragOrigins; // selected index -> (beat, value) at the press
    std::pair<double, double> ccDragAnchor { 0.0, 0.0 };
    bool ccHandleDragging = false, ccHandleIsIn = false, ccHandlePullOut = false, ccHandleIndependent = false, ccHandleMoved = false;
    int ccHandlePointIndex = -1;
    juce::Point<float> ccHandleOrigin;
    bool ccBendDragging = false;
    int ccBendSegment = -1;
    bool ccBoxSelecting = false;
    juce::Point<float> ccBoxStart, ccBoxEnd;
    double ccCopiedValue = -1.0;
    bool anyCcGesture() const noexcept { return ccPointDragging || ccMultiDragging || ccHandleDragging || ccBendDragging || ccBoxSelecting; }

    // MIDI learn: the lane waiting for the next incoming controller, bend or pressure (-1 none) and the
    // processor's learn counter when it began. Never saved.
    int ccLearnLaneId = -1;
    std::uint32_t ccLearnStamp = 0;

    // ---- Recorded by every paint ----
    juce::Rectangle<float> expressionTabRect, laneTabStripRect, selectedTabRect;
    float laneTabMaxScroll = 0.0f;
    std::array<juce::Rectangle<float>, 4> laneTabRects;
    std::vector<juce::Rectangle<float>> ccTabRects; // with the ids of their lanes
    std::vector<int> ccTabLaneIds;
    juce::Rectangle<float> addLaneButtonRect;
    std::array<juce::Rectangle<float>, 2> velocityModeRects;
    juce::Rectangle<float> snapToggleRect, lockToggleRect, recToggleRect, simplifyToggleRect;
    juce::Rectangle<float> stripRect, rulerRect, laneRect; // empty while the panel is closed (but the strip)
    juce::Point<float> pointer { -1.0e6f, -1.0e6f };          // for the tabs' hover brightening
    // The note lane point under the pointer (the last move over the lane), marked with a ring.
    int hoverNoteId = -1, hoverPointIndex = -1;

    // The selected notes' faint curves in a note lane, kept while what they show stays the same.
    expression::FaintCurveLayer faintCurves;

    // The automation lanes last handed to the recorder as armed (the main editor's tick).
    bool recordLanesHanded = false;
    std::vector<CcRecordLane> handedRecordLanes;
    std::uint64_t handedCcVersion = 0;
    std::map<int, bool> handedArmed;

    // The strip's free area right of the tab (closed panel only), and who is told when it changes.
    juce::Rectangle<int> freeStripArea;
    std::function<void (juce::Rectangle<int>)> onFreeStripAreaChanged;
    // Told on every paint where the whole panel lies (the strip alone while closed); the roll keeps
    // it and passes real changes on.
    std::function<void (juce::Rectangle<int>)> reportPanelArea;

    // Whether the current lane is armed for recording (lane 4: the shown automation lane's entry).
    bool isArmed (const std::map<int, bool>& ccArmed) const
    {
        if (lane < expression::automation)
            return laneRecordArm[(size_t) lane];
        const auto it = ccArmed.find (ccLaneId);
        return it != ccArmed.end() && it->second;
    }
    void clearRects()
    {
        expressionTabRect = laneTabStripRect = selectedTabRect = addLaneButtonRect = {};
        laneTabMaxScroll = 0.0f;
        laneTabRects = {};
        ccTabRects.clear();
        ccTabLaneIds.clear();
        velocityModeRects = {};
        snapToggleRect = lockToggleRect = recToggleRect = simplifyToggleRect = {};
        stripRect = rulerRect = laneRect = {};
    }
};

} // namespace quillotone
