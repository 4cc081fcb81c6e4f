#pragma once

#include "model/NoteSequence.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <vector>

// The offline render loop: the notes of a beat range played through an instrument block by block,
// faster than real time, into a stereo WAV or FLAC file. No audio device takes part.
namespace quillotone
{
    struct RenderSettings
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        double bpm = 120.0;
        double startBeat = 0.0, endBeat = 16.0, tailSeconds = 2.0;
        int bitDepth = 24; // 16, 24 or 32 (float); at most 24 for FLAC
        bool flac = false;
        // The finished file's peak brought to -1 dBFS; effects are only named in the description.
        bool normalize = false, includeEffects = true;
        std::atomic<float>* progressOut = nullptr;
        int* midiEventsOut = nullptr;
        // The notes started: the engine's own set-up messages go out even when the range is empty.
        int* noteOnsOut = nullptr;
        float* peakOut = nullptr;
        int midiOutputMode = 0;
        double mpePitchBendRange = 48.0, monoBendRange = 12.0;
        int mpeManagerBendRange = 2;
        bool mpeWheelEnabled = false;
        // Per block, before the instrument: the block's start and length in beats, its samples,
        // whether it starts inside the range, and its MIDI (the play head and the CC lanes).
        std::function<void (double startBeat, double lengthBeats, int numSamples, bool inRange, juce::MidiBuffer&)> blockMidi;
        // Why the peak could not be brought to -1 dBFS (empty when it was, or when not asked); the
        // render itself still counts as written.
        juce::String* normalizeFailureOut = nullptr;
        // Seams of the normalising step for tests: the stream of the "_norm" copy and the move of the
        // copy over the output (empty: a file stream and a rename that replaces the target).
        std::function<std::unique_ptr<juce::OutputStream> (const juce::File&)> openNormalizedStream;
        std::function<bool (const juce::File& from, const juce::File& to)> replaceWithNormalized;
    };

    // Renders one block of the instrument into the two-channel buffer from the block's MIDI.
    using RenderCallback = std::function<void (juce::AudioBuffer<float>&, juce::MidiBuffer&)>;

    // True when a complete file was written; false on cancel or failure, the file then deleted.
    bool exportAudio (const juce::File& output, const RenderCallback& render, std::vector<NoteData> notes,
                      const RenderSettings& settings, const std::atomic<bool>* cancel);

    // Samples the range and its tail take at the settings' rate.
    juce::int64 renderLengthSamples (const RenderSettings& settings);
    // "24-bit 48kHz WAV": depth, rate and format of a render, then ", normalized" when it normalises
    // and ", dry (no FX)" without the effects.
    juce::String describeRender (const RenderSettings& settings);
    // The finished render's peak brought to -1 dBFS through a "_norm" sibling that replaces it once
    // complete; the original stays until then. Empty when done (or nothing to do), else why not.
    juce::String normalizeRender (const juce::File& output, float peak, const RenderSettings& settings);
    // The export folder in the system's temporary folder (made when missing), its renders older
    // than a week deleted, and a new file name in it.
    juce::File getAudioExportFolder();
    juce::File makeAudioExportFile (bool flac);
} // namespace quillotone
