/*
 * Turns the Camera tool's presses, hovers and releases into edits of the roll's keyframe path and
 * into drag state kept in the later gestures. A press clears the old drag state, then tries its
 * targets in a fixed order: handle end, keyframe, empty grid. It arms a drag by storing an index
 * into the path, so that index holds only while the path keeps its order. release reads the same
 * fields to tell whether a drag was running, and clears them.
 */
#include "pianoroll/mouse/CameraTool.h"
#include "model/PointOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone::camerapath
{
    Geometry geometryOf (const RollPointer& roll)
    {
        // Both scales are held at 1 or more because press divides by rowHeight. The lambda keeps a
        // reference to roll, so a Geometry must not outlive it.
        return {roll.noteArea().getCentreY(), std::max (1.0f, roll.rowHeight()), std::max (1.0f, roll.pixelsPerBeat()),
                [&roll] (double beat) { return roll.beatToX (beat); }};
    }

    int keyframeAt (const std::vector<PitchPoint>& path, const Geometry& g, float x, float y)
    {
        int best = -1;
        float bestDistance = std::numeric_limits<float>::max();
        for (size_t i = 0; i < path.size(); ++i)
        {
            const float d = g.keyframe (path[i]).getDistanceFrom ({x, y});
            // The reach is inclusive, and the strict comparison keeps the earlier keyframe when
            // two are equally near.
            if (d <= keyframeReach && d < bestDistance)
            {
                best = (int) i;
                bestDistance = d;
            }
        }
        return best;
    }

    std::pair<int, bool> handleAt (const std::vector<PitchPoint>& path, const Geometry& g, float x, float y)
    {
        std::pair<int, bool> best {-1, false};
        float bestDistance = std::numeric_limits<float>::max();
        for (size_t i = 0; i < path.size(); ++i)
            for (bool out : {false, true})
            {
                const auto& p = path[i];
                // One non-zero offset is enough. A handle with both at zero would end on the
                // keyframe itself and, as press tests handles first, would take the keyframe's
                // presses.
                const bool present = out ? (p.handleOutX != 0.0 || p.handleOutY != 0.0) : (p.handleInX != 0.0 || p.handleInY != 0.0);
                if (!present)
                    continue;
                const float d = g.handleEnd (p, out).getDistanceFrom ({x, y});
                if (d <= handleReach && d < bestDistance)
                {
                    best = {(int) i, out};
                    bestDistance = d;
                }
            }
        return best;
    }

    namespace
    {
        void sortPath (std::vector<PitchPoint>& path)
        {
            sortPointsByTime (path);
        }

        bool deleteKeyframe (RollPointer& roll, std::vector<PitchPoint>& path, const Geometry& g, const PointerEvent& e)
        {
            const int hit = keyframeAt (path, g, e.x, e.y);
            if (hit < 0)
                return false;
            // Later keyframes move down one index here; press has already set both drag indices to
            // -1, so neither is left on a shifted entry.
            path.erase (path.begin() + hit);
            roll.repaintRoll();
            return true;
        }
    } // namespace

    bool press (RollPointer& roll, const PointerEvent& e)
    {
        auto* path = roll.cameraPath();
        // These tests come before any state is touched, so a press refused here leaves the drag
        // fields as they were.
        if (path == nullptr || roll.tool() != RollTool::camera || !roll.noteArea().contains (e.x, e.y))
            return false;
        const auto g = geometryOf (roll);
        auto& l = roll.gestures().later;
        l.cameraPathDragIndex = l.cameraPathHandlePoint = -1;
        l.cameraPathHandleDrag = l.cameraPathHandleIsOut = l.cameraPathHandleWaitMove = false;

        if (e.right)
            return deleteKeyframe (roll, *path, g, e); // elsewhere the right press goes on to its dispatch
        if (!e.left)
            return false;

        // A handle end: its pair breaks and the grabbed side follows the pointer.
        if (const auto [index, out] = handleAt (*path, g, e.x, e.y); index >= 0)
        {
            (*path)[(size_t) index].handlesBroken = true;
            // Where a handle and a keyframe are both in reach the handle wins: with its end 6 px
            // away, a press exactly on the keyframe still takes the handle.
            l.cameraPathHandleDrag = true;
            l.cameraPathHandlePoint = index;
            l.cameraPathHandleIsOut = out;
            l.cameraPathHandlePressX = e.x;
            l.cameraPathHandlePressY = e.y;
            roll.setPointerCursor (juce::MouseCursor::DraggingHandCursor);
            roll.repaintRoll();
            return true;
        }

        // A keyframe: Alt pulls new handles out of it (after 8 px), otherwise it is dragged.
        if (const int index = keyframeAt (*path, g, e.x, e.y); index >= 0)
        {
            if (e.alt)
            {
                auto& p = (*path)[(size_t) index];
                // Takes back the break that an earlier grab of a handle end set on this keyframe.
                p.handlesBroken = false;
                l.cameraPathHandleDrag = true;
                l.cameraPathHandlePoint = index;
                l.cameraPathHandleIsOut = false;
                l.cameraPathHandleWaitMove = true;
                l.cameraPathHandlePressX = e.x;
                l.cameraPathHandlePressY = e.y;
            }
            else
                l.cameraPathDragIndex = index;
            roll.setPointerCursor (juce::MouseCursor::DraggingHandCursor);
            roll.repaintRoll();
            return true;
        }

        // Empty grid: a new keyframe under the pointer (beat snapped unless Alt, never before 0),
        // dragged from here on.
        double t = std::max (0.0, roll.xToBeat (e.x));
        // The clamp is repeated after snapping, so whatever beat the snap gives, the keyframe
        // cannot land before 0.
        if (!e.alt)
            t = std::max (0.0, roll.snapBeat (t));
        PitchPoint k;
        k.time = t;
        // Inverse of Geometry::keyframe: with centreY 300 and rows of 20 px, a press at y 250
        // gives 2.5 rows, which is drawn at 300 - 20 * 2.5 = 250 again.
        k.value = (g.centreY - e.y) / g.rowHeight;
        path->push_back (k);
        sortPath (*path);
        // Sorting may have moved the new keyframe, so its index is looked up again: added at beat
        // 2 between 0 and 4, it goes from index 2 to 1. Exact comparison works because the entry
        // is a copy of k.
        for (size_t i = 0; i < path->size(); ++i)
            if ((*path)[i].time == k.time && (*path)[i].value == k.value)
                l.cameraPathDragIndex = (int) i;
        roll.setPointerCursor (juce::MouseCursor::DraggingHandCursor);
        roll.repaintRoll();
        return true;
    }

    void hover (RollPointer& roll, float x, float y)
    {
        auto& l = roll.gestures().later;
        const auto* path = roll.cameraPath();
        const bool editing = roll.tool() == RollTool::camera || roll.tool() == RollTool::point;
        // Any failed condition gives -1, so a call with the pointer outside the area or with
        // another tool drops the hovered keyframe.
        const int hit = path != nullptr && editing && roll.noteArea().contains (x, y) ? keyframeAt (*path, geometryOf (roll), x, y) : -1;
        if (hit != l.cameraHoverKeyframe)
        {
            l.cameraHoverKeyframe = hit;
            roll.repaintRoll();
        }
    }

    bool release (RollPointer& roll)
    {
        auto& l = roll.gestures().later;
        // Has to be read before the reset below, which wipes both signs of a drag: the index for a
        // moved or new keyframe, the flag for a handle.
        const bool running = l.cameraPathDragIndex >= 0 || l.cameraPathHandleDrag;
        l.cameraPathDragIndex = l.cameraPathHandlePoint = -1;
        l.cameraPathHandleDrag = l.cameraPathHandleIsOut = l.cameraPathHandleWaitMove = false;
        if (running)
        {
            roll.setPointerCursor (juce::MouseCursor::CrosshairCursor);
            roll.repaintRoll();
        }
        return running;
    }
} // namespace quillotone::camerapath
