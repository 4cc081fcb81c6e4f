#include "support/AllocationGuard.h"
#include "support/TestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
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
} // namespace

// Every test process runs with a fresh HOME and TMPDIR, so nothing touches the user's real
// settings, documents or shared memory, and with the framework initialised so that message
// loops, timers and async calls work.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (reportXError);

    testenv::useFreshFolders();

    // Voice-bus segments of this process only (shared memory outlives the process, so they are
    // removed again below).
    const std::string voiceBusPrefix = "QtTestVoiceBus" + std::to_string (::getpid()) + "_";
    setenv ("QUILLOTONE_VOICE_BUS_PREFIX", voiceBusPrefix.c_str(), 1);
    // The release notes do not cover the editor at its first start here or in a started program;
    // the tests of that start switch it back on.
    setenv ("QUILLOTONE_SUPPRESS_WHATS_NEW", "1", 1);

    // Keeps the allocation-counting operator new linked into every test program.
    (void) testenv::guardedAllocationsOnThisThread();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    for (char letter = 'A'; letter <= 'H'; ++letter)
        ::shm_unlink (("/" + voiceBusPrefix + letter).c_str());

    testenv::removeFreshFolders();
    return result;
}
