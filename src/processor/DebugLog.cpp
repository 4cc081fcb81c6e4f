/*
 * Keeps a text log that marker files on the desktop switch on and off. An editor tick goes through
 * the one-second gate to the marker check, which opens or closes the shared log. Writers read an
 * atomic flag first and take the file mutex only when it is set, so that mutex guards the stream
 * while the flag guards the cost.
 */
#include "processor/DebugLog.h"

#include <chrono>

namespace quillotone
{
    namespace
    {
        int64_t steadyNowNs() noexcept
        {
            return std::chrono::duration_cast<std::chrono::nanoseconds> (
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        }
    } // namespace

    DebugLog& DebugLog::instance()
    {
        // Built on the first call, thread-safe by the language's rule for local statics, and
        // destroyed at process exit, where the destructor flushes buffered lines.
        static DebugLog log;
        return log;
    }

    DebugLog::DebugLog (Clock c) : clock (c ? c : steadyNowNs) {}

    DebugLog::~DebugLog()
    {
        open.store (0);
        const std::lock_guard<std::mutex> guard (fileLock);
        if (stream.is_open())
            stream.flush();
    }

    void DebugLog::writeLine (const juce::String& text)
    {
        if (!isOpen())
            return;
        // Integer division drops the fraction: 2,750,000 ns after opening prints as 2ms.
        const int64_t elapsedMs = (clock() - startTimeNs.load (std::memory_order_relaxed)) / 1000000;
        const std::lock_guard<std::mutex> guard (fileLock);
        if (stream.is_open())
            stream << elapsedMs << "ms  " << text.toRawUTF8() << '\n';
    }

    void DebugLog::logIfEnabled (const juce::String& text)
    {
        if (isOpen())
            writeLine (text);
    }

    bool DebugLog::openLog (const juce::File& logFile)
    {
        if (!logFile.getParentDirectory().createDirectory())
            return false;

        const std::lock_guard<std::mutex> guard (fileLock);
        if (stream.is_open())
            stream.close();
        // Closing does not reset error flags, so those left by an earlier failure are cleared
        // before the stream is reused.
        stream.clear();
        stream.open (logFile.getFullPathName().toStdString(), std::ios::out | std::ios::trunc);
        if (!stream.is_open())
            return false;

        startTimeNs.store (clock(), std::memory_order_relaxed);
        stream << "=== MPE Record Log Started ===\n";
        stream.flush();
        // Published last: a writer that sees the flag through its acquire load also sees the new
        // start time, which is why that one can be relaxed.
        open.store (1, std::memory_order_release);
        return true;
    }

    void DebugLog::closeLog()
    {
        open.store (0, std::memory_order_release);
        const std::lock_guard<std::mutex> guard (fileLock);
        if (stream.is_open())
        {
            stream << "=== STOPPED ===\n";
            stream.flush();
        }
    }

    void DebugLog::pollMarkers (const juce::File& desktopFolder, const juce::File& logFile)
    {
        const auto startMarker = desktopFolder.getChildFile (startMarkerName);
        if (startMarker.existsAsFile() && !isOpen())
        {
            // Deleted before opening, so a failed open is not retried at every poll.
            startMarker.deleteFile();
            openLog (logFile);
        }

        // Checked after the start marker, so with both present a closed log opens and closes again
        // within one call.
        const auto stopMarker = desktopFolder.getChildFile (stopMarkerName);
        if (stopMarker.existsAsFile() && isOpen())
        {
            stopMarker.deleteFile();
            closeLog();
        }
    }

    juce::File DebugLog::defaultLogFile()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Quillotone")
            .getChildFile (logFileName);
    }

    juce::File DebugLog::defaultDesktopFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    }

    bool pollDebugLogMarkers (juce::uint32 nowMs)
    {
        // The timer ticks 30 times a second; looking for the markers once a second is enough and
        // keeps two file lookups off most ticks.
        static std::atomic<juce::uint32> lastPoll{0};
        static std::atomic<bool> polledOnce{false};
        // Unsigned subtraction survives the counter's wrap: from 4294967000 to 500 gives 796,
        // still too soon. The separate flag lets the first call through even when the counter is
        // below 1000.
        if (polledOnce.load() && nowMs - lastPoll.load() < 1000)
            return false;
        lastPoll.store (nowMs);
        polledOnce.store (true);
        DebugLog::instance().pollMarkers (DebugLog::defaultDesktopFolder(), DebugLog::defaultLogFile());
        return true;
    }
} // namespace quillotone
