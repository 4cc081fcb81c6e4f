/*
 * Draws many faint curves, each with a filled area and a stroke, into one image that looks as if
 * they had been blended one over another. Use it in the order begin(), addCurve() for each curve,
 * finish(), then draw(). Instead of blending, sumBand() adds up how much fill and stroke cover
 * each pixel, and finish() turns the sums into one opacity through an exponential table. The cost
 * of the final colouring thus depends on the area, not on the number of curves.
 */
#include "pianoroll/expression/FaintCurveLayer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillotone::expression
{
namespace
{
    // Coverage 1 - e^-x for x in 0..16 at 1/256 steps.
    constexpr int stepsPerUnit = 256, tableSize = 16 * stepsPerUnit;
    constexpr int bandWidth = 32; // columns summed at a time
}

void FaintCurveLayer::begin (juce::Rectangle<int> newArea)
{
    area = newArea.withWidth (std::max (0, newArea.getWidth())).withHeight (std::max (0, newArea.getHeight()));
    width = area.getWidth();
    height = area.getHeight();
    curves = 0;
    key = 0;
    samples.clear();
    curveList.clear();
}

// Points must come in order of rising x, since the first and last give the extent and sumBand()
// only walks forwards. A column belongs to the curve when its centre lies within it: from 10.2 to
// 20.4 these are columns 10 to 19. A curve that covers no centre is not stored.
void FaintCurveLayer::addCurve (std::span<const juce::Point<float>> points)
{
    if (points.size() < 2 || width <= 0 || height <= 0)
        return;
    const float left = (float) area.getX(), top = (float) area.getY();
    Curve c;
    c.c0 = std::max (0, (int) std::ceil (points.front().x - left - 0.5f));
    c.c1 = std::min (width - 1, (int) std::floor (points.back().x - left - 0.5f));
    if (c.c0 > c.c1)
        return;
    c.first = samples.size();
    c.count = points.size();
    for (const auto& p : points)
        samples.emplace_back (p.x - left, p.y - top);
    curveList.push_back (c);
    ++curves;
}

// Bands must be summed from left to right, because each curve's cursor carries over from one band
// to the next. The buffers receive differences between rows, which finish() adds up downwards.
void FaintCurveLayer::sumBand (int b0, int b1)
{
    const float h = (float) height;
    // One entry more than the rows, so that writing to r + 1 in the last row stays inside the
    // column.
    const size_t fillColumn = (size_t) height + 1;
    std::fill (fill.begin(), fill.end(), 0.0f);
    std::fill (stroke.begin(), stroke.end(), 0.0f);
    for (auto& curve : curveList)
    {
        if (curve.c1 < b0 || curve.c0 >= b1)
            continue;
        const auto* s = samples.data() + curve.first;
        // The curve's y at column edge x, held at its ends; the cursor only moves right.
        const auto yAt = [&] (float x) {
            // Stops at the last segment, so cursor + 1 is a valid sample; addCurve() admits no
            // curve under two points.
            while (curve.cursor + 2 < curve.count && s[curve.cursor + 1].x <= x)
                ++curve.cursor;
            const auto& a = s[curve.cursor];
            const auto& b = s[curve.cursor + 1];
            if (x >= b.x)
                return b.y;
            if (x <= a.x || b.x <= a.x)
                return a.y;
            return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        };
        const int from = std::max (curve.c0, b0), to = std::min (curve.c1, b1 - 1);
        float yl = yAt ((float) from);
        for (int c = from; c <= to; ++c)
        {
            const float yr = yAt ((float) (c + 1));

            // The area: the row the curve crosses in part, every row below it whole.
            const float yc = std::clamp (0.5f * (yl + yr), 0.0f, h);
            if (yc < h)
            {
                // With yc at 3.25, row 3 gets 0.75 and row 4 another 0.25, so the running sum is
                // 0.75 in row 3 and 1 from row 4 down.
                const int r = std::min (height - 1, (int) yc);
                const float part = (float) (r + 1) - yc;
                float* column = fill.data() + (size_t) (c - b0) * fillColumn;
                column[r] += part;
                column[r + 1] += 1.0f - part;
            }

            // The stroke: the span the segment crosses in this column, widened by half the line, as
            // differences too: its first and last rows in part, the rows between whole.
            const float top = std::clamp (std::min (yl, yr) - 0.75f, 0.0f, h), bottom = std::clamp (std::max (yl, yr) + 0.75f, 0.0f, h);
            if (bottom > top)
            {
                float* column = stroke.data() + (size_t) (c - b0) * fillColumn;
                const int r0 = std::min (height - 1, (int) top), r1 = std::min (height - 1, (int) bottom);
                if (r0 == r1)
                {
                    column[r0] += bottom - top;
                    column[r0 + 1] -= bottom - top;
                }
                else
                {
                    // For a span from 2.5 to 5.25 the differences are 0.5, 0.5, 0, -0.75 and -0.25
                    // from row 2 on, which add up to 0.5, 1, 1, 0.25 and 0.
                    const float first = (float) (r0 + 1) - top, last = bottom - (float) r1;
                    column[r0] += first;
                    column[r0 + 1] += 1.0f - first;
                    column[r1] += last - 1.0f;
                    column[r1 + 1] -= last;
                }
            }
            yl = yr;
        }
    }
}

void FaintCurveLayer::finish (juce::Colour colour, float fillAlpha, float strokeAlpha)
{
    if (width <= 0 || height <= 0)
    {
        picture = {};
        return;
    }
    // The image is not cleared because the loops below write every pixel.
    if (!picture.isValid() || picture.getWidth() != width || picture.getHeight() != height)
        picture = juce::Image (juce::Image::ARGB, width, height, false);

    std::array<juce::PixelARGB, 256> shades;
    for (int a = 0; a < 256; ++a)
    {
        shades[(size_t) a].setARGB ((juce::uint8) a, colour.getRed(), colour.getGreen(), colour.getBlue());
        shades[(size_t) a].premultiply();
    }
    static const auto coverage = [] {
        std::array<juce::uint8, tableSize + 1> t {};
        for (int i = 0; i <= tableSize; ++i)
            t[(size_t) i] = (juce::uint8) std::lround (255.0 * (1.0 - std::exp (-(double) i / stepsPerUnit)));
        return t;
    }();
    // Blending n layers of opacity a leaves (1 - a)^n of the background, so their logarithms can
    // simply be added. At 0.1 one full layer is about 27 table steps; two make 54, which reads as
    // about 0.19, the same as 1 - 0.9 * 0.9. The limit of 0.999 keeps the logarithm finite.
    const float perFill = -std::log (1.0f - std::clamp (fillAlpha, 0.0f, 0.999f)) * (float) stepsPerUnit;
    const float perStroke = -std::log (1.0f - std::clamp (strokeAlpha, 0.0f, 0.999f)) * (float) stepsPerUnit;

    // The buffers hold one band, so their size does not grow with the width.
    fill.resize ((size_t) bandWidth * (size_t) (height + 1));
    stroke.resize ((size_t) bandWidth * (size_t) (height + 1));
    for (auto& curve : curveList)
        curve.cursor = 0;
    juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
    for (int b0 = 0; b0 < width; b0 += bandWidth)
    {
        const int b1 = std::min (width, b0 + bandWidth);
        sumBand (b0, b1);
        for (int c = 0; c < b1 - b0; ++c)
        {
            float* areas = fill.data() + (size_t) c * (size_t) (height + 1);
            float* lines = stroke.data() + (size_t) c * (size_t) (height + 1);
            for (int row = 1; row < height; ++row)
            {
                areas[row] += areas[row - 1];
                lines[row] += lines[row - 1];
            }
        }
        for (int row = 0; row < height; ++row)
        {
            auto* out = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (row)) + b0;
            for (int c = 0; c < b1 - b0; ++c)
            {
                const float covered = fill[(size_t) c * (size_t) (height + 1) + (size_t) row];
                const float lines = stroke[(size_t) c * (size_t) (height + 1) + (size_t) row];
                // The running sums can end slightly below zero through rounding, which would give
                // a negative index.
                const float e = std::max (0.0f, covered) * perFill + std::max (0.0f, lines) * perStroke;
                const int i = e >= (float) tableSize ? tableSize : (int) (e + 0.5f);
                *out++ = shades[coverage[(size_t) i]];
            }
        }
    }
}

void FaintCurveLayer::draw (juce::Graphics& g) const
{
    if (curves == 0 || !picture.isValid())
        return;
    // drawImageAt uses the context's current opacity, which an earlier colour may have lowered.
    g.setOpacity (1.0f);
    g.drawImageAt (picture, area.getX(), area.getY());
}
} // namespace quillotone::expression
