#pragma once

// The armed states of the drag gestures whose presses other parts of the roll bring (panels,
// LFO handles, lanes, the ruler, the export drag-out, the camera path). Each drag-chain entry tests
// its field here, so the chain's order holds from the start; a field stays at rest until the press
// that arms it exists. Cleared with the other gesture records. Message thread.
#include <juce_graphics/juce_graphics.h>

namespace quillotone
{
    // The Scan Audio panel's section strip: the file's length, the section in seconds, the strip as
    // painted and the part a press took (1 start, 2 end, 3 the whole section, 0 none) with the press
    // offset inside the section. Panel state, so the gesture records leave it.
    struct ScanSectionStrip
    {
        double fileSeconds = 0.0, start = 0.0, end = 0.0;
        juce::Rectangle<float> strip;
        int dragPart = 0;
        float grabOffset = 0.0f;
    };

    // Drag entry 8: while the Scan Audio panel is open it takes every drag; the dragged part keeps a
    // section of at least 0.1 s (or the whole file when shorter) inside the file.
    void dragScanSection (ScanSectionStrip&, float x);

    struct DragStates
    {
        bool exportDragStarted = false, exportDragPending = false;
        bool exportButtonDraggedOff = false; // a press on the export button left it
        bool helpOverlayMoving = false, timingPanelMoving = false, themePanelMoving = false;
        bool scanAudioOpen = false, scanLayerDragActive = false;
        bool rightPressPending = false, rightHoldArmed = false;
        int rightPressNoteId = -1, rightHoldNoteId = -1; // the notes those right presses wait on
        // The open LFO dialog's base curve: a point dragged, or a segment press waiting 4 px and then
        // bending (index of its first point, the press shifted when the view scrolls).
        bool lfoBasePointDragging = false, lfoBaseSegmentArmed = false, lfoBaseSegmentBending = false;
        int lfoBasePointIndex = -1, lfoBaseSegmentIndex = -1;
        float lfoBaseSegmentPressX = 0.0f, lfoBaseSegmentPressY = 0.0f;
        int recordModalSlider = -1;
        bool recordModalMoving = false;
        int newLfoNoteId = -1;
        bool keyColumnResizing = false;
        bool movedOntoRuler = false; // a marker-band press near a marker line counts as a ruler press
        int lfoDepthPointIndex = -1, lfoDepthHandleSide = 0, lfoSpeedPointIndex = -1, hoveredLfoNoteId = -1;
        bool lfoUndoPending = false; // a press on an existing LFO point: its drag's first step records the undo step
        bool traceActive = false, pendingHandlePress = false, linkDragActive = false;
        bool linkPanelMoving = false; // the Link panel follows the pointer by its header
        bool exportModalMidiTab = false;
        bool exportModalDragStarted = false;
        juce::Rectangle<float> exportModalDragArea; // where the modal's drag-out starts, as painted
        int designPitchBandEdge = 0;
        int mpeDefaultsSlider = -1;
        int cameraSlider = -1;
        bool exprPanelResizing = false;
        int pianoKeyAuditionNote = -1;
        bool brushPanelMoving = false, brushSliderDragging = false, brushStrokeActive = false;
        bool performDetailDragging = false; // one of the Perform panel's strength sliders
        float brushPanelLastX = 0.0f, brushPanelLastY = 0.0f; // the pointer at the panel drag's last step

        // 45..50: points drawn on notes, (erase, drag) for slide, pan and pressure.
        bool notePointStates[6] = {};
        // 51..67: panel controls (colour picker, theme gradient, sliders, scan settings, image, note design).
        bool panelControlStates[17] = {};
        // 69..84: velocity, CC-lane and note-lane gestures of the expression panel (the roll reads its
        // panel; a test roll arms them here).
        bool laneStates[16] = {};

        bool rightPressFirstTarget = false, rightPressSecondTarget = false;
        int rightFirstNoteId = -1, rightFirstIndex = -1, rightSecondNoteId = -1, rightSecondIndex = -1;
        bool ghostStrokeActive = false, cursorDragActive = false, timeSelectionDragging = false;
        bool timeRangeDropIfEmpty = false; // the release drops a ruler range that ended empty
        int pendingEdgeNoteId = -1;
        bool loopMarkerDragging = false, endMarkerDragging = false, triggerCueDragging = false;
        // The ruler's loop presses: a switch the range's release toggles, the make-a-loop or end flag
        // press (its looping state and x at the press) and the dragged cue handle (0 start, 1 end, 2 loop back).
        bool loopSwitchPending = false, makeLoopPress = false, loopStateAtPress = false;
        float loopControlPressX = 0.0f;
        // A right press in the ruler: a release that did not drag puts the time range back as it was
        // and opens the loop menu.
        bool loopMenuPress = false, rangeActiveBeforeMenuPress = false;
        double rangeStartBeforeMenuPress = 0.0, rangeEndBeforeMenuPress = 0.0;
        int cueDragHandle = -1;
        bool noteBoxDragActive = false, pointBoxDragActive = false;
        int cameraPathDragIndex = -1;
        int cameraHoverKeyframe = -1; // the keyframe under the resting pointer, drawn large
        bool cameraPathHandleDrag = false;
        int cameraPathHandlePoint = -1;
        bool cameraPathHandleIsOut = false, cameraPathHandleWaitMove = false;
        float cameraPathHandlePressX = 0.0f, cameraPathHandlePressY = 0.0f;

        // ---- Read by the release; each is armed by a press another part of the roll brings ----
        int pitchWheelHint = -1;                 // the pitch-wheel hint's value, -1 none
        unsigned char pitchWheelHintByte = 0;
        bool panelButtonPressed[3] = {};         // pressed buttons of the floating panels
        bool previewClipPressed = false, previewRestartPressed = false;
        bool scanAudioButtonPressed = false;
        bool gridOpacityDragging = false;
        int settingsSliderIndex = -1;
        bool scanBandEdgeDragging = false;
        int repeatHandleState = 0;               // 3: a repeat-span handle is being dragged
        int repeatDraggedCount = 0;
        bool unisonRailPressed = false;
        bool topBarButtonPressed[4] = {};
        bool exportModalButtonPressed = false;
        int hoveredTriggerMarker = -1, hoveredNoteButtonNote = -1, hoveredNoteButton = -1, hoveredLaneRow = -1;
        int recordSimplifyDragging = 0;          // 1 pitch, 2 expression strength slider
        bool lfoPanelPressed = false;
        bool lfoKnobDragging = false;
        int newLfoIndex = -1;
        bool exprHeaderDragging = false;
        bool ccLanePressed = false, ccLaneBoxActive = false;
        double ccLaneBoxLo = 0.0, ccLaneBoxHi = 0.0;
        bool noteLanePressed = false, noteLaneBoxActive = false, laneValueDragging = false;
        double noteLaneBoxLo = 0.0, noteLaneBoxHi = 0.0;

        void clear() noexcept { *this = DragStates{}; }
    };
} // namespace quillotone
