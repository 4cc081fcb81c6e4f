// A sung phrase through the whole voice road of the real processor: the "Voice Sidechain" input,
// the input recorder and its analysis, the voice engine (installed by the voice strip), the voice
// MIDI queue and the audio block, which plays the notes on the built-in synth.

#include "editor/voice/VoiceStrip.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int n = 512;

    // A bright vowel-like tone whose pitch moves linearly (in semitones) from one note to another.
    void appendSung (std::vector<float>& out, double fromNote, double toNote, double seconds)
    {
        const int count = (int)(seconds * rate);
        static double phase = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const double noteNow = fromNote + (toNote - fromNote) * i / count;
            const double f0 = 440.0 * std::pow (2.0, (noteNow - 69.0) / 12.0);
            phase += 2.0 * juce::MathConstants<double>::pi * f0 / rate;
            double v = 0.0;
            for (int h = 1; h <= 12; ++h)
                v += std::sin (h * phase) / (h * (1.0 + std::abs (h * f0 - 700.0) / 400.0));
            const double fade = std::min (1.0, std::min (i, count - i) / (0.01 * rate));
            out.push_back ((float)(0.35 * v * fade));
        }
    }

    void appendSilence (std::vector<float>& out, double seconds)
    {
        out.insert (out.end(), (size_t)(seconds * rate), 0.0f);
    }

    // Waits until the analysis has made the frames of the first fed samples, short of slack.
    bool analysisCaughtUp (const InputRecorder& recorder, int fed, int slack = 2)
    {
        const auto due = (std::uint64_t)std::max (0, (fed - PitchTracker::windowSize) / recorder.hopSize.load());
        return testenv::waitFor ([&] { return recorder.frameCounter.load() + (std::uint64_t)slack >= due; },
                                 [] { juce::Thread::sleep (1); }, 20000);
    }

    TEST (SungPhrase, BecomesChannelSixteenNotesAndBendsThatTheBuiltInSynthPlays)
    {
        QuillotoneAudioProcessor processor;
        processor.setRequestedInstrumentKind (quillotone::instrumentKindSynth);
        processor.setInterfaceMidiRouting (1); // the interface's MIDI also goes out to the host
        processor.enableAllBuses();
        processor.prepareToPlay (rate, n);
        VoiceStrip strip (processor);
        strip.setVoiceInputEnabled (true);
        auto& recorder = processor.getInputRecorder();
        ASSERT_TRUE (recorder.isAnalysisThreadRunning());

        std::vector<float> phrase;
        appendSilence (phrase, 0.2);
        appendSung (phrase, 57.0, 57.0, 0.4); // A3
        appendSung (phrase, 57.0, 59.0, 0.3); // gliding up to B3
        appendSung (phrase, 59.0, 59.0, 0.3);
        appendSilence (phrase, 0.15);
        appendSung (phrase, 64.0, 64.0, 0.5); // a leap to E4 after a breath
        appendSilence (phrase, 0.6);

        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        std::vector<juce::MidiMessage> out;
        float loudestWhileHeld = 0.0f;
        for (size_t start = 0; start + n <= phrase.size(); start += n)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, phrase.data() + start, n);
            midi.clear();
            processor.processBlock (buffer, midi);
            for (const auto meta : midi)
                out.push_back (meta.getMessage());
            if (processor.getVoiceEngine().getHeldNote() >= 0)
                loudestWhileHeld = std::max (loudestWhileHeld, buffer.getMagnitude (0, 0, n));
            // As from a live input, the analysis keeps up with the blocks: the notes of what it
            // has seen go out with the next blocks.
            ASSERT_TRUE (analysisCaughtUp (recorder, (int)(start + n)));
        }
        ASSERT_TRUE (analysisCaughtUp (recorder, (int)(phrase.size() / n * n), 0));
        strip.setVoiceInputEnabled (false);
        for (int i = 0; i < 4; ++i)
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
            for (const auto meta : midi)
                out.push_back (meta.getMessage());
        }

        std::vector<int> started;
        int bends = 0, offs = 0;
        for (const auto& m : out)
        {
            if (m.getChannel() != 16)
                continue;
            if (m.isNoteOn())
                started.push_back (m.getNoteNumber());
            else if (m.isNoteOff())
                ++offs;
            else if (m.isPitchWheel())
                ++bends;
        }
        ASSERT_GE (started.size(), 2u);
        EXPECT_EQ (started.front(), 57);
        EXPECT_EQ (started.back(), 64);
        EXPECT_LE (started.size(), 3u) << "the glide bends, it does not re-note";
        EXPECT_GE (bends, 5) << "the glide goes out as bends";
        EXPECT_EQ (offs, (int)started.size()) << "every note ends";
        EXPECT_GT (loudestWhileHeld, 0.01f) << "the built-in synth sounds the voice notes";
        EXPECT_EQ (processor.getVoiceMidiLost(), 0u);
    }
} // namespace
