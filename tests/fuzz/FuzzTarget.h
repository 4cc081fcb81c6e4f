// Fuzz targets for the readers of outside files. Each target is a function from bytes to nothing that
// hands the bytes to one reader the way the program does; a crash, hang or sanitizer report is the
// fault. In the normal build every target is linked into the replay test, which runs each target's
// corpus once; with clang and QUILLOTONE_LIBFUZZER each target becomes its own libFuzzer program.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz
{
    using Entry = void (*) (const std::uint8_t* data, std::size_t size);

    struct Target
    {
        std::string name;
        Entry entry;
    };

    // Every target linked into this program, in the order they registered.
    std::vector<Target>& targets();

    struct Registration
    {
        Registration (const char* name, Entry entry) { targets().push_back ({name, entry}); }
    };

    // The bytes as a file of this process (a fixed name per extension, rewritten each call) for the
    // readers that take a file.
    juce::File writeInput (const std::uint8_t* data, std::size_t size, const juce::String& extension);

    // The bytes as text, as the program reads a text file (UTF-8, other bytes kept as they are).
    juce::String asText (const std::uint8_t* data, std::size_t size);
} // namespace fuzz

#define QUILLOTONE_FUZZ_TARGET(name)                                                                 \
    static void fuzzTarget_##name (const std::uint8_t* data, std::size_t size);                      \
    static const fuzz::Registration fuzzRegistration_##name (#name, fuzzTarget_##name);             \
    static void fuzzTarget_##name (const std::uint8_t* data, std::size_t size)
