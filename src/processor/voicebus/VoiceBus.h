#pragma once

#include "processor/voicebus/SharedMemorySegment.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quillotone
{
    // The shared layout of one voice bus: this header, then a ring of mono float samples. The same
    // bytes are read by the instrument and written by the Audio Send effect, possibly built at other
    // times, so every offset is fixed and checked below. Little-endian throughout.
    struct VoiceBusHeader
    {
        std::uint32_t magic;         // voiceBusMagic when the layout is this one; 0 = not set up yet
        std::uint32_t writePosition; // samples ever written, wrapping modulo 2^32
        std::uint32_t readPosition;  // samples ever consumed or skipped by the reader
        std::uint32_t reserved0;
        double writerSampleRate; // Hz
        std::uint64_t writerBlockCounter;
        std::uint64_t readerHeartbeat;
        std::uint64_t lastWriterToken;
        std::uint64_t lastReaderToken;
        std::uint8_t reserved1[64];
    };

    constexpr std::uint32_t voiceBusMagic = 0x51564232u;
    constexpr int voiceBusRingSamples = 32768;
    constexpr std::uint32_t voiceBusRingMask = 0x7FFF;
    constexpr std::size_t voiceBusHeaderBytes = 120;
    constexpr std::size_t voiceBusMappingBytes = voiceBusHeaderBytes + sizeof (float) * voiceBusRingSamples;
    constexpr int voiceBusCount = 8;
    constexpr const char* voiceBusNamePrefix = "QuillotoneVoiceBus_";
    // How long a foreign layout must stay idle before it is taken over.
    constexpr double voiceBusAbandonedAfterMs = 2000.0;

    static_assert (std::endian::native == std::endian::little, "the voice bus layout is little-endian");
    static_assert (sizeof (VoiceBusHeader) == voiceBusHeaderBytes);
    static_assert (offsetof (VoiceBusHeader, writePosition) == 4);
    static_assert (offsetof (VoiceBusHeader, readPosition) == 8);
    static_assert (offsetof (VoiceBusHeader, writerSampleRate) == 16);
    static_assert (offsetof (VoiceBusHeader, writerBlockCounter) == 24);
    static_assert (offsetof (VoiceBusHeader, readerHeartbeat) == 32);
    static_assert (offsetof (VoiceBusHeader, lastWriterToken) == 40);
    static_assert (offsetof (VoiceBusHeader, lastReaderToken) == 48);
    static_assert (offsetof (VoiceBusHeader, reserved1) == 56);
    static_assert (voiceBusMappingBytes == 131192);

    // The prefix endpoints use unless told otherwise: "QuillotoneVoiceBus_", or the value of
    // QUILLOTONE_VOICE_BUS_PREFIX when that is set to 1 to 64 letters, digits or underscores (test
    // programs point every processor at segments of their own this way).
    std::string defaultVoiceBusNamePrefix();

    // One side's endpoint of a voice bus. Open, close and the mismatch check run on the message
    // thread; read, write, available and flush on the audio thread, which the owner keeps from
    // running while it opens or closes (the view may change then).
    class VoiceBus
    {
    public:
        // The prefix names the segments ("QuillotoneVoiceBus_" + "A".."H"); tests pass their own.
        explicit VoiceBus (std::string namePrefix = defaultVoiceBusNamePrefix());
        ~VoiceBus() { close(); }
        VoiceBus (const VoiceBus&) = delete;
        VoiceBus& operator= (const VoiceBus&) = delete;

        static int clampBusIndex (int index) noexcept { return index < 0 ? 0 : (index > 7 ? 7 : index); }
        static std::string segmentName (const std::string& prefix, int busIndex);
        std::string segmentName (int busIndex) const { return segmentName (prefix, busIndex); }

        // Closes what is open, then creates or opens the bus of the clamped index. A bus nobody set
        // up (new, or magic 0) is zeroed and stamped; a foreign layout (another non-zero magic, or a
        // segment shorter than the layout) is left alone and flagged as mismatched.
        bool open (int busIndex);
        void close() noexcept;

        bool isOpen() const noexcept { return header != nullptr; }
        // The index as last passed to open (before clamping); -1 while closed.
        int getBusIndex() const noexcept { return busIndex; }
        bool isMismatched() const noexcept { return mismatch.load (std::memory_order_acquire) != 0; }
        std::uint64_t getToken() const noexcept { return token; }
        int getConflictCount() const noexcept { return conflicts.load(); }

        // Reader side (audio thread).
        std::uint32_t available() const noexcept;
        int read (float* destination, int count) noexcept;
        void flush() noexcept;
        std::uint64_t writerBlockCount() const noexcept;

        // Writer side (the Audio Send effect's audio thread): one block of mono samples.
        bool write (const float* samples, int count, double sampleRate) noexcept;

        // Mismatch recovery (message thread, about 30 times a second) with the current time in
        // milliseconds. While the foreign layout shows activity it stays; once the writer counter
        // and reader heartbeat have not moved for two seconds the bus is re-initialised. Returns
        // true while the bus is still mismatched.
        bool checkMismatch (double nowMs);

        // The raw header, for diagnostics and tests; null while closed or when the segment is too
        // short to hold one.
        VoiceBusHeader* getHeader() const noexcept { return isMismatched() ? nullptr : header; }

    private:
        void initialiseLayout() noexcept;
        std::uint64_t foreignActivity() const noexcept;

        std::string prefix;
        VoiceBusHeader* header = nullptr; // the view; for a short foreign segment only its start
        float* ring = nullptr;
        int busIndex = -1;
        std::uint64_t token = 0;
        std::atomic<int> conflicts{0};
        std::atomic<std::uint8_t> mismatch{0};
        std::uint64_t lastSeenActivity = ~std::uint64_t (0);
        double lastActivityTimeMs = 0.0;
        SharedMemorySegment segment;
    };
} // namespace quillotone
