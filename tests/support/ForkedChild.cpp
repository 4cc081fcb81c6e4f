#include "support/ForkedChild.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testenv
{
    namespace
    {
        // The framework's pair: the end it writes to, then the end it reads from (it makes them in
        // that order, so the lower number is the one written).
        int queueWriteEnd = -1, queueReadEnd = -1;

        // Gives this (child) process a socket pair of its own in place of the queue's, holding as
        // many bytes as the framework here counts as unread (those in the shared pair now).
        void takePrivateMessageQueue()
        {
            if (queueWriteEnd < 0 || queueReadEnd < 0)
                return;
            int unread = 0;
            if (::ioctl (queueReadEnd, FIONREAD, &unread) != 0)
                unread = 0;
            int pair[2];
            if (::socketpair (AF_LOCAL, SOCK_STREAM, 0, pair) != 0)
                return;
            ::dup2 (pair[0], queueWriteEnd);
            ::dup2 (pair[1], queueReadEnd);
            ::close (pair[0]);
            ::close (pair[1]);
            const unsigned char byte = 0xff;
            for (int i = 0; i < unread; ++i)
                [[maybe_unused]] auto written = ::write (queueWriteEnd, &byte, 1);
        }
    } // namespace

    std::vector<int> openUnixSockets()
    {
        std::vector<int> fds;
        if (auto* dir = ::opendir ("/proc/self/fd"))
        {
            const int own = ::dirfd (dir);
            while (auto* entry = ::readdir (dir))
            {
                const int fd = std::atoi (entry->d_name);
                struct stat st {};
                if (entry->d_name[0] == '.' || fd == own || ::fstat (fd, &st) != 0 || !S_ISSOCK (st.st_mode))
                    continue;
                int domain = 0;
                socklen_t size = sizeof (domain);
                if (::getsockopt (fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 && domain == AF_LOCAL)
                    fds.push_back (fd);
            }
            ::closedir (dir);
        }
        std::sort (fds.begin(), fds.end());
        return fds;
    }

    void noteMessageQueueSockets (const std::vector<int>& openBefore)
    {
        std::vector<int> opened;
        for (int fd : openUnixSockets())
            if (!std::binary_search (openBefore.begin(), openBefore.end(), fd))
                opened.push_back (fd);
        if (opened.size() == 2)
        {
            queueWriteEnd = opened[0];
            queueReadEnd = opened[1];
        }
    }

    int runInForkedChild (const std::function<int()>& body, int limitMs)
    {
        std::fflush (nullptr);
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            takePrivateMessageQueue();
            int result = 99;
            try
            {
                result = body();
            }
            catch (...)
            {
                result = 98;
            }
            std::fflush (nullptr);
            ::_exit (result);
        }
        if (pid < 0)
            return -2;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);
        for (;;)
        {
            int status = 0;
            const pid_t done = ::waitpid (pid, &status, WNOHANG);
            if (done == pid)
            {
                if (WIFEXITED (status))
                    return WEXITSTATUS (status);
                if (WIFSIGNALED (status))
                    return 128 + WTERMSIG (status);
                return -3;
            }
            if (std::chrono::steady_clock::now() >= end)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

#if defined(__SANITIZE_ADDRESS__)
    namespace
    {
        // Whether the runtime's own handler holds a fault signal. Read before main, before a test
        // installs the fault guard over it.
        bool asanHoldsAFaultSignal()
        {
            constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
            for (const int sig : faultSignals)
            {
                struct sigaction now {};
                if (sigaction (sig, nullptr, &now) != 0)
                    continue;
                const auto* handler = (now.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<void*> (now.sa_sigaction)
                                                                        : reinterpret_cast<void*> (now.sa_handler);
                Dl_info info {};
                if (handler != nullptr && dladdr (handler, &info) != 0 && info.dli_fname != nullptr
                    && std::strstr (info.dli_fname, "libasan") != nullptr)
                    return true;
            }
            return false;
        }

        const bool asanHeldFaultSignalsAtStart = asanHoldsAFaultSignal();
    } // namespace
#endif

    bool sanitizerOwnsFaultSignals()
    {
#if defined(__SANITIZE_THREAD__)
        return true;
#elif defined(__SANITIZE_ADDRESS__)
        return asanHeldFaultSignalsAtStart;
#elif defined(__has_feature)
  #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        // clang's runtime is linked into the program itself, so it cannot be told apart by module.
        return true;
  #else
        return false;
  #endif
#else
        return false;
#endif
    }
} // namespace testenv
