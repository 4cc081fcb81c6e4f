#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

// The hover of the FX editors' header buttons, shared by the docked frame and the floating window's
// pill row: which of a few button areas is under the pointer, and the cursor and repaint a change
// of it gives.
namespace buttonhover
{
    // 1 + the index of the first area holding the point, 0 for none.
    inline int codeAt (juce::Point<float> p, std::initializer_list<juce::Rectangle<float>> areas)
    {
        int code = 1;
        for (const auto& a : areas)
        {
            if (a.contains (p))
                return code;
            ++code;
        }
        return 0;
    }

    // Takes the new code: the pointing hand over a button, the normal cursor elsewhere, and a
    // repaint when it changed.
    inline void follow (juce::Component& c, int& hover, int now)
    {
        if (now == hover)
            return;
        hover = now;
        c.setMouseCursor (hover != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        c.repaint();
    }

    // The pointer left: no button is hovered.
    inline void leave (juce::Component& c, int& hover)
    {
        if (hover == 0)
            return;
        hover = 0;
        c.repaint();
    }
} // namespace buttonhover
