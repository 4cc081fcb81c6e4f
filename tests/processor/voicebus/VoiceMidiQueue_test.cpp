// The voice engine's MIDI queue: notes and bends keep room of their own, so a burst of route
// controllers can never push out a note's end.

#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    PitchTracker::Frame sungFrame (float note, float peak)
    {
        PitchTracker::Frame f;
        f.midiNote = note;
        f.confidence = 0.9f;
        f.peak = peak;
        f.rms = peak * 0.4f;
        f.peakIndex = 512;
        return f;
    }

    TEST (VoiceMidiQueue, SixtyFourFramesOfEveryRouteNeverLoseANoteOff)
    {
        QuillotoneAudioProcessor processor;
        processor.setRequestedInstrumentKind (quillotone::instrumentKindNone);
        processor.setInterfaceMidiRouting (1);
        processor.prepareToPlay (48000.0, 512);
        auto& engine = processor.getVoiceEngine();
        engine.autoTuneAmount.exchange (0.0f);
        // The engine's own routes, all on as 14-bit pairs on both channels, add to the burst.
        for (auto* on : {&engine.jawRouteOn, &engine.tongueRouteOn, &engine.noiseRouteOn, &engine.pitchRouteOn, &engine.growlRouteOn,
                         &engine.resoRouteOn, &engine.bendRouteOn, &engine.clipRouteOn, &engine.punchRouteOn, &engine.cc14bit})
            on->exchange (1);

        int notePushes = 0, noteRefusals = 0;
        engine.beginVoiceFrameAnalysis (48000.0, 128, 48.0, [&] (const juce::MidiMessage& m) {
            const bool ok = processor.pushVoiceMidi (m);
            if (!m.isController() && !m.isChannelPressure())
            {
                ++notePushes;
                noteRefusals += ok ? 0 : 1;
            }
        });

        // 64 frames with no audio block in between: a sung note with a vibrato, and after every
        // frame the eleven expression routes each send a controller on both channels.
        for (int i = 0; i < 64; ++i)
        {
            const bool singing = i < 60;
            engine.processFrame (sungFrame (60.0f + (singing ? 0.8f * (float)std::sin (i * 0.5) : 0.0f),
                                            singing ? 0.4f : 0.0f));
            for (int route = 0; route < 11; ++route)
                for (int ch : {1, 16})
                    processor.pushVoiceMidi (juce::MidiMessage::controllerEvent (ch, 20 + route, i & 127));
        }
        engine.endHeldNote (1024);

        EXPECT_EQ (noteRefusals, 0) << "of " << notePushes << " note and bend messages";
        EXPECT_GT (processor.getVoiceMidiRefused(), 0u) << "controllers were refused instead";
        EXPECT_EQ (processor.getVoiceMidiLost(), 0u);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        int ons = 0, offs = 0;
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            ons += m.isNoteOn() && m.getChannel() == 16;
            offs += m.isNoteOff() && m.getChannel() == 16;
        }
        EXPECT_EQ (ons, 1);
        EXPECT_EQ (offs, 1) << "the note's end reached the block";
    }
} // namespace
