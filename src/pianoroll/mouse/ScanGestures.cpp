/*
 * Runs two gestures over a scan layer: dragging its start handle and tracing a stroke along it. A
 * press fills the gesture's state in roll.gestures(), the drags update only that state, and
 * releaseScanGesture applies the result and resets it. The layer's offset and the traced notes
 * thus change at the release alone. A trace also holds the snapshot it began on, and both its drag
 * and its release compare this with the current one before using the samples.
 */
#include "pianoroll/mouse/ScanGestures.h"

#include "pianoroll/mouse/DragChain.h"

#include <cmath>

namespace quillotone::press
{
    juce::String scanOffsetPressMessage (bool snaps)
    {
        return snaps ? "Drag to move the scan (snapping - ALIGN > Snap anchor)" : "Drag to move the scan (free - ALIGN > Snap anchor)";
    }

    juce::String scanOffsetMessage (double offsetBeats) { return "Scan offset " + juce::String (offsetBeats, 2) + " b"; }

    bool scanOffsetPress (RollPointer& roll, const PointerEvent& e)
    {
        if (!e.left || e.right || !roll.scanAnchorHandleBounds().contains (e.x, e.y))
            return false;
        // An open scan panel lying over the handle keeps the press for itself.
        if (roll.isPanelOpen (RollPanel::scanPanel) && roll.panelBounds (RollPanel::scanPanel).contains (e.x, e.y))
            return false;
        if (!roll.scanLayerLoaded())
            return false;
        auto& g = roll.gestures();
        g.scanOffset = {};
        g.scanOffset.active = true;
        g.scanOffset.snaps = roll.scanAnchorSnaps();
        g.scanOffset.anchorBeat = roll.xToBeat (e.x);
        // The offset at the press is kept because the drag stores only a delta; the release adds
        // the two.
        g.scanOffset.offsetAtPress = roll.scanLayerOffset();
        g.later.scanLayerDragActive = true;
        g.dragMode = DragMode::scanOffset;
        roll.showStatus (scanOffsetPressMessage (g.scanOffset.snaps), 4000);
        roll.repaintRoll();
        return true;
    }

    bool traceStrokePress (RollPointer& roll, const PointerEvent& e)
    {
        if (!roll.traceModeOn() || e.ctrl || !roll.isOverTraceScan (e.x, e.y))
            return false;
        auto& g = roll.gestures();
        g.trace = {};
        g.trace.active = true;
        // Held for comparison: a different snapshot later means the samples belong to a scan that
        // is no longer there.
        g.trace.snapshot = roll.scanSnapshot();
        g.trace.points.push_back (roll.traceScanPointAt (e.x, e.y));
        g.later.traceActive = true;
        roll.setPointerCursor (juce::MouseCursor::CrosshairCursor);
        roll.takeFocusAndStartTimer();
        roll.restartRollTimer (30); // the traced line's glow pulses on the roll's tick
        roll.repaintRoll();
        return true;
    }

    const char* releaseScanGesture (RollPointer& roll, const PointerEvent&)
    {
        auto& g = roll.gestures();
        if (g.scanOffset.active)
        {
            // Read before the reset below, which wipes the delta and the offset at the press.
            const double delta = g.scanOffset.delta;
            const double offset = g.scanOffset.offsetAtPress + delta;
            g.scanOffset = {};
            g.later.scanLayerDragActive = false;
            g.dragMode = DragMode::none;
            // A press without real movement never reaches setScanLayerOffset, and the status
            // appears only if that call reports success.
            if (std::abs (delta) > 1e-6 && roll.setScanLayerOffset (offset))
                roll.showStatus (scanOffsetMessage (offset), 4000);
            roll.repaintRoll();
            return "scanOffset";
        }
        if (g.trace.active)
        {
            const bool changed = roll.scanSnapshot() != g.trace.snapshot;
            // Moved out first, since the reset on the next line would discard them. They become
            // notes only if the snapshot still matches.
            const auto candidates = std::move (g.trace.candidates);
            g.trace = {};
            g.later.traceActive = false;
            if (changed)
                roll.showToast ("Scan changed", "Trace again over the new scan");
            else if (!candidates.empty())
                roll.commitTraceCandidates (candidates);
            roll.showToolCursor();
            roll.repaintRoll();
            return "trace";
        }
        return nullptr;
    }
} // namespace quillotone::press

namespace quillotone::drags
{
    bool scanOffsetDrag (RollPointer& roll, const PointerEvent& e)
    {
        auto& s = roll.gestures().scanOffset;
        if (!s.active)
            return true;
        double offset = roll.xToBeat (e.x) - s.anchorBeat;
        // Snaps the layer's new start, not the distance dragged. With an offset of 1.3 at the
        // press and 0.9 dragged, a quarter-beat grid takes 2.2 to 2.25, so the delta becomes 0.95.
        if (s.snaps && !e.alt)
            offset = roll.snapBeat (s.offsetAtPress + offset) - s.offsetAtPress;
        s.delta = offset;
        autoScrollNearEdges (roll, e.x, e.y, true);
        roll.repaintRoll();
        return true;
    }

    bool traceDrag (RollPointer& roll, const PointerEvent& e)
    {
        auto& t = roll.gestures().trace;
        if (!t.active)
            return true;
        if (roll.scanSnapshot() != t.snapshot)
        {
            // Ends the trace at once, so later drag events stop at the active check and the
            // release finds no trace to commit.
            t = {};
            roll.gestures().later.traceActive = false;
            roll.showToast ("Scan changed", "Trace again over the new scan");
            roll.repaintRoll();
            return true;
        }
        const auto s = roll.traceScanPointAt (e.x, e.y);
        // Measured from the last kept sample, so slow movement adds up: two moves of 0.06 beat
        // store a sample on the second, at 0.12.
        if (t.points.empty() || std::abs (s.first - t.points.back().first) > 0.1 || std::abs (s.second - t.points.back().second) > 0.05)
            t.points.push_back (s);
        // Worked out anew from the whole stroke, replacing the previous candidates.
        if (t.points.size() >= 2)
            t.candidates = roll.traceCandidates (t.points);
        t.phase += 0.15f;
        roll.repaintRoll();
        return true;
    }
} // namespace quillotone::drags
