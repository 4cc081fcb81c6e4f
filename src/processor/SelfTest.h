#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <functional>

// The standalone program's self-test: started with "--selftest" it comes up normally, checks its
// own processor once the message loop runs, writes one line per check to a report file and to
// standard output, and ends the process with status 0 when every check passed, else 1.
namespace quillotone
{
    inline constexpr const char* selfTestOption = "--selftest";
    inline constexpr const char* selfTestOutOption = "--selftest-out=";
    inline constexpr const char* selfTestDefaultFileName = "quillotone-selftest.txt";

    struct SelfTestReport
    {
        juce::StringArray lines;
        bool allPassed = true;

        // Appends "PASS name - detail" or "FAIL name - detail".
        void record (const juce::String& name, bool passed, const juce::String& detail);
        // Appends the final "SELFTEST PASS" or "SELFTEST FAIL".
        void finish();
        // The lines joined by line feeds, with a final line feed.
        juce::String text() const;
        int exitStatus() const noexcept { return allPassed ? 0 : 1; }
    };

    // True when one argument is exactly "--selftest".
    bool commandLineAsksForSelfTest (const juce::StringArray& args);

    // The report file: "quillotone-selftest.txt" in the temporary folder unless a "--selftest-out="
    // argument names another (the last one wins; surrounding quotes are removed; a relative path
    // is taken from the working folder; an empty one names nothing).
    juce::File selfTestOutputFile (const juce::StringArray& args);

    // The checks, in order: "version" (not empty) and "state save / load" (the state written,
    // read back and written again keeps its size). Message thread; the processor may be running.
    SelfTestReport runSelfTestChecks (juce::AudioProcessor& processor, const juce::String& version);

    // Writes the report (plain 8-bit text, CR LF line ends, contents replaced; a file that cannot
    // be written is skipped) and prints it to the stream. True when the file was written.
    bool publishSelfTestReport (const SelfTestReport& report, const juce::File& file, std::FILE* out);

    // Runs the self-test once the message loop delivers its call, then ends the process at once
    // (no shutdown, nothing saved). Owned by the processor, so a processor that goes away first
    // cancels the run.
    class SelfTestRunner : private juce::AsyncUpdater
    {
    public:
        // What ends the process; the default flushes every stream and exits immediately.
        using Exit = std::function<void (int status)>;

        SelfTestRunner (juce::AudioProcessor& processor, juce::StringArray args, Exit exit = {});
        ~SelfTestRunner() override;

        // The run itself (normally from the posted call).
        void runNow();

    private:
        void handleAsyncUpdate() override { runNow(); }

        juce::AudioProcessor& processor;
        const juce::StringArray args;
        Exit exit;
    };

    // The self-test runner when the command line asks for one, else null.
    std::unique_ptr<SelfTestRunner> scheduleSelfTestIfRequested (juce::AudioProcessor& processor,
                                                                 const juce::StringArray& args);
} // namespace quillotone
