#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <cstdint>

// Raw MIDI writers and value conversions shared by the play engine's output paths. Everything here
// is allocation-free apart from the MIDI buffer's own storage.
namespace quillotone::enginemidi
{
    // The events of one engine call, kept in a fixed array and written to the MIDI buffer in one pass
    // at the end. juce::MidiBuffer::addEvent walks the whole buffer for every event, which made a
    // block with a few hundred expression messages cost more than everything else; here every event
    // is stored once and the buffer is filled in order. Events keep their order within one sample,
    // exactly as addEvent would.
    class EngineEvents
    {
    public:
        static constexpr int capacity = 1024;

        // Starts collecting for target; every event lands sampleOffset samples later there. The buffer is
        // not touched until flush.
        void reset (juce::MidiBuffer& target, int sampleOffset = 0) noexcept
        {
            out = &target;
            offset = sampleOffset;
            count = 0;
            runStart = -1;
        }

        // From here on events arrive in non-decreasing sample order (the expression steps).
        void beginSortedRun() noexcept { runStart = count; }

        void add (const std::uint8_t* bytes, int numBytes, int sample) noexcept
        {
            if (count == capacity)
            {
                // Rare (thousands of events in one call): write what is collected and carry on; the
                // buffer then sorts the rest itself.
                flush();
                if (runStart >= 0)
                    runStart = 0;
            }
            auto& e = events[(size_t)count++];
            e.sample = sample;
            e.size = (std::uint8_t)numBytes;
            for (int i = 0; i < numBytes; ++i)
                e.bytes[i] = bytes[i];
        }

        // Writes every collected event to the target in time order and empties the list.
        void flush() noexcept;

        int size() const noexcept { return count; }

    private:
        struct Event
        {
            int sample;
            std::uint8_t size;
            std::uint8_t bytes[3];
        };

        void write (const Event& e, bool append) noexcept;

        juce::MidiBuffer* out = nullptr;
        int offset = 0;
        std::array<Event, capacity> events{};
        int count = 0;
        int runStart = -1;
    };

    inline void addRaw (juce::MidiBuffer& out, const std::uint8_t* bytes, int n, int sample) noexcept
    {
        out.addEvent (bytes, n, sample);
    }

    inline void addRaw (EngineEvents& out, const std::uint8_t* bytes, int n, int sample) noexcept
    {
        out.add (bytes, n, sample);
    }

    template <typename Out> void add3 (Out& out, int status, int d1, int d2, int sample) noexcept
    {
        const std::uint8_t bytes[3] = {(std::uint8_t)status, (std::uint8_t) (d1 & 0x7F), (std::uint8_t) (d2 & 0x7F)};
        addRaw (out, bytes, 3, sample);
    }

    template <typename Out> void noteOn (Out& out, int nibble, int note, int velocity, int sample) noexcept
    {
        add3 (out, 0x90 | nibble, note, velocity, sample);
    }

    template <typename Out> void noteOff (Out& out, int nibble, int note, int velocity, int sample) noexcept
    {
        add3 (out, 0x80 | nibble, note, velocity, sample);
    }

    template <typename Out> void controller (Out& out, int nibble, int number, int value, int sample) noexcept
    {
        add3 (out, 0xB0 | nibble, number, value, sample);
    }

    template <typename Out> void pitchBend (Out& out, int nibble, int value, int sample) noexcept
    {
        add3 (out, 0xE0 | nibble, value & 0x7F, (value >> 7) & 0x7F, sample);
    }

    template <typename Out> void channelPressure (Out& out, int nibble, int value, int sample) noexcept
    {
        const std::uint8_t bytes[2] = {(std::uint8_t) (0xD0 | nibble), (std::uint8_t) (value & 0x7F)};
        addRaw (out, bytes, 2, sample);
    }

    // Registered parameter 0 (pitch-bend sensitivity) with its closing null selection.
    template <typename Out> void bendRangeSetting (Out& out, int nibble, int semitones, int sample) noexcept
    {
        controller (out, nibble, 101, 0, sample);
        controller (out, nibble, 100, 0, sample);
        controller (out, nibble, 6, semitones, sample);
        controller (out, nibble, 38, 0, sample);
        controller (out, nibble, 101, 127, sample);
        controller (out, nibble, 100, 127, sample);
    }

    // Nearest integer with ties to even, independent of the thread's rounding mode.
    inline double roundHalfEven (double x) noexcept
    {
        const double f = std::floor (x);
        const double d = x - f;
        if (d > 0.5)
            return f + 1.0;
        if (d < 0.5)
            return f;
        return std::fmod (f, 2.0) == 0.0 ? f : f + 1.0;
    }

    // A finite value clamped into lo..hi; NaN gives fallback.
    inline int clampToInt (double v, int lo, int hi, int fallback) noexcept
    {
        if (std::isnan (v))
            return fallback;
        if (v <= (double)lo)
            return lo;
        if (v >= (double)hi)
            return hi;
        return (int)v;
    }

    // 14-bit bend for p semitones over a full-scale range; 8192 is the centre.
    inline int bendValue (double semitones, double range) noexcept
    {
        return clampToInt (roundHalfEven (semitones / range * 8192.0) + 8192.0, 0, 16383, 8192);
    }

    inline int toMidi (double x) noexcept
    {
        return clampToInt (roundHalfEven (x * 127.0), 0, 127, 0);
    }
    inline int toMidiTrunc (double x) noexcept
    {
        return clampToInt (std::trunc (x * 127.0), 0, 127, 0);
    }

    inline int clampInt (int v, int lo, int hi) noexcept
    {
        return v < lo ? lo : (v > hi ? hi : v);
    }
} // namespace quillotone::enginemidi
