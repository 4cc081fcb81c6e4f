/*
 * Queues trace lines in a fixed ring and lets a background thread move them into a file. writeLine
 * claims a ticket with a compare-and-swap, fills the slot for that ticket and publishes it through
 * the slot's sequence number; drainLocked reads the slots in ticket order and frees them. The
 * file, the stream and the read position are guarded by fileLock, which writers of lines do not
 * take. Opening, closing and destruction stop the background thread before they take that lock,
 * and marker files polled by a timer drive opening and closing.
 */
#include "processor/diagnostics/DebugLog.h"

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

    // Each slot starts with its own index as sequence, so slot 0 is free for ticket 0, slot 1 for
    // ticket 1 and so on. Relaxed stores suffice because no other thread can see the object yet.
    DebugLog::DebugLog (Clock c) : clock (c ? c : steadyNowNs)
    {
        for (uint32_t i = 0; i < (uint32_t)ringSlots; ++i)
            ring[i].sequence.store (i, std::memory_order_relaxed);
    }

    DebugLog::~DebugLog()
    {
        // New lines are refused first, so the drain below finds the last ones.
        open.store (0);
        // Joined before fileLock is taken: the thread's flush() needs that lock, so joining while
        // holding it would deadlock.
        stopWriter();
        const std::lock_guard<std::mutex> guard (fileLock);
        drainLocked();
        if (stream.is_open())
            stream.flush();
    }

    void DebugLog::writeLine (const char* text) noexcept
    {
        if (!isOpen() || text == nullptr)
            return;
        // Stamped before a ticket is claimed, so lines from competing threads can appear in the
        // file with slightly unordered times.
        const int64_t elapsedMs = (clock() - startTimeNs.load (std::memory_order_relaxed)) / 1000000;

        uint32_t ticket = writeTicket.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& slot = ring[ticket % (uint32_t)ringSlots];
            const uint32_t seq = slot.sequence.load (std::memory_order_acquire);
            // The signed difference stays correct when the 32-bit counters wrap. Take slot 5:
            // sequence 5 means free for ticket 5, 6 means filled, and 1029 means drained and free
            // for ticket 1029. If ticket 1029 still finds 6, the difference is -1023 and the ring
            // is full. A positive difference means another writer already took this ticket.
            const auto diff = (int32_t)(seq - ticket);
            if (diff == 0)
            {
                // On failure this reloads ticket with the current value, so the loop retries with
                // a fresh slot.
                if (writeTicket.compare_exchange_weak (ticket, ticket + 1, std::memory_order_relaxed))
                {
                    slot.elapsedMs = elapsedMs;
                    std::size_t n = 0;
                    while (n < (std::size_t)maxLineBytes && text[n] != 0)
                    {
                        slot.text[n] = text[n];
                        ++n;
                    }
                    slot.text[n] = 0;
                    // The release store publishes the time and text written above; the reader's
                    // acquire load of the sequence pairs with it.
                    slot.sequence.store (ticket + 1, std::memory_order_release);
                    return;
                }
            }
            else if (diff < 0)
            {
                dropped.fetch_add (1, std::memory_order_relaxed); // the writer thread is behind
                return;
            }
            else
                ticket = writeTicket.load (std::memory_order_relaxed);
        }
    }

    // The caller holds fileLock, since readTicket allows one reader at a time. Stops at the first
    // unpublished slot even if later ones are ready, which keeps the file in ticket order. With no
    // file open the lines are discarded but their slots are still freed.
    void DebugLog::drainLocked()
    {
        for (;;)
        {
            auto& slot = ring[readTicket % (uint32_t)ringSlots];
            if (slot.sequence.load (std::memory_order_acquire) != readTicket + 1)
                return;
            if (stream.is_open())
                stream << slot.elapsedMs << "ms  " << slot.text << '\n';
            slot.sequence.store (readTicket + (uint32_t)ringSlots, std::memory_order_release);
            ++readTicket;
        }
    }

    void DebugLog::flush()
    {
        const std::lock_guard<std::mutex> guard (fileLock);
        drainLocked();
        if (stream.is_open())
            stream.flush();
    }

    void DebugLog::startWriter()
    {
        const std::lock_guard<std::mutex> guard (writerLock);
        if (writer.joinable())
            return;
        // Set before the thread exists, or its loop could see false and end at once.
        writerRunning.store (true);
        writer = std::thread (
            [this]
            {
                while (writerRunning.load())
                {
                    flush();
                    std::this_thread::sleep_for (std::chrono::milliseconds (20));
                }
            });
    }

    // Returns once the thread has left its loop, which can take a 20 ms sleep. Lines queued after
    // its last flush remain in the ring, so callers drain afterwards. Calling it with no thread
    // running does nothing.
    void DebugLog::stopWriter()
    {
        const std::lock_guard<std::mutex> guard (writerLock);
        writerRunning.store (false);
        if (writer.joinable())
            writer.join();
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

        stopWriter();
        const std::lock_guard<std::mutex> guard (fileLock);
        drainLocked(); // lines of an earlier opening belong to the file being replaced
        if (stream.is_open())
            stream.close();
        // Clears error flags that an earlier failed open or write left on the stream.
        stream.clear();
        stream.open (logFile.getFullPathName().toStdString(), std::ios::out | std::ios::trunc);
        if (!stream.is_open())
            return false;

        // Stored before the release store of the open flag, so a writer that sees the log open
        // also sees the new start time.
        startTimeNs.store (clock(), std::memory_order_relaxed);
        stream << "=== MPE Record Log Started ===\n";
        stream.flush();
        open.store (1, std::memory_order_release);
        startWriter();
        return true;
    }

    void DebugLog::closeLog()
    {
        open.store (0, std::memory_order_release);
        stopWriter();
        const std::lock_guard<std::mutex> guard (fileLock);
        drainLocked();
        if (stream.is_open())
        {
            stream << "=== STOPPED ===\n";
            stream.flush();
        }
    }

    // Start is checked before stop, so with both markers present a closed log is opened and closed
    // again in one call. A start marker found while the log is open stays on the desktop until a
    // later poll finds the log closed.
    void DebugLog::pollMarkers (const juce::File& desktopFolder, const juce::File& logFile)
    {
        const auto startMarker = desktopFolder.getChildFile (startMarkerName);
        if (startMarker.existsAsFile() && !isOpen())
        {
            // Deleted before the attempt, so a file that cannot be opened is not retried on every
            // poll.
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

    bool pollDebugLogMarkers (juce::uint32 nowMs)
    {
        // The timer ticks 30 times a second; looking for the markers once a second is enough and
        // keeps two file lookups off most ticks.
        static std::atomic<juce::uint32> lastPoll{0};
        static std::atomic<bool> polledOnce{false};
        // The unsigned subtraction survives the counter's wrap: from 4294967000 to 704 it gives
        // 1000, which polls. polledOnce lets the first call through even when nowMs is still below
        // 1000.
        if (polledOnce.load() && nowMs - lastPoll.load() < 1000)
            return false;
        lastPoll.store (nowMs);
        polledOnce.store (true);
        DebugLog::instance().pollMarkers (DebugLog::defaultDesktopFolder(), DebugLog::defaultLogFile());
        return true;
    }

    void traceHostMidi (DebugLog& log, const juce::MidiBuffer& midi)
    {
        for (const auto meta : midi)
        {
            if (meta.numBytes < 2)
                continue;
            // The high nibble is the message type and the low nibble the channel: 0x93 gives 0x90
            // and channel 4.
            const int status = meta.data[0] & 0xF0;
            const int channel = (meta.data[0] & 0x0F) + 1;
            const int d1 = meta.data[1] & 0x7F;
            const int d2 = meta.numBytes > 2 ? meta.data[2] & 0x7F : 0;
            if (status == 0x90 || status == 0x80)
                log.writef ("RAW %s ch=%d note=%d vel=%d", status == 0x90 ? "ON " : "OFF", channel, d1, d2);
            else if (status == 0xE0)
                log.writef ("RAW BEND ch=%d val=%d", channel, d1 | (d2 << 7));
            else if (status == 0xD0)
                log.writef ("RAW PRESS ch=%d val=%d", channel, d1);
            else if (status == 0xB0 && d1 == 74)
                log.writef ("RAW SLIDE ch=%d val=%d", channel, d2);
        }
    }
} // namespace quillotone
