#include "support/ChildProgram.h"
#include "support/TestDisplay.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "support/X11Window.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include <X11/Xlib.h>

// The rig itself: a window test program has an X server of its own, its clicks reach its own window,
// no other program's windows are on its display, programs started at one moment each get their own,
// and a program that crashes leaves no server behind.

namespace
{
    struct ClickTarget : juce::Component
    {
        int presses = 0;
        juce::Point<int> pressedAt;
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkcyan); }
        void mouseDown (const juce::MouseEvent& e) override
        {
            ++presses;
            pressedAt = e.getPosition();
        }
    };

    void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); }

    // Alive and not yet reaped as a zombie.
    bool processRuns (int pid)
    {
        if (pid <= 0 || ::kill (pid, 0) != 0)
            return false;
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        return stat.fromLastOccurrenceOf (")", false, false).trim().substring (0, 1) != "Z";
    }

    juce::StringPairArray readReport (const juce::File& file)
    {
        juce::StringPairArray values;
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        for (const auto& line : lines)
            if (line.contains ("="))
                values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
        return values;
    }

    constexpr const char* clickTest = "--gtest_filter=OwnDisplay.AClickReachesThisProgramsWindowAloneOnItsDisplay";
} // namespace

TEST (OwnDisplay, AClickReachesThisProgramsWindowAloneOnItsDisplay)
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    ASSERT_TRUE (display.startsWith (":")) << "the test main set DISPLAY to the program's own server";
    ASSERT_GT (testx::ownDisplayServer(), 0);

    const auto title = "rig-" + juce::String ((int) ::getpid());
    ClickTarget target;
    target.setSize (400, 300);
    juce::DocumentWindow frame (title, juce::Colours::black, 0, true);
    frame.setUsingNativeTitleBar (true);
    frame.setContentNonOwned (&target, true);
    frame.setTopLeftPosition (200, 150);
    frame.setVisible (true);

    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    const auto window = x11.waitForWindow (title.toRawUTF8(), ::getpid(), testenv::waitCeilingMs, pump);
    ASSERT_NE (window, 0u);
    ASSERT_TRUE (testenv::waitFor ([&] { return x11.screenBounds (window).getWidth() == 400; }, pump));

    // Only this program's windows are on its display.
    const auto owners = x11.windowOwners();
    EXPECT_EQ (owners, std::vector<pid_t> { ::getpid() });

    const auto bounds = x11.screenBounds (window);
    const juce::Point<int> inWindow (37, 211);
    x11.movePointer (bounds.getPosition() + inWindow);
    x11.click();
    EXPECT_TRUE (testenv::waitFor ([&] { return target.presses > 0; }, pump)) << "the click reached the window";
    EXPECT_EQ (target.presses, 1);
    EXPECT_EQ (target.pressedAt, inWindow);

    // A program started by the rig below reports what it saw, and may crash on purpose then.
    const auto report = juce::SystemStats::getEnvironmentVariable ("QUILLOTONE_RIG_REPORT", {});
    if (report.isNotEmpty())
    {
        std::ofstream (report.toStdString()) << "display=" << display << "\nserver=" << testx::ownDisplayServer()
                                             << "\npresses=" << target.presses << "\nowners=" << owners.size() << "\n";
        if (std::getenv ("QUILLOTONE_RIG_CRASH") != nullptr)
            std::abort();
        // Programs started together stay up, their servers with them, until the other one has
        // reported too: a slow start must not find the first one's display number free again.
        const auto partner = juce::SystemStats::getEnvironmentVariable ("QUILLOTONE_RIG_PARTNER", {});
        if (partner.isNotEmpty())
        {
            EXPECT_TRUE (testenv::waitFor ([&] { return juce::File (partner).existsAsFile(); }, pump));
        }
    }
}

