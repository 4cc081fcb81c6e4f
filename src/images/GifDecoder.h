#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <vector>

// The frames of an animated GIF, each composed onto the whole canvas as a viewer shows it (the
// previous frame kept, cleared to transparent or restored, as each frame's disposal asks). The
// framework's own reader gives the first frame only. Untrusted input: every read is checked
// against the end, a damaged file gives the frames read before the damage, and memory stays
// bounded whatever the header claims: canvases above GifLimits::maxCanvasPixels are refused,
// frames stop at maxFrames or once their canvas copies would pass maxDecodedBytes (those before
// are kept), and a frame's colour indices are held only for the part of it that lies on the canvas.
// Every GIF the program reads comes here: the framework's GIF reader reads before its buffer.
// Any thread.
namespace quillotone::safeimage
{
    struct GifFrame
    {
        juce::Image image;
        int delayMs = 100;
    };

    struct GifLimits
    {
        int maxSide = 16384;
        long long maxCanvasPixels = 4096LL * 4096;
        long long maxDecodedBytes = 256LL * 1024 * 1024; // all frames' canvas copies together
        int maxFrames = 1000;
    };

    std::vector<GifFrame> decodeGif (const void* data, size_t size, const GifLimits& limits = {});

    // Bytes of the colour-index buffer the calling thread's latest decoded frame used; for tests
    // that check a frame's buffer follows the canvas, not the frame's own claim.
    size_t lastGifIndexBufferBytes() noexcept;
} // namespace quillotone::safeimage
