#pragma once

// The program's own SoundFont 2 engine: one object holds the parsed font (presets flattened into
// playable zones, all sample data as floats) and the synthesis state that plays it (voices, MIDI
// channels, output settings, bend-driven zone switching). Loading treats the file as hostile input:
// every size, index and sample range is checked before use. Playing runs on one thread only (the
// audio thread, or an offline renderer while the audio thread leaves the font alone).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Eight envelope parameters; after loading: times in seconds, sustain as a level. Hold and decay stay
// in timecents while the matching key-to-hold / key-to-decay value is not 0 (converted at note-on).
struct Sf2EnvelopeParams
{
    float delay = 0.0f;
    float attack = 0.0f;
    float hold = 0.0f;
    float decay = 0.0f;
    float sustain = 0.0f;
    float release = 0.0f;
    float keyToHold = 0.0f;
    float keyToDecay = 0.0f;
};

// One playable region: a preset zone merged with an instrument zone, in engine units.
struct Sf2Zone
{
    int32_t loopMode = 0; // 0 none, 1 continuous, 2 loop until release
    uint32_t sampleRate = 44100;
    uint8_t keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
    uint32_t exclusiveClass = 0;
    // Absolute indices into the font's sample data; the end is exclusive, the loop end is the last
    // sample of the loop. Loading guarantees sampleStart < sampleEnd <= sample count.
    uint32_t sampleStart = 0, sampleEnd = 0, loopStart = 0, loopEnd = 0;
    int32_t transpose = 0;    // semitones
    int32_t tune = 0;         // cents
    int32_t keyCentre = 60;   // MIDI key the sample sounds at unshifted
    int32_t keyTracking = 0;  // cents per key
    float attenuation = 0.0f; // dB (the generator's centibels / 10)
    float pan = 0.0f;         // -0.5..0.5
    Sf2EnvelopeParams ampEnv, modEnv;
    int32_t filterQ = 0;  // centibels
    int32_t filterFc = 0; // absolute cents
    int32_t modEnvToPitch = 0, modEnvToFilterFc = 0, modLfoToFilterFc = 0, modLfoToVolume = 0;
    float modLfoDelay = 0.0f;
    int32_t modLfoFreq = 0, modLfoToPitch = 0;
    float vibLfoDelay = 0.0f;
    int32_t vibLfoFreq = 0, vibLfoToPitch = 0;

    bool holdsKey (int key) const { return key >= keyLo && key <= keyHi; }
    bool holdsVelocity (int vel) const { return vel >= velLo && vel <= velHi; }
    // The level the zone plays at before its envelopes, in dB: its attenuation, and half its filter
    // resonance, since a resonant filter's gain at DC is lowered by half the height of its peak (so
    // a zone's resonance shows as a peak, not as a louder zone).
    float levelDb() const { return -attenuation - 0.05f * (float)(filterQ > 0 ? filterQ : 0); }
};

struct Sf2Preset
{
    char name[20]{}; // the last byte is always the terminator
    uint16_t program = 0;
    uint16_t bank = 0;
    std::vector<Sf2Zone> zones;
    int32_t zoneCount = 0;
};

struct Sf2Envelope
{
    enum Segment : uint8_t
    {
        none = 0,
        delay = 1,
        attack = 2,
        hold = 3,
        decay = 4,
        sustain = 5,
        release = 6,
        done = 7
    };
    enum Flags : uint8_t
    {
        exponential = 1,
        amplitude = 2
    };

    uint8_t segment = none;
    uint8_t flags = 0;
    uint16_t midiVelocity = 0;
    float level = 0.0f;
    float slope = 0.0f;
    int32_t samplesUntilNext = 0;
    Sf2EnvelopeParams params;
};

struct Sf2Lfo
{
    int32_t samplesUntilStart = 0;
    float level = 0.0f;
    float step = 0.0f;
};

