/*
 * Turns the pointer's movement since the press into a new scroll or zoom of the roll's view, then
 * asks for a repaint. A plain drag works out the scroll afresh from the press values kept in the
 * gestures, while a zoom moves those values on after each event. Letting go of Ctrl or Alt in
 * mid-drag therefore goes on panning from the zoomed view without a jump.
 */
#include "pianoroll/mouse/drags/ViewDrag.h"

#include "pianoroll/core/RollView.h"
#include "pianoroll/mouse/RollPointer.h"
#include "pianoroll/mouse/Wheel.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone::drag
{
    void panView (RollView& v, double pressScrollX, double pressScrollY, float dx, float dy)
    {
        float sx = (float) pressScrollX - dx / std::max (1.0e-6f, v.getPixelsPerBeat());
        const float maxX = std::max (0.0f, (float) v.canvasLengthBeats - v.getVisibleBeats());
        // With maxX and the scroll both at 100, a hand position asking for 108 gives 102.
        if (sx > maxX && sx > v.scrollX)
        {
            const float m = std::max (v.scrollX, maxX);
            sx = m + (sx - m) * 0.25f; // past the end the view stretches behind the hand
        }
        else
            sx = v.clampHorizontalScroll (sx, maxX);
        v.scrollX = sx;
        v.scrollY = v.clampVerticalScroll ((float) pressScrollY - dy / std::max (1.0e-6f, v.getRowHeight()));
    }

    bool viewDrag (RollPointer& r, const PointerEvent& e)
    {
        auto& g = r.gestures();
        auto* view = r.viewState();
        if (view == nullptr)
            return true;
        auto& v = *view;
        const float dx = e.x - g.panPressX, dy = e.y - g.panPressY;
        if (!e.ctrl && !e.alt)
            panView (v, g.panScrollX, -g.panScrollY, dx, dy); // the gestures count rows up the keyboard
        else
        {
            const float k = AppSettings::instance().middleDragZoomSpeed * 0.004f;
            // At speed 1, 50 px down scales the rows by 0.8; the floor keeps the factor positive
            // however far one event jumps.
            wheel::zoomVerticalAround (v, g.panPressY, std::max (1.0e-3f, 1.0f - dy * k));
            wheel::zoomHorizontalAround (v, g.panPressX, std::max (1.0e-3f, 1.0f + dx * k), [&v] { return v.canvasLengthBeats; });
            // Each event zooms by its own movement: the anchor moves on with the pointer.
            g.panPressX = e.x;
            g.panPressY = e.y;
            r.setPointerCursor (std::abs (dx) > std::abs (dy) ? juce::MouseCursor::LeftRightResizeCursor
                                                              : juce::MouseCursor::UpDownResizeCursor);
            // Kept with the moved anchor, rows negated to match the plain branch's sign.
            g.panScrollX = v.scrollX;
            g.panScrollY = -v.scrollY;
        }
        r.repaintRoll();
        return true;
    }
} // namespace quillotone::drag
