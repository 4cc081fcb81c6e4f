#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Turning a plug-in file into descriptions without letting the plug-in's code take the program
// down: in a child process running quillotone-plugin-scan when that program is found, otherwise
// in-process under the fault guard.
namespace quillotone::pluginscan
{
    enum class Outcome
    {
        found,
        nothingFound,
        crashed,  // the child died by a signal
        timedOut, // the child was killed at the time limit
        failed    // the child could not be started or answered nonsense
    };

    struct Result
    {
        Outcome outcome = Outcome::failed;
        int signal = 0;
        juce::OwnedArray<juce::PluginDescription> found;
    };

    // QUILLOTONE_PLUGIN_SCAN_PROGRAM when set (empty or "none": no program), else
    // quillotone-plugin-scan beside the module this code is linked into. Missing: a null file.
    juce::File findScanProgram();

    // 20 seconds unless QUILLOTONE_PLUGIN_SCAN_TIMEOUT_MS says otherwise.
    int scanTimeoutMs();

    // Starts the program on path, reads its standard output and waits for it, killing it at the
    // limit. Reads the exit status itself: a child killed by a signal is a crash.
    Result scanInChildProcess (const juce::File& program, const juce::String& path, int timeoutMs);

    // One format's findAllTypesForFile under the fault guard (memory faults, arithmetic and
    // illegal-instruction traps, and any exception); true when something was found.
    bool findTypesGuarded (juce::AudioPluginFormat& format, const juce::String& path,
                           juce::OwnedArray<juce::PluginDescription>& found);

    // The first description any of the manager's formats finds in a plug-in file, without a guard
    // or a child (the loads that call it run the creation under their own guard).
    std::optional<juce::PluginDescription> firstDescriptionIn (juce::AudioPluginFormatManager& formats,
                                                               const juce::String& file);

    // The scan program's body: the VST3 descriptions of path as one XML document on out.
    // Returns 0 when something was found, 2 for nothing.
    int runScanProgram (const juce::String& path, juce::OutputStream& out);

    // Paths being scanned anywhere in this process. A claim waits while another scan of the same
    // path runs, then holds the path until it goes.
    class ScanClaim
    {
    public:
        explicit ScanClaim (const juce::String& path);
        ~ScanClaim();
        bool hadToWait() const noexcept { return waited; }
        static bool isActive (const juce::String& path);

    private:
        juce::String path;
        bool waited = false;
    };
} // namespace quillotone::pluginscan
