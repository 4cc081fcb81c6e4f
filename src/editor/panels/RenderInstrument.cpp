#include "editor/panels/RenderInstrument.h"

#include "hosting/FxChain.h"
#include "instruments/sampler/BuiltInSampler.h"
#include "instruments/sampler/DrumKit.h"
#include "instruments/sf2/SoundFontPlayer.h"
#include "instruments/synth/BuiltInSynth.h"

namespace quillotone
{
    void renderCcLanesToMidi (CCLanePlayback& playback, const NoteSequence::PublishedCCLanes* lanes, double startBeat,
                              double lengthBeats, int numSamples, juce::MidiBuffer& midi) noexcept
    {
        if (lanes == nullptr || numSamples <= 0)
            return;
        playback.render (lanes, startBeat, lengthBeats, numSamples, midi, CCLanePlayback::Targets{});
    }

    RenderInstrument::RenderInstrument (RenderInstrumentSpec s) : spec (std::move (s)) { playHead.tempo = spec.tempo; }

    RenderInstrument::~RenderInstrument() = default;

    bool RenderInstrument::prepare (double rate, int blockSize)
    {
        switch (spec.kind)
        {
            case RenderInstrumentKind::hosted:
            {
                if (spec.hosted == nullptr)
                    return false;
                const int channels = juce::jmax (2, spec.hosted->getTotalNumInputChannels(), spec.hosted->getTotalNumOutputChannels());
                hostedBuffer.setSize (channels, blockSize);
                spec.hosted->setPlayHead (&playHead);
                return true;
            }
            case RenderInstrumentKind::sampler:
                sampler = std::make_unique<BuiltInSampler>();
                sampler->prepareToPlay (rate, blockSize);
                if (spec.state != nullptr)
                    sampler->restoreState (*spec.state);
                return true;
            case RenderInstrumentKind::drumKit:
                kit = std::make_unique<DrumKit>();
                kit->prepareToPlay (rate, blockSize);
                if (spec.state != nullptr)
                    kit->restoreState (*spec.state);
                return true;
            case RenderInstrumentKind::soundFont:
                font = std::make_unique<SoundFontPlayer>();
                font->prepareToPlay (rate, blockSize);
                if (spec.state != nullptr)
                    font->restoreState (*spec.state);
                return true;
            case RenderInstrumentKind::synth:
                synth = std::make_unique<BuiltInSynth>();
                synth->editParams ([this] (SynthParams& p) { p = spec.synthParams; });
                synth->prepareToPlay (rate);
                if (spec.tempo > 1.0)
                    synth->setTempo (spec.tempo);
                return true;
        }
        return false;
    }

    void RenderInstrument::generateMidi (double blockStartBeat, double blockLengthBeats, int numSamples, bool inRange,
                                         juce::MidiBuffer& midi)
    {
        playHead.tempo = spec.tempo;
        playHead.position = blockStartBeat;
        playHead.playing = 1;
        if (inRange)
            renderCcLanesToMidi (lanePlayback, spec.lanes.get(), blockStartBeat, blockLengthBeats, numSamples, midi);
    }

    void RenderInstrument::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const int n = buffer.getNumSamples();
        switch (spec.kind)
        {
            case RenderInstrumentKind::hosted:
                if (spec.hosted != nullptr)
                {
                    if (hostedBuffer.getNumSamples() < n)
                        hostedBuffer.setSize (hostedBuffer.getNumChannels(), n, false, false, true);
                    juce::AudioBuffer<float> view (hostedBuffer.getArrayOfWritePointers(), hostedBuffer.getNumChannels(), n);
                    view.clear();
                    spec.hosted->processBlock (view, midi);
                    const int outs = juce::jmin (2, spec.hosted->getTotalNumOutputChannels());
                    for (int c = 0; c < buffer.getNumChannels(); ++c)
                        buffer.copyFrom (c, 0, view, outs > 0 ? juce::jmin (c, outs - 1) : 0, 0, n);
                    if (outs <= 0)
                        buffer.clear();
                }
                break;
            case RenderInstrumentKind::sampler:
                sampler->renderNextBlock (buffer, midi);
                break;
            case RenderInstrumentKind::drumKit:
                kit->renderNextBlock (buffer, midi);
                break;
            case RenderInstrumentKind::soundFont:
                font->renderNextBlock (buffer, midi);
                break;
            case RenderInstrumentKind::synth:
                synth->renderNextBlock (buffer, midi);
                break;
        }
        if (spec.fx != nullptr)
            spec.fx->process (buffer, &playHead, &midi);
    }
} // namespace quillotone
