/*
 * The steps that refresh a scope's CaptureState from the processor's rings and the notes being
 * followed. captureRings has to run before measurePeak and windowRms, since both read the copies
 * and the write position it leaves. The lock functions set the mode and note that
 * updateLiveFrequency and displayFrequency then act on.
 */
#include "pianoroll/scope/ScopeCapture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quillotone::scope
{
    bool lockToNote (CaptureState& s, int noteId, int noteNumber)
    {
        if (!s.pickPending)
            return false;
        s.lockedNoteId = noteId;
        s.lockedNoteNumber = noteNumber;
        // Equal temperament from A4: number 69 gives 440 Hz, 81 gives 880 Hz.
        s.lockedNoteHz = (float) (440.0 * std::pow (2.0, (noteNumber - 69) / 12.0));
        s.pickPending = false;
        s.mode = TriggerMode::midi;
        return true;
    }

    bool completePick (CaptureState& s, const std::function<std::pair<int, int>()>& pickedNote)
    {
        if (!s.pickPending || !pickedNote)
            return false;
        const auto [id, number] = pickedNote();
        // An id of -1 stops before the lock, so the pick stays pending and the next call asks
        // again.
        return id >= 0 && lockToNote (s, id, number);
    }

    void updateLiveFrequency (CaptureState& s, const std::function<float (int)>& noteFrequency, float lastNoteHz)
    {
        const bool locked = s.mode == TriggerMode::midi && s.lockedNoteId >= 0 && noteFrequency;
        const float hz = locked ? noteFrequency (s.lockedNoteId) : lastNoteHz;
        // A locked note that reports 0 fails this test, so the last good frequency stays.
        if (hz > 20.0f)
            s.liveHz = hz;
    }

    void captureRings (CaptureState& s, const float* left, const float* right, int writePosition)
    {
        // The audio thread writes as this reads; a display takes the newest samples as they stand.
        for (int i = 0; i < ringSize; ++i)
            s.left[(size_t) i] = std::atomic_ref<const float> (left[i]).load (std::memory_order_relaxed);
        // Without a right channel the right copy keeps its old contents, so measurePeak should be
        // asked for both only when one was given.
        if (right != nullptr)
            for (int i = 0; i < ringSize; ++i)
                s.right[(size_t) i] = std::atomic_ref<const float> (right[i]).load (std::memory_order_relaxed);
        s.writePosition = wrap (writePosition);
        // The first capture seeds the clock with the position itself, so the clock modulo 16384
        // equals the write position from then on. Later, going from 16000 to 100 adds wrap
        // (-15900) = 484.
        if (s.lastWritePosition < 0)
            s.sampleClock = s.writePosition;
        else
            s.sampleClock += wrap (s.writePosition - s.lastWritePosition); // a wrapped ring counts as less
        s.lastWritePosition = s.writePosition;
    }

    void measurePeak (CaptureState& s, bool bothChannels)
    {
        float peak = 0.0f;
        // Starts at 1 because the write position is the slot to be filled next; the newest sample
        // lies just before it.
        for (int k = 1; k <= peakSpan; ++k)
        {
            const auto at = (size_t) wrap (s.writePosition - k);
            peak = std::max (peak, std::abs (s.left[at]));
            if (bothChannels)
                peak = std::max (peak, std::abs (s.right[at]));
        }
        s.peak = peak;
        s.silentTicks = peak < 0.0001f ? s.silentTicks + 1 : 0;
    }

    void followFrequency (CaptureState& s, float sourceHz)
    {
        // Without a source, 440 Hz fades for 83 calls before it drops under 15 Hz and becomes 0.
        s.followedHz = sourceHz > 20.0f ? sourceHz : s.followedHz * 0.96f;
        if (s.followedHz < 15.0f)
            s.followedHz = 0.0f;
    }

    float displayFrequency (const CaptureState& s)
    {
        switch (s.mode)
        {
            case TriggerMode::follow: return s.followedHz;
            // The locked note's nominal frequency stands in until a live one has arrived.
            case TriggerMode::midi: return s.liveHz > 20.0f ? s.liveHz : s.lockedNoteHz;
            case TriggerMode::snap:
            case TriggerMode::free: break;
        }
        return 0.0f;
    }

    float windowRms (const CaptureState& s, float start, float length)
    {
        const int n = std::max (1, (int) length);
        const int from = (int) start;
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double v = s.left[(size_t) wrap (from + i)];
            sum += v * v;
        }
        return (float) std::sqrt (sum / n);
    }
} // namespace quillotone::scope