struct Sf2Voice
{
    int32_t presetIndex = -1; // -1: free
    int32_t key = 0;
    int32_t channel = -1;
    int32_t pedalHeld = 0;
    const Sf2Zone* zone = nullptr;
    double pitch = 0.0;       // timecents
    double pitchFactor = 1.0; // sample rate / (2^(key centre/12) * output rate)
    double position = 0.0;    // index into the font's sample data
    float noteGain = 0.0f;    // dB
    float panLeft = 0.0f, panRight = 0.0f;
    uint32_t playIndex = 0;
    uint32_t loopStart = 0, loopEnd = 0; // equal: no loop
    Sf2Envelope ampEnv, modEnv;
    double filterInvQ = 1.0;
    double a0 = 1.0, a1 = 0.0, b1 = 0.0, b2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0; // filter input and output history
    uint8_t filterActive = 0;
    Sf2Lfo modLfo, vibLfo;
    // Bend zone switching
    float velocity = 0.0f;
    int32_t zoneOrdinal = 0;
    int32_t switchCooldown = 0;
    float xfadeProgress = 0.0f;
    float xfadeRate = 0.0f;
    float xfadeCorrelation = 0.0f;
    int8_t xfadeDirection = 0;   // 0 none, 1 fading in, -1 fading out
    float gainCorrection = 0.0f; // dB

    bool isFree() const { return presetIndex < 0; }
    bool loops() const { return loopStart < loopEnd; }
    bool isReleasing() const { return ampEnv.segment >= Sf2Envelope::release; }
};

struct Sf2Channel
{
    uint16_t presetIndex = 0;
    uint16_t bank = 0; // bit 15: the bank came from controller 0
    uint16_t pitchWheel = 8192;
    uint16_t pan = 8192;
    uint16_t volume = 16383;
    uint16_t expression = 16383;
    uint16_t parameter = 0xFFFF;
    uint16_t dataEntry = 0; // 14 bits; bit 14 holds the sustain pedal
    float panOffset = 0.0f;
    float gainDb = 0.0f;
    float bendRange = 2.0f;
    float tuning = 0.0f;

    bool pedalDown() const { return (dataEntry & 0x4000) != 0; }
};

// Reads bytes for the loader. read returns how many bytes were copied (the load fails when fewer
// than asked); skip fails when it would pass the end.
struct Sf2Stream
{
    std::function<size_t (void* dest, size_t count)> read;
    std::function<bool (size_t count)> skip;
    // Total bytes in the stream when known: chunk sizes are then checked against the real data, so
    // a lying size never leads to a large allocation.
    uint64_t size = UINT64_MAX;
};

class Sf2Font
{
public:
    Sf2Font() = default;
    ~Sf2Font() = default;
    Sf2Font (const Sf2Font&) = delete;
    Sf2Font& operator= (const Sf2Font&) = delete;

    enum OutputMode
    {
        stereoInterleaved = 0,
        stereoSpans = 1,
        mono = 2
    };

    // Loading. Returns none for anything that is not a well-formed SoundFont 2 file.
    static std::unique_ptr<Sf2Font> load (Sf2Stream& stream);
    static std::unique_ptr<Sf2Font> loadFromMemory (const void* data, size_t size);
    // Frees everything the font holds (the destructor does the same).
    void close();

    // A number the owner gives each loaded font, so that a font at a reused address is still told apart.
    uint64_t serial = 0;

    int presetCount() const { return (int)presets.size(); }
    const Sf2Preset* presetAt (int index) const;
    const std::vector<Sf2Preset>& allPresets() const { return presets; }
    const std::vector<float>& sampleData() const { return samples; }
    uint32_t sampleCount() const { return (uint32_t)samples.size(); }

    void setOutput (int mode, float sampleRate, float globalGainDb);
    float getOutputRate() const { return outputRate; }
    // Grows the voice pool to max(current, n); afterwards the pool never grows by itself.
    bool setMaxVoices (int n);
    // Creates channels 0..count-1 (the player does this before playback so the audio thread never does).
    bool ensureChannels (int count);
    int channelCount() const { return (int)channels.size(); }
    const Sf2Channel* channelAt (int channel) const;