TEST (OwnDisplay, TwoWindowProgramsStartedAtOnceEachClickOnlyTheirOwnWindow)
{
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("two-programs").string()));
    std::vector<std::unique_ptr<testenv::ChildProgram>> programs;
    for (int i = 0; i < 2; ++i)
    {
        // Each child takes the environment as it is at its start.
        ::setenv ("QUILLOTONE_RIG_REPORT", folder.getChildFile ("report-" + juce::String (i)).getFullPathName().toRawUTF8(), 1);
        ::setenv ("QUILLOTONE_RIG_PARTNER", folder.getChildFile ("report-" + juce::String (1 - i)).getFullPathName().toRawUTF8(), 1);
        programs.push_back (std::make_unique<testenv::ChildProgram> (testenv::thisProgram().getFullPathName().toRawUTF8(), juce::StringArray { clickTest },
                                                                      folder.getChildFile ("program-" + juce::String (i) + ".log")));
    }
    ::unsetenv ("QUILLOTONE_RIG_REPORT");
    ::unsetenv ("QUILLOTONE_RIG_PARTNER");

    std::vector<juce::String> displays { juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) };
    for (int i = 0; i < 2; ++i)
    {
        const auto log = folder.getChildFile ("program-" + juce::String (i) + ".log");
        ASSERT_TRUE (programs[(size_t) i]->started());
        EXPECT_EQ (programs[(size_t) i]->waitForExit (testenv::waitCeilingMs), 0) << log.loadFileAsString();
        const auto report = readReport (folder.getChildFile ("report-" + juce::String (i)));
        EXPECT_EQ (report["presses"], "1") << log.loadFileAsString();
        EXPECT_EQ (report["owners"], "1") << "only its own window on its display";
        displays.push_back (report["display"]);
    }
    EXPECT_NE (displays[1], displays[2]) << "each program had a server of its own";
    EXPECT_NE (displays[0], displays[1]);
    EXPECT_NE (displays[0], displays[2]);
}

TEST (OwnDisplay, AProgramThatCrashesLeavesNoServerBehind)
{
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("crash").string()));
    const auto reportFile = folder.getChildFile ("report");
    ::setenv ("QUILLOTONE_RIG_REPORT", reportFile.getFullPathName().toRawUTF8(), 1);
    ::setenv ("QUILLOTONE_RIG_CRASH", "1", 1);
    testenv::ChildProgram program (testenv::thisProgram().getFullPathName().toRawUTF8(), juce::StringArray { clickTest }, folder.getChildFile ("program.log"));
    ::unsetenv ("QUILLOTONE_RIG_REPORT");
    ::unsetenv ("QUILLOTONE_RIG_CRASH");

    ASSERT_TRUE (program.started());
    EXPECT_EQ (program.waitForExit (testenv::waitCeilingMs), 128 + SIGABRT) << folder.getChildFile ("program.log").loadFileAsString();
    const int server = readReport (reportFile)["server"].getIntValue();
    ASSERT_GT (server, 0) << "the crashed program had its own server";
    EXPECT_TRUE (testenv::waitFor ([&] { return !processRuns (server); })) << "its server " << server << " ended with it";
}

// A pointer one test leaves somewhere (over a button of its window) is back in the middle of the
// screen, where a new server has it, for the next test.
TEST (OwnDisplay, ThePointerIsBackInTheMiddleOfTheScreenAfterEachTest)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto root = DefaultRootWindow (display);
    XWindowAttributes screen{};
    ASSERT_NE (XGetWindowAttributes (display, root, &screen), 0);
    const auto pointer = [&] {
        Window rootReturn = 0, child = 0;
        int x = -1, y = -1, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer (display, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
        return juce::Point<int> (x, y);
    };
    XWarpPointer (display, None, root, 0, 0, 0, 0, 7, 9);
    XSync (display, False);
    ASSERT_EQ (pointer(), juce::Point<int> (7, 9));

    testenv::runAfterEachTestSteps();
    EXPECT_EQ (pointer(), juce::Point<int> (screen.width / 2, screen.height / 2));
    XCloseDisplay (display);
}
