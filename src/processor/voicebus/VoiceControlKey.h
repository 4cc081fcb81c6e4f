#pragma once

// The voice settings panel's control key: a played key that the panel learns once and then reads as
// held (while down) and as a toggle (flipped by every press). The panel arms the learning and reads
// the flags; the audio block feeds it each block's played MIDI. All fields are atomics, so neither
// side waits.

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace quillotone
{
    class VoiceControlKey
    {
    public:
        // Message thread.
        void startLearning() noexcept { learning.store (true); }
        void forget() noexcept
        {
            learning.store (false);
            key.store (-1);
            held.store (false);
        }
        bool isLearning() const noexcept { return learning.load(); }
        int learnedKey() const noexcept { return key.load(); }
        bool isHeld() const noexcept { return held.load(); }
        bool toggleState() const noexcept { return toggled.load(); }

        // Audio thread: in a block that starts learning, the first note-on becomes the key and
        // nothing else happens; otherwise the key's note-ons hold and toggle it and its note-offs
        // release it.
        void process (const juce::MidiBuffer& played) noexcept
        {
            const bool learningThisBlock = learning.load();
            if (!learningThisBlock && key.load() < 0)
                return;
            for (const auto meta : played)
            {
                if (meta.numBytes != 3)
                    continue;
                const int status = meta.data[0] & 0xF0;
                const int note = meta.data[1];
                const bool on = status == 0x90 && meta.data[2] > 0;
                const bool off = status == 0x80 || (status == 0x90 && meta.data[2] == 0);
                if (learningThisBlock)
                {
                    if (on)
                    {
                        key.store (note);
                        learning.store (false);
                        return;
                    }
                    continue;
                }
                if (note != key.load())
                    continue;
                if (on)
                {
                    held.store (true);
                    toggled.store (!toggled.load());
                }
                else if (off)
                    held.store (false);
            }
        }

    private:
        std::atomic<bool> learning{false};
        std::atomic<int> key{-1};
        std::atomic<bool> held{false}, toggled{false};
    };
} // namespace quillotone
