#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// Pictures from bytes without trusting them. The framework on this platform hands PNG data to the
// system's libpng, whose error path the framework cannot catch: broken PNG bytes end the program.
// So PNG data is walked first (signature, every chunk's length and CRC, IHDR first, IEND last) and
// only intact data reaches the decoder. Any thread.
namespace quillotone::safeimage
{
    bool isPng (const void* data, size_t size) noexcept;
    bool isIntactPng (const void* data, size_t size) noexcept;
    // The picture, or an empty image when the bytes are not a picture or not intact.
    juce::Image decode (const void* data, size_t size);
} // namespace quillotone::safeimage
