#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The pointer gestures over an audio scan layer: dragging the layer's start handle moves the layer
// in time (the release applies the offset and reloads the layer), and a trace stroke samples the
// scan along the pointer (the release turns it into notes unless the scan changed meanwhile).
// Message thread.
namespace quillotone::press
{
    // The status text of the offset drag's press, by the scan panel's snapping switch.
    juce::String scanOffsetPressMessage (bool snaps);
    // The status text after the offset moved: "Scan offset 2.50 b".
    juce::String scanOffsetMessage (double offsetBeats);

    // Left press on the active layer's start handle (outside the scan panel) of a loaded layer: the
    // offset drag starts. True when it took the press.
    bool scanOffsetPress (RollPointer& roll, const PointerEvent& e);

    // A trace stroke at the press when the trace is on, the press lies over the traced scan and Ctrl
    // is up: the scan's analysis is held and the first sample taken. True when it started.
    bool traceStrokePress (RollPointer& roll, const PointerEvent& e);

    // The release of either gesture: applies the offset (|delta| > 1e-6) or ends the trace. Returns
    // the name of the ended gesture, nullptr when neither was running.
    const char* releaseScanGesture (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::press

namespace quillotone::drags
{
    // The offset drag: delta = beat under the pointer - the press beat; with the panel's snapping the
    // layer's new start lands on the grid (Alt bypasses). Autoscroll horizontally.
    bool scanOffsetDrag (RollPointer& roll, const PointerEvent& e);

    // The trace: stops with "Scan changed" when the scan's analysis is no longer the one the trace
    // began on; else a sample is added when it moved more than 0.1 beat or 0.05 semitone.
    bool traceDrag (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::drags
