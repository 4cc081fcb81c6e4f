#pragma once

#include "model/TimeSignature.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace quillotone
{
    // The loop and range values the message thread sets for the audio thread.
    struct TransportBlock
    {
        double loopWrapStart = 0.0;
        double loopEndEffective = 16.0;
        bool rangeOverrideOn = false;
        double rangeOverrideStart = 0.0;
        double rangeOverrideEnd = 0.0;

        bool operator== (const TransportBlock&) const = default;
    };

    // Publishes a TransportBlock behind a sequence counter that is odd while a write is in
    // progress. The writers run on the message thread only; the audio thread never waits: it takes
    // up to four looks and otherwise keeps its last good copy.
    class TransportState
    {
    public:
        // Returns false (and leaves the counter alone) when nothing changed.
        bool setLoopWrapRange (double startBeat, double endBeat);
        bool setRangeOverride (bool on, double startBeat, double endBeat);

        // Audio thread.
        TransportBlock readTransportBlock() noexcept;

        uint32_t getSequenceCounter() const noexcept { return counter.load (std::memory_order_acquire); }
        TransportBlock getStoredValues() const noexcept; // message thread: the values last written

        // One write of the protocol. The set functions use it; a scope held open stands for a
        // writer that was preempted between its two counter steps.
        class WriteScope
        {
        public:
            explicit WriteScope (TransportState& s) noexcept;
            ~WriteScope() noexcept;
            void setLoop (double start, double end) noexcept;
            void setOverride (bool on, double start, double end) noexcept;

        private:
            TransportState& state;
            JUCE_DECLARE_NON_COPYABLE (WriteScope)
        };

    private:
        std::atomic<uint32_t> counter{0};
        std::atomic<double> loopStart{0.0}, loopEnd{16.0};
        std::atomic<bool> overrideOn{false};
        std::atomic<double> overrideStart{0.0}, overrideEnd{0.0};
        TransportBlock lastGood; // audio thread only
    };

    // Time signature packed as numerator (high 16 bits) and denominator (low 16 bits), the same word
    // the note model uses.
    constexpr uint32_t packTimeSignature (int numerator, int denominator) noexcept
    {
        return ::packTimeSignature (numerator & 0xffff, (std::uint16_t)(denominator & 0xffff));
    }
    constexpr int timeSignatureNumerator (uint32_t packed) noexcept
    {
        return ::unpackTimeSignature (packed).first;
    }
    constexpr int timeSignatureDenominator (uint32_t packed) noexcept
    {
        return ::unpackTimeSignature (packed).second;
    }
    // A host signature counts only with a numerator 1..32 and a denominator 1, 2, 4, 8, 16 or 32;
    // anything else packs as 0.
    uint32_t packHostTimeSignature (int numerator, int denominator) noexcept;
    // Beats (quarter notes) per bar of a packed signature; 4 when the value is not usable.
    double beatsPerBar (uint32_t packed) noexcept;

    // The next beat after advancing, wrapped at the loop end. A beat exactly at the loop end maps
    // to the loop start.
    double wrapBeat (double beat, double advance, double loopEnd, double loopStart) noexcept;

    // The bend range (semitones) that pitch bend is scaled by: the override when set, otherwise the
    // single-channel range in output mode 1, else the MPE range; below 1 falls back to 48.
    int effectivePitchBendRange (int overrideRange, int outputMode, int monoBendRange, int mpeBendRange) noexcept;

    // The processor's own transport as the framework's play head, handed to hosted plug-ins when
    // the host gives none (standalone, previews, offline rendering). Written and read on the same
    // thread (the audio thread, or the render thread while the audio block is not using it).
    class QuillotonePlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override;

        double tempo = 120.0;
        double position = 0.0;
        uint8_t playing = 0;
    };

    // Scope that keeps a decaying peak of a stage's duration in milliseconds. Reads the clock only
    // while enabled.
    class StageTimer
    {
    public:
        StageTimer (float* meterToUse, bool enabledFlag) noexcept;
        ~StageTimer() noexcept;

    private:
        float* meter;
        bool enabled;
        double startMs;
    };

    inline void raiseMaximum (float& meter, float value) noexcept
    {
        if (value > meter)
            meter = value;
    }
} // namespace quillotone
