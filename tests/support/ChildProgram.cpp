#include "support/ChildProgram.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace testenv
{
    ChildProgram::ChildProgram (const char* programPath, const juce::StringArray& args, const juce::File& log)
    {
        std::vector<std::string> storage{programPath};
        for (const auto& a : args)
            storage.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                          0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ChildProgram::~ChildProgram()
    {
        if (pid > 0 && !exited)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    int ChildProgram::waitForExit (int limitMs)
    {
        if (pid <= 0)
            return -1;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)limitMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                exited = true;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            juce::Thread::sleep (20);
        }
        return -1;
    }

    bool ChildProgram::isRunning()
    {
        if (exited || pid <= 0)
            return false;
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
            exited = true;
        return !exited;
    }

    void ChildProgram::signal (int sig)
    {
        if (pid > 0 && !exited)
            ::kill (pid, sig);
    }

    bool waitForFileText (const juce::File& file, const juce::String& text, int limitMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)limitMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (file.loadFileAsString().contains (text))
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    }
} // namespace testenv
