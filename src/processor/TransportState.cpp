#include "processor/TransportState.h"

#include <cmath>

namespace quillotone
{
    TransportState::WriteScope::WriteScope (TransportState& s) noexcept : state (s)
    {
        // The fields are then stored with release order (a plain store on this hardware, like the
        // relaxed one): a reader that loads one of them also sees this odd count afterwards. Order on
        // the operations themselves, not a fence, so that ThreadSanitizer can check it.
        state.counter.fetch_add (1, std::memory_order_relaxed);
    }

    TransportState::WriteScope::~WriteScope() noexcept
    {
        state.counter.fetch_add (1, std::memory_order_release);
    }

    void TransportState::WriteScope::setLoop (double start, double end) noexcept
    {
        state.loopStart.store (start, std::memory_order_release);
        state.loopEnd.store (end, std::memory_order_release);
    }

    void TransportState::WriteScope::setOverride (bool on, double start, double end) noexcept
    {
        state.overrideOn.store (on, std::memory_order_release);
        state.overrideStart.store (start, std::memory_order_release);
        state.overrideEnd.store (end, std::memory_order_release);
    }

    bool TransportState::setLoopWrapRange (double startBeat, double endBeat)
    {
        if (startBeat == loopStart.load (std::memory_order_relaxed) &&
            endBeat == loopEnd.load (std::memory_order_relaxed))
            return false;
        WriteScope w (*this);
        w.setLoop (startBeat, endBeat);
        return true;
    }

    bool TransportState::setRangeOverride (bool on, double startBeat, double endBeat)
    {
        if (on == overrideOn.load (std::memory_order_relaxed) &&
            startBeat == overrideStart.load (std::memory_order_relaxed) &&
            endBeat == overrideEnd.load (std::memory_order_relaxed))
            return false;
        WriteScope w (*this);
        w.setOverride (on, startBeat, endBeat);
        return true;
    }

    TransportBlock TransportState::getStoredValues() const noexcept
    {
        TransportBlock b;
        b.loopWrapStart = loopStart.load (std::memory_order_relaxed);
        b.loopEndEffective = loopEnd.load (std::memory_order_relaxed);
        b.rangeOverrideOn = overrideOn.load (std::memory_order_relaxed);
        b.rangeOverrideStart = overrideStart.load (std::memory_order_relaxed);
        b.rangeOverrideEnd = overrideEnd.load (std::memory_order_relaxed);
        return b;
    }

    TransportBlock TransportState::readTransportBlock() noexcept
    {
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            const auto before = counter.load (std::memory_order_acquire);
            if ((before & 1u) != 0)
                continue;

            // Acquire loads (plain loads on this hardware): the count read below is at least that
            // of any write whose field was seen.
            TransportBlock b;
            b.loopWrapStart = loopStart.load (std::memory_order_acquire);
            b.loopEndEffective = loopEnd.load (std::memory_order_acquire);
            b.rangeOverrideOn = overrideOn.load (std::memory_order_acquire);
            b.rangeOverrideStart = overrideStart.load (std::memory_order_acquire);
            b.rangeOverrideEnd = overrideEnd.load (std::memory_order_acquire);

            // A write that started meanwhile could have left a mix of old and new fields (a loop
            // start from one range with the end of another); such a read counts as a failed look.
            if (counter.load (std::memory_order_relaxed) != before)
                continue;

            lastGood = b;
            return b;
        }
        return lastGood;
    }

    uint32_t packHostTimeSignature (int numerator, int denominator) noexcept
    {
        if (!isValidTimeSignature (numerator, (uint32_t)juce::jmax (0, denominator)))
            return 0;
        return packTimeSignature (numerator, denominator);
    }

    double beatsPerBar (uint32_t packed) noexcept
    {
        const int num = timeSignatureNumerator (packed);
        const int den = timeSignatureDenominator (packed);
        if (num <= 0 || den <= 0)
            return 4.0;
        return ::beatsPerBar (num, den);
    }

    double wrapBeat (double beat, double advance, double loopEnd, double loopStart) noexcept
    {
        if (loopEnd <= 1.0e-6 || loopEnd > beat)
            return beat + advance;

        double length = loopEnd - loopStart;
        if (length <= 1.0e-6)
        {
            length = loopEnd;
            loopStart = 0.0;
        }
        return loopStart + std::fmod (beat - loopEnd, length) + advance;
    }

    int effectivePitchBendRange (int overrideRange, int outputMode, int monoBendRange, int mpeBendRange) noexcept
    {
        int range = overrideRange > 0 ? overrideRange : (outputMode == 1 ? monoBendRange : mpeBendRange);
        return range < 1 ? 48 : range;
    }

    juce::Optional<juce::AudioPlayHead::PositionInfo> QuillotonePlayHead::getPosition() const
    {
        PositionInfo info;
        info.setPpqPosition (position);
        info.setBpm (tempo);
        info.setTimeInSamples (0);
        info.setTimeInSeconds (0.0);
        info.setIsPlaying (playing != 0);
        return info;
    }

    StageTimer::StageTimer (float* meterToUse, bool enabledFlag) noexcept
        : meter (meterToUse), enabled (enabledFlag && meterToUse != nullptr),
          startMs (enabled ? juce::Time::getMillisecondCounterHiRes() : 0.0)
    {
    }

    StageTimer::~StageTimer() noexcept
    {
        if (enabled)
        {
            const auto elapsed = (float)(juce::Time::getMillisecondCounterHiRes() - startMs);
            *meter = juce::jmax (*meter * 0.995f, elapsed);
        }
    }
} // namespace quillotone
