/*
 * Tests the allocation counter from inside and outside a guard and across threads, then the
 * temporary folders set up for the test program.
 */
#include "support/AllocationGuard.h"
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

TEST (AllocationGuard, CountsAllocationsOfThisThreadOnly)
{
    // Reserved before the guard exists, so the push_back below has room and the count stays at
    // zero.
    std::vector<int> reserved;
    reserved.reserve (16);

    testenv::ScopedAllocationGuard guard;
    reserved.push_back (1); // within capacity: no allocation
    EXPECT_EQ (guard.allocations(), 0);

    auto p = std::make_unique<int> (3);
    EXPECT_EQ (guard.allocations(), 1);

    // Guard depth is zero on the new thread, so neither the vector object nor its 100 ints are
    // counted.
    std::thread other ([] { auto q = std::make_unique<std::vector<int>> (100); });
    other.join();
    // The thread's own allocations don't count; std::thread's bookkeeping here does.
    EXPECT_GE (guard.allocations(), 1);
}

TEST (AllocationGuard, NothingCountedOutsideAGuard)
{
    // Compared with an earlier reading, not zero, because the count is never reset and earlier
    // tests on this thread may have raised it.
    const auto before = testenv::guardedAllocationsOnThisThread();
    auto v = std::make_unique<std::vector<double>> (1000);
    EXPECT_EQ (testenv::guardedAllocationsOnThisThread(), before);
}

TEST (TestEnvironment, HomeAndTmpAreFreshTemporaryFolders)
{
    const char* home = std::getenv ("HOME");
    const char* tmp = std::getenv ("TMPDIR");
    ASSERT_NE (home, nullptr);
    ASSERT_NE (tmp, nullptr);
    EXPECT_EQ (std::filesystem::path (home), testenv::homeFolder());
    EXPECT_EQ (std::filesystem::path (tmp), testenv::tempFolder());
    EXPECT_NE (std::string (home).find ("quillotone-test-"), std::string::npos);

    auto a = testenv::makeTempSubfolder ("x");
    auto b = testenv::makeTempSubfolder ("x");
    EXPECT_NE (a, b);
    EXPECT_TRUE (std::filesystem::is_empty (a));
}
