#pragma once

#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

// Sketch files made by hand for the extract tool's tests, and a runner for the built program that
// keeps its standard output, standard error and exit status apart.
namespace extracttest
{
    // The framework's binary XML container around the text: magic, length (text + zero), text, zero.
    juce::MemoryBlock container (const std::string& xml);
    // The same with the length field set by hand.
    juce::MemoryBlock containerWithLength (const std::string& xml, std::uint32_t length);

    // A document with the declaration our writer puts first.
    std::string sketchXml (const std::string& rootAttributes, const std::string& body);

    // Writes the bytes to a new file in a fresh temporary folder and returns it.
    juce::File writeTempFile (const juce::MemoryBlock& bytes, const char* name = "sketch.qo");
    juce::File freshFolder();

    struct RunResult
    {
        int status = -1;
        std::string out;
        std::string err;
        juce::var json; // parsed standard output (void when it does not parse)
    };

    // Runs the built quillotone-extract with the arguments.
    RunResult runTool (const juce::StringArray& args);
} // namespace extracttest
