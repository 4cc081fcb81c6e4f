#include "support/TestEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace testenv
{
namespace
{
    std::filesystem::path makeRoot()
    {
        // Base the root on the real temp folder before anything replaces TMPDIR.
        const char* base = std::getenv ("TMPDIR");
        std::string pattern = std::string (base != nullptr && *base != 0 ? base : "/tmp") + "/quillotone-test-XXXXXX";
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create the test root folder");
        return pattern;
    }

    const std::filesystem::path& root()
    {
        static const std::filesystem::path r = makeRoot();
        return r;
    }

    std::vector<std::function<void()>>& afterEachTestSteps()
    {
        static std::vector<std::function<void()>> steps;
        return steps;
    }
} // namespace

void afterEachTest (std::function<void()> step) { afterEachTestSteps().push_back (std::move (step)); }

void runAfterEachTestSteps()
{
    for (auto& step : afterEachTestSteps())
        step();
}

const std::filesystem::path& homeFolder()
{
    static const std::filesystem::path h = [] {
        auto p = root() / "home";
        std::filesystem::create_directories (p);
        return p;
    }();
    return h;
}

const std::filesystem::path& tempFolder()
{
    static const std::filesystem::path t = [] {
        auto p = root() / "tmp";
        std::filesystem::create_directories (p);
        return p;
    }();
    return t;
}

std::filesystem::path makeTempSubfolder (const char* prefix)
{
    static std::atomic<int> counter { 0 };
    auto p = tempFolder() / (std::string (prefix) + "-" + std::to_string (++counter));
    std::filesystem::remove_all (p);
    std::filesystem::create_directories (p);
    return p;
}

void useFreshFolders()
{
    const auto home = homeFolder();
    const auto tmp = tempFolder();
    setenv ("HOME", home.c_str(), 1);
    setenv ("TMPDIR", tmp.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    writeStartingSettings();
}

void writeStartingSettings()
{
    // The first-run output-mode choice and the Help overlay that opens by itself would cover every
    // editor and program window the tests start: both are off in the fresh settings (their own
    // tests switch them on).
    const auto settings = homeFolder() / ".config" / "Quillotone";
    std::filesystem::create_directories (settings);
    std::ofstream (settings / "settings.json", std::ios::trunc)
        << "{\"showModeOnboarding\": false, \"showQuickStartOnOpen\": false}\n";
    // The standalone program keeps its last state (sketch, hosted synth, window) beside them and
    // restores it at start: a program starts as first installed unless a test writes one.
    std::error_code ignored;
    std::filesystem::remove (settings / "Quillotone.settings", ignored);
}

std::string processUniqueName (const char* tag)
{
    return std::string (tag) + "-" + std::to_string ((long) ::getpid());
}

const std::string& voiceBusPrefix()
{
    static const std::string prefix = "QtTestVoiceBus" + std::to_string ((long) ::getpid()) + "_";
    return prefix;
}

void useProcessEnvironment()
{
    setenv ("QUILLOTONE_VOICE_BUS_PREFIX", voiceBusPrefix().c_str(), 1);
    // The release notes do not cover the editor at its first start here or in a started program;
    // the tests of that start switch it back on.
    setenv ("QUILLOTONE_SUPPRESS_WHATS_NEW", "1", 1);
}

void usePrivateSharedMemoryFolder()
{
    if (::unshare (CLONE_NEWNS) != 0)
        return;
    // Mounts made here must not spread back to the machine's namespace.
    if (::mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return;
    ::mount ("quillotone-test-shm", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
}

void removeFreshFolders()
{
    if (std::getenv ("QUILLOTONE_KEEP_TEST_DIRS") != nullptr)
        return;
    std::error_code ec;
    std::filesystem::remove_all (root(), ec);
}
} // namespace testenv
