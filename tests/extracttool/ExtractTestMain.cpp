#include "support/TestEnvironment.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace testenv
{
    void removeRoot();
}

// The extract tool's tests link only the framework's core, so they bring their own main: every run
// gets a fresh HOME and TMPDIR, as with the instrument's test main.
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

    const int result = RUN_ALL_TESTS();

    if (std::getenv ("QUILLOTONE_KEEP_TEST_DIRS") == nullptr)
        testenv::removeRoot();
    return result;
}
