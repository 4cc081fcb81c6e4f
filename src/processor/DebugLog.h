#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <mutex>

// The process-wide diagnostic log "mpe_record.log" that the audio block, the trigger engine, the
// recorder and the play engine write trace lines to. It is closed in normal use; a marker file on
// the desktop opens it ("MPE_RECORD_LOG") and another closes it ("MPE_RECORD_STOP"), so support can
// switch it without any setting. Writers test the open flag first and build their text only when
// the log is open, so a closed log costs one atomic byte load per line.
namespace quillotone
{
    class DebugLog
    {
    public:
        // Nanoseconds on a steady clock.
        using Clock = int64_t (*)() noexcept;

        static constexpr const char* startMarkerName = "MPE_RECORD_LOG";
        static constexpr const char* stopMarkerName = "MPE_RECORD_STOP";
        static constexpr const char* logFileName = "mpe_record.log";

        // The process-wide log, created closed on first use.
        static DebugLog& instance();

        // A separate log (tests); the process uses instance().
        explicit DebugLog (Clock clock = nullptr);
        ~DebugLog();

        bool isOpen() const noexcept { return open.load (std::memory_order_acquire) != 0; }

        // When open: the whole milliseconds since opening, "ms", two spaces, the text and a newline.
        void writeLine (const juce::String& text);
        // For callers that already hold the text: the same check, then writeLine.
        void logIfEnabled (const juce::String& text);
        // For writers on the audio thread: the line is built only while the log is open.
        template <typename BuildLine> void writeLazily (BuildLine&& build)
        {
            if (isOpen())
                writeLine (build());
        }

        // Opens the file (its folder is created when missing; the contents are replaced), restarts
        // the elapsed time at 0 and writes the start banner. False when the file cannot be opened.
        bool openLog (const juce::File& logFile);
        // Marks the log closed and writes the stop banner; the file stays open until the log goes.
        void closeLog();

        // The marker check of the editor's timer: a start marker (a file, not a folder) opens a
        // closed log, a stop marker closes an open one; each marker that acts is deleted.
        void pollMarkers (const juce::File& desktopFolder, const juce::File& logFile);

        // "Quillotone/mpe_record.log" in the application-data folder, and the desktop folder.
        static juce::File defaultLogFile();
        static juce::File defaultDesktopFolder();

    private:
        const Clock clock;
        std::atomic<uint8_t> open{0};
        std::mutex fileLock;
        std::ofstream stream;
        std::atomic<int64_t> startTimeNs{0};

        JUCE_DECLARE_NON_COPYABLE (DebugLog)
    };

    // The editor's 30 Hz timer calls this on every tick; it looks for the markers of the
    // process-wide log on the user's desktop at most once a second.
    // True when it looked (nowMs: the system's millisecond counter).
    bool pollDebugLogMarkers (juce::uint32 nowMs = juce::Time::getMillisecondCounter());
} // namespace quillotone
