// Every fuzz target of this program on every file of its corpus: the seeds written from the
// project's own files, and the inputs of faults found and fixed, so a fixed fault stays fixed.
#include "FuzzTarget.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <vector>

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

#ifdef QUILLOTONE_FUZZ_MUTATIONS
    // A fixed set of mutations of every corpus file (a fixed random seed, so a failure repeats):
    // bytes flipped, inserted, deleted, repeated or swapped, and a digit rewritten. A program whose
    // targets are cheap enough defines how many a file gets.
    std::vector<std::uint8_t> mutate (std::vector<std::uint8_t> bytes, juce::Random& random)
    {
        const int steps = 1 + random.nextInt (4);
        for (int step = 0; step < steps && !bytes.empty(); ++step)
        {
            const auto at = (size_t) random.nextInt ((int) bytes.size());
            switch (random.nextInt (6))
            {
                case 0: bytes[at] ^= (std::uint8_t) (1u << random.nextInt (8)); break;
                case 1: bytes.insert (bytes.begin() + (long) at, (std::uint8_t) random.nextInt (256)); break;
                case 2:
                    bytes.erase (bytes.begin() + (long) at, bytes.begin() + (long) std::min (bytes.size(), at + 1 + (size_t) random.nextInt (16)));
                    break;
                case 3:
                {
                    const auto end = std::min (bytes.size(), at + 1 + (size_t) random.nextInt (64));
                    const std::vector<std::uint8_t> piece (bytes.begin() + (long) at, bytes.begin() + (long) end);
                    bytes.insert (bytes.begin() + (long) end, piece.begin(), piece.end());
                    break;
                }
                case 4: std::swap (bytes[at], bytes[(size_t) random.nextInt ((int) bytes.size())]); break;
                default: bytes[at] = (std::uint8_t) ('0' + random.nextInt (10)); break;
            }
        }
        return bytes;
    }

    TEST (FuzzReplay, EveryTargetRunsFixedMutationsOfItsCorpus)
    {
        for (const auto& target : fuzz::targets())
        {
            juce::Random random (20260146);
            auto files = corpusOf (target.name).findChildFiles (juce::File::findFiles, false);
            files.sort();
            for (const auto& file : files)
            {
                juce::MemoryBlock block;
                ASSERT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
                const auto* first = static_cast<const std::uint8_t*> (block.getData());
                const std::vector<std::uint8_t> seed (first, first + block.getSize());
                for (int m = 0; m < QUILLOTONE_FUZZ_MUTATIONS; ++m)
                {
                    const auto bytes = mutate (seed, random);
                    std::cerr << "replay " << target.name << " " << file.getFileName() << " mutation " << m << "\n";
                    target.entry (bytes.data(), bytes.size());
                }
            }
        }
    }
#endif

    TEST (FuzzReplay, TargetNamesAreUnique)
    {
        std::set<std::string> names;
        for (const auto& target : fuzz::targets())
            EXPECT_TRUE (names.insert (target.name).second) << target.name;
    }
} // namespace
