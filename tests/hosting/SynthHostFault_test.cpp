/*
 * Checks that a crash inside a guarded region is caught, while one outside still ends the program,
 * first on the guard alone and then through a host that plays a fake synth. The crashing bodies
 * run in a forked child, because the faults are real and would take the test program down with
 * them. The child answers with an exit code: 0 when all went well, 1 to 100 from a failed check,
 * so neither is mistaken for 128 plus a signal number. In the host test the order matters: a block
 * faults, a timer tick follows, then another synth is loaded into the same host.
 */
#include "HostFakes.h"

#include "hosting/FaultGuard.h"
#include "hosting/LoadBreadcrumbs.h"
#include "support/ForkedChild.h"

#include <csignal>

using namespace hostfakes;
namespace fg = quillotone::faultguard;

namespace
{
    // Child-side checks: a failed one ends the child with its line number.
#define CHILD_CHECK(condition)                                                                                   \
    do                                                                                                           \
    {                                                                                                            \
        if (!(condition))                                                                                        \
        {                                                                                                        \
            std::fprintf (stderr, "child check failed: %s\n", #condition);                                     \
            return __LINE__ % 100 + 1;                                                                           \
        }                                                                                                        \
    } while (false)

    // The newest entry of the breadcrumb log. Blank lines are dropped first, so a newline at the
    // end of the file does not count as an entry; an empty log gives an empty string.
    juce::String lastBreadcrumbLine()
    {
        juce::StringArray lines;
        lines.addLines (quillotone::getLoadBreadcrumbsFile().loadFileAsString());
        lines.removeEmptyStrings();
        return lines.isEmpty() ? juce::String() : lines[lines.size() - 1];
    }

    // A skip only ends the test when the test body itself returns.
#define SKIP_UNDER_SANITIZERS()                                                                                  \
    do                                                                                                           \
    {                                                                                                            \
        if (testenv::sanitizerOwnsFaultSignals())                                                                           \
            GTEST_SKIP() << "a sanitizer's own fault handling holds the fault signals here";                 \
        if (!fg::isCompiledIn())                                                                                 \
            GTEST_SKIP() << "built without the plug-in fault guard";                                             \
    } while (false)
} // namespace

TEST (FaultGuard, CatchesACrashOnlyInsideItsRegion)
{
    SKIP_UNDER_SANITIZERS();
    const int guarded = testenv::runInForkedChild (
        []
        {
            fg::prepare();
            volatile int reached = 0; // volatile: the crash jumps out between the two stores
            const bool returned = fg::call ([&] {
                reached = 1;
                writeToNoAccessPage();
                reached = 2;
            });
            // The checks stand outside the lambda given to call, since CHILD_CHECK returns from
            // the function around it and would not end the child from in there. A value of 1 shows
            // the region was entered and left at the fault, before the store of 2.
            CHILD_CHECK (!returned && reached == 1);
            CHILD_CHECK (fg::lastFaultCode.load() == SIGSEGV);
            CHILD_CHECK (fg::lastFaultAddress.load() != 0);
            // The guard works again after a caught fault, and a clean call returns true.
            CHILD_CHECK (!fg::call ([] { writeToNoAccessPage(); }));
            CHILD_CHECK (fg::call ([] {}));
            // A trap is caught only where the region asks for it.
            CHILD_CHECK (!fg::call ([] { std::raise (SIGFPE); }, fg::allFaults));
            return 0;
        },
        10000);
    EXPECT_EQ (guarded, 0);

    // The same crash after prepare but with no region around it. The signal must keep its usual
    // effect, so the child dies of SIGSEGV, which on Linux gives 128 + 11 = 139.
    const int unguarded = testenv::runInForkedChild (
        []
        {
            fg::prepare();
            writeToNoAccessPage();
            return 0;
        },
        10000);
    EXPECT_EQ (unguarded, 128 + SIGSEGV) << "outside a region the crash still ends the program";
}

TEST (FaultGuard, DescribesWhereAnAddressLies)
{
    EXPECT_EQ (fg::describeAddress (0), juce::String ("?"));
    // A function of this program lies in the program's own image, so it is shown as file name plus
    // offset. The offset depends on the build, hence a test of the prefix alone.
    const auto inProgram = fg::describeAddress ((std::uintptr_t)&writeToNoAccessPage);
    EXPECT_TRUE (inProgram.startsWith ("hosting_tests+0x")) << inProgram;
    auto heap = std::make_unique<int> (1);
    const auto address = (std::uintptr_t)heap.get();
    EXPECT_EQ (fg::describeAddress (address),
               "0x" + juce::String::toHexString ((juce::int64)address) + " (no module)");
}

TEST_F (HostTest, AFaultInProcessBlockUnloadsAndKeepsTheInstance)
{
    SKIP_UNDER_SANITIZERS();
    const int result = testenv::runInForkedChild (
        [this]
        {
            auto record = std::make_shared<FakeRecord>();
            auto* fake = load (record, 1, "Fake Fault");
            CHILD_CHECK (fake != nullptr);
            int faults = 0;
            juce::String faultedName;
            host.onAudioFault = [&] (const juce::String& name) {
                ++faults;
                faultedName = name;
            };
            // Set after the load, so that the fault strikes in processBlock. The sample of 1.0
            // gives the silence check its meaning: in a buffer that was silent from the start,
            // output left uncleared would pass too.
            record->fault.store (true);
            buffer.setSample (0, 0, 1.0f);
            host.process (buffer, midi);
            CHILD_CHECK (isSilent (buffer));
            CHILD_CHECK (host.isAudioFaulted());
            // Later blocks do not enter the instance.
            host.process (buffer, midi);
            CHILD_CHECK (record->calls.load() == 1);

            // The tick is run by hand, as nothing in the child pumps the message loop.
            host.runTimerTick();
            CHILD_CHECK (faults == 1 && faultedName == "Fake Fault");
            CHILD_CHECK (!host.isReady() && host.getPluginInstance() == nullptr);
            CHILD_CHECK (host.getFaultedCount() == 1);
            // The host has let go of the instance, yet it still exists: a plug-in that crashed
            // halfway through a call is counted as faulted and not destroyed.
            CHILD_CHECK (!record->destroyed.load());
            const auto line = lastBreadcrumbLine();
            std::fprintf (stderr, "%s\n", line.toRawUTF8());
            // The line is checked in two pieces because the offset between them depends on the
            // build.
            CHILD_CHECK (line.contains ("  [AUDIO-AV] 'Fake Fault' faulted inside processBlock at hosting_tests+0x"));
            CHILD_CHECK (line.endsWith ("(sr=48000 block=512 outs=2) - unloading, instance kept alive"));

            // A new plug-in loads and sounds.
            auto next = std::make_shared<FakeRecord>();
            CHILD_CHECK (load (next) != nullptr);
            host.process (buffer, midi);
            CHILD_CHECK (!isSilent (buffer));
            // A further tick must not report the old fault a second time.
            host.runTimerTick();
            CHILD_CHECK (faults == 1);
            return 0;
        },
        20000);
    EXPECT_EQ (result, 0);
}
