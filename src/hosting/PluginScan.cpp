/*
 * Turns one plug-in file into JUCE descriptions, either through a child process or inside this
 * one. findScanProgram and scanTimeoutMs supply the arguments for scanInChildProcess; the XML that
 * runScanProgram writes is what the parent parses, and it weighs that text together with the exit
 * status to choose one Outcome. findTypesGuarded does the lookup in-process under the fault guard.
 * None of these functions takes a ScanClaim itself, so a caller that must not overlap another scan
 * of the same path has to hold one around the call. Claims share one process-wide set of paths.
 */
#include "hosting/PluginScan.h"

#include "hosting/FaultGuard.h"
#include "settings/SafeFiles.h"

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quillotone::pluginscan
{
    namespace
    {
        struct ActiveScans
        {
            std::mutex lock;
            std::condition_variable changed;
            std::set<juce::String> paths;
        };

        // Allocated on first use and never deleted, so a claim released while static objects are
        // being destroyed still finds a live mutex and set.
        ActiveScans& activeScans()
        {
            static auto* scans = new ActiveScans();
            return *scans;
        }

        const char* programName = "quillotone-plugin-scan";

        // Text that does not parse leaves found untouched. A PLUGIN element that loadFromXml
        // refuses is skipped without dropping its neighbours.
        void parseDescriptions (const juce::String& text, juce::OwnedArray<juce::PluginDescription>& found)
        {
            const auto xml = safefiles::parseXml (text);
            if (xml == nullptr)
                return;
            for (auto* child : xml->getChildWithTagNameIterator ("PLUGIN"))
            {
                auto d = std::make_unique<juce::PluginDescription>();
                if (d->loadFromXml (*child))
                    found.add (d.release());
            }
        }
    } // namespace

    ScanClaim::ScanClaim (const juce::String& p) : path (p)
    {
        auto& scans = activeScans();
        std::unique_lock<std::mutex> guard (scans.lock);
        // The test is repeated after each wake-up, because the wake-up may concern another path or
        // a second waiter may have taken this one first. A thread must not claim a path it already
        // holds: it would wait for itself.
        while (scans.paths.count (path) > 0)
        {
            waited = true;
            scans.changed.wait (guard);
        }
        scans.paths.insert (path);
    }

    ScanClaim::~ScanClaim()
    {
        auto& scans = activeScans();
        {
            const std::lock_guard<std::mutex> guard (scans.lock);
            scans.paths.erase (path);
        }
        // One condition serves all paths, so waking a single waiter could pick one whose path is
        // still busy and leave the right one asleep.
        scans.changed.notify_all();
    }

    // The answer is a snapshot: the path may be claimed or released as soon as the lock is gone.
    bool ScanClaim::isActive (const juce::String& path)
    {
        auto& scans = activeScans();
        const std::lock_guard<std::mutex> guard (scans.lock);
        return scans.paths.count (path) > 0;
    }

    juce::File findScanProgram()
    {
        // Once the variable is set its answer is final: a relative path or a missing file gives a
        // null file, with no fallback to the program beside the module.
        if (const char* pointed = std::getenv ("QUILLOTONE_PLUGIN_SCAN_PROGRAM"))
        {
            const juce::String text (pointed);
            if (text.isEmpty() || text == "none" || !juce::File::isAbsolutePath (text))
                return {};
            const juce::File file (text);
            return file.existsAsFile() ? file : juce::File();
        }
        // dladdr names the module that contains this very function, which may be a shared library
        // rather than the host executable. Its path can be relative, hence the resolution against
        // the working directory; an absolute one passes through getChildFile unchanged.
        Dl_info info{};
        if (dladdr ((const void*)&findScanProgram, &info) == 0 || info.dli_fname == nullptr)
            return {};
        const auto self = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (info.dli_fname));
        const auto program = self.getParentDirectory().getChildFile (programName);
        return program.existsAsFile() ? program : juce::File();
    }

    int scanTimeoutMs()
    {
        // atoi gives 0 for text without a leading number, so "abc", "0" and "-5" all end at the
        // default, while "1500" gives 1500.
        if (const char* text = std::getenv ("QUILLOTONE_PLUGIN_SCAN_TIMEOUT_MS"))
            if (const int ms = std::atoi (text); ms > 0)
                return ms;
        return 20000;
    }

    Result scanInChildProcess (const juce::File& program, const juce::String& path, int timeoutMs)
    {
        Result result;
        int pipeEnds[2];
        if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
            return result;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // Both pipe ends close at exec, but the dup2 copy does not inherit that flag, so the child
        // keeps the pipe as its standard output and nothing else of it.
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
        const std::string programPath = program.getFullPathName().toStdString();
        const std::string pluginPath = path.toStdString();
        char* argv[] = {const_cast<char*> (programPath.c_str()), const_cast<char*> (pluginPath.c_str()), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawn (&pid, programPath.c_str(), &actions, nullptr, argv, environ);
        // The parent drops its own write end as well: while it stayed open, read would never
        // report the end of the output.
        posix_spawn_file_actions_destroy (&actions);
        ::close (pipeEnds[1]);
        if (spawned != 0)
        {
            ::close (pipeEnds[0]);
            return result;
        }

        // Reading and waiting for the exit share this one deadline, so a child that closes its
        // output late has less time left to exit.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        const auto remaining = [&] { return (int)juce::jmax (0.0, deadline - juce::Time::getMillisecondCounterHiRes()); };
        juce::MemoryOutputStream output;
        bool timedOut = false;
        for (;;)
        {
            pollfd p{pipeEnds[0], POLLIN, 0};
            // Waits in slices of 1 to 100 ms: with 5000 ms left it polls for 100, with 40 left for
            // 40.
            const int ready = ::poll (&p, 1, juce::jmin (100, juce::jmax (1, remaining())));
            if (ready > 0)
            {
                char chunk[4096];
                const auto n = ::read (pipeEnds[0], chunk, sizeof (chunk));
                // Zero is the end of the output and a negative value a read error; both end the
                // reading, and the exit status is still collected below.
                if (n <= 0)
                    break;
                output.write (chunk, (size_t)n);
            }
            if (remaining() <= 0)
            {
                timedOut = true;
                break;
            }
        }
        ::close (pipeEnds[0]);

        int status = 0;
        for (;;)
        {
            const pid_t done = ::waitpid (pid, &status, timedOut ? WNOHANG : WNOHANG);
            if (done == pid)
                break;
            // The child may have closed its output and kept running. After SIGKILL the blocking
            // waitpid collects it, so no zombie process stays behind.
            if (timedOut || remaining() <= 0)
            {
                timedOut = true;
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        // Output read before the limit is dropped, since it may be cut off in mid-document.
        if (timedOut)
        {
            result.outcome = Outcome::timedOut;
            return result;
        }
        if (WIFSIGNALED (status))
        {
            result.outcome = Outcome::crashed;
            result.signal = WTERMSIG (status);
            return result;
        }
        // Exit code 0 with descriptions is found; 0 without, or 2, is nothingFound; another code,
        // such as 1, is failed even if descriptions were parsed.
        const int code = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        parseDescriptions (output.toString(), result.found);
        if (code == 0 && !result.found.isEmpty())
            result.outcome = Outcome::found;
        else if (code == 2 || (code == 0 && result.found.isEmpty()))
            result.outcome = Outcome::nothingFound;
        else
            result.outcome = Outcome::failed;
        return result;
    }

    bool findTypesGuarded (juce::AudioPluginFormat& format, const juce::String& path,
                           juce::OwnedArray<juce::PluginDescription>& found)
    {
        faultguard::prepare();
        bool threw = false;
        const bool returned = faultguard::call (
            [&]
            {
                // The exception is caught inside the guarded call, so it does not unwind through
                // faultguard::call. found may already hold entries when the result is false.
                try
                {
                    format.findAllTypesForFile (found, path);
                }
                catch (...)
                {
                    threw = true;
                }
            },
            faultguard::allFaults);
        return returned && !threw && !found.isEmpty();
    }

    // Runs the format without a guard: a crash here ends the process, which scanInChildProcess
    // reports as a signal. An empty result still writes a PLUGINS document.
    int runScanProgram (const juce::String& path, juce::OutputStream& out)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        if (format.fileMightContainThisPluginType (path))
            format.findAllTypesForFile (found, path);
        juce::XmlElement all ("PLUGINS");
        for (auto* d : found)
            all.addChildElement (d->createXml().release());
        out << all.toString();
        out.flush();
        return found.isEmpty() ? 2 : 0;
    }

    std::optional<juce::PluginDescription> firstDescriptionIn (juce::AudioPluginFormatManager& formats,
                                                               const juce::String& file)
    {
        for (auto* format : formats.getFormats())
        {
            if (!format->fileMightContainThisPluginType (file))
                continue;
            juce::OwnedArray<juce::PluginDescription> types;
            format->findAllTypesForFile (types, file);
            // Returned as a copy, because types deletes its descriptions on leaving the loop body.
            if (!types.isEmpty())
                return *types[0];
        }
        return std::nullopt;
    }
} // namespace quillotone::pluginscan
