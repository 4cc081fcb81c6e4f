/*
 * Works out from the frame's view which bands of the component lie off the grid, then paints them.
 * apronBands holds the geometry, and scrollApronShows and drawScrollApron both rely on it, so the
 * answer and the painting agree. Colours are derived from the background, and no hit zones are
 * recorded.
 */
#include "pianoroll/paint/RollPasses.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
// Scales red, green and blue by about 0.74 and keeps alpha: a channel of 255 becomes 189, one of
// 100 becomes 74.
juce::Colour apronColour (juce::Colour bg)
{
    const auto dim = [] (juce::uint8 c) { return (juce::uint8) std::lround (c * 0.7407407f); };
    return juce::Colour (dim (bg.getRed()), dim (bg.getGreen()), dim (bg.getBlue()), bg.getAlpha());
}

juce::Colour edgeColour (juce::Colour bg)
{
    const float r = bg.getFloatRed(), g = bg.getFloatGreen(), b = bg.getFloatBlue();
    // Perceived brightness, with weights that sum to 1: pure green gives about 0.83 and takes
    // black, pure blue about 0.26 and takes white.
    const bool bright = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b) >= 0.5f;
    const auto contrast = bright ? juce::Colours::black : juce::Colours::white;
    // The cast picks the byte overload, where 0x29 is 41 of 255, about 16 percent; the float
    // overload expects 0 to 1.
    return bg.overlaidWith (contrast.withAlpha (0.5f)).withAlpha ((juce::uint8) 0x29);
}

// The fade runs between the two points whatever the size of r, so a shortened rectangle crops it
// instead of compressing it.
void shadow (juce::Graphics& g, juce::Rectangle<float> r, juce::Point<float> from, juce::Point<float> to)
{
    if (r.isEmpty())
        return;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x46000000u), from, juce::Colours::transparentBlack, to, false));
    g.fillRect (r);
}
} // namespace

// Outside the sketch: above the highest row, below the lowest and left of beat 0 the roll shows a
// darker apron with a soft shadow and a thin edge, so overscroll reads as "nothing here".
namespace
{
// Where the apron's three bands reach, in component pixels.
struct ApronBands
{
    float width = 0.0f, height = 0.0f, top = 0.0f, kw = 0.0f, d = 0.0f;
    float yHigh = 0.0f, yLow = 0.0f, bottomLimit = 0.0f, x0 = 0.0f;
    // Stays false when the view has no usable size; the row and beat positions then keep their
    // zeros, so test this first.
    bool drawable = false;

    bool below() const noexcept { return yLow < bottomLimit; }
    bool left() const noexcept { return x0 > kw && std::min (x0, width) - kw > 0.0f; }
    bool above() const noexcept { return top < yHigh; }
};

ApronBands apronBands (const RollFrame& f)
{
    const auto& v = f.view;
    ApronBands b;
    b.width = (float) v.width;
    b.height = (float) v.height;
    b.top = (float) v.noteAreaTop;
    b.kw = (float) v.keyColumnWidth;
    const float rh = v.getRowHeight();
    if (b.width <= 0.0f || b.height <= b.top || rh <= 0.0f)
        return b;
    b.drawable = true;
    b.d = std::min (2.0f * rh, 28.0f);
    // Folded rows are read as highest first. An empty list falls back to rows 127 to 0, which
    // keeps front() and back() valid.
    const bool folded = v.foldedRowsActive && !v.foldedRows.empty();
    const int highest = folded ? v.foldedRows.front() : 127, lowest = folded ? v.foldedRows.back() : 0;
    b.yHigh = v.noteNumberToY (highest);
    b.yLow = v.noteNumberToY (lowest) + rh;
    const auto area = v.getNoteArea();
    const bool panelShown = f.state.expressionPanelOpen || v.expressionPanelReveal > 0.001f;
    b.bottomLimit = panelShown ? area[1] + area[3] : b.height;
    // Beat 0 passes the key column only when scrollX is negative: at -2 beats, 40 pixels per beat
    // and a 60 pixel column it lands at 140, leaving an 80 pixel band.
    b.x0 = b.kw - v.scrollX * v.getPixelsPerBeat();
    return b;
}
} // namespace

bool scrollApronShows (const RollFrame& f)
{
    const auto b = apronBands (f);
    return b.drawable && (b.below() || b.left() || b.above());
}

void drawScrollApron (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    const auto b = apronBands (f);
    if (!b.drawable)
        return;
    const float width = b.width, height = b.height, top = b.top, kw = b.kw, d = b.d;
    const float yHigh = b.yHigh, yLow = b.yLow, bottomLimit = b.bottomLimit, x0 = b.x0;
    const juce::Colour bg (f.colours.background);
    const auto apron = apronColour (bg), edge = edgeColour (bg);

    g.saveState();
    if (b.below())
    {
        g.setColour (apron);
        g.fillRect (juce::Rectangle<float> (0.0f, yLow, width, bottomLimit - yLow));
        shadow (g, { 0.0f, yLow, width, std::min (d, bottomLimit - yLow) }, { 0.0f, yLow }, { 0.0f, yLow + d });
        g.setColour (edge);
        g.fillRect (juce::Rectangle<float> (0.0f, yLow, width, 1.0f));
    }

    if (b.left())
    {
        // About 45 percent black, so what is already painted there still shows through.
        g.setColour (juce::Colour (0x73000000u));
        g.fillRect (juce::Rectangle<float> (kw, top, std::min (x0, width) - kw, height - top));
        shadow (g, { std::max (x0 - d, kw), top, std::min (d, x0 - kw), height - top }, { x0, 0.0f }, { x0 - d, 0.0f });
        g.setColour (edge);
        g.fillRect (juce::Rectangle<float> (x0 - 1.0f, top, 1.0f, height - top));
    }

    if (b.above())
    {
        g.setColour (apron);
        g.fillRect (juce::Rectangle<float> (0.0f, top, width, yHigh - top));
        shadow (g, { 0.0f, yHigh - d, width, d }, { 0.0f, yHigh }, { 0.0f, yHigh - d });
        g.setColour (edge);
        g.fillRect (juce::Rectangle<float> (0.0f, yHigh - 1.0f, width, 1.0f));
    }
    g.restoreState();
}

} // namespace quillotone
