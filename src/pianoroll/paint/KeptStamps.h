#pragma once

#include "ui/DirectPixels.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Small pictures that overlays draw once and copy frame after frame (tags, labels). Each keeps
// only the pixels its painting touched: copying a fully transparent pixel leaves the target as it
// was, so the trimmed picture draws exactly what the whole one did, over fewer pixels.
// Message thread.
namespace quillotone::stamps
{
    struct KeptStamp
    {
        juce::Image image;     // invalid when nothing was painted
        juce::Point<int> offset; // where the trimmed picture sits inside the painted one
        bool painted = false;  // made (even when it came out empty)
        // The picture already faded to one opacity, for looks that come back at the same fade.
        juce::Image faded;
        float fadedOpacity = -1.0f;
        // Each picture's blend spelled out for the target, made at its first full-opacity copy.
        mutable pixels::BlendTable table, fadedTable;
    };

    // The smallest rectangle holding every pixel of the picture that is not fully transparent.
    juce::Rectangle<int> paintedBounds (const juce::Image&);

    // Paints into a transparent ARGB picture of the given size and keeps its painted part.
    KeptStamp makeStamp (int width, int height, const std::function<void (juce::Graphics&)>& paint);

    // Draws the stamp with its top-left corner (before trimming) at (x, y), at the given opacity,
    // skipping the copy when it lies outside clip.
    void drawStamp (juce::Graphics&, const KeptStamp&, int x, int y, float opacity, juce::Rectangle<int> clip);
    // The same, keeping the faded picture for the next frames: the renderer fades a picture's
    // pixels before blending them, so blending pixels faded beforehand gives the same result with
    // less work per pixel. For fades that repeat (a fixed few), not for ones that change each frame.
    void drawStampKeptFade (juce::Graphics&, KeptStamp&, int x, int y, float opacity, juce::Rectangle<int> clip);
} // namespace quillotone::stamps
