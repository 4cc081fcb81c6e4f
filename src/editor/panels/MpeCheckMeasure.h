#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

// What the MPE check hears from a private copy of the played synth: does each note bend on its
// own, by how much, and do pressure and slide change the sound. The copy is played offline, block
// by block, with no audio device.
namespace quillotone
{
    struct MpeCheckReading
    {
        juce::String error; // filled only when the copy could not be loaded
        bool madeSound = false;
        bool hasClearPitch = false;
        bool crossChannelTested = false;
        bool mpeOn = false;
        bool bendMeasured = false;
        double bendShift = 0.0;
        int sentRange = 0;
        int synthRange = 0; // 0: none found
        bool rangeMatches = false;
        bool pressureTested = false;
        bool pressureWorks = false;
        bool slideTested = false;
        bool slideWorks = false;
    };

    // One offline playing context over a prepared instance (not owned): 512-sample blocks, the
    // MIDI queued since the last block reaching the synth at the start of the next one. Once the
    // stop flag (when given) is raised, no block reaches the synth any more and renders are silent.
    class OfflineSynthRender
    {
    public:
        OfflineSynthRender (juce::AudioPluginInstance& instance, double sampleRate, const std::atomic<bool>* stop = nullptr);

        // A registered-parameter write on channel 1..16 (clamped), ended by the null parameter.
        void sendRpn (int channel, int parameter, int value);
        void queue (const juce::MidiMessage& message) { midi.addEvent (message, 0); }
        // Renders the milliseconds (whole blocks, at least one); with capture, the mono mix of
        // channels 0 and 1 of every block.
        std::vector<float> renderBlocks (double milliseconds, bool capture);
        double getSampleRate() const noexcept { return sampleRate; }

        static constexpr int blockSize = 512;

    private:
        juce::AudioPluginInstance& instance;
        double sampleRate;
        const std::atomic<bool>* stop;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
    };

    // The whole test sequence against a prepared instance; blocking (seconds of audio, rendered as
    // fast as the synth computes). Never the audio or the message thread. A raised stop flag ends
    // the synth's part at its next block (what is read after it means nothing).
    MpeCheckReading measureMpeResponse (juce::AudioPluginInstance& instance, double sampleRate, int sentRange,
                                        const std::atomic<bool>* stop = nullptr);

    // The synth's bend range from the measured shift of a bend of t semitones: the nearest common
    // range when one is near enough, else the rounded estimate; 0 when not positive.
    int estimateSynthBendRange (double bendShift, int sentRange, double t);
} // namespace quillotone
