#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Pixel loops of our own for the few pictures that are blended or copied by the hundred thousand
// pixels each frame (tags, boxes, kept panel faces), where the framework's general per-pixel path
// costs most of the frame. Each writes the software renderer's target directly when the context
// draws into an image with a whole-pixel translation and a clip made of rectangles, giving the
// framework's own pixels byte for byte; any other context is drawn through the Graphics as usual.
// Message thread, as painting is.
namespace quillotone::pixels
{
    // The same as g.drawImageAt (picture, x, y) for an ARGB (premultiplied) or RGB picture.
    void drawImageAt (juce::Graphics&, const juce::Image& picture, int x, int y);
    // The same for a picture whose every pixel is opaque (RGB, or ARGB with full alpha): into a
    // target of its own format its rows are copied as they are.
    void drawOpaqueImageAt (juce::Graphics&, const juce::Image& picture, int x, int y);

    // A premultiplied ARGB picture drawn over and over: its blend spelled out per target byte (the
    // multiplier 256 − alpha and the byte to add), made again when the picture or the target's
    // layout changes. Then a row is one multiply, shift and saturating add per byte.
    struct BlendTable
    {
        juce::ImagePixelData* source = nullptr; // the picture it was made from (kept alive below)
        juce::Image kept;
        int layout = -1; // 3: a 3-byte RGB target; 4: ARGB; 5: a 4-byte RGB target keeping its pad
        std::vector<juce::uint16> multiply;
        std::vector<juce::uint8> add;
    };
    // The same as g.drawImageAt (picture, x, y) for an ARGB picture, through its table.
    void drawImageAt (juce::Graphics&, const juce::Image& picture, int x, int y, BlendTable&);

    // The same as g.setColour (colour) then g.fillRect (area), g.fillPath (path) or
    // g.fillRoundedRectangle (box, corner). The context's colour is left as that colour.
    void fillRect (juce::Graphics&, juce::Rectangle<int> area, juce::Colour colour);
    void fillPath (juce::Graphics&, const juce::Path& path, juce::Colour colour);
    void fillRoundedRectangle (juce::Graphics&, juce::Rectangle<float> box, float corner, juce::Colour colour);

    // Whether the ones above write this context's pixels themselves (a software image target with
    // a whole-pixel translation, a clip of rectangles and full opacity), and the format of that
    // target (UnknownFormat when they do not).
    bool writesDirectly (juce::Graphics&);

    // For tests: false leaves out the loops that need a processor newer than the baseline (AVX2,
    // SSSE3), so the baseline ones can be checked on any machine.
    void useWideRegisters (bool allowed);
    juce::Image::PixelFormat directTargetFormat (juce::Graphics&);
} // namespace quillotone::pixels
