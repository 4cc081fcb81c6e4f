#include "pianoroll/mouse/RollPointer.h"

namespace quillotone
{
    PointerEvent PointerEvent::from (const juce::MouseEvent& e)
    {
        PointerEvent p;
        p.x = static_cast<float> (e.x);
        p.y = static_cast<float> (e.y);
        p.shift = e.mods.isShiftDown();
        p.ctrl = e.mods.isCtrlDown();
        p.alt = e.mods.isAltDown();
        p.left = e.mods.isLeftButtonDown();
        p.right = e.mods.isRightButtonDown();
        p.middle = e.mods.isMiddleButtonDown();
        p.clicks = e.getNumberOfClicks();
        p.distanceFromPress = static_cast<float> (e.getDistanceFromDragStart());
        p.timeMs = static_cast<juce::uint32> (e.eventTime.toMilliseconds());
        return p;
    }

    const NoteData* RollPointer::findLocal (int id) const
    {
        for (const auto& n : notes())
            if (n.id == id)
                return &n;
        return nullptr;
    }
} // namespace quillotone
