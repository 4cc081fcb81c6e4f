// The drain's breadcrumb log: stamped lines ending in CR LF (inner line feeds too), and a log grown
// past 1 MiB in earlier runs cut back to one "(rotated)" line by the first line of a run only.

#include "processor/midi/RecordedNoteDrain.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    bool isStamp (const juce::String& s)
    {
        return s.length() == 9 && s.substring (0, 8).containsOnly ("0123456789:") && s[2] == ':' && s[5] == ':' && s[8] == ' ';
    }
} // namespace

TEST (DrainBreadcrumbLog, AnOvergrownLogIsCutBackOnceARunAndEveryLineEndsInCrLf)
{
    const auto log = getAppDataFolder().getChildFile ("record_drain_breadcrumbs.log");
    ASSERT_TRUE (log.getParentDirectory().createDirectory());
    juce::MemoryBlock earlier (2 * 1048576);
    earlier.fillWith ('x');
    ASSERT_TRUE (log.replaceWithData (earlier.getData(), earlier.getSize()));

    appendDrainBreadcrumb ("first\nsecond");
    const auto text = log.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("(rotated)\r\n")) << text.substring (0, 40);
    const auto firstLine = text.fromFirstOccurrenceOf ("(rotated)\r\n", false, false);
    EXPECT_TRUE (isStamp (firstLine.substring (0, 9))) << firstLine;
    EXPECT_EQ (firstLine.substring (9), "first\r\nsecond\r\n");

    // Later calls of the run leave even an overgrown log whole and append to it.
    ASSERT_TRUE (log.appendData (earlier.getData(), earlier.getSize()));
    const auto before = log.getSize();
    appendDrainBreadcrumb ("third\r\n");
    EXPECT_GT (log.getSize(), before);
    EXPECT_TRUE (log.loadFileAsString().endsWith ("third\r\n\r\n")) << "a CR LF in the text stays one line break";
    EXPECT_GT (log.getSize(), (juce::int64)earlier.getSize()) << "not cut back a second time";
}
