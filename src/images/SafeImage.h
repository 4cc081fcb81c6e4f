#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// Pictures from bytes without trusting them. The framework on this platform hands PNG data to the
// system's libpng, whose error path the framework cannot catch: broken PNG bytes end the program.
// So PNG data is walked first (signature, every chunk's length and CRC, IHDR first, IEND last) and
// only intact data reaches the decoder. GIF data never reaches the framework's GIF reader (it reads
// before its own buffer): it goes through decodeGif. Every picture the program reads from a file,
// a drop or its own assets comes through here. Any thread.
namespace quillotone::safeimage
{
    bool isPng (const void* data, size_t size) noexcept;
    bool isIntactPng (const void* data, size_t size) noexcept;
    bool isGif (const void* data, size_t size) noexcept;
    // The picture (a GIF's first frame), or an empty image when the bytes are not a picture or not
    // intact.
    juce::Image decode (const void* data, size_t size);
    // decode() of a regular file's bytes; empty for a missing, special or larger file.
    inline constexpr juce::int64 maxPictureFileBytes = 64LL * 1024 * 1024;
    juce::Image readFile (const juce::File& file, juce::int64 maxBytes = maxPictureFileBytes);
    // Takes <image> elements out of SVG markup before the framework draws it: their embedded or
    // linked bytes would go straight to the framework's decoders.
    void removeEmbeddedPictures (juce::XmlElement& svg);
    // Drops, from every element's path data, the line commands at its end that no number follows:
    // on those the framework's path reader reads past the end of the text.
    void endPathsOnTheirLastNumber (juce::XmlElement& svg);
    // Readies SVG markup from outside for the framework's drawables: the two steps above, dash
    // patterns drawn solid, and links from a `use` to a `use` taken out. False when its numbers
    // could place a point so far out that the framework's integer bounds would overflow: such a
    // picture is refused.
    bool prepareOutsideSvg (juce::XmlElement& svg);
} // namespace quillotone::safeimage
