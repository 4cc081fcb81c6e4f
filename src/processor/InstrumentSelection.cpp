#include "processor/QuillotoneAudioProcessor.h"

#include <cmath>

void QuillotoneAudioProcessor::renderBuiltInInstrument (uint8_t kind, juce::AudioBuffer<float>& buffer,
                                                        const juce::MidiBuffer& midi)
{
    switch (kind)
    {
        case quillotone::instrumentKindSynth:
        {
            // Tempo-synced LFO rates follow the tempo, but only when it really moved.
            const double tempo = internalPlayHead.tempo;
            auto& last = blk.instrument.lastSynthTempo;
            if (tempo > 1.0 && std::abs (tempo - last) > 1e-6)
            {
                last = tempo;
                builtInSynth.setTempo (tempo);
            }
            builtInSynth.renderNextBlock (buffer, midi);
            break;
        }
        case quillotone::instrumentKindSampler:
            sampler.renderNextBlock (buffer, midi);
            break;
        case quillotone::instrumentKindSoundFont:
            soundFontPlayer.renderNextBlock (buffer, midi);
            break;
        case quillotone::instrumentKindDrumKit:
            drumKit.renderNextBlock (buffer, midi);
            break;
        default:
            break;
    }
}

void QuillotoneAudioProcessor::renderCurrentInstrument (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    renderBuiltInInstrument (blk.instrument.inUse, buffer, midi);
}
