#pragma once

// A drag out of the built program onto the test's own XDND drop target (support/DropTarget.h), as
// the program's drag-out tests give it: the press seen where it starts, the pointer carried onto
// the target, the release once the program has taken the target's answer, and the drop waited for.

#include "StandaloneRig.h"
#include "support/DropTarget.h"

namespace standalone
{
    // Empty when the drop came; else what did not happen. The picture at the press goes to
    // "pressed.png" in the program's folder.
    inline juce::String dragOntoTarget (RunningProgram& run, testenv::DropTarget& target, unsigned long targetWindow,
                                        juce::Point<int> from, juce::Point<int> goal)
    {
        if (!run.moveTo (from))
            return "the pointer at the drag's start";
        run.x11.buttonDown();
        if (!run.handled())
            return "the press";
        // The program raises its window at a press; the target goes back on top, where the drag looks.
        run.x11.raise (targetWindow);
        testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("pressed.png"));
        for (int k = 1; k <= 8; ++k)
            run.x11.movePointer (from + (goal - from) * k / 8);
        // The program asks the target about a position only at a move made once it has the answer
        // to the one before, so the pointer keeps moving by a pixel while the test waits for the next.
        int wiggles = 0;
        const auto wiggle = [&]
        {
            run.x11.movePointer (goal + juce::Point<int> (++wiggles % 2, 0));
            pump (20);
        };
        if (!target.waitForLine ("position", "1", wiggle))
            return "the drag reaching the target; " + target.printed() + run.log.loadFileAsString();
        // A second position means the program took the answer to the first: the release drops.
        if (!target.waitForLine ("position", "2", wiggle))
            return "a second position; " + target.printed();
        run.x11.buttonUp();
        // The target's request for the data can sit unread by the program until something else
        // arrives: the program is woken while the test waits.
        if (!target.waitForLine ("dropped", "1", [&] { pumpWaking (run.x11, run.window, 20); }))
            return "the drop; " + target.printed() + run.log.loadFileAsString();
        return {};
    }

    // The file a dropped file:// URI names (none for another kind of URI).
    inline juce::File fileOfUri (const juce::String& uri)
    {
        if (!uri.startsWith ("file://"))
            return {};
        return juce::File (juce::URL::removeEscapeChars (uri.fromFirstOccurrenceOf ("file://", false, false)));
    }
} // namespace standalone
