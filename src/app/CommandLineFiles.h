#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The sketch files named on a standalone command line, and the message that hands them from a new
// instance to the one already running.
namespace quillotone
{
    inline constexpr const char* standaloneLockName = "QuillotoneStandaloneOpen";
    inline constexpr const char* openFilesPrefix = "QuillotoneOpenFiles/";

    // Splits at spaces (text inside double quotes stays together), trims each token, removes one pair
    // of surrounding quotes and keeps the tokens that are absolute paths of existing files that are
    // not folders, in order. Options and relative paths are dropped.
    juce::Array<juce::File> parseCommandLineFiles (const juce::String& commandLine);

    // The prefix followed by each file's full path in double quotes, separated by single spaces.
    juce::String buildOpenFilesMessage (const juce::Array<juce::File>& files);

    // The files of a hand-over message; nothing when the message is not one.
    std::optional<juce::Array<juce::File>> parseOpenFilesMessage (const juce::String& message);
} // namespace quillotone
