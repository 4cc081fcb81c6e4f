#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// One pattern of a sketch file, or one stored state of it, turned into the text of a notes clip.
namespace quillotone::extracttool
{
    inline constexpr int kMaxClipNotes = 20000;
    inline constexpr int kMaxNoteChildren = 16512;

    struct ExtractRequest
    {
        juce::String sourceSha256; // as given on the command line
        int patternId = -1;        // -1: the bound pattern
        int stateId = -1;          // -1: the pattern's current notes
        juce::String appVersion;
    };

    struct ExtractOutcome
    {
        bool ok = false;
        juce::String code;
        juce::String error;
        juce::String sourceSha256; // empty until computed
        juce::String clipSha256;
        juce::String clipText;
        juce::String patternName;
        int patternId = -1;
        int stateId = 0;
        int noteCount = 0;
    };

    ExtractOutcome extractPatternNotes (const void* data, std::size_t size, const ExtractRequest& request);
} // namespace quillotone::extracttool
