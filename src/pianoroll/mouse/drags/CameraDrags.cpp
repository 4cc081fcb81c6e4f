/*
 * Edits the camera path in place while a point or one of its Bezier handles is dragged. Both drags
 * find their target by an index kept in the gesture state and change nothing when there is no path
 * or the index is outside it. Values count rows above the middle of the note area, so pixels are
 * converted with the current row height.
 */
#include "pianoroll/mouse/drags/CameraDrags.h"
#include "model/PointOrder.h"

#include <algorithm>
#include <cmath>

namespace quillotone::drag
{
    namespace
    {
        float centreLine (const RollPointer& roll) { return roll.noteArea().getCentreY(); }
    } // namespace

    bool cameraPointDrag (RollPointer& roll, const PointerEvent& e)
    {
        auto* path = roll.cameraPath();
        auto& l = roll.gestures().later;
        if (path == nullptr || l.cameraPathDragIndex < 0 || l.cameraPathDragIndex >= (int) path->size())
            return true;
        double t = std::max (0.0, roll.xToBeat (e.x));
        if (!e.alt)
            t = std::max (0.0, roll.snapBeat (t));
        // Y grows downwards, hence the subtraction: with 20 px rows, a pointer 50 px above the
        // middle gives 2.5. The floor of 1 px avoids a division by zero.
        const double v = (centreLine (roll) - e.y) / std::max (1.0f, roll.rowHeight());
        auto& p = (*path)[(size_t) l.cameraPathDragIndex];
        p.time = t;
        p.value = v;
        // After the sort p may refer to another point, so the search below goes by t and v.
        sortPointsByTime (*path);
        // The point keeps being dragged wherever the sort put it.
        for (size_t i = 0; i < path->size(); ++i)
            if (std::abs ((*path)[i].time - t) <= 1e-4 && std::abs ((*path)[i].value - v) <= 1e-4)
            {
                l.cameraPathDragIndex = (int) i;
                break;
            }
        roll.repaintRoll();
        return true;
    }

    bool cameraHandleDrag (RollPointer& roll, const PointerEvent& e)
    {
        auto* path = roll.cameraPath();
        auto& l = roll.gestures().later;
        if (path == nullptr || l.cameraPathHandlePoint < 0 || l.cameraPathHandlePoint >= (int) path->size())
            return true;
        if (l.cameraPathHandleWaitMove)
        {
            if (std::hypot (e.x - l.cameraPathHandlePressX, e.y - l.cameraPathHandlePressY) < 8.0f)
                return true;
            // From here on the handle may be brought nearer to its press point than 8 px.
            l.cameraPathHandleWaitMove = false;
        }
        auto& p = (*path)[(size_t) l.cameraPathHandlePoint];
        const float px = roll.beatToX (p.time), py = centreLine (roll) - roll.rowHeight() * (float) p.value;
        // Handles are offsets from their point in beats and rows: at 100 px per beat and 20 px
        // rows, 50 px right and 40 px up give 0.5 and 2.
        double hx = (e.x - px) / std::max (1.0f, roll.pixelsPerBeat());
        double hy = -(e.y - py) / std::max (1.0f, roll.rowHeight());
        if (e.shift)
        {
            // The axis is chosen by distance in pixels, not in beats and rows; a tie keeps the
            // horizontal one.
            if (std::abs (e.x - px) < std::abs (e.y - py))
                hx = 0.0;
            else
                hy = 0.0;
        }
        if (!p.handlesBroken)
        {
            p.handleInX = hx;
            p.handleInY = hy;
            p.handleOutX = -hx;
            p.handleOutY = -hy;
        }
        else if (l.cameraPathHandleIsOut)
        {
            p.handleOutX = hx;
            p.handleOutY = hy;
        }
        else
        {
            p.handleInX = hx;
            p.handleInY = hy;
        }
        roll.repaintRoll();
        return true;
    }
} // namespace quillotone::drag
