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
        // In memory where the system has a memory file system: on a disk's, rewriting one file
        // again and again makes the file system flush it each time.
        struct Folder
        {
            juce::File file;
            Folder()
            {
                const juce::File shm ("/dev/shm");
                const auto base = shm.isDirectory() && shm.hasWriteAccess()
                                      ? shm
                                      : juce::File::getSpecialLocation (juce::File::tempDirectory);
                file = base.getChildFile ("quillotone-fuzz-" + juce::String ((int)::getpid()));
                file.createDirectory();
            }
            ~Folder() { file.deleteRecursively(); }
        };
        static const Folder holder;
        const auto& folder = holder.file;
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
