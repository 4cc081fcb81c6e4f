// Files dragged out of our windows by our own XDND source: the rig's drop target (another
// program's plain Xlib window) is shown, an XTest press is held, and the drag's positions, drop and
// the URI list the target reads are what the target printed.
#include "ui/FileDragOut.h"

#include "support/DropTarget.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Rectangle<int> targetArea (300, 200, 220, 160);
    const juce::Point<int> outside (60, 60);

    juce::File logFile (const char* name)
    {
        return juce::File (juce::String (testenv::makeTempSubfolder ("file-drag-out").string())).getChildFile (name);
    }

    void pump() { testenv::pumpFor (15); }

    // The pointer kept moving by a pixel over `at`: a position goes only at a move made once the
    // target answered the one before.
    std::function<void()> wiggleAt (testenv::X11Session& x11, juce::Point<int> at)
    {
        return [&x11, at, n = 0]() mutable
        {
            x11.movePointer (at + juce::Point<int> (++n % 2, 0));
            pump();
        };
    }

    // Presses at `from` and starts the drag once the server has the button down.
    bool pressAndStart (testenv::X11Session& x11, juce::Point<int> from, const juce::StringArray& files)
    {
        x11.movePointer (from);
        x11.buttonDown();
        x11.flush();
        return testenv::waitFor ([&] { return quillotone::dragFilesOut (files); }, [] { pump(); });
    }
} // namespace

TEST (FileDragOut, TheUriListEscapesEveryByteOutsideTheUnreservedOnes)
{
    struct Case
    {
        juce::StringArray files;
        const char* expected;
    };
    const Case cases[] = {
        {{"/tmp/plain-name_1.0~x.mid"}, "file:///tmp/plain-name_1.0~x.mid\r\n"},
        {{"/tmp/a b/c#d%e?.wav"}, "file:///tmp/a%20b/c%23d%25e%3F.wav\r\n"},
        {{juce::String::fromUTF8 ("/tmp/\xc3\x9c.mid"), "/x"}, "file:///tmp/%C3%9C.mid\r\nfile:///x\r\n"},
        {{}, ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (quillotone::fileUriList (c.files), juce::String (c.expected)) << c.files.joinIntoString ("|");
        // A reader that takes the escapes off gets the paths back.
        juce::StringArray lines;
        lines.addTokens (quillotone::fileUriList (c.files), "\r\n", "");
        lines.removeEmptyStrings();
        ASSERT_EQ (lines.size(), c.files.size());
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_EQ (juce::URL::removeEscapeChars (lines[i].fromFirstOccurrenceOf ("file://", false, false)), c.files[i]);
    }
}

TEST (FileDragOut, AHeldPressDraggedOntoAnotherProgramsWindowDropsTheFiles)
{
    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    testenv::DropTarget target (targetArea, logFile ("target.log"));
    ASSERT_NE (target.waitUntilReady ([] { pump(); }), 0u) << target.printed();

    const juce::StringArray files {"/tmp/take one/Sketch #1.mid", juce::String::fromUTF8 ("/tmp/\xc3\xa9t\xc3\xa9.wav")};
    x11.movePointer (outside);
    x11.flush();
    EXPECT_FALSE (quillotone::dragFilesOut (files)) << "no button is held";
    EXPECT_FALSE (quillotone::isDraggingFilesOut());

    ASSERT_TRUE (pressAndStart (x11, outside, files));
    EXPECT_FALSE (quillotone::dragFilesOut (files)) << "one drag at a time";
    EXPECT_TRUE (target.linesOf ("enter").isEmpty()) << "nothing reaches the target before the pointer does";

    for (int k = 1; k <= 6; ++k)
        x11.movePointer (outside + (targetArea.getCentre() - outside) * k / 6);
    const auto wiggle = wiggleAt (x11, targetArea.getCentre());
    ASSERT_TRUE (target.waitForLine ("position", "2", wiggle)) << target.printed();
    EXPECT_EQ (target.linesOf ("enter").size(), 1);
    x11.buttonUp();
    x11.flush();
    ASSERT_TRUE (target.waitForLine ("dropped", "1", [] { pump(); })) << target.printed();
    ASSERT_TRUE (testenv::waitFor ([] { return !quillotone::isDraggingFilesOut(); }, [] { pump(); })) << "the target's finish ends the drag";

    const auto uris = target.linesOf ("uri");
    ASSERT_EQ (uris.size(), files.size()) << target.printed();
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ (juce::URL::removeEscapeChars (uris[i].fromFirstOccurrenceOf ("file://", false, false)), files[i]);
    EXPECT_TRUE (target.linesOf ("leave").isEmpty());
}

TEST (FileDragOut, ADragCarriedBackOffTheTargetLeavesItAndDropsNothing)
{
    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    testenv::DropTarget target (targetArea, logFile ("target.log"));
    ASSERT_NE (target.waitUntilReady ([] { pump(); }), 0u) << target.printed();

    ASSERT_TRUE (pressAndStart (x11, outside, {"/tmp/kept.mid"}));
    x11.movePointer (targetArea.getCentre());
    ASSERT_TRUE (target.waitForLine ("position", "1", wiggleAt (x11, targetArea.getCentre()))) << target.printed();
    x11.movePointer (outside);
    ASSERT_TRUE (target.waitForLine ("leave", {}, wiggleAt (x11, outside))) << target.printed();
    x11.buttonUp();
    x11.flush();
    ASSERT_TRUE (testenv::waitFor ([] { return !quillotone::isDraggingFilesOut(); }, [] { pump(); })) << "the release ends the drag";
    // A new drag starts once the old one is over.
    ASSERT_TRUE (pressAndStart (x11, outside, {"/tmp/again.mid"}));
    x11.buttonUp();
    x11.flush();
    ASSERT_TRUE (testenv::waitFor ([] { return !quillotone::isDraggingFilesOut(); }, [] { pump(); }));
    EXPECT_TRUE (target.linesOf ("drop").isEmpty()) << target.printed();
    EXPECT_TRUE (target.linesOf ("uri").isEmpty());
}
