#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace testenv
{
    // A built program started as a child process, its standard output and error written to a log
    // file. A child still running when this goes away is killed.
    class ChildProgram
    {
    public:
        ChildProgram (const char* programPath, const juce::StringArray& args, const juce::File& log);
        ~ChildProgram();

        ChildProgram (const ChildProgram&) = delete;
        ChildProgram& operator= (const ChildProgram&) = delete;

        bool started() const { return pid > 0; }
        pid_t processId() const { return pid; }

        // The exit status (128 + signal for a killed child), or -1 while it still runs at the limit.
        int waitForExit (int limitMs);
        bool isRunning();
        void signal (int sig);

    private:
        pid_t pid = -1;
        bool exited = false;
    };

    // This test program's own file, for a test that starts a copy of it. Not the framework's
    // currentExecutableFile: that names the module holding the framework, which in the address
    // sanitizer build is the test programs' shared library, not the program.
    juce::File thisProgram();

    // Waits until the file holds the text; false at the limit.
    bool waitForFileText (const juce::File& file, const juce::String& text, int limitMs);
} // namespace testenv
