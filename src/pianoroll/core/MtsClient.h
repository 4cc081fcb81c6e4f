#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quillotone
{

// The roll's connection to an external microtuning master (the MTS-ESP protocol). The library is
// looked for at run time; without it the client is simply not connected and its scale is "12-TET".
class MtsClient
{
public:
    virtual ~MtsClient() = default;
    virtual bool isLibraryLoaded() const = 0;
    virtual bool hasMaster() const = 0;
    virtual juce::String getScaleName() const = 0;
    // How far the master retunes a key (0..127) from twelve-tone equal temperament, in semitones.
    virtual double retuningSemitones (int /*key*/) const { return 0.0; }
};

// A change detector for the master's tuning: 0 without a client, library or master; else, over
// keys 0..127 in order, s = (k + 1) · retuning (k) + s · 1.000001 from s = 0. Callers compare it
// with the previous poll's value.
double mtsTuningFingerprint (const MtsClient* client);

// No master may move a key further than this, so a retuned note stays within the key range.
constexpr double maxMtsRetuningSemitones = 128.0;

// The master's frequency of a key as a retuning from twelve-tone equal temperament at 440 Hz:
// 12 · log2 (f / (440 · 2^((key - 69) / 12))), clamped to ±128 semitones; 0 for a frequency that is
// not finite or not above 0.
double mtsRetuningFromFrequency (int key, double frequencyHz) noexcept;

// Where the library is looked for, in order: the file the QUILLOTONE_MTS_LIBRARY variable names,
// /usr/local/lib/libMTS.so, then libMTS.so on the loader's path.
juce::StringArray mtsLibraryCandidates();

// Loads the first library of mtsLibraryCandidates that has every client call and registers one
// client with it for the object's lifetime; a library lacking a call counts as not loaded.
std::unique_ptr<MtsClient> makeLibraryMtsClient();

} // namespace quillotone
