/*
 * Routes a block to the built-in instrument its kind byte selects, and moves on the render
 * generations that stood still. IdleRenderGenerations notes the generations of the sampler, drum
 * kit and SoundFont player when it is constructed and compares them when it is destroyed. It
 * therefore has to be constructed before the block's renders and outlive them.
 */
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
            // A tempo of 1 or below, or NaN, fails the first test and leaves the synth's tempo
            // alone. A move from 120 to 120.0000005 is under the tolerance and is ignored too.
            if (tempo > 1.0 && std::abs (tempo - builtInSynth.getTempo()) > 1e-6)
                builtInSynth.setTempo (tempo);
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

QuillotoneAudioProcessor::IdleRenderGenerations::IdleRenderGenerations (QuillotoneAudioProcessor& p) noexcept
    : owner (p), sampler (p.sampler.renderGeneration()), kit (p.drumKit.renderGeneration()),
      font (p.soundFontPlayer.renderGeneration())
{
}

QuillotoneAudioProcessor::IdleRenderGenerations::~IdleRenderGenerations()
{
    // Runs after the block's last render, so no instrument is reading its data at this point.
    if (owner.sampler.renderGeneration() == sampler)
        owner.sampler.advanceRenderGeneration();
    // Each instrument is compared on its own; a generation that already moved during the block is
    // not advanced a second time.
    if (owner.drumKit.renderGeneration() == kit)
        owner.drumKit.advanceRenderGeneration();
    if (owner.soundFontPlayer.renderGeneration() == font)
        owner.soundFontPlayer.advanceRenderGeneration();
}
