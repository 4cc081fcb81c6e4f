// The audio thread never allocates: the player renders a busy passage (notes, bends in every mode,
// controllers, pedal, long system messages, zone switches) under the shared allocation guard.

#include "instruments/sf2/Sf2TestWriter.h"
#include "instruments/sf2/SoundFontPlayer.h"

#include <gtest/gtest.h>

#include "support/AllocationGuard.h"

using namespace sf2test;

TEST (SoundFontPlayerAllocation, RenderingAllocatesNothing)
{
    // Two looping recordings a whole tone apart, so bent notes switch zones.
    Font font = singleZoneFont ({});
    // The offsets below take the first recording to fill samples 0 to 44145, silence included, so
    // the second starts at 44146. Its loop of 22050 samples holds 245 whole periods of 90.
    const auto b = sine (490.0, 44100);
    font.samples.insert (font.samples.end(), b.begin(), b.end());
    font.samples.insert (font.samples.end(), 46, 0);
    SampleHeader second = font.sampleHeaders[0];
    second.start = 44146;
    second.end = 44146 + 44100;
    second.loopStart = 44146 + 22050;
    second.loopEnd = 44146 + 44100;
    second.pitch = 62;
    font.sampleHeaders[0].pitch = 60;
    font.sampleHeaders.push_back (second);
    font.instruments[0].bags = {
        {{range (gKeyRange, 0, 61), gen (gSampleModes, 1), gen (gModLfoToPitch, 20), gen (22, 0), sampleGen (0)}},
        {{range (gKeyRange, 62, 127), gen (gSampleModes, 1), gen (gFilterFc, 6000), gen (gModEnvToPitch, 30),
          sampleGen (1)}},
    };
    SoundFontPlayer player;
    player.prepareToPlay (44100.0, 256);
    juce::String error;
    ASSERT_TRUE (player.loadSoundFont (writeTempFile (font.write(), "alloc.sf2"), error)) << error;
    // With the automatic range off, the fixed range of 2 holds on every channel, so the wheel can
    // carry a key near 60 to the other recording's pitch.
    player.setBendAuto (false);
    player.setBendRange (2.0);
    player.setZoneSwitching (1);

    // All MIDI is built before the render loop; building a MidiBuffer allocates.
    std::vector<juce::MidiBuffer> blocks (300);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const int ch = 1 + (int)(i % 4);
        auto& m = blocks[i];
        if (i % 10 == 0)
            m.addEvent (juce::MidiMessage::noteOn (ch, 55 + (int)(i % 12), (juce::uint8)100), 3);
        // Steps of 523 take the wheel through its whole range in about 31 blocks before it wraps.
        m.addEvent (juce::MidiMessage::pitchWheel (ch, (int)((i * 523) % 16384)), 30);
        m.addEvent (juce::MidiMessage::controllerEvent (ch, 7, (int)(i % 128)), 60);
        m.addEvent (juce::MidiMessage::channelPressureChange (ch, (int)(i % 128)), 90);
        if (i % 37 == 0)
            m.addEvent (juce::MidiMessage::controllerEvent (ch, 64, i % 74 == 0 ? 127 : 0), 100);
        if (i % 10 == 7)
            m.addEvent (juce::MidiMessage::noteOff (ch, 55 + (int)((i - 7) % 12)), 120);
        // Twelve bytes are more than juce::MidiMessage keeps inline, so turning this event into a
        // message object would allocate and be counted.
        const juce::uint8 sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xF7};
        m.addEvent (sysex, (int)sizeof (sysex), 200);
    }
    juce::AudioBuffer<float> buffer (2, 256);
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE (mode);
        player.setBendMode (mode);
        // The guard is made after the mode change, so only rendering is counted. A pass is 300
        // blocks of 256 frames, about 1.7 s, which leaves time for zone switches.
        testenv::ScopedAllocationGuard guard;
        for (const auto& m : blocks)
            player.renderNextBlock (buffer, m);
        EXPECT_EQ (guard.allocations(), 0);
    }
    // Rules out an empty pass: a player that sounded nothing could also allocate nothing.
    EXPECT_GT (player.currentFont()->activeVoiceCount(), 0);
}
