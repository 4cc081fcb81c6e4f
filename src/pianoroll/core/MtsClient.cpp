/*
 * Binds a tuning library found at run time and turns its master's key frequencies into semitone
 * offsets. The factory builds a client whose constructor tries the candidate paths in order,
 * resolves five C functions by name and registers once; the destructor undoes the registration.
 * Queries check the registered flag before they touch a function pointer, so a client without a
 * library answers with defaults. The fingerprint reads the 128 keys through the same interface and
 * folds them into one number.
 */
#include "pianoroll/core/MtsClient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillotone
{
namespace
{
// The library's client calls as its public documentation gives them: plain C functions without
// arguments; the table holds the master's frequency of each of the 128 keys in Hz.
using VoidFn = void (*) ();
using BoolFn = bool (*) ();
using TableFn = const double* (*) ();
using NameFn = const char* (*) ();

// A scale name is text from another program: read at most this many bytes of it.
constexpr size_t maxScaleNameBytes = 256;

class LibraryMtsClient final : public MtsClient
{
public:
    LibraryMtsClient()
    {
        for (const auto& candidate : mtsLibraryCandidates())
            if (library.open (candidate))
            {
                if (resolve())
                    break;
                // A library without every call we use would crash us later: treat it as absent.
                DBG ("MTS-ESP library " << candidate << " lacks a client call; microtuning stays off");
                library.close();
            }
        // Non-null only when the loop stopped at a library with all five calls: resolve clears the
        // pointers on failure, so addresses from a closed library never get here.
        if (registerClient != nullptr)
        {
            registerClient();
            registered = true;
        }
    }

    ~LibraryMtsClient() override
    {
        // Runs while the library is still open, since members are destroyed after this body.
        if (registered)
            deregisterClient();
    }

    bool isLibraryLoaded() const override { return registered; }
    // The order matters: hasMasterFn is null until a library has resolved.
    bool hasMaster() const override { return registered && hasMasterFn(); }

    juce::String getScaleName() const override
    {
        if (!hasMaster())
            return "12-TET";
        const char* name = scaleNameFn();
        if (name == nullptr)
            return "12-TET";
        const size_t length = strnlen (name, maxScaleNameBytes);
        return juce::String::fromUTF8 (name, (int) length);
    }

    double retuningSemitones (int key) const override
    {
        // The table has 128 entries, so the key is checked before it serves as an index.
        if (key < 0 || key > 127 || !hasMaster())
            return 0.0;
        const double* table = tableFn();
        return table != nullptr ? mtsRetuningFromFrequency (key, table[key]) : 0.0;
    }

private:
    bool resolve()
    {
        registerClient = (VoidFn) library.getFunction ("MTS_RegisterClient");
        deregisterClient = (VoidFn) library.getFunction ("MTS_DeregisterClient");
        hasMasterFn = (BoolFn) library.getFunction ("MTS_HasMaster");
        scaleNameFn = (NameFn) library.getFunction ("MTS_GetScaleName");
        tableFn = (TableFn) library.getFunction ("MTS_GetTuningTable");
        if (registerClient != nullptr && deregisterClient != nullptr && hasMasterFn != nullptr && scaleNameFn != nullptr && tableFn != nullptr)
            return true;
        registerClient = nullptr;
        deregisterClient = nullptr;
        hasMasterFn = nullptr;
        scaleNameFn = nullptr;
        tableFn = nullptr;
        return false;
    }

    juce::DynamicLibrary library;
    VoidFn registerClient = nullptr, deregisterClient = nullptr;
    BoolFn hasMasterFn = nullptr;
    NameFn scaleNameFn = nullptr;
    TableFn tableFn = nullptr;
    bool registered = false;
};
} // namespace

juce::StringArray mtsLibraryCandidates()
{
    juce::StringArray candidates;
    const auto named = juce::SystemStats::getEnvironmentVariable ("QUILLOTONE_MTS_LIBRARY", {});
    if (named.isNotEmpty())
        candidates.add (named);
    candidates.add ("/usr/local/lib/libMTS.so");
    candidates.add ("libMTS.so");
    return candidates;
}

double mtsRetuningFromFrequency (int key, double frequencyHz) noexcept
{
    if (!std::isfinite (frequencyHz) || frequencyHz <= 0.0)
        return 0.0;
    const double equal = 440.0 * std::pow (2.0, (key - 69) / 12.0);
    const double semitones = 12.0 * std::log2 (frequencyHz / equal);
    // Extreme input can drive the quotient to infinity or 0; its logarithm is not finite then, and
    // the result is 0 rather than the clamp limit. An ordinary case: key 69 at 880 Hz gives 12 ·
    // log2 (2) = 12.
    return std::isfinite (semitones) ? std::clamp (semitones, -maxMtsRetuningSemitones, maxMtsRetuningSemitones) : 0.0;
}

double mtsTuningFingerprint (const MtsClient* client)
{
    if (client == nullptr || !client->isLibraryLoaded() || !client->hasMaster())
        return 0.0;
    double s = 0.0;
    for (int k = 0; k < 128; ++k)
    {
        const double t = client->retuningSemitones (k);
        // The weight and the growing factor make the sum depend on which key moved: one semitone
        // on key 0 alone ends near 1.000127, on key 1 alone near 2.000252.
        s = (k + 1) * (std::isfinite (t) ? t : 0.0) + s * 1.000001;
    }
    return s;
}

std::unique_ptr<MtsClient> makeLibraryMtsClient() { return std::make_unique<LibraryMtsClient>(); }

} // namespace quillotone
