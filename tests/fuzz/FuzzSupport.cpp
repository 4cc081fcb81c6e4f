#include "FuzzTarget.h"

#include <fstream>

#include <unistd.h>

namespace fuzz
{
    std::vector<Target>& targets()
    {
        static std::vector<Target> all;
        return all;
    }

    juce::File writeInput (const std::uint8_t* data, std::size_t size, const juce::String& extension)
    {
        static const auto folder = [] {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("quillotone-fuzz-" + juce::String ((int)::getpid()));
            f.createDirectory();
            return f;
        }();
        const auto file = folder.getChildFile ("input" + extension);
        // Written in place without the framework's flush to disk, which would cost each input a
        // disk sync and hold a target to a few dozen inputs a second.
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (data), (std::streamsize)size);
        return file;
    }

    juce::String asText (const std::uint8_t* data, std::size_t size)
    {
        return juce::String::createStringFromData (data, (int)juce::jmin (size, (std::size_t)0x7fffffff));
    }
} // namespace fuzz

#ifdef QUILLOTONE_LIBFUZZER
// One target per libFuzzer program: the one it is named after.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto entry = [] {
        for (const auto& t : fuzz::targets())
            if (t.name == QUILLOTONE_FUZZ_ONLY)
                return t.entry;
        return fuzz::targets().front().entry;
    }();
    entry (data, size);
    return 0;
}
#endif
