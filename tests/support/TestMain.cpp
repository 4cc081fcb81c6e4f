#include "support/AllocationGuard.h"
#include "support/ForkedChild.h"
#include "support/TestDisplay.h"
#include "support/TestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include <X11/Xlib.h>

namespace
{
    // A test that closes a window while the toolkit still asks about it gets an X error; Xlib's
    // default handler would end the whole test process, so errors are reported and passed over.
    int reportXError (Display*, XErrorEvent* e)
    {
        std::fprintf (stderr, "X error %d (request %d) passed over\n", (int) e->error_code, (int) e->request_code);
        return 0;
    }

    // Programs that put windows on the screen get an X server of their own; the others get none, so
    // that nothing reaches a display shared with other programs. QUILLOTONE_TEST_DISPLAY=shared
    // keeps $DISPLAY as it is (to watch a test on a real screen).
    bool setUpDisplay()
    {
        const char* choice = std::getenv ("QUILLOTONE_TEST_DISPLAY");
        if (choice != nullptr && std::string (choice) == "shared")
            return true;
        if (!testx::ownDisplayWanted())
        {
            // Not merely unset: without $DISPLAY the framework tries ":0", which may be another test
            // program's own server that ends under it. No server ever takes this number.
            ::setenv ("DISPLAY", ":65432", 1);
            return true;
        }
        return testx::startOwnDisplay();
    }

    class AfterEachTest : public ::testing::EmptyTestEventListener
    {
        void OnTestEnd (const ::testing::TestInfo&) override { testenv::runAfterEachTestSteps(); }
    };
} // namespace

// Every test process runs with its own HOME, TMPDIR, shared memory (or its names) and (for window tests) X
// server, so programs running side by side cannot meet, and with the framework initialised so
// that message loops, timers and async calls work.
int main (int argc, char** argv)
{
    testenv::usePrivateSharedMemoryFolder();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new AfterEachTest());
    // The keys and buttons the framework thinks held are those of the last event it saw: one test's
    // Alt would still be down in the next (where code reads the held keys rather than an event's).
    testenv::afterEachTest ([] { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); });
    XSetErrorHandler (reportXError);

    testenv::useFreshFolders();
    testenv::useProcessEnvironment();

    // Listing the tests (CTest does it to find them) opens no window.
    if (!::testing::GTEST_FLAG (list_tests) && !setUpDisplay())
    {
        testenv::removeFreshFolders();
        return 1;
    }

    // Keeps the allocation-counting operator new linked into every test program.
    (void) testenv::guardedAllocationsOnThisThread();

    int result = 0;
    {
        const auto socketsBefore = testenv::openUnixSockets();
        juce::ScopedJuceInitialiser_GUI juce;
        testenv::noteMessageQueueSockets (socketsBefore);
        // The framework's desktop asks gsettings for the dark mode when it is first made, forking
        // and allocating in the child before its exec. Made later, from a test whose threads are
        // allocating, a sanitizer's allocator lock can be held at the fork: the child then spins
        // on it for ever, an orphan eating a core. Made here, the process has no other thread yet.
        if (!::testing::GTEST_FLAG (list_tests) && testx::ownDisplayWanted())
            (void) juce::Desktop::getInstance();
        result = RUN_ALL_TESTS();
    }

    // Shared memory outlives the process.
    for (char letter = 'A'; letter <= 'H'; ++letter)
        ::shm_unlink (("/" + testenv::voiceBusPrefix() + letter).c_str());

    // A failed run keeps its folders (the screenshots and logs that show why) and says where.
    if (result != 0)
        std::fprintf (stderr, "Test folders kept after the failure: %s\n", testenv::homeFolder().parent_path().c_str());
    else
        testenv::removeFreshFolders();
    return result;
}
