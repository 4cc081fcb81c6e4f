#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Small VST3 plug-ins for the hosting tests: one code base, one wrapper per identity. The tests
// host them as real bundles, so the framework's own VST3 code sits between host and plug-in.
namespace testplugins
{
    enum class Kind
    {
        mpeSine = 1,    // "Test MPE Sine"
        vitalSine,      // "Test Revitalise Sine": the same, under a name Vital's set-up applies to
        sixOut,         // "Test Six Out": three stereo buses, a marker level per channel
        monoOut,        // "Test Mono Out": one mono bus the host may make stereo
        gain,           // "Test Gain": an effect
        transpose,      // "Test Transpose": a MIDI effect
        fault           // "Test Fault": crashes where QUILLOTONE_TEST_FAULT says
    };

    std::unique_ptr<juce::AudioProcessor> create (Kind kind);

    // What "Test Fault" does at module load: "construct" crashes, "hang" never returns.
    void runModuleLoadFault();

    // The fault plug-in's crash: the signal a bad pointer gives, sent to the calling thread. A host
    // sees a segmentation fault as from a real bad store, and the sanitizers do not take it for
    // undefined behaviour of this program.
    void crashAsFromABadPointer();
} // namespace testplugins
