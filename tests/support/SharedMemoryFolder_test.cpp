#include "support/ForkedChild.h"
#include "support/TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace
{
    // Whether this machine lets a process make a mount namespace: asked of a child, so the test
    // process itself stays as its main made it.
    bool machineAllowsAMountNamespace()
    {
        return testenv::runInForkedChild ([] { return ::unshare (CLONE_NEWNS) == 0 ? 0 : 1; }, 10000) == 0;
    }

    std::string mountNamespaceOf (const std::string& process)
    {
        std::error_code ec;
        return std::filesystem::read_symlink ("/proc/" + process + "/ns/mnt", ec).string();
    }
} // namespace

// A file this test process makes in /dev/shm (as JACK makes its registry and database there) is
// not in the folder that the machine's other processes see: those of the test runner that
// started this one.
TEST (SharedMemoryFolder, AFileMadeThereIsNotTheMachines)
{
    const auto runner = std::to_string ((long) ::getppid());
    const auto machines = mountNamespaceOf (runner);
    if (machines.empty() || !machineAllowsAMountNamespace())
        GTEST_SKIP() << "this machine gives the tests no mount namespace (or hides the runner's)";

    EXPECT_NE (mountNamespaceOf ("self"), machines);
    const auto name = testenv::processUniqueName ("quillotone-shm-probe");
    const auto own = std::filesystem::path ("/dev/shm") / name;
    std::ofstream (own) << "x";
    ASSERT_TRUE (std::filesystem::exists (own));
    EXPECT_FALSE (std::filesystem::exists (std::filesystem::path ("/proc/" + runner + "/root/dev/shm") / name));
    std::filesystem::remove (own);
}
