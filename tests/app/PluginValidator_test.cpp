// Tracktion's pluginval at its strictest on each built VST3 bundle, on the test display. The
// validator is an outside program: without it on PATH the test reports itself skipped.

#include "support/ChildProgram.h"

#include <unistd.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
    juce::File findOnPath (const juce::String& program)
    {
        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
        {
            if (folder.isEmpty())
                continue;
            const auto candidate = juce::File (folder).getChildFile (program);
            if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                return candidate;
        }
        return {};
    }

    // The shared object of the address sanitizer's runtime this process has loaded, from its map.
    [[maybe_unused]] juce::File loadedAddressSanitizerRuntime()
    {
        for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/maps").loadFileAsString()))
        {
            const auto path = line.fromFirstOccurrenceOf ("/", true, false).trim();
            if (path.contains ("/libasan.so"))
                return juce::File (path);
        }
        return {};
    }

    struct Bundle
    {
        const char* name;
        const char* binary;
    };

    class PluginValidator : public ::testing::TestWithParam<Bundle>
    {
    };

    TEST_P (PluginValidator, PassesAtStrictnessTen)
    {
        const auto validator = findOnPath ("pluginval");
        if (!validator.existsAsFile())
            GTEST_SKIP() << "pluginval is not on PATH";

        // Name.vst3/Contents/<arch>/Name.so: the bundle is three folders up.
        const auto bundle = juce::File (GetParam().binary).getParentDirectory().getParentDirectory().getParentDirectory();
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

        const auto logs = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pluginval");
        logs.createDirectory();
        const auto log = logs.getChildFile (juce::String (GetParam().name).removeCharacters (" ") + ".txt");
#if defined(__SANITIZE_ADDRESS__)
        // The bundles of this build carry the address sanitizer, whose runtime must come first in the
        // validator's process: the one this test program runs on is handed to it. The validator's
        // own allocations at exit are not ours to report.
        const auto runtime = loadedAddressSanitizerRuntime();
        ASSERT_TRUE (runtime.existsAsFile()) << "the address sanitizer's runtime in this process";
        ::setenv ("LD_PRELOAD", runtime.getFullPathName().toRawUTF8(), 1);
        const auto options = juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {});
        ::setenv ("ASAN_OPTIONS", (options + (options.isEmpty() ? "" : ":") + "detect_leaks=0").toRawUTF8(), 1);
#endif
        testenv::ChildProgram run (validator.getFullPathName().toRawUTF8(),
                                   {"--strictness-level", "10", "--timeout-ms", "120000", "--validate",
                                    bundle.getFullPathName()},
                                   log);
        ASSERT_TRUE (run.started());
        const int status = run.waitForExit (540000);
        const auto output = log.loadFileAsString();
        EXPECT_EQ (status, 0) << output.getLastCharacters (6000);
        EXPECT_TRUE (output.contains ("SUCCESS")) << output.getLastCharacters (2000);
    }

    INSTANTIATE_TEST_SUITE_P (Bundles, PluginValidator,
                              ::testing::Values (Bundle{"AudioSend", QUILLOTONE_AUDIOSEND_VST3_BINARY},
                                                 Bundle{"MidiFx", QUILLOTONE_MIDIFX_VST3_BINARY},
                                                 Bundle{"Instrument", QUILLOTONE_VST3_BINARY}),
                              [] (const auto& info) { return std::string (info.param.name); });
} // namespace
