// The message thread replaces, unloads and reconfigures fonts while the audio thread renders: the
// published font must never be freed under the renderer (ThreadSanitizer and ASan builds check).

#include "instruments/sf2/Sf2TestWriter.h"
#include "instruments/sf2/SoundFontPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace sf2test;

TEST (SoundFontPlayerConcurrency, FontsChangeWhileTheAudioThreadRenders)
{
    const std::string a = writeTempFile (singleZoneFont ({gen (gSampleModes, 1)}).write(), "a.sf2");
    const std::string b = writeTempFile (
        singleZoneFont ({gen (gSampleModes, 1), gen (gCoarseTune, 7)}, {}, 441.0, 60, 8000).write(), "b.sf2");
    SoundFontPlayer player;
    player.prepareToPlay (44100.0, 256);
    juce::String error;
    ASSERT_TRUE (player.loadSoundFont (a, error)) << error;

    std::atomic<bool> stop{false}, finite{true};
    std::atomic<int> blocks{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            int n = 0;
            while (!stop.load())
            {
                midi.clear();
                const int key = 40 + (n % 40);
                midi.addEvent (juce::MidiMessage::noteOn (1 + n % 16, key, (juce::uint8)100), 0);
                midi.addEvent (juce::MidiMessage::pitchWheel (1 + n % 16, (n * 997) % 16384), 10);
                midi.addEvent (juce::MidiMessage::noteOff (1 + (n + 8) % 16, 40 + ((n + 32) % 40)), 20);
                player.setMemberBendRange (n % 2 ? 48.0 : 24.0);
                player.renderNextBlock (buffer, midi);
                for (int i = 0; i < 256; ++i)
                    if (!std::isfinite (buffer.getSample (0, i)) || !std::isfinite (buffer.getSample (1, i)))
                        finite = false;
                ++n;
                blocks.store (n);
            }
        });

    // Each step waits for the audio thread to have rendered, so replaced fonts really are retired
    // while blocks are in flight.
    for (int i = 0; i < 60; ++i)
    {
        const int seen = blocks.load();
        while (blocks.load() < seen + 2)
            std::this_thread::yield();
        switch (i % 5)
        {
            case 0:
                EXPECT_TRUE (player.loadSoundFont (b, error)) << error;
                break;
            case 1:
                EXPECT_TRUE (player.loadSoundFont (a, error)) << error;
                break;
            case 2:
                player.setBendMode (i % 3);
                player.setZoneSwitching (i % 2);
                player.setPresetIndex (i);
                break;
            case 3:
                player.unload();
                break;
            default:
                EXPECT_TRUE (player.loadSoundFont (b, error)) << error;
                player.freeRetiredFonts();
                break;
        }
    }
    stop = true;
    audio.join();
    EXPECT_TRUE (finite.load());
    player.freeRetiredFonts();
    EXPECT_LE (player.retiredFontCount(), 2u); // everything older than two blocks is gone
}
