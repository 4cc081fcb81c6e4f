#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The frames of an animated GIF, each composed onto the whole canvas as a viewer shows it (the
// previous frame kept, cleared to transparent or restored, as each frame's disposal asks). The
// framework's own reader gives the first frame only. Untrusted input: a damaged file gives the
// frames read before the damage; canvases above maxGifPixels are refused, and frames stop at
// maxGifFrames or when their canvas copies together would pass maxGifPixels.
// Every GIF the program reads comes here: the framework's GIF reader reads before its buffer.
// Any thread.
namespace quillotone::safeimage
{
    struct GifFrame
    {
        juce::Image image;
        int delayMs = 100;
    };

    inline constexpr int maxGifFrames = 1000;
    inline constexpr long long maxGifPixels = 64LL * 1024 * 1024;

    std::vector<GifFrame> decodeGif (const void* data, size_t size);
} // namespace quillotone::safeimage
