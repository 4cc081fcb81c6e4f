#include "support/ForkedChild.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testenv
{
    int runInForkedChild (const std::function<int()>& body, int limitMs)
    {
        std::fflush (nullptr);
        const pid_t pid = ::fork();
        if (pid == 0)
        {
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

    bool underSanitizer()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        return true;
#elif defined(__has_feature)
  #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        return true;
  #else
        return false;
  #endif
#else
        return false;
#endif
    }
} // namespace testenv
