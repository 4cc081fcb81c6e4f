#include "pianoroll/core/MtsClient.h"

#include <cmath>

namespace quillotone
{
namespace
{
class LibraryMtsClient final : public MtsClient
{
public:
    LibraryMtsClient()
    {
        const auto named = juce::SystemStats::getEnvironmentVariable ("QUILLOTONE_MTS_LIBRARY", {});
        if (!library.open (named.isNotEmpty() ? named : juce::String ("libMTS.so")))
            return;
        registerClient = (RegisterFn) library.getFunction ("MTS_RegisterClient");
        deregisterClient = (DeregisterFn) library.getFunction ("MTS_DeregisterClient");
        hasMasterFn = (HasMasterFn) library.getFunction ("MTS_HasMaster");
        scaleNameFn = (ScaleNameFn) library.getFunction ("MTS_GetScaleName");
        if (registerClient == nullptr || deregisterClient == nullptr || hasMasterFn == nullptr)
        {
            library.close();
            return;
        }
        client = registerClient();
    }

    ~LibraryMtsClient() override
    {
        if (client != nullptr && deregisterClient != nullptr)
            deregisterClient (client);
    }

    bool isLibraryLoaded() const override { return client != nullptr; }
    bool hasMaster() const override { return client != nullptr && hasMasterFn (client); }

    juce::String getScaleName() const override
    {
        if (!hasMaster() || scaleNameFn == nullptr)
            return "12-TET";
        const char* name = scaleNameFn (client);
        return name != nullptr ? juce::String (juce::CharPointer_UTF8 (name)) : juce::String ("12-TET");
    }

private:
    using RegisterFn = void* (*) ();
    using DeregisterFn = void (*) (void*);
    using HasMasterFn = bool (*) (void*);
    using ScaleNameFn = const char* (*) (void*);

    juce::DynamicLibrary library;
    RegisterFn registerClient = nullptr;
    DeregisterFn deregisterClient = nullptr;
    HasMasterFn hasMasterFn = nullptr;
    ScaleNameFn scaleNameFn = nullptr;
    void* client = nullptr;
};
} // namespace

double mtsTuningFingerprint (const MtsClient* client)
{
    if (client == nullptr || !client->isLibraryLoaded() || !client->hasMaster())
        return 0.0;
    double s = 0.0;
    for (int k = 0; k < 128; ++k)
    {
        const double t = client->retuningSemitones (k);
        s = (k + 1) * (std::isfinite (t) ? t : 0.0) + s * 1.000001;
    }
    return s;
}

std::unique_ptr<MtsClient> makeLibraryMtsClient() { return std::make_unique<LibraryMtsClient>(); }

} // namespace quillotone
