#pragma once

#include "pianoroll/core/MtsClient.h"

#include <array>
#include <memory>

// An MTS-ESP client whose library, master, scale name and per-key retuning a test sets directly.
// Like the library client it registers when made and deregisters when destroyed; the counts live
// in a shared record the test keeps after handing the client to a roll.
namespace testenv
{
struct MtsRegistrations
{
    int registers = 0, deregisters = 0;
};

class FakeMtsClient final : public quillotone::MtsClient
{
public:
    bool libraryLoaded = true, masterConnected = true;
    juce::String scaleName = "Fake Scale";
    std::array<double, 128> retuning {}; // semitones per key
    std::shared_ptr<MtsRegistrations> registrations = std::make_shared<MtsRegistrations>();

    FakeMtsClient() { ++registrations->registers; }
    ~FakeMtsClient() override { ++registrations->deregisters; }

    bool isLibraryLoaded() const override { return libraryLoaded; }
    bool hasMaster() const override { return libraryLoaded && masterConnected; }
    juce::String getScaleName() const override { return hasMaster() ? scaleName : juce::String ("12-TET"); }
    double retuningSemitones (int key) const override
    {
        return key >= 0 && key < 128 && hasMaster() ? retuning[(size_t) key] : 0.0;
    }
};
} // namespace testenv
