// Every fuzz target of this program on every file of its corpus: the seeds written from the
// project's own files, and the inputs of faults found and fixed, so a fixed fault stays fixed.
#include "FuzzTarget.h"

#include <gtest/gtest.h>
#include <iostream>
#include <set>

namespace
{
    juce::File corpusOf (const std::string& name)
    {
        return juce::File (QUILLOTONE_FUZZ_CORPUS).getChildFile (juce::String (name));
    }

    TEST (FuzzReplay, EveryTargetRunsEveryFileOfItsCorpus)
    {
        ASSERT_FALSE (fuzz::targets().empty());
        for (const auto& target : fuzz::targets())
        {
            const auto files = corpusOf (target.name).findChildFiles (juce::File::findFiles, false);
            EXPECT_FALSE (files.isEmpty()) << "no corpus for " << target.name;
            for (const auto& file : files)
            {
                // Named before the call: a crash ends the program, and this line says on what.
                std::cerr << "replay " << target.name << " " << file.getFileName() << "\n";
                juce::MemoryBlock bytes;
                ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
                target.entry (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
            }
        }
    }

    TEST (FuzzReplay, TargetNamesAreUnique)
    {
        std::set<std::string> names;
        for (const auto& target : fuzz::targets())
            EXPECT_TRUE (names.insert (target.name).second) << target.name;
    }
} // namespace
