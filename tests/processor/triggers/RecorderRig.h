#pragma once

// The recorder test rig: one beat per block of 1000 samples at 1000 Hz (a sample is a millisecond,
// a block a beat), recording armed with MPE. Shared by the recorder's tests.

#include "processor/midi/MidiRecorder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace recorderrig
{
    using namespace quillotone;
    // One beat per block of 1000 samples at 1000 Hz: a sample is a millisecond, a block a beat.
    struct Rig
    {
        MidiRecorder recorder;
        RecorderSettings settings;
        juce::MidiBuffer midi, stream;
        ChannelNoteSet held;
        std::array<float, 17> bends{};
        uint32_t counter = 0;
        double loopEnd = -1.0;

        Rig()
        {
            settings.armed = true;
            settings.mpeRecord = true;
            midi.ensureSize (65536);
            stream.ensureSize (8192);
        }

        RecorderBlock block (double beat, bool plays = true)
        {
            RecorderBlock b;
            b.plays = plays;
            b.startBeat = beat;
            b.lengthBeats = 1.0;
            b.numSamples = 1000;
            b.sampleRate = 1000.0;
            b.tempo = 60.0;
            b.nowMs = 1000.0 * counter;
            b.loopEnd = loopEnd;
            b.blockCounter = counter;
            b.channelBend = &bends;
            return b;
        }

        // Runs one block starting at beat with the given events (message, sample).
        void run (double beat, const std::vector<std::pair<juce::MidiMessage, int>>& events, bool plays = true)
        {
            midi.clear();
            stream.clear();
            for (const auto& [m, s] : events)
                midi.addEvent (m, s);
            recorder.recordBlock (block (beat, plays), settings, midi, stream, &held, nullptr);
            ++counter;
        }

        std::vector<NoteData> drain()
        {
            std::vector<NoteData> notes;
            recorder.drainRecordedNotes (notes);
            return notes;
        }
    };

    inline juce::MidiMessage on (int ch, int note, int vel = 100)
    {
        return juce::MidiMessage::noteOn (ch, note, (juce::uint8)vel);
    }
    inline juce::MidiMessage off (int ch, int note)
    {
        return juce::MidiMessage::noteOff (ch, note, (juce::uint8)0);
    }
} // namespace recorderrig
