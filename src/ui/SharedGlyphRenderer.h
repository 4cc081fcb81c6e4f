#pragma once

#include <juce_graphics/juce_graphics.h>

// A software renderer whose glyph draws take one lock shared by every such renderer. The
// framework's glyph cache is one object for all software renderers and keeps its bookkeeping
// (which cached glyph was used last) partly outside its own lock, so text may only be drawn from
// several threads at once if those draws take turns: contexts on images that other threads paint
// at the same time are made from this. Text is a small part of such a paint, so the turns cost
// little; shapes and images draw in parallel as before. Pixels are those of the plain renderer.
class SharedGlyphRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

    // Glyphs drawn through such renderers so far, on any thread: shows that text went this way.
    static long long glyphsDrawn();
};
