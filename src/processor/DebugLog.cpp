#include "processor/DebugLog.h"

#include <juce_audio_basics/juce_audio_basics.h>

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
        stream.clear();
        stream.open (logFile.getFullPathName().toStdString(), std::ios::out | std::ios::trunc);
        if (!stream.is_open())
            return false;

        startTimeNs.store (clock(), std::memory_order_relaxed);
        stream << "=== MPE Record Log Started ===\n";
        stream.flush();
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
            startMarker.deleteFile();
            openLog (logFile);
        }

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

    void pollDebugLogMarkers()
    {
        DebugLog::instance().pollMarkers (DebugLog::defaultDesktopFolder(), DebugLog::defaultLogFile());
    }

    void traceHostMidi (DebugLog& log, const juce::MidiBuffer& midi)
    {
        for (const auto meta : midi)
        {
            if (meta.numBytes < 2)
                continue;
            const int status = meta.data[0] & 0xF0;
            const int channel = (meta.data[0] & 0x0F) + 1;
            const int d1 = meta.data[1] & 0x7F;
            const int d2 = meta.numBytes > 2 ? meta.data[2] & 0x7F : 0;
            juce::String line;
            if (status == 0x90 || status == 0x80)
                line << "RAW " << (status == 0x90 ? "ON " : "OFF") << " ch=" << channel << " note=" << d1
                     << " vel=" << d2;
            else if (status == 0xE0)
                line << "RAW BEND ch=" << channel << " val=" << (d1 | (d2 << 7));
            else if (status == 0xD0)
                line << "RAW PRESS ch=" << channel << " val=" << d1;
            else if (status == 0xB0 && d1 == 74)
                line << "RAW SLIDE ch=" << channel << " val=" << d2;
            else
                continue;
            log.writeLine (line);
        }
    }
} // namespace quillotone
