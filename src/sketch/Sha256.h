#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// SHA-256 as 64 lower-case hex digits, the same as juce::SHA256 (...).toHexString(). On processors
// with the SHA extensions it runs on them (about ten times the framework's speed, which matters for
// the notes clip digest of a large sketch); elsewhere it is the framework's.
namespace quillotone
{
    juce::String sha256HexOf (const void* data, std::size_t size);
    // Whether the hardware path is taken on this machine.
    bool sha256UsesHardware() noexcept;
} // namespace quillotone
