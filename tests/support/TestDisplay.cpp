#include "support/TestDisplay.h"

#include "support/BareXServer.h"
#include "support/TestEnvironment.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testx
{
namespace
{
    bool wanted = false;
    pid_t serverPid = -1;
    ::Display* atomKeeper = nullptr;

    constexpr const char* xvfbPath = "/usr/bin/Xvfb";
    // A loaded machine can take seconds to start a server; longer than this is a fault.
    constexpr int startLimitMs = 30000;

    void printLog (const std::string& path)
    {
        if (FILE* f = std::fopen (path.c_str(), "r"))
        {
            char line[512];
            while (std::fgets (line, sizeof (line), f) != nullptr)
                std::fprintf (stderr, "  Xvfb: %s", line);
            std::fclose (f);
        }
    }

    bool waitGone (pid_t pid, int limitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);
        for (;;)
        {
            int status = 0;
            const pid_t done = ::waitpid (pid, &status, WNOHANG);
            if (done == pid || (done < 0 && errno == ECHILD))
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            ::usleep (2000);
        }
    }

    // Reads the display number Xvfb writes once it accepts clients; -1 when it dies or the limit passes.
    int readDisplayNumber (int fd)
    {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (startLimitMs);
        while (text.find ('\n') == std::string::npos)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return -1;
            pollfd p { fd, POLLIN, 0 };
            const int ready = ::poll (&p, 1, (int) left);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return -1;
            char buffer[32];
            const auto n = ::read (fd, buffer, sizeof (buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return -1; // the server ended before it was ready
            text.append (buffer, (size_t) n);
        }
        char* after = nullptr;
        const long number = std::strtol (text.c_str(), &after, 10);
        return after != text.c_str() && number >= 0 ? (int) number : -1;
    }
} // namespace

void wantOwnDisplay() { wanted = true; }
bool ownDisplayWanted() { return wanted; }

namespace
{
    // Starts Xvfb with one screen of the given geometry and depth, its output in `log`: its process
    // id (-1 when it could not be started) and, once it takes clients, its display number in
    // `number` (-1 when it did not come up; the caller then reports and ends it).
    pid_t launchXvfb (const char* screen, const std::string& log, int& number)
    {
        number = -1;
        int fds[2];
        if (::pipe2 (fds, O_CLOEXEC) != 0)
            return -1;

        // Everything the child needs is made before the fork: it may only make plain system calls.
        const char* argv[] = { xvfbPath, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset", nullptr };
        const pid_t parent = ::getpid();
        std::fflush (nullptr);
        const pid_t pid = ::fork();
        if (pid < 0)
        {
            ::close (fds[0]);
            ::close (fds[1]);
            return -1;
        }
        if (pid == 0)
        {
            // The server goes when this program goes, however it ends (a crash, a kill at the time limit).
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit (127);
            const int logFd = ::open (log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const int nullFd = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fds[1] == 3)
                ::fcntl (3, F_SETFD, 0);
            else
                ::dup2 (fds[1], 3);
            if (nullFd >= 0)
                ::dup2 (nullFd, 0);
            if (logFd >= 0)
            {
                ::dup2 (logFd, 1);
                ::dup2 (logFd, 2);
            }
            ::close_range (4, ~0U, 0);
            ::execv (xvfbPath, const_cast<char* const*> (argv));
            ::_exit (127);
        }
        ::close (fds[1]);
        number = readDisplayNumber (fds[0]);
        ::close (fds[0]);
        return pid;
    }

    void endServer (pid_t pid)
    {
        ::kill (pid, SIGTERM);
        if (!waitGone (pid, 5000))
        {
            ::kill (pid, SIGKILL);
            waitGone (pid, 5000);
        }
    }
} // namespace

bool startOwnDisplay()
{
    if (serverPid > 0)
        return true;
    const std::string log = (testenv::tempFolder() / "xvfb.log").string();
    int number = -1;
    const pid_t pid = launchXvfb ("1920x1080x24", log, number);
    if (pid < 0)
        return false;
    serverPid = pid;
    if (number < 0)
    {
        std::fprintf (stderr, "The test's own X server (%s) did not start:\n", xvfbPath);
        printLog (log);
        stopOwnDisplay();
        return false;
    }
    const std::string name = ":" + std::to_string (number);
    ::setenv ("DISPLAY", name.c_str(), 1);
    atomKeeper = internWindowManagerAtoms();
    if (atomKeeper == nullptr)
    {
        std::fprintf (stderr, "The test's own X server on %s takes no clients\n", name.c_str());
        printLog (log);
        stopOwnDisplay();
        return false;
    }
    // Ended after everything made later (statics, sanitizer reports) has gone.
    static const bool registered = [] { return std::atexit (stopOwnDisplay) == 0; }();
    (void) registered;
    return true;
}

int ownDisplayServer() { return serverPid > 0 ? (int) serverPid : -1; }

namespace
{
    // A thread that still holds a connection when the server goes (one of a plug-in copy that is
    // kept alive on purpose) waits here for the process to end instead of ending it with Xlib's
    // exit status, so the program ends with its tests' result.
    int waitForTheExit (Display*)
    {
        for (;;)
            ::pause();
    }
} // namespace

void stopOwnDisplay()
{
    if (serverPid > 0)
        XSetIOErrorHandler (waitForTheExit);
    if (atomKeeper != nullptr)
    {
        XCloseDisplay (atomKeeper);
        atomKeeper = nullptr;
    }
    if (serverPid <= 0)
        return;
    endServer (serverPid);
    serverPid = -1;
}

ExtraServer::ExtraServer (const char* screen)
{
    static int made = 0;
    const std::string log = (testenv::tempFolder() / ("xvfb-extra-" + std::to_string (++made) + ".log")).string();
    pid = (int) launchXvfb (screen, log, number);
    if (pid > 0 && number < 0)
    {
        std::fprintf (stderr, "A further X server (%s, %s) did not start:\n", xvfbPath, screen);
        printLog (log);
        endServer ((pid_t) pid);
        pid = -1;
    }
}

ExtraServer::~ExtraServer()
{
    if (pid > 0)
        endServer ((pid_t) pid);
}

std::string ExtraServer::name() const { return running() ? ":" + std::to_string (number) : std::string(); }
} // namespace testx
