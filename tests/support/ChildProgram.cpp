#include "support/ChildProgram.h"
#include "support/WaitFor.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>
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
        const std::string logPath = log.getFullPathName().toStdString();

        // The child may only make plain system calls between the fork and the exec (other threads
        // of this process may hold locks), so everything it uses is made here. A pipe closed by a
        // good exec tells a program that did not start (its errno comes through).
        int report[2];
        if (::pipe2 (report, O_CLOEXEC) != 0)
            return;
        const pid_t parent = ::getpid();
        pid = ::fork();
        if (pid == 0)
        {
            // A child never outlives the test process, however that ends (a crash, a kill at the
            // time limit): a left program or server would hold its display, port or registry place.
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit (127);
            const int fd = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0)
            {
                ::dup2 (fd, 1);
                ::dup2 (fd, 2);
            }
            ::execve (argv[0], argv.data(), environ);
            const int error = errno;
            (void) ::write (report[1], &error, sizeof (error));
            ::_exit (127);
        }
        ::close (report[1]);
        int error = 0;
        ssize_t got = 0;
        do
            got = pid > 0 ? ::read (report[0], &error, sizeof (error)) : 0;
        while (got < 0 && errno == EINTR);
        ::close (report[0]);
        if (pid > 0 && got > 0)
        {
            ::waitpid (pid, nullptr, 0);
            pid = -1;
        }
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
        int result = -1;
        waitFor (
            [&] {
                int status = 0;
                if (::waitpid (pid, &status, WNOHANG) != pid)
                    return false;
                exited = true;
                result = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
                return true;
            },
            [] { juce::Thread::sleep (5); }, limitMs);
        return result;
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
        return waitFor ([&] { return file.loadFileAsString().contains (text); }, [] { juce::Thread::sleep (10); }, limitMs);
    }

    juce::File thisProgram() { return juce::File ("/proc/self/exe").getLinkedTarget(); }
} // namespace testenv
