/*
 * Checks how long a timed status text stays up, first on the bare message object with hand-fed
 * millisecond times, then through the roll, whose clock the rig advances. Showing the same text
 * again restarts its time, and the fetch that finds the time used up returns the ordinary text and
 * clears the message.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/keys/StatusMessage.h"

#include <gtest/gtest.h>

using quillotone::RollStatusMessage;

TEST (StatusMessage, ARepeatedMessageLastsFromItsLastShowingAndZeroClearsAtTheFirstFetch)
{
    RollStatusMessage status;
    const juce::String hint = "Drag to draw";
    status.show ("Saved", 4000, 1000);
    EXPECT_EQ (status.fetch (3999, hint), "Saved");
    status.show ("Saved", 4000, 4000); // again, 3 s later
    EXPECT_EQ (status.fetch (7999, hint), "Saved") << "6.999 s after the first showing";
    EXPECT_EQ (status.fetch (8000, hint), hint) << "7 s in all";
    EXPECT_TRUE (status.current().isEmpty()) << "cleared at the fetch";

    status.show ("Gone at once", 0, 9000);
    EXPECT_EQ (status.fetch (9000, hint), hint);
    status.show ({}, 5000, 9000);
    EXPECT_EQ (status.fetch (9001, hint), hint) << "an empty text leaves the ordinary text";

    // The counter wraps: a message shown just before the wrap still lasts its time.
    status.show ("Wrapped", 4000, 0xFFFFFF00u);
    EXPECT_EQ (status.fetch (0x00000100u, hint), "Wrapped");
    // In 32 bits 0xFFFFFF00 + 4000 wraps to 3744, which is numerically below the start. The
    // unsigned difference is still 4000, so the message ends here as it would without the wrap.
    EXPECT_EQ (status.fetch (0xFFFFFF00u + 4000u, hint), hint);
}

TEST (StatusMessage, TheRollShowsItsMessagesOnItsOwnClock)
{
    rollrig::RollRig rig;
    rig->showStatusMessage ("Sketch Export: not available yet", 4000);
    ASSERT_EQ (rig.statusMessages.size(), 1) << "the editor's status bar hears it too";
    EXPECT_EQ (rig->getStatusBarText ("hint"), "Sketch Export: not available yet");
    rig.advance (3999);
    EXPECT_EQ (rig->getStatusBarText ("hint"), "Sketch Export: not available yet");
    rig.advance (1);
    EXPECT_EQ (rig->getStatusBarText ("hint"), "hint");
}
