#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace quillotone
{
    // How the block treats the interface's MIDI this block.
    struct InterfaceRouting
    {
        bool send = false;            // interface MIDI may leave through the MIDI outputs
        bool adaptChannel16 = false;  // a hosted synth is ready (always in the MIDI-effect builds)
        bool mpeOutput = true;        // "midiOutputMode" 0
        bool transportStopped = true; // the block does not play
        int mappedChannel = 0;        // the multi-channel mapper's channel for channel 16, 0 for none
    };

    // Routes the interface's MIDI into the block's instrument stream, keeps notes that must sound but
    // not leave on the interface-only list, remembers which interface note-ons did leave (so their
    // note-offs follow them out) and which channel-16 notes are held. Fixed storage, audio thread only.
    class InterfaceMidiRouter
    {
    public:
        static constexpr int previewChannel = 16;

        InterfaceMidiRouter() noexcept { resetExpression(); }

        // A message from the untimed ring: into the stream at sample 0, and onto the interface-only
        // list unless it may leave.
        void routeUntimed (const uint8_t* bytes, int size, const InterfaceRouting& routing, juce::MidiBuffer& stream,
                           juce::MidiBuffer& interfaceOnly) noexcept;
        // A message from the timed ring: into the stream at sample 0; it always leaves.
        void routeTimed (const uint8_t* bytes, int size, const InterfaceRouting& routing,
                         juce::MidiBuffer& stream) noexcept;

        // Remembers the newest pressure, CC 74, CC 10 and bend the engine sent on channels 2..15.
        void noteEngineExpression (const juce::MidiBuffer& stream) noexcept;
        // -1 when the engine has sent none on that channel yet.
        int lastPressure (int channel) const noexcept { return at (pressure, channel); }
        int lastSlide (int channel) const noexcept { return at (slide, channel); }
        int lastPan (int channel) const noexcept { return at (pan, channel); }
        int lastBend (int channel) const noexcept { return at (bend, channel); }
        void resetExpression() noexcept;

        // Channel-16 notes the interface holds.
        bool isHeld (int note) const noexcept { return test (held, note); }
        bool anyHeld() const noexcept { return any (held); }
        template <typename Fn> void forEachHeld (Fn&& fn) const noexcept
        {
            for (int n = 0; n < 128; ++n)
                if (test (held, n))
                    fn (n);
        }
        void clearHeld() noexcept { held = {}; }
        bool isForwarded (int note) const noexcept { return test (forwarded, note); }
        void clearForwarded() noexcept { forwarded = {}; }

        // The block's outgoing MIDI: the stream without the events of the interface-only list (which
        // sit at sample 0 in the same order as in the stream). Appends to out, which the caller empties.
        static void removeInterfaceOnly (const juce::MidiBuffer& stream, const juce::MidiBuffer& interfaceOnly,
                                         juce::MidiBuffer& out) noexcept;

    private:
        using Bits = std::array<uint64_t, 2>;
        static bool test (const Bits& b, int n) noexcept
        {
            return n >= 0 && n < 128 && (b[(size_t)(n / 64)] & (uint64_t (1) << (n % 64))) != 0;
        }
        static void put (Bits& b, int n, bool on) noexcept
        {
            if (n < 0 || n > 127)
                return;
            const auto mask = uint64_t (1) << (n % 64);
            b[(size_t)(n / 64)] = on ? (b[(size_t)(n / 64)] | mask) : (b[(size_t)(n / 64)] & ~mask);
        }
        static bool any (const Bits& b) noexcept { return (b[0] | b[1]) != 0; }
        static int at (const std::array<int, 17>& a, int channel) noexcept
        {
            return channel >= 1 && channel <= 16 ? a[(size_t)channel] : -1;
        }
        void trackHeld (const juce::MidiMessage& original) noexcept;
        void routeOne (const juce::MidiMessage& m, bool send, juce::MidiBuffer& stream,
                       juce::MidiBuffer& interfaceOnly) noexcept;

        Bits held{}, forwarded{};
        std::array<int, 17> pressure{}, slide{}, pan{}, bend{};
    };
} // namespace quillotone
