#include "support/TestEnvironment.h"

#include <cstdlib>
#include <gtest/gtest.h>

// The extract tool's tests link only the framework's core, so they bring their own main: every run
// gets a fresh HOME and TMPDIR, as with the instrument's test main.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    testenv::useFreshFolders();

    const int result = RUN_ALL_TESTS();

    testenv::removeFreshFolders();
    return result;
}
