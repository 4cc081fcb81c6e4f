#include "support/AllocationGuard.h"
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// Every test process runs with a fresh HOME and TMPDIR, so nothing touches the user's real
// settings, documents or shared memory, and with the framework initialised so that message
// loops, timers and async calls work.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    testenv::useFreshFolders();

    // Voice-bus segments of this process only (shared memory outlives the process, so they are
    // removed again below).
    const std::string voiceBusPrefix = "QtTestVoiceBus" + std::to_string (::getpid()) + "_";
    setenv ("QUILLOTONE_VOICE_BUS_PREFIX", voiceBusPrefix.c_str(), 1);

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
