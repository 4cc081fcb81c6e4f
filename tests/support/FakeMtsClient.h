#pragma once

#include "pianoroll/core/MtsClient.h"

#include <array>

// An MTS-ESP client whose library, master, scale name and per-key retuning a test sets directly.
namespace testenv
{
class FakeMtsClient final : public quillotone::MtsClient
{
public:
    bool libraryLoaded = true, masterConnected = true;
    juce::String scaleName = "Fake Scale";
    std::array<double, 128> retuning {}; // semitones per key

    bool isLibraryLoaded() const override { return libraryLoaded; }
    bool hasMaster() const override { return libraryLoaded && masterConnected; }
    juce::String getScaleName() const override { return hasMaster() ? scaleName : juce::String ("12-TET"); }
    double retuningSemitones (int key) const override
    {
        return key >= 0 && key < 128 && hasMaster() ? retuning[(size_t) key] : 0.0;
    }
};
} // namespace testenv
