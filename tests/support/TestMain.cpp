#include "support/AllocationGuard.h"
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace testenv
{
void removeRoot();
}

// Every test process runs with a fresh HOME and TMPDIR, so nothing touches the user's real
// settings, documents or shared memory, and with the framework initialised so that message
// loops, timers and async calls work.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto home = testenv::homeFolder();
    const auto tmp = testenv::tempFolder();
    setenv ("HOME", home.c_str(), 1);
    setenv ("TMPDIR", tmp.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);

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

    if (std::getenv ("QUILLOTONE_KEEP_TEST_DIRS") == nullptr)
        testenv::removeRoot();
    return result;
}
