#include "processor/voicebus/VoiceBus.h"

#include "processor/voicebus/VoiceBusLetter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>

namespace quillotone
{
    namespace
    {
        template <typename T> std::atomic_ref<T> field (T& value) noexcept
        {
            return std::atomic_ref<T> (value);
        }

        std::uint64_t drawToken()
        {
            std::random_device device;
            std::uint64_t t = 0;
            while (t == 0)
                t = (std::uint64_t (device()) << 32) ^ std::uint64_t (device());
            return t;
        }

        // Offsets of the two activity counters, to read them from a short foreign segment.
        constexpr std::size_t activityEnd = offsetof (VoiceBusHeader, readerHeartbeat) + sizeof (std::uint64_t);
    } // namespace

    std::string defaultVoiceBusNamePrefix()
    {
        if (const char* env = std::getenv ("QUILLOTONE_VOICE_BUS_PREFIX"))
        {
            const std::string text (env);
            const bool plain = !text.empty() && text.size() <= 64
                               && std::all_of (text.begin(), text.end(),
                                               [] (char c) { return std::isalnum ((unsigned char)c) || c == '_'; });
            if (plain)
                return text;
        }
        return voiceBusNamePrefix;
    }

    VoiceBus::VoiceBus (std::string namePrefix) : prefix (std::move (namePrefix)), token (drawToken()) {}

    std::string VoiceBus::segmentName (const std::string& prefix, int index)
    {
        return prefix + voiceBusLetter (index);
    }

    bool VoiceBus::open (int index)
    {
        close();
        const auto result = segment.open (segmentName (index), voiceBusMappingBytes);
        if (result == SharedMemorySegment::OpenResult::failed)
            return false;

        header = static_cast<VoiceBusHeader*> (segment.data());
        const bool fullLength = segment.mappedSize() >= voiceBusMappingBytes;
        ring =
            fullLength ? reinterpret_cast<float*> (static_cast<char*> (segment.data()) + voiceBusHeaderBytes) : nullptr;

        const std::uint32_t magic =
            segment.mappedSize() >= sizeof (std::uint32_t) ? field (header->magic).load (std::memory_order_acquire) : 0;

        if (result == SharedMemorySegment::OpenResult::existing && (!fullLength || magic != 0))
        {
            if (!fullLength || magic != voiceBusMagic)
            {
                // Another layout (an older or newer build, or a segment too short for ours): leave
                // its memory alone until the recovery finds it abandoned.
                mismatch.store (1, std::memory_order_release);
                lastSeenActivity = ~std::uint64_t (0);
                lastActivityTimeMs = 0.0;
            }
        }
        else
        {
            initialiseLayout();
        }
        busIndex = index;
        return true;
    }

    void VoiceBus::initialiseLayout() noexcept
    {
        std::memset (segment.data(), 0, voiceBusMappingBytes);
        field (header->magic).exchange (voiceBusMagic, std::memory_order_acq_rel);
    }

    void VoiceBus::close() noexcept
    {
        segment.close();
        header = nullptr;
        ring = nullptr;
        busIndex = -1;
    }

    std::uint32_t VoiceBus::available() const noexcept
    {
        if (isMismatched() || header == nullptr)
            return 0;
        const auto w = field (header->writePosition).load (std::memory_order_acquire);
        const auto r = field (header->readPosition).load (std::memory_order_relaxed);
        return std::min<std::uint32_t> (w - r, (std::uint32_t)voiceBusRingSamples);
    }

