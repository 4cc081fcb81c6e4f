// The extract tool's readers: the sketch probe and the pattern extraction, on whole sketch files.
#include "FuzzTarget.h"

#include "extracttool/PatternExtraction.h"
#include "extracttool/SketchProbe.h"

#ifndef QUILLOTONE_LIBFUZZER
#include <gtest/gtest.h>
#include <set>
#endif

namespace
{
    // The hash the probe gave, as the tool's caller passes it back: without it the request is
    // refused before the file is read. An input's length picks what it asks for, so every path is
    // fuzzed: the bound pattern or pattern 2 (which the seeds keep apart from the sketch), and its
    // live notes or stored state 1 or 2.
    quillotone::extracttool::ExtractRequest requestFor (const std::uint8_t* data, std::size_t size)
    {
        quillotone::extracttool::ExtractRequest request;
        request.sourceSha256 = quillotone::extracttool::sha256Hex (data, size);
        if (size % 2 == 1)
            request.patternId = 2;
        if (size % 4 >= 2)
            request.stateId = 1 + (int)(size / 4 % 2);
        return request;
    }
} // namespace

QUILLOTONE_FUZZ_TARGET (extract_probe)
{
    (void)quillotone::extracttool::probeSketch (data, size);
}

QUILLOTONE_FUZZ_TARGET (extract_pattern)
{
    (void)quillotone::extracttool::extractPatternNotes (data, size, requestFor (data, size));
}

#ifndef QUILLOTONE_LIBFUZZER
// The seeds with stored states answer every request a length picks, so the fuzzer starts on each
// path (a seed without states would be refused before any state is read).
TEST (FuzzSeeds, TheStoredStateSeedsAnswerEveryRequestOfThePatternTarget)
{
    std::set<std::pair<int, int>> answered;
    const auto files = juce::File (QUILLOTONE_FUZZ_CORPUS)
                           .getChildFile ("extract_pattern")
                           .findChildFiles (juce::File::findFiles, false, "states-*.qo");
    ASSERT_EQ (files.size(), 8);
    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
        const auto request = requestFor (data, bytes.getSize());
        const auto outcome = quillotone::extracttool::extractPatternNotes (data, bytes.getSize(), request);
        ASSERT_TRUE (outcome.ok) << file.getFileName() << ": " << outcome.error;
        EXPECT_GT (outcome.noteCount, 0) << file.getFileName();
        answered.insert ({request.patternId, request.stateId});
    }
    EXPECT_EQ (answered.size(), 6u); // two patterns, each live and with two states
}
#endif
