#pragma once

// The built-in SoundFont player: owns the loaded Sf2Font, publishes it to the audio thread by an atomic
// pointer, turns the block's MIDI into engine calls and adds the MPE bend policy, the volume law,
// the level control and the shared output smoothing and soft clip.
//
// Threads: loading, unloading, setters and freeing retired fonts run on the message thread (or any one
// non-audio thread); renderNextBlock, setMemberBendRange and setChannelOneBendRange run on the audio
// thread. The audio thread never allocates, locks or touches files: the voice pool and the 16 channel
// records are created at load, the scratch buffer in prepareToPlay.

#include "instruments/sf2/Sf2Font.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class SoundFontPlayer
{
public:
    static constexpr int numChannels = 16;
    static constexpr int heldSlots = 8;

    SoundFontPlayer();
    ~SoundFontPlayer();
    SoundFontPlayer (const SoundFontPlayer&) = delete;
    SoundFontPlayer& operator= (const SoundFontPlayer&) = delete;

    void prepareToPlay (double sampleRate, int blockSize);

    // Reads and parses the whole file on the calling thread. On failure returns false with one of:
    // "file not found", "file is empty or over 1 GB", "cannot read file",
    // "not a SoundFont 2 file (.sf2; compressed .sf3 is not supported)", "the font has no presets",
    // "out of memory"; the current font keeps playing.
    bool loadSoundFont (const juce::String& path, juce::String& errorText);
    void unload();
    bool isLoaded() const { return loaded.load() != 0; }

    int getPresetIndex() const { return presetIndex.load(); }
    void setPresetIndex (int index);
    int getPresetCount() const { return presetCount; }
    // Names of the loaded font's presets in index order (message thread).
    juce::StringArray getPresetNames() const;

    float getLevelDb() const { return levelDb.load(); }
    void setLevelDb (float db);
    float getPressureDepth() const { return pressureDepth.load(); }
    void setPressureDepth (float depth);
    bool getBendAuto() const { return bendAuto.load(); }
    void setBendAuto (bool automatic);
    double getBendRange() const { return manualBendRange.load(); }
    void setBendRange (double semitones);
    void setMemberBendRange (double semitones);                             // audio thread
    void setChannelOneBendRange (double semitones, bool singleChannelMode); // audio thread
    int getBendMode() const { return bendMode.load(); }
    void setBendMode (int mode);
    int getZoneSwitching() const { return zoneSwitching.load(); }
    void setZoneSwitching (int on);
    float getCrossfadeMs() const { return crossfadeMs.load(); }
    void setCrossfadeMs (float ms);

    juce::String getFilePath() const { return filePath; }
    juce::String getFontName() const { return loadedFontName; }
    // The loaded font's file name without extension (check isLoaded first; message thread).
    juce::String fontName() const { return loadedFontName; }
    juce::String getPendingFile() const;
    void setPendingFile (const juce::String& path);

    // Sketch state: the "bisSf..." attributes on the sketch's root element. restoreState applies the
    // settings and the font (loaded, unloaded, or remembered as pending when it cannot be loaded); the
    // processor posts it to the message thread.
    void saveState (juce::XmlElement& root) const;
    void restoreState (const juce::XmlElement& root);
    // The font part of restoring: a font that cannot be loaded leaves the player unloaded with the path
    // pending, so saving the sketch again keeps the reference.
    void restoreFont (const juce::String& path, int presetIndexToSet);

    // Audio thread: renders the instrument into channels 0 and 1 of the buffer.
    void renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    // Offline render support (message thread, while the audio thread does not render this player):
    // silences and drains the voices, recreates the channels and clears controllers and held notes.
    void resetForRender();
    // The same, under the name the offline audio export calls.
    void resetForOfflineRender() { resetForRender(); }
    // While held, retiring a font frees nothing (an offline renderer may be using it).
    void holdFonts() { ++holdCount; }
    void releaseFonts() { holdCount = std::max (0, holdCount - 1); }
    // Called by the processor on every block in which the player is not rendered, so that fonts
    // replaced while another instrument plays are still freed.
    void advanceRenderGeneration() noexcept { blockCounter.fetch_add (1); }
    uint64_t renderGeneration() const noexcept { return blockCounter.load(); }
    // Frees retired fonts that the audio thread can no longer be using (message thread).
    void freeRetiredFonts();
    size_t retiredFontCount() const { return retired.size(); }

    // The published font (message thread: for the panel and tests; never freed while published).
    const Sf2Font* currentFont() const { return font.load(); }
    double rangeForChannel (int channel) const;

private:
    void retire (Sf2Font* old);
    void applyOutputSettings (Sf2Font& f);
    void applySettings (Sf2Font& f);
    void applyChannelBend (Sf2Font& f, int c);
    void applyChannelVolume (Sf2Font& f, int c);
    void handleMidiEvent (Sf2Font& f, const uint8_t* data, int size);
    void renderSpan (Sf2Font& f, juce::AudioBuffer<float>& buffer, int from, int to);
    double currentBend (int c) const;

    std::atomic<Sf2Font*> font{nullptr};
    std::vector<std::pair<std::unique_ptr<Sf2Font>, uint64_t>> retired;
    std::atomic<uint64_t> blockCounter{0};
    std::atomic<uint8_t> loaded{0};
    std::vector<float> scratch;
    int blockSize = 0;
    double sampleRate = 44100.0;
    juce::String filePath, loadedFontName;
    int presetCount = 0;
    std::atomic<int> presetIndex{0};
    std::atomic<uint8_t> settingsChanged{1};
    int holdCount = 0;

    std::array<float, numChannels> volume7{}, expression11{}, pressure{};
    std::atomic<double> channelOneRange{12.0};
    std::atomic<bool> channelOneFlag{false};
    uint64_t lastFontSerial = 0; // 0: none applied yet
    uint64_t nextFontSerial = 1;
    int lastPresetApplied = -1;

    mutable std::mutex pendingLock; // message thread only: never taken by the audio thread
    juce::String pendingFile;

    int maxVoices = 256;
    std::atomic<float> levelDb{0.0f}, gain{1.0f};
    float smoothedGain = 1.0f;
    std::atomic<float> pressureDepth{0.0f};
    std::atomic<bool> bendAuto{true};
    std::atomic<double> manualBendRange{2.0}, memberBendRange{48.0};
    std::atomic<int> bendMode{0}, zoneSwitching{0};
    std::atomic<float> crossfadeMs{50.0f};
    int bendModeInUse = 0;

    struct Held
    {
        int note = -1;
        float velocity = 0.0f;
    };
    std::array<std::array<Held, heldSlots>, numChannels> held{};
    std::array<int, numChannels> wheel{}, roundedShift{}, appliedShift{};
};
