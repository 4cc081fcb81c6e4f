#pragma once

#include "instruments/synth/SynthParams.h"
#include "model/NoteSequence.h"
#include "processor/TransportState.h"
#include "processor/playengine/CCLanePlayback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class BuiltInSynth;
class BuiltInSampler;
class DrumKit;
class SoundFontPlayer;

namespace quillotone
{
    class FxChain;

    // Which instrument an offline render plays, in the order the choice is made.
    enum class RenderInstrumentKind
    {
        hosted,    // a hidden copy of the hosted synth with its state
        sampler,   // private copies loaded from the same files
        drumKit,
        soundFont,
        synth      // the built-in synth with the same patch
    };

    // What the render plays, gathered on the message thread: the instrument's settings (or its
    // hidden copy, already prepared), the FX chain's own copy when the render includes it, and the
    // sketch's CC lanes as they were. Copied into the render thread whole.
    struct RenderInstrumentSetup
    {
        RenderInstrumentKind kind = RenderInstrumentKind::synth;
        juce::String name;
        SynthParams synthParams;
        std::shared_ptr<const juce::XmlElement> state; // the sampler's, kit's or SoundFont player's
        std::shared_ptr<juce::AudioPluginInstance> hosted;
        std::shared_ptr<FxChain> fx; // null: dry
        std::shared_ptr<const NoteSequence::PublishedCCLanes> lanes;
        double tempo = 120.0;
    };

    // The sketch's CC lanes for one block into `midi`: controllers, bend and pressure only (lanes
    // bound to host parameters would move the live plug-in, so an offline render leaves them).
    void renderCcLanesToMidi (CCLanePlayback& playback, const NoteSequence::PublishedCCLanes* lanes, double startBeat,
                              double lengthBeats, int numSamples, juce::MidiBuffer& midi) noexcept;

    // The instrument of one offline render, on the render thread: its own copies, its own play
    // head (never the processor's), its own CC lane state. Built, prepared, used and destroyed on
    // that thread; the hidden hosted copy and the FX copy are only borrowed (their owners release
    // them on the message thread).
    class RenderInstrument
    {
    public:
        explicit RenderInstrument (RenderInstrumentSetup setup);
        ~RenderInstrument();

        // Loads the private copy from the setup's files and prepares it. False when nothing can play.
        bool prepare (double sampleRate, int blockSize);
        // The per-block MIDI step: the play head moves to the block, and inside the range the CC
        // lanes add their events.
        void generateMidi (double blockStartBeat, double blockLengthBeats, int numSamples, bool inRange, juce::MidiBuffer& midi);
        // The per-block instrument step: the instrument renders the block, then the FX copy runs over it.
        void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

        const QuillotonePlayHead& getPlayHead() const noexcept { return playHead; }
        const RenderInstrumentSetup& getSetup() const noexcept { return setup; }

    private:
        RenderInstrumentSetup setup;
        QuillotonePlayHead playHead;
        CCLanePlayback lanePlayback;
        std::unique_ptr<BuiltInSynth> synth;
        std::unique_ptr<BuiltInSampler> sampler;
        std::unique_ptr<DrumKit> kit;
        std::unique_ptr<SoundFontPlayer> font;
        juce::AudioBuffer<float> hostedBuffer;
    };
} // namespace quillotone
