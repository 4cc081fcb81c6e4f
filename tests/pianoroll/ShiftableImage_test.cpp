// The notes layer's image whose columns move by moving where its rows start: every shift must leave
// what a plain copy of the moved pixels leaves, through the copies back to the middle of its rows,
// and a paint into it must leave what a paint into a plain image leaves.

#include "pianoroll/paint/ShiftableImage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace quillotone;

namespace
{
using Pixels = std::vector<juce::uint32>;

Pixels pixelsOf (const juce::Image& image)
{
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    Pixels out;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            out.push_back (*reinterpret_cast<const juce::uint32*> (d.getPixelPointer (x, y)));
    return out;
}

// A different premultiplied value in every pixel, so a pixel landing one column off shows.
void fillDistinct (juce::Image& image)
{
    juce::Image::BitmapData d (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            *reinterpret_cast<juce::uint32*> (d.getPixelPointer (x, y)) = 0xff000000u | (juce::uint32) (y * 1000 + x + 1);
}

// What the shift means, pixel by pixel.
Pixels shiftedByHand (const Pixels& before, int w, int h, juce::Rectangle<int> area, int dx, bool clearOutside)
{
    Pixels out (before.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto i = (size_t) (y * w + x);
            if (!area.contains (x, y))
                out[i] = clearOutside ? 0u : before[i];
            else if (area.contains (x - dx, y))
                out[i] = before[(size_t) ((std::ptrdiff_t) i - dx)];
        }
    return out;
}
} // namespace

// A run of scrolls back and forth, long enough each way to run out of room more than once, small
// and large steps, one wider than the area and one of nothing: after each, the pixels are the
// plain move's, with the outside kept or cleared.
TEST (ShiftableImage, EveryShiftLeavesWhatAPlainCopyOfTheMovedPixelsLeaves)
{
    constexpr int w = 90, h = 12, room = 16;
    const juce::Rectangle<int> area (11, 3, 73, 7);
    const std::vector<int> steps { 5, 5, 5, 5, 5, 7, 9, -3, -20, -20, -20, 1, 0, 80, 4, -4, 13, 13, 13, -1 };
    for (const bool clearOutside : { false, true })
    {
        auto image = shiftable::make (w, h, room);
        ASSERT_TRUE (shiftable::isShiftable (image));
        fillDistinct (image);
        auto expected = pixelsOf (image);
        for (size_t s = 0; s < steps.size(); ++s)
        {
            shiftable::shiftColumns (image, area, steps[s], clearOutside);
            expected = shiftedByHand (expected, w, h, area, steps[s], clearOutside);
            ASSERT_EQ (pixelsOf (image), expected) << "step " << s << " by " << steps[s] << (clearOutside ? ", outside cleared" : "");
            // Fresh pixels again every few steps, so a step that loses its way shows in what follows.
            if (s % 5 == 4)
            {
                fillDistinct (image);
                expected = pixelsOf (image);
            }
        }
    }
}

// A plain image is made shiftable by its first shift, with the same result.
TEST (ShiftableImage, APlainImageIsTakenOverByItsFirstShift)
{
    juce::Image image (juce::Image::ARGB, 40, 6, true);
    fillDistinct (image);
    const auto before = pixelsOf (image);
    const juce::Rectangle<int> area (4, 1, 30, 4);
    shiftable::shiftColumns (image, area, -6, true);
    EXPECT_TRUE (shiftable::isShiftable (image));
    EXPECT_EQ (pixelsOf (image), shiftedByHand (before, 40, 6, area, -6, true));
}

// Shapes, a gradient and text painted into the image after its start moved, and an image drawn
// over it, land exactly as they land in a plain image; a copy of it is the same picture.
TEST (ShiftableImage, APaintIntoItIsAPaintIntoAPlainImage)
{
    constexpr int w = 160, h = 60;
    auto image = shiftable::make (w, h, 24);
    for (const int dx : { 9, 9, 9, -40 }) // moved one way past its room, then back
        shiftable::shiftColumns (image, image.getBounds(), dx, true);
    juce::Image plain (juce::Image::ARGB, w, h, true);
    juce::Image sprite (juce::Image::ARGB, 20, 20, true);
    fillDistinct (sprite);
    const auto paint = [&] (juce::Image& target) {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (1.25f));
        juce::Path p;
        p.startNewSubPath (3.3f, 40.2f);
        p.cubicTo (30.0f, -10.0f, 70.0f, 70.0f, 120.7f, 5.1f);
        p.lineTo (121.0f, 30.0f);
        p.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colours::orange.withAlpha (0.7f), 0.0f, 0.0f, juce::Colours::blue, 100.0f, 40.0f, false));
        g.fillPath (p);
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.strokePath (p, juce::PathStrokeType (1.7f));
        g.setFont (13.0f);
        g.drawText ("C#4", juce::Rectangle<float> (10.5f, 8.0f, 60.0f, 16.0f), juce::Justification::centredLeft);
        g.drawImageAt (sprite, 70, 20);
    };
    paint (image);
    paint (plain);
    EXPECT_EQ (pixelsOf (image), pixelsOf (plain));
    EXPECT_EQ (pixelsOf (image.createCopy()), pixelsOf (plain));
    const auto part = juce::Rectangle<int> (37, 11, 50, 30);
    EXPECT_EQ (pixelsOf (image.getClippedImage (part)), pixelsOf (plain.getClippedImage (part)));
}
