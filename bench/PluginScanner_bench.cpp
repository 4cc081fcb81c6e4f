// The plug-in scans over folders made for the run: a quick scan over 10 scan folders of 200
// subfolders each (target: under 50 ms; its cache is removed before every pass, so each pass
// probes) and a deep scan of 100 bundles that carry "moduleinfo.json" (target: under 100 ms).

#include "hosting/PluginScanner.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
    using quillotone::PluginScanner;

    // The caches go to the app-data folder below HOME: a home of the run's own, not the user's.
    const bool ownHome = []
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quillotone-bench-home");
        home.createDirectory();
        return setenv ("HOME", home.getFullPathName().toRawUTF8(), 1) == 0;
    }();

    juce::File benchFolder (const char* name)
    {
        juce::ignoreUnused (ownHome);
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quillotone-bench").getChildFile (name);
        folder.deleteRecursively();
        folder.createDirectory();
        return folder;
    }

    void BM_QuickScanTenFoldersOf200 (benchmark::State& state)
    {
        const auto root = benchFolder ("quick");
        juce::Array<juce::File> folders;
        for (int f = 0; f < 10; ++f)
        {
            const auto folder = root.getChildFile ("scan" + juce::String (f));
            for (int s = 0; s < 200; ++s)
                folder.getChildFile ("Vendor " + juce::String (s)).createDirectory();
            folders.add (folder);
        }
        folders[3].getChildFile ("Vital.vst3/Contents").createDirectory();
        folders[7].getChildFile ("Vendor 12/Surge XT.vst3/Contents").createDirectory();
        for (auto _ : state)
        {
            state.PauseTiming();
            PluginScanner::getQuickScanCachePath().deleteFile();
            PluginScanner scanner;
            scanner.scanFolders = [folders] { return folders; };
            state.ResumeTiming();
            scanner.runQuickScan (true);
            benchmark::DoNotOptimize (scanner.getEntries().size());
        }
        root.deleteRecursively();
    }
    BENCHMARK (BM_QuickScanTenFoldersOf200)->Unit (benchmark::kMillisecond);

    void BM_DeepScanOf100BundlesWithModuleInfo (benchmark::State& state)
    {
        const auto root = benchFolder ("deep");
        for (int b = 0; b < 100; ++b)
        {
            const auto bundle = root.getChildFile ("Maker " + juce::String (b % 10)).getChildFile ("Plugin " + juce::String (b) + ".vst3");
            bundle.getChildFile ("Contents/x86_64-linux").createDirectory();
            bundle.getChildFile ("Contents/Resources").createDirectory();
            bundle.getChildFile ("Contents/Resources/moduleinfo.json")
                .replaceWithText (b % 3 == 0 ? R"({"Classes": [{"Sub Categories": ["Fx", "Delay"]}]})"
                                             : R"({"Classes": [{"Sub Categories": ["Instrument", "Synth"]}]})");
        }
        for (auto _ : state)
        {
            state.PauseTiming();
            PluginScanner scanner;
            scanner.setBuiltInGuides ({});
            scanner.scanFolders = [root] { return juce::Array<juce::File> {root}; };
            state.ResumeTiming();
            scanner.runDeepScan();
            benchmark::DoNotOptimize (scanner.getEntries().size());
        }
        root.deleteRecursively();
    }
    BENCHMARK (BM_DeepScanOf100BundlesWithModuleInfo)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
