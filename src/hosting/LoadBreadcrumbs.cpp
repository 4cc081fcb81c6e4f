/*
 * Appends time-stamped text lines to one log file, opening and closing it for each line so that
 * nothing stays buffered in the process. Both writers hold the same process-wide mutex from
 * opening to closing. writeLoadBreadcrumb resolves the path once per run and may rotate the log at
 * that moment, while appendTaggedBreadcrumb resolves it on each call and leaves the size alone.
 * The time comes through a replaceable function pointer.
 */
#include "hosting/LoadBreadcrumbs.h"

#include "settings/AppSettings.h"
#include "settings/ShellFolders.h"

#include <atomic>
#include <mutex>

namespace quillotone
{
    namespace
    {
        juce::int64 systemClock()
        {
            return juce::Time::currentTimeMillis();
        }

        std::atomic<breadcrumbs::Clock> clock{systemClock};

        // Created on first use and never destroyed, so writers on other threads during static
        // destruction still find them.
        std::mutex& logLock()
        {
            static auto* m = new std::mutex();
            return *m;
        }

        // An empty path means that this run has not resolved it yet. Read and written only under
        // logLock().
        juce::File& logPath()
        {
            static auto* f = new juce::File();
            return *f;
        }

        // The caller holds logLock(). A log of exactly 2097152 bytes is kept; one byte more and it
        // is replaced.
        void resolveAndRotate (juce::File& path)
        {
            path = getLoadBreadcrumbsFile();
            path.getParentDirectory().createDirectory();
            if (path.existsAsFile() && path.getSize() > breadcrumbs::rotationLimitBytes)
                path.replaceWithText (juce::String (breadcrumbs::rotatedLine) + "\r\n", false, false, nullptr);
        }
    } // namespace

    juce::File getLoadBreadcrumbsFile()
    {
        return getAppDataFolder().getChildFile ("plugin_load_breadcrumbs.log");
    }

    void writeLoadBreadcrumb (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (logLock());
        auto& path = logPath();
        if (path == juce::File())
            resolveAndRotate (path);

        const auto now = clock.load()();
        // The milliseconds are padded to three digits: a time ending in 1007 ms prints ".007".
        auto line = juce::Time (now).formatted ("%H:%M:%S.") + juce::String (now % 1000).paddedLeft ('0', 3) + "  " +
                    text + "\n";
        // CR LF pairs shrink to LF first; expanding at once would turn them into CR CR LF.
        line = line.replace ("\r\n", "\n").replace ("\n", "\r\n");

        // Declared after the lock, so the stream is flushed and closed before the lock is
        // released.
        juce::FileOutputStream out (path);
        if (!out.openedOk())
            return;
        out.write (line.toRawUTF8(), line.getNumBytesAsUTF8());
    }

    void appendHostBreadcrumb (const juce::String& text) { appendTaggedBreadcrumb ("host", text); }

    void appendTaggedBreadcrumb (const char* tag, const juce::String& text)
    {
        // With no application-data folder the line is lost rather than written into whatever
        // folder the program happens to run in.
        if (getShellFolders().getApplicationDataFolder() == juce::File())
            return;
        const std::lock_guard<std::mutex> lock (logLock());
        const auto file = getLoadBreadcrumbsFile();
        file.getParentDirectory().createDirectory();
        auto line = juce::Time (clock.load()()).formatted ("%H:%M:%S") + "  [" + tag + "] " + text + "\n";
        line = line.replace ("\r\n", "\n").replace ("\n", "\r\n");
        juce::FileOutputStream out (file);
        if (out.openedOk())
            out.write (line.toRawUTF8(), line.getNumBytesAsUTF8());
    }

    namespace breadcrumbs
    {
        void setClock (Clock c) noexcept
        {
            // Null restores the system clock, so the writers can call the pointer unchecked.
            clock.store (c != nullptr ? c : systemClock);
        }

        void restartRun()
        {
            const std::lock_guard<std::mutex> lock (logLock());
            logPath() = juce::File();
        }
    } // namespace breadcrumbs
} // namespace quillotone
