#pragma once

// Writes small SoundFont 2 files for the tests: samples, sample headers, instruments and presets are
// described in plain structs with their generators, and the writer lays out the RIFF chunks (with the
// terminal records the format asks for). Single chunks can be replaced or dropped to build broken files.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sf2test
{
    using Bytes = std::vector<uint8_t>;

    struct Gen
    {
        uint16_t oper = 0;
        uint16_t amount = 0;
    };
    Gen gen (int oper, int amount);          // signed amount
    Gen range (int oper, int lo, int hi);    // key or velocity range
    Gen instrumentGen (int instrumentIndex); // generator 41
    Gen sampleGen (int sampleIndex);         // generator 53

    struct Bag
    {
        std::vector<Gen> gens;
    };

    struct Instrument
    {
        std::string name = "inst";
        std::vector<Bag> bags;
    };

    struct Preset
    {
        std::string name = "preset";
        uint16_t program = 0;
        uint16_t bank = 0;
        std::vector<Bag> bags;
    };

    struct SampleHeader
    {
        std::string name = "smp";
        uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0, rate = 44100;
        uint8_t pitch = 60;
        int8_t correction = 0;
    };

    Bytes chunk (const char* id, const Bytes& body); // pads odd bodies
    Bytes list (const char* form, const std::vector<Bytes>& chunks);
    Bytes riff (const char* form, const std::vector<Bytes>& chunks);

    struct Font
    {
        std::vector<int16_t> samples;
        std::vector<SampleHeader> sampleHeaders;
        std::vector<Instrument> instruments;
        std::vector<Preset> presets;

        // Chunks of the "pdta" list by identifier, in file order; tests may edit the map before
        // writing it with write (pdta).
        std::vector<std::pair<std::string, Bytes>> pdtaChunks() const;
        Bytes write() const;
        Bytes write (const std::vector<std::pair<std::string, Bytes>>& pdta,
                     const std::vector<Bytes>& extraTopChunks = {}) const;
    };

    // One looping sine sample (loop over whole periods), one instrument with one zone whose
    // generators are given, one preset that plays it over the whole keyboard.
    Font singleZoneFont (const std::vector<Gen>& instrumentZoneGens, const std::vector<Gen>& presetZoneGens = {},
                         double sineHz = 441.0, int rootKey = 69, uint32_t length = 44100);

    // A sine of the given frequency at 44.1 kHz, amplitude in 16-bit units.
    std::vector<int16_t> sine (double hz, uint32_t length, double amplitude = 16000.0, uint32_t rate = 44100);

    // Writes bytes to a fresh file under the test's temporary folder and returns its path.
    std::string writeTempFile (const Bytes& bytes, const std::string& name);

    // Generator numbers used by the tests.
    enum GenNumber
    {
        gStartOffset = 0,
        gEndOffset = 1,
        gStartLoopOffset = 2,
        gEndLoopOffset = 3,
        gModLfoToPitch = 5,
        gVibLfoToPitch = 6,
        gModEnvToPitch = 7,
        gFilterFc = 8,
        gFilterQ = 9,
        gModLfoToVolume = 13,
        gPan = 17,
        gDelayModEnv = 25,
        gAttackModEnv = 26,
        gHoldModEnv = 27,
        gDecayModEnv = 28,
        gSustainModEnv = 29,
        gReleaseModEnv = 30,
        gDelayVolEnv = 33,
        gAttackVolEnv = 34,
        gHoldVolEnv = 35,
        gDecayVolEnv = 36,
        gSustainVolEnv = 37,
        gReleaseVolEnv = 38,
        gKeyToVolEnvHold = 39,
        gInstrument = 41,
        gKeyRange = 43,
        gVelRange = 44,
        gAttenuation = 48,
        gCoarseTune = 51,
        gFineTune = 52,
        gSampleId = 53,
        gSampleModes = 54,
        gScaleTuning = 56,
        gExclusiveClass = 57,
        gRootKey = 58
    };
} // namespace sf2test
