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
};

// Loads libMTS.so (or the file named by the QUILLOTONE_MTS_LIBRARY variable) and registers one
// client with it for the object's lifetime.
std::unique_ptr<MtsClient> makeLibraryMtsClient();

} // namespace quillotone
