#pragma once

namespace quillotone
{
    class RollPointer;
    struct PointerEvent;
    struct RollView;

    namespace drag
    {
        // The whole view dragged from its press (drag entry 97). Plain: the grid follows the hand,
        // at a quarter of the speed past the canvas end. Ctrl or Alt: zoom about the press, the
        // rows by the vertical movement and the beats by the horizontal one; each event zooms by
        // its own movement ("middleDragZoomSpeed" x 0.004 per pixel).
        bool viewDrag (RollPointer&, const PointerEvent&);
        // The plain pan on a view: returns nothing, sets its scroll from the press's.
        void panView (RollView&, double pressScrollX, double pressScrollY, float dx, float dy);
    } // namespace drag
} // namespace quillotone
