#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <span>
#include <vector>

// The faint curves of the selected notes in a note lane, gathered into one picture. Thousands of
// selected notes, each an alpha-filled area under its curve and a thin stroke in the lane colour,
// cost a path fill per note through the renderer; here every curve only adds its coverage to two
// sums per pixel (area and stroke), and the picture is made from the sums once: n layers of alpha a
// in one colour are exactly one layer of 1 - (1 - a)^n, whatever their order. The sums are taken a
// band of columns at a time, so they stay in the cache however wide the lane. The picture is kept
// with the key of what it shows, so a paint that changed none of it draws it again as it is.
// Message thread.
namespace quillotone::expression
{
class FaintCurveLayer
{
public:
    // Starts a picture of `area` (roll pixels), the sums emptied.
    void begin (juce::Rectangle<int> area);

    // One curve through `samples` (x ascending, in roll pixels): the area from the curve down to the
    // picture's bottom and a stroke about 1.5 px wide along it, over the columns whose centres the
    // samples span.
    void addCurve (std::span<const juce::Point<float>> samples);

    // Makes the picture from the curves added: colour at 1 - (1 - fillAlpha)^area * (1 - strokeAlpha)^stroke.
    void finish (juce::Colour colour, float fillAlpha, float strokeAlpha);

    void draw (juce::Graphics&) const;

    // What the picture shows; 0 until one is finished.
    std::uint64_t key = 0;
    juce::Rectangle<int> getArea() const noexcept { return area; }
    const juce::Image& getImage() const noexcept { return picture; }
    int curvesAdded() const noexcept { return curves; }

private:
    struct Curve
    {
        size_t first = 0, count = 0; // its samples
        int c0 = 0, c1 = 0;          // the columns it covers
        size_t cursor = 0;           // the sample before the band being summed
    };
    void sumBand (int c0, int c1);

    juce::Rectangle<int> area;
    int width = 0, height = 0;
    std::vector<juce::Point<float>> samples; // every curve's, local to the picture
    std::vector<Curve> curveList;
    // One band's sums by column, as differences down the column (one spare row each).
    std::vector<float> fill, stroke;
    int curves = 0;
    juce::Image picture;
};
} // namespace quillotone::expression