    // Notes and channels (audio thread).
    void noteOn (int presetIndex, int key, float velocity);
    void noteOff (int presetIndex, int key);
    void channelNoteOn (int channel, int key, float velocity);
    void channelNoteOff (int channel, int key);
    void channelControl (int channel, int controller, int value);
    void setChannelPreset (int channel, int presetIndex);
    void setChannelPitchWheel (int channel, int wheel);
    void setChannelPitchRange (int channel, float semitones);
    void setChannelTuning (int channel, float semitones);
    void setChannelVolume (int channel, float linearGain);
    void setChannelPan (int channel, float pan);
    void setChannelSustain (int channel, bool down);
    void allNotesOff (int channel);
    void allSoundsOff (int channel);
    void reset();
    // Mono: n values; stereo modes: 2n values. The output is overwritten.
    void render (float* output, int frames);
    int activeVoiceCount() const;
    const std::vector<Sf2Voice>& allVoices() const { return voices; }

    // Bend zone switching.
    void setZoneSwitching (int on, float crossfadeSeconds);
    int getZoneSwitching() const { return switchingOn; }
    float getCrossfadeSeconds() const { return crossfadeSeconds; }
    bool buildLoudnessTable();
    bool hasLoudnessTable() const { return !loudness.empty(); }
    const std::vector<float>& loudnessTable() const { return loudness; }
    Sf2Voice* considerZoneSwitch (Sf2Voice& voice, int frames);
    static float crossfadeGain (const Sf2Voice& voice, float progress);

    // Pitch helpers shared with zone switching.
    float channelBendShift (int channel) const;
    static float nativePitch (const Sf2Zone& zone);

private:
    friend struct Sf2FontBuilder;

    Sf2Channel* channelFor (int channel); // creates on demand; null when it cannot
    Sf2Channel* existingChannel (int channel);
    Sf2Voice* chooseVoice (int presetIndex, const Sf2Zone& zone, uint32_t playIndex);
    void startVoice (Sf2Voice& v, int presetIndex, const Sf2Zone& zone, int key, float velocity, int midiVelocity,
                     uint32_t playIndex, int ordinal);
    void endVoice (Sf2Voice& v);
    void endVoiceQuickly (Sf2Voice& v);
    void computePitch (Sf2Voice& v, float bendShift) const;
    void computePan (Sf2Voice& v, float offset) const;
    void setupEnvelope (Sf2Envelope& env, const Sf2EnvelopeParams& p, int key, int midiVelocity, bool amplitude) const;
    void advanceEnvelope (Sf2Envelope& env) const;
    void processEnvelope (Sf2Envelope& env, int frames) const;
    void setupFilter (Sf2Voice& v, int cutoffCents, int resonance) const;
    void applyChannelPitch (int channel);
    void releaseChannelPedal (int channel);
    void renderVoice (Sf2Voice& v, float* output, int frames);
    float readLinear (const Sf2Zone& zone, uint32_t loopStart, uint32_t loopEnd, double pos) const;

    std::vector<Sf2Preset> presets;
    std::vector<float> samples;
    std::vector<Sf2Voice> voices;
    std::vector<Sf2Channel> channels;
    int activeChannel = 0;
    int maxVoices = 0; // 0: unlimited, grows on demand
    uint32_t playCounter = 0;
    int outputMode = stereoInterleaved;
    float outputRate = 44100.0f;
    float globalGainDb = 0.0f;

    int switchingOn = 0;
    float crossfadeSeconds = 0.05f;
    std::vector<float> loudness;

    uint32_t renderCounter = 0;
    uint32_t cachedCounter = 0xFFFFFFFFu;
    uint32_t cachedPlayIndex = 0;
    double cachedOffset = 0.0;
    float cachedCorrelation = 0.0f;
};
