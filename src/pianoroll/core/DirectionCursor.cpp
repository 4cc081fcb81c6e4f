/*
 * Keeps a drag's direction arrow on the roll until the pointer moves away. The state lives in the
 * roll's component properties: show writes it, keepsAt tests each pointer position against it and
 * drops it, and setCursorNow leaves it alone.
 */
#include "pianoroll/core/DirectionCursor.h"

#include <cmath>

namespace quillotone::dircursor
{
    namespace
    {
        const juce::Identifier shownKey ("directionCursorShown"), xKey ("directionCursorX"), yKey ("directionCursorY"),
            horizontalKey ("directionCursorHorizontal");
    }

    juce::MouseCursor cursorFor (bool horizontal)
    {
        return horizontal ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor;
    }

    void show (juce::Component& roll, bool horizontal, juce::Point<int> pointer, const std::function<void()>& wake)
    {
        roll.setMouseCursor (cursorFor (horizontal));
        auto& p = roll.getProperties();
        p.set (shownKey, true);
        p.set (xKey, pointer.x);
        p.set (yKey, pointer.y);
        p.set (horizontalKey, horizontal);
        if (wake)
            wake();
    }

    // A property that was never set reads as a void var, which converts to false.
    bool isShown (const juce::Component& roll) { return (bool) roll.getProperties()[shownKey]; }

    bool keepsAt (juce::Component& roll, juce::Point<int> pointer)
    {
        if (!isShown (roll))
            return false;
        auto& p = roll.getProperties();
        // A straight-line distance cut to whole pixels: a diagonal step of 3 and 3 is 4 px away.
        const auto dx = (double) (pointer.x - (int) p[xKey]), dy = (double) (pointer.y - (int) p[yKey]);
        // The anchor does not follow the pointer, so slow drift adds up: 2 and 3 pixels give 3.6,
        // cut to 3, and the arrow stays; 4 sideways ends it.
        if ((int) std::sqrt (dx * dx + dy * dy) <= 3)
        {
            roll.setMouseCursor (cursorFor ((bool) p[horizontalKey])); // whatever the release set meanwhile
            return true;
        }
        // Dropping this one key is enough, as the others are read only while it is set.
        p.remove (shownKey);
        return false;
    }

    void setCursorNow (juce::Component& roll, const juce::MouseCursor& cursor)
    {
        roll.setMouseCursor (cursor);
        juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
    }
} // namespace quillotone::dircursor
