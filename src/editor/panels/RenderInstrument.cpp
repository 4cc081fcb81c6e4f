/*
 * Plays one instrument for an offline render, block by block, and runs an optional FX copy over
 * the result. The setup's kind decides which instrument prepare builds and which one render calls,
 * so prepare must have succeeded before the first render. For each block generateMidi comes first:
 * it moves the play head that the hosted synth and the FX read, and adds lane events to the MIDI
 * that render then passes on. The play head and the lane playback carry over from one block to the
 * next.
 */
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
        // The empty Targets gives the playback no host parameters to drive.
        playback.render (lanes, startBeat, lengthBeats, numSamples, midi, CCLanePlayback::Targets{});
    }

    // The tempo is read from the member, since the argument has already been moved from.
    RenderInstrument::RenderInstrument (RenderInstrumentSetup s) : setup (std::move (s)) { playHead.tempo = setup.tempo; }

    // Defined here because the header only forward-declares the instruments, and unique_ptr needs
    // their full types to delete them.
    RenderInstrument::~RenderInstrument() = default;

    bool RenderInstrument::prepare (double rate, int blockSize)
    {
        switch (setup.kind)
        {
            case RenderInstrumentKind::hosted:
            {
                if (setup.hosted == nullptr)
                    return false;
                // A JUCE plug-in reads its inputs from and writes its outputs to the same buffer,
                // so it must hold the larger count: no inputs and 6 outputs need 6 channels, a
                // mono synth still gets 2.
                const int channels = juce::jmax (2, setup.hosted->getTotalNumInputChannels(), setup.hosted->getTotalNumOutputChannels());
                hostedBuffer.setSize (channels, blockSize);
                // The borrowed synth keeps this pointer, so it must not process again once this
                // object is gone.
                setup.hosted->setPlayHead (&playHead);
                return true;
            }
            case RenderInstrumentKind::sampler:
                sampler = std::make_unique<BuiltInSampler>();
                sampler->prepareToPlay (rate, blockSize);
                if (setup.state != nullptr)
                    sampler->restoreState (*setup.state);
                return true;
            case RenderInstrumentKind::drumKit:
                kit = std::make_unique<DrumKit>();
                kit->prepareToPlay (rate, blockSize);
                if (setup.state != nullptr)
                    kit->restoreState (*setup.state);
                return true;
            case RenderInstrumentKind::soundFont:
                font = std::make_unique<SoundFontPlayer>();
                font->prepareToPlay (rate, blockSize);
                if (setup.state != nullptr)
                    font->restoreState (*setup.state);
                return true;
            case RenderInstrumentKind::synth:
                synth = std::make_unique<BuiltInSynth>();
                synth->editParams ([this] (SynthParams& p) { p = setup.synthParams; });
                synth->prepareToPlay (rate);
                // A tempo of 1 or less is not passed on, and the synth keeps its own.
                if (setup.tempo > 1.0)
                    synth->setTempo (setup.tempo);
                return true;
        }
        return false;
    }

    // The play head moves outside the range too, so the synth and the FX see time advance there;
    // only the lane events stop.
    void RenderInstrument::generateMidi (double blockStartBeat, double blockLengthBeats, int numSamples, bool inRange,
                                         juce::MidiBuffer& midi)
    {
        playHead.tempo = setup.tempo;
        playHead.position = blockStartBeat;
        playHead.playing = 1;
        if (inRange)
            renderCcLanesToMidi (lanePlayback, setup.lanes.get(), blockStartBeat, blockLengthBeats, numSamples, midi);
    }

    void RenderInstrument::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const int n = buffer.getNumSamples();
        switch (setup.kind)
        {
            case RenderInstrumentKind::hosted:
                if (setup.hosted != nullptr)
                {
                    if (hostedBuffer.getNumSamples() < n)
                        hostedBuffer.setSize (hostedBuffer.getNumChannels(), n, false, false, true);
                    // A window onto the same memory, exactly n samples long, so a shorter block
                    // doesn't make the synth render the buffer's full length.
                    juce::AudioBuffer<float> view (hostedBuffer.getArrayOfWritePointers(), hostedBuffer.getNumChannels(), n);
                    // Clears the last block's audio, which the synth would otherwise receive as
                    // input.
                    view.clear();
                    setup.hosted->processBlock (view, midi);
                    const int outs = juce::jmin (2, setup.hosted->getTotalNumOutputChannels());
                    // Only the first two outputs are used. A mono synth fills each destination
                    // channel from its output 0, a stereo one maps 0 to 0 and 1 to 1.
                    for (int c = 0; c < buffer.getNumChannels(); ++c)
                        buffer.copyFrom (c, 0, view, outs > 0 ? juce::jmin (c, outs - 1) : 0, 0, n);
                    // Without outputs, what was just copied is not the synth's sound, so the block
                    // becomes silence.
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
        // The FX run last and get the MIDI as the instrument left it, since a hosted plug-in may
        // rewrite that buffer.
        if (setup.fx != nullptr)
            setup.fx->process (buffer, &playHead, &midi);
    }
} // namespace quillotone
