#pragma once

#include "pianoroll/scope/OscilloscopeWindow.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// A processor whose scope rings are written block by block with a sine (phase kept across calls)
// and the transport position each block began at, as the audio thread writes them; and a window on
// it ticked without a screen.
namespace scopesines
{
    struct SineFeed
    {
        explicit SineFeed (double sampleRate = 48000.0, double tempo = 120.0) : rate (sampleRate), bpm (tempo)
        {
            processor.setRateAndBufferSizeDetails (sampleRate, 480);
            processor.setTempoBpm (tempo);
        }

        // `samples` more of a sine at hz (0: silence) in blocks of `block`; right = left times `rightGain`.
        void write (double hz, int samples, bool playing = false, float amplitude = 0.5f, int block = 480, float rightGain = 1.0f)
        {
            juce::AudioBuffer<float> buffer (2, block);
            for (int done = 0; done < samples; done += block)
            {
                const int n = std::min (block, samples - done);
                buffer.setSize (2, n, false, false, true);
                for (int i = 0; i < n; ++i)
                {
                    const float v = hz > 0.0 ? amplitude * (float) std::sin (phase) : 0.0f;
                    phase += juce::MathConstants<double>::twoPi * hz / rate;
                    buffer.setSample (0, i, v);
                    buffer.setSample (1, i, v * rightGain);
                }
                processor.getBlockDisplay().writeScope (buffer, beat, playing, bpm, rate);
                beat += n / (60.0 / bpm * rate);
                written += n;
            }
        }

        double rate, bpm;
        double phase = 0.0, beat = 0.0;
        long long written = 0;
        QuillotoneAudioProcessor processor;
    };

    struct ScopeOnFeed : SineFeed
    {
        quillotone::OscilloscopeWindow window { processor };
        ScopeOnFeed (double sampleRate = 48000.0, double tempo = 120.0) : SineFeed (sampleRate, tempo) { window.setSize (420, 220); }
        // One tick's worth (16 ms) of the sine, then the tick.
        void step (double hz, bool playing = false, int samples = 768)
        {
            write (hz, samples, playing);
            window.tickOnScreen();
        }
    };
} // namespace scopesines
