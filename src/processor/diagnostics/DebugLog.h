#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

namespace juce
{
    class MidiBuffer;
}

// The process-wide diagnostic log "mpe_record.log" that the audio block, the trigger engine, the
// recorder and the play engine write trace lines to. It is closed in normal use; a marker file on
// the desktop opens it ("MPE_RECORD_LOG") and another closes it ("MPE_RECORD_STOP"), so support can
// switch it without any setting. Writers test the open flag first and build their text only when
// the log is open, so a closed log costs one atomic byte load per line.
//
// Lines are stamped when written and queued in a fixed ring; a writer thread of the log's own
// puts them into the file, so a writer on the audio thread never touches the file, waits or
// allocates (use writeLine with a char pointer or writef there). A full ring drops the line and
// counts it.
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

        static constexpr int maxLineBytes = 191;
        static constexpr int ringSlots = 1024;

        // When open: the whole milliseconds since opening, "ms", two spaces, the text and a newline.
        // Longer lines are cut at maxLineBytes. Any thread; never waits or allocates.
        void writeLine (const char* text) noexcept;
        void writeLine (const juce::String& text) noexcept { writeLine (text.toRawUTF8()); }
        // printf-style line, formatted on the stack only while the log is open (audio-thread safe).
        template <typename... Args> void writef (const char* format, Args... args) noexcept
        {
            if (!isOpen())
                return;
            char line[maxLineBytes + 1];
            std::snprintf (line, sizeof (line), format, args...);
            writeLine (static_cast<const char*> (line));
        }
        // For callers that already hold the text: the same check, then writeLine.
        void logIfEnabled (const juce::String& text);
        // For message-thread writers whose text is costly: built only while the log is open. The
        // text is a juce::String, so the audio thread uses writef instead.
        template <typename BuildLine> void writeLazily (BuildLine&& build)
        {
            if (isOpen())
                writeLine (build());
        }
        // Puts every queued line into the file now (tests and the stop banner).
        void flush();
        uint32_t droppedLines() const noexcept { return dropped.load(); }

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
        struct Slot
        {
            std::atomic<uint32_t> sequence{0};
            int64_t elapsedMs = 0;
            char text[maxLineBytes + 1] = {};
        };

        void drainLocked();
        void startWriter();
        void stopWriter();

        const Clock clock;
        std::atomic<uint8_t> open{0};
        std::mutex fileLock; // the writer thread's and the message thread's, never the audio thread's
        std::ofstream stream;
        std::atomic<int64_t> startTimeNs{0};

        // Bounded multi-producer queue: a slot is free for ticket t when its sequence is t, and
        // holds a line for the reader when it is t + 1.
        std::array<Slot, ringSlots> ring; // in the object: the process log needs no heap on first use
        std::atomic<uint32_t> writeTicket{0};
        uint32_t readTicket = 0; // under fileLock
        std::atomic<uint32_t> dropped{0};

        std::mutex writerLock;
        std::thread writer;
        std::atomic<bool> writerRunning{false};

        JUCE_DECLARE_NON_COPYABLE (DebugLog)
    };

    // The editor's 30 Hz timer calls this on every tick; it looks for the markers of the
    // process-wide log on the user's desktop at most once a second.
    // True when it looked (nowMs: the system's millisecond counter).
    bool pollDebugLogMarkers (juce::uint32 nowMs = juce::Time::getMillisecondCounter());

    // The audio block's trace of the MIDI it was handed: one line per note-on or note-off ("RAW ON",
    // "RAW OFF" with channel, note and velocity), pitch bend ("RAW BEND"), channel pressure ("RAW
    // PRESS") and controller 74 ("RAW SLIDE"); nothing else. One flag load while the log is closed.
    void traceHostMidi (DebugLog& log, const juce::MidiBuffer& midi);
    inline void traceHostMidi (const juce::MidiBuffer& midi)
    {
        auto& log = DebugLog::instance();
        if (log.isOpen())
            traceHostMidi (log, midi);
    }
} // namespace quillotone
