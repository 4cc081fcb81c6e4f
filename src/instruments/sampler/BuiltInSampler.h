#pragma once

// The built-in single-sample instrument: one audio file played chromatically from a root note, with a
// play range, forward or ping-pong loops with a precomputed crossfade, automatic root and loop
// finding, an AHDSR envelope, the shared filter and MPE expression.
//
// Threads: loading, setters and the retire list belong to the message thread. renderNextBlock,
// advanceRenderGeneration and the bend-range setters run on the audio thread, which never allocates,
// frees or locks. The zone (a SampleData) is published by one atomic pointer exchange; the replaced
// record is freed on the message thread once the audio thread has begun two further blocks.

#include "instruments/sampler/SampleData.h"
#include "instruments/sampler/SamplerVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class BuiltInSampler
{
public:
    static constexpr int numVoices = 15;      // one per MIDI channel 2..16
    static constexpr int channelOnePool = 14; // voices 0..13 also serve MIDI channel 1

    BuiltInSampler();
    ~BuiltInSampler();
    BuiltInSampler (const BuiltInSampler&) = delete;
    BuiltInSampler& operator= (const BuiltInSampler&) = delete;

    void prepareToPlay (double sampleRate, int maximumBlockSize = 0);

    // Decodes the whole file on the calling (message) thread. False for an empty path, a missing file
    // or a folder (nothing changes), or a file no format can read (the new path stays stored).
    bool loadSampleFile (const juce::String& path);
    void clearSample();
    bool isLoaded() const { return loaded.load() != 0; }
    juce::String getFilePath() const { return filePath; }
    juce::String getSampleName() const;
    // The same, under the name the sampler panel uses: the current zone's name, empty without one.
    juce::String sampleName() const { return getSampleName(); }

    // Zone changes (no effect without a zone): each publishes a modified copy.
    void setRootNote (int note);
    void setLoopMode (int mode);
    void setLoopPoints (int start, int end);
    void setPlayRange (int start, int end);
    void setLoopCrossfade (int samples);

    // Voice settings: stored and written into every voice.
    void setOctave (int octave);
    void setSemitone (int semitone);
    void setInterpolation (int mode);
    void setLevelDb (float db);
    void setAttack (double seconds);
    void setHold (double seconds);
    void setDecay (double seconds);
    void setSustain (double level);
    void setRelease (double seconds);
    void setFilterOn (bool on);
    void setFilterType (int type);
    void setFilterCutoff (double hz);
    void setFilterResonance (double r);
    void setFilterDrive (double d);
    void setFilterMix (double mix);

    int getOctave() const { return octave; }
    int getSemitone() const { return semitoneShift; }
    int getInterpolation() const { return interpolation; }
    float getLevelDb() const { return levelDb; }
    double getAttack() const { return attack; }
    double getHold() const { return hold; }
    double getDecay() const { return decay; }
    double getSustain() const { return sustain; }
    double getRelease() const { return release; }
    bool getFilterOn() const { return filterOn; }
    int getFilterType() const { return filterType; }
    double getFilterCutoff() const { return cutoff; }
    double getFilterResonance() const { return resonance; }
    double getFilterDrive() const { return drive; }
    double getFilterMix() const { return filterMix; }

    int getRootNote() const;
    int getLoopMode() const;
    int getLoopStart() const;
    int getLoopEnd() const;
    int getPlayStart() const;
    int getPlayEnd() const;
    int getLoopCrossfade() const;

    // The published zone (message thread: panel and tests; valid until the next zone change).
    const SampleData* currentZone() const { return zone.load(); }

    // Sketch state: the "bisSmp..." attributes of the sketch's root element (message thread).
    void saveState (juce::XmlElement& root) const;
    void restoreState (const juce::XmlElement& root);

    // Audio thread.
    void renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);
    void setMemberBendRange (double semitones);
    void setChannelOneBendRange (double semitones, bool singleChannelMode);
    // Called by the processor on every block in which the sampler is not rendered, so that zones
    // replaced while another instrument plays are still freed.
    void advanceRenderGeneration() noexcept { renderBlocks.fetch_add (1); }
    uint64_t renderGeneration() const noexcept { return renderBlocks.load(); }

    // Message thread: frees retired zones the audio thread can no longer be reading.
    void collectRetired();
    size_t retiredCount() const { return retired.size(); }

    // For tests and the panel: the voices as the audio thread left them.
    const SamplerVoice& voice (int i) const { return voices[(size_t)i]; }
    int channelOneNote (int i) const { return ch1Notes[(size_t)i]; }

private:
    template <typename Change> void changeZone (Change&& change);
    void publish (std::unique_ptr<SampleData> next);
    void retireZone (SampleData* old);
    template <typename Setter> void forEachVoice (Setter&& set);
    void handleMidi (const uint8_t* data, int size) noexcept;
    void releaseVoice (SamplerVoice& v) noexcept;

    std::vector<std::pair<std::unique_ptr<SampleData>, uint64_t>> retired;
    std::atomic<uint64_t> renderBlocks{0};
    std::array<SamplerVoice, numVoices> voices;
    std::atomic<SampleData*> zone{nullptr};
    std::atomic<uint8_t> loaded{0};
    int interpolation = 1, octave = 0;
    std::atomic<double> memberBendRange{48.0};
    std::array<int, channelOnePool> ch1Notes;
    int ch1RoundRobin = 0;
    double ch1Bend = 0.0, ch1Pressure = 0.0;
    std::atomic<double> ch1BendRange{12.0};
    std::atomic<bool> ch1Flag{false};
    double filterMix = 1.0;
    juce::String filePath;
    int semitoneShift = 0;
    float levelDb = 0.0f;
    std::atomic<float> gain{1.0f};
    float smoothedGain = 1.0f;
    double attack = 0.005, hold = 0.0, decay = 0.1, sustain = 1.0, release = 0.05;
    bool filterOn = true;
    int filterType = 1;
    double cutoff = 20000.0, resonance = 0.0, drive = 0.0;
    double sampleRate = 44100.0;
};