    int VoiceBus::read (float* destination, int count) noexcept
    {
        if (isMismatched() || header == nullptr || destination == nullptr || count < 1)
            return 0;

        const auto other = field (header->lastReaderToken).load (std::memory_order_relaxed);
        if (other != 0 && other != token)
            conflicts.fetch_add (1);
        field (header->lastReaderToken).store (token, std::memory_order_relaxed);
        field (header->readerHeartbeat).fetch_add (1, std::memory_order_relaxed);

        const std::uint32_t w = field (header->writePosition).load (std::memory_order_acquire);
        std::uint32_t r = field (header->readPosition).load (std::memory_order_relaxed);
        std::uint32_t unread = w - r;
        if (unread > (std::uint32_t)voiceBusRingSamples)
        {
            // Lapped by the writer: the oldest samples are gone, keep the newest full ring.
            r = w - (std::uint32_t)voiceBusRingSamples;
            unread = (std::uint32_t)voiceBusRingSamples;
        }
        const int n = (int)std::min<std::uint32_t> ((std::uint32_t)count, unread);
        const std::uint32_t start = r & voiceBusRingMask;
        const int firstRun = std::min (n, voiceBusRingSamples - (int)start);
        std::memcpy (destination, ring + start, sizeof (float) * (std::size_t)firstRun);
        if (n > firstRun)
            std::memcpy (destination + firstRun, ring, sizeof (float) * (std::size_t) (n - firstRun));
        field (header->readPosition).store (r + (std::uint32_t)n, std::memory_order_release);
        return n;
    }

    void VoiceBus::flush() noexcept
    {
        if (isMismatched() || header == nullptr)
            return;
        field (header->readPosition)
            .store (field (header->writePosition).load (std::memory_order_acquire), std::memory_order_release);
    }

    std::uint64_t VoiceBus::writerBlockCount() const noexcept
    {
        // The mismatch check tests the flag first: while it is set the recovery may remap the view.
        if (isMismatched() || header == nullptr)
            return 0;
        return field (header->writerBlockCounter).load (std::memory_order_acquire);
    }

    bool VoiceBus::write (const float* samples, int count, double sampleRate) noexcept
    {
        if (isMismatched() || header == nullptr || samples == nullptr || count < 0)
            return false;

        const auto other = field (header->lastWriterToken).load (std::memory_order_relaxed);
        if (other != 0 && other != token)
            conflicts.fetch_add (1);
        field (header->lastWriterToken).store (token, std::memory_order_relaxed);
        field (header->writerSampleRate).store (sampleRate, std::memory_order_relaxed);
        field (header->writerBlockCounter).fetch_add (1, std::memory_order_acq_rel);

        // More than a ring's worth in one call: only the newest ring's worth can survive anyway.
        const std::uint32_t w = field (header->writePosition).load (std::memory_order_relaxed);
        for (int i = 0; i < count; ++i)
            ring[(w + (std::uint32_t)i) & voiceBusRingMask] = samples[i];
        // Published only after the samples, so a reader never sees a position ahead of its data.
        field (header->writePosition).store (w + (std::uint32_t)count, std::memory_order_release);
        return true;
    }

    std::uint64_t VoiceBus::foreignActivity() const noexcept
    {
        if (header == nullptr || segment.mappedSize() < activityEnd)
            return 0;
        return field (header->writerBlockCounter).load (std::memory_order_acquire) +
               field (header->readerHeartbeat).load (std::memory_order_acquire);
    }

    bool VoiceBus::checkMismatch (double nowMs)
    {
        if (!isMismatched())
            return false;
        if (header == nullptr)
            return true;

        const auto activity = foreignActivity();
        if (activity != lastSeenActivity)
        {
            lastSeenActivity = activity;
            lastActivityTimeMs = nowMs;
            return true;
        }
        if (nowMs - lastActivityTimeMs < voiceBusAbandonedAfterMs)
            return true;

        // Abandoned: take the segment over with our layout (growing a short one first).
        if (segment.mappedSize() < voiceBusMappingBytes)
        {
            if (!segment.growTo (voiceBusMappingBytes))
                return true;
            header = static_cast<VoiceBusHeader*> (segment.data());
            ring = reinterpret_cast<float*> (static_cast<char*> (segment.data()) + voiceBusHeaderBytes);
        }
        initialiseLayout();
        mismatch.store (0, std::memory_order_release);
        return false;
    }
} // namespace quillotone
