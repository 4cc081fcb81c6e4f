#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The roll's pictures drawn in code. Cursor pictures are 48 x 48 ARGB images drawn through scale(2)
// in a 24-unit box (the cursor shows them at half size); the status icons are drawn in pixels.
// No state; any thread that owns its images.
namespace quillotone::art
{
    inline constexpr int cursorPixels = 48;

    juce::Image makeAuditionCursorImage (juce::Colour accent, bool sounding);
    juce::Image makePathCursorImage (const char* svgPathData);
    juce::Image makeMoveArrowImage (int direction, juce::Colour accent); // 1, -1 or 0 (both ways)
    juce::Image makeBadgeArrowCursorImage (juce::Colour fill, juce::Colour outline, int variant);
    juce::Image makePencilCursorImage (juce::Colour body);
    juce::Image makeFourWayMoveImage();
    juce::Image makeCameraStatusIcon (juce::Colour header); // 32 x 32
    juce::Image makeExportGlyph();                           // 48 x 48

    // The move arrows' fill: the accent, lightened (255 - (255 - c) x 0.625) when it is dark.
    juce::Colour moveArrowFill (juce::Colour accent);

    // A picture as a cursor: rescaled to 48 x 48 when it is not, shown at scale 2.
    juce::MouseCursor makeScaledCursor (const juce::Image& image, int hotspotX, int hotspotY);
    juce::Image rescaledTo48 (const juce::Image& image);
} // namespace quillotone::art
