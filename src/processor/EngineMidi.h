#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>

// Raw MIDI writers and value conversions shared by the play engine's output paths. Everything here
// is allocation-free apart from the MIDI buffer's own storage.
namespace quillotone::enginemidi
{
    inline void add3 (juce::MidiBuffer& out, int status, int d1, int d2, int sample) noexcept
    {
        const std::uint8_t bytes[3] = {(std::uint8_t)status, (std::uint8_t) (d1 & 0x7F), (std::uint8_t) (d2 & 0x7F)};
        out.addEvent (bytes, 3, sample);
    }

    inline void noteOn (juce::MidiBuffer& out, int nibble, int note, int velocity, int sample) noexcept
    {
        add3 (out, 0x90 | nibble, note, velocity, sample);
    }

    inline void noteOff (juce::MidiBuffer& out, int nibble, int note, int velocity, int sample) noexcept
    {
        add3 (out, 0x80 | nibble, note, velocity, sample);
    }

    inline void controller (juce::MidiBuffer& out, int nibble, int number, int value, int sample) noexcept
    {
        add3 (out, 0xB0 | nibble, number, value, sample);
    }

    inline void pitchBend (juce::MidiBuffer& out, int nibble, int value, int sample) noexcept
    {
        add3 (out, 0xE0 | nibble, value & 0x7F, (value >> 7) & 0x7F, sample);
    }

    inline void channelPressure (juce::MidiBuffer& out, int nibble, int value, int sample) noexcept
    {
        const std::uint8_t bytes[2] = {(std::uint8_t) (0xD0 | nibble), (std::uint8_t) (value & 0x7F)};
        out.addEvent (bytes, 2, sample);
    }

    // Registered parameter 0 (pitch-bend sensitivity) with its closing null selection.
    inline void bendRangeSetting (juce::MidiBuffer& out, int nibble, int semitones, int sample) noexcept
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
