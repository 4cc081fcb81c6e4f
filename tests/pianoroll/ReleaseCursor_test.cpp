#include "pianoroll/RollRig.h"
#include "ui/StandardCursors.h"

#include <gtest/gtest.h>

// After a release the cursor is the hover cursor again, without a further pointer movement.
TEST (ReleaseCursor, TheHoverCursorComesBackOnReleaseWithoutAMove)
{
    rollrig::RollRig rig;
    for (int k = 0; k < 3; ++k)
        rig.addNote (70, 4.0 + 2.0 * k, 1.0);
    rig->resyncFromSequence();
    rig.paint();
    bool held = true;
    rig->getMouse().holdEraseKeyDown = [&held] { return held; };
    rig->mouseMove (rig.mouseAt (rig.at (3.5, 70)));
    EXPECT_EQ (rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor)) << "the eraser while held";

    rig.press (rig.at (3.5, 70));
    rig.dragTo (rig.at (6.5, 70));
    rig.release (rig.at (6.5, 70));
    EXPECT_EQ (rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor)) << "still held: still the eraser";

    rig.press (rig.at (7.5, 70));
    rig.dragTo (rig.at (8.5, 70));
    held = false; // the key goes up before the button
    rig.release (rig.at (8.5, 70));
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
    EXPECT_EQ (rig->getMouseCursor(), rig->getCursors().cursorForTool (0)) << "the Pencil's own cursor";

    // A note drag shows the drag cursor while it runs and not after.
    const int id = rig.addNote (72, 2.0, 1.0);
    rig->resyncFromSequence();
    rig.paint();
    rig.press (rig.at (2.5, 72));
    rig.dragTo (rig.at (3.5, 72));
    EXPECT_EQ (rig->getMouseCursor(), standardCursor (juce::MouseCursor::DraggingHandCursor));
    rig.release (rig.at (3.5, 72));
    EXPECT_TRUE (rig->getMouseCursor() == rig->getCursors().fourWayMove().cursor) << "over the moved note: the Pencil's move cursor";
    EXPECT_DOUBLE_EQ (rig.sequence.findNote (id)->startBeat, 3.0);
}
