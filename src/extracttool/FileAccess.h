#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The few file-system calls the tool needs beyond the framework's: a sketch or a cached clip is read
// only when it is a regular file (a FIFO or a device would block or never end), and a clip is
// published with one rename that may or may not replace the target.
namespace quillotone::extracttool
{
    // True when the path names a regular file (symbolic links followed). Sets size when it does.
    bool isRegularFile (const juce::String& path, std::int64_t& size);

    // Reads a regular file whole. Never blocks on a FIFO: the file is opened without waiting and
    // checked again on the open descriptor. False when it is not a regular file, cannot be opened,
    // or fewer than expectedSize bytes arrive.
    bool readRegularFile (const juce::String& path, std::int64_t expectedSize, juce::MemoryBlock& out);

    // Creates or truncates the file and writes the bytes, then flushes them to the disk.
    bool writeWholeFile (const juce::String& path, const void* data, std::size_t size);

    // Moves source onto target in one step. Without replace an existing target makes the move fail
    // with the error text "exists"; other failures give "move failed (error N: reason)".
    bool moveReplaceFile (const juce::File& source, const juce::File& target, bool replace, juce::String& error);
} // namespace quillotone::extracttool
