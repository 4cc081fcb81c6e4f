/*
 * Plots the right channel against the left as a figure and can leave a fading trail of earlier
 * ones. tick builds the figure in unit coordinates from the newest samples, scaled so that its
 * peak reaches 1; paint places it in the plot, either directly or through the trail image,
 * depending on persist. The sliders write offsetMs, persist and glow, which later ticks and paints
 * pick up. Their rectangles come from paintControls, so that has to run before a press can hit
 * one.
 */
#include "pianoroll/scope/XYView.h"

#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::scope
{
    bool XYView::tick (const CaptureState& c)
    {
        // 30 ms, or 1440 samples at 48 kHz. A sample rate of zero gives n = 0 and an empty figure.
        const int n = std::min ((int) (c.sampleRate * 0.03), 8192);
        const int o = (int) (c.sampleRate * offsetMs * 0.001);
        // Right ends at the write position and left o samples before it: 5 ms at 48 kHz delays
        // left by 240 samples, so even two equal channels can open into a loop.
        const int s = c.writePosition - n - o;
        const auto right = [&] (int i) { return c.right[(size_t) wrap (s + o + i)]; };
        const auto left = [&] (int i) { return c.left[(size_t) wrap (s + i)]; };
        // The floor avoids a division by zero and holds gain to 10000 in silence.
        float peak = 0.0001f;
        for (int i = 0; i < n; ++i)
            peak = std::max ({ peak, std::abs (right (i)), std::abs (left (i)) });
        gain = 1.0f / peak;
        figure.clear();
        juce::Point<float> last;
        for (int i = 0; i < n; ++i)
        {
            const juce::Point<float> p (gain * right (i), -gain * left (i));
            if (i == 0)
                figure.startNewSubPath (p);
            else if (p.getDistanceSquaredFrom (last) >= 0.0001f)
                figure.lineTo (p);
            else
                continue;
            // Moves only with a kept point, so small steps under 0.01 are dropped one by one but
            // still add up to a new segment.
            last = p;
        }
        ++frame;
        if (persist < 0.001f)
            return c.silentTicks <= 1;
        // Goes on until the last figure's trail has faded, with two ticks to spare.
        return c.silentTicks <= fadeFrames (persist) + 2;
    }

    // Counts the frames until full alpha, multiplied by sqrt (p) each time, falls to 1/255: p =
    // 0.5 gives 16, p = 0.98 gives 549. p has to stay below 1, where the divisor would be log 1 =
    // 0; setParameter tops out at 0.98.
    int XYView::fadeFrames (float p)
    {
        return (int) std::ceil (std::log (1.0 / 255.0) / std::log (std::sqrt ((double) p)));
    }

    void XYView::strokeFigure (juce::Graphics& g, juce::Rectangle<float> plot, juce::Colour colour) const
    {
        const float k = std::min (plot.getWidth(), plot.getHeight()) * 0.42f;
        // A copy is transformed, so figure stays in unit coordinates for the next paint. Stroking
        // after the scaling keeps the line widths independent of the plot's size.
        auto placed = figure;
        placed.applyTransform (juce::AffineTransform::scale (k).translated (plot.getCentreX(), plot.getCentreY()));
        if (glow > 0.3f)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 20));
            g.strokePath (placed, juce::PathStrokeType (2.5f * glow));
        }
        g.setColour (colour.withAlpha ((juce::uint8) 217));
        g.strokePath (placed, juce::PathStrokeType (std::max (0.7f * glow, 0.8f)));
    }

    void XYView::paint (juce::Graphics& g, const ViewFrame& f)
    {
        const auto plot = f.plot;
        if (plot.getWidth() < 4.0f || plot.getHeight() < 4.0f)
            return;
        if (persist < 0.001f)
        {
            // With the image dropped, raising persist later starts from a blank trail and not from
            // an old one.
            trail = {};
            strokeFigure (g, plot, f.colour);
        }
        else
        {
            const float scale = pixelScaleOf (g);
            const int iw = imagePixels (plot.getWidth(), scale), ih = imagePixels (plot.getHeight(), scale);
            bool fresh = false;
            if (!trail.isValid() || trail.getWidth() != iw || trail.getHeight() != ih)
            {
                trail = juce::Image (juce::Image::ARGB, iw, ih, true);
                fresh = true;
            }
            if (fresh || frame != lastFrameDrawn)
            {
                // The frame test keeps extra repaints from fading the trail faster, and the factor
                // is the one fadeFrames counts with.
                trail.multiplyAllAlphas (std::sqrt (persist));
                juce::Graphics ig (trail);
                ig.addTransform (juce::AffineTransform::translation (-plot.getX(), -plot.getY()).scaled (scale));
                strokeFigure (ig, plot, f.colour);
                lastFrameDrawn = frame;
                ++trailRedraws;
            }
            g.drawImage (trail, plot, juce::RectanglePlacement::stretchToFit);
        }
        g.setColour (juce::Colour (0x10FFFFFFu));
        g.fillRect (plot.getX(), plot.getCentreY(), plot.getWidth(), 1.0f);
        g.fillRect (plot.getCentreX(), plot.getY(), 1.0f, plot.getHeight());
        g.setColour (juce::Colour (0x08FFFFFFu));
        g.drawLine ({ plot.getTopLeft(), plot.getBottomRight() }, 0.5f);
        // In a square plot equal channels fall on this diagonal, since left is plotted upwards.
        g.drawLine ({ plot.getBottomLeft(), plot.getTopRight() }, 0.5f);
    }

    void XYView::paintControls (juce::Graphics& g, const ViewFrame& f)
    {
        const float s = f.s;
        const auto row = f.secondRow;
        // Three sliders and two gaps fill the row exactly: 3 * w + 8 * s.
        const float gap = 4.0f * s, w = (row.getWidth() - 8.0f * s) / 3.0f, h = 14.0f * s;
        // The order and ranges mirror setParameter, so they have to change together. A persist of
        // 0.49 reads 49.0% and fills half the bar.
        struct Slider
        {
            const char* label;
            float value, range;
            const char* unit;
        } items[] { { "Offset", offsetMs, 10.0f, "ms" }, { "Persist", persist * 100.0f, 98.0f, "%" }, { "Glow", glow, 4.0f, "" } };
        g.setFont (juraSemiBoldFont (8.5f * s));
        for (int i = 0; i < 3; ++i)
        {
            const auto r = juce::Rectangle<float> (row.getX() + (float) i * (w + gap), row.getY(), w, h);
            sliders[(size_t) i] = r;
            g.setColour (juce::Colour (0x15FFFFFFu));
            g.fillRoundedRectangle (r, 3.0f * s);
            const auto inner = r.reduced (2.0f * s);
            const float fill = inner.getWidth() * std::clamp (items[i].value / items[i].range, 0.0f, 1.0f);
            g.setColour (f.accent.withAlpha ((juce::uint8) 56));
            g.fillRoundedRectangle (inner.withWidth (fill), 2.0f * s);
            g.setColour (f.accent);
            g.fillRect (inner.getX() + fill - 1.0f * s, inner.getY(), 2.0f * s, inner.getHeight());
            g.setColour (juce::Colour (0xBBFFFFFFu));
            g.drawText (juce::String (items[i].label) + " " + juce::String (items[i].value, 1) + items[i].unit, r, juce::Justification::centred,
                        false);
        }
        g.setFont (juraMediumFont (9.0f * s));
        g.setColour (juce::Colour (mutedText));
        g.drawText ("XY Lissajous", f.lastRow, juce::Justification::centredLeft, true);
        g.drawText (levelText(), f.lastRow, juce::Justification::centredRight, true);
    }

    juce::String XYView::levelText() const
    {
        // gain is 1 / peak, so the negated decibels are the peak's level: a gain of 2 means a peak
        // of 0.5 and reads -6.0 dB.
        return juce::String (gain > 0.0f ? -20.0 * std::log10 ((double) gain) : -80.0, 1) + " dB";
    }

    void XYView::setParameter (int index, float t)
    {
        t = std::clamp (t, 0.0f, 1.0f);
        if (index == 0)
            offsetMs = 10.0f * t;
        else if (index == 1)
            persist = 0.98f * t;
        else if (index == 2)
            glow = 4.0f * t;
    }

    bool XYView::press (juce::Point<float> p)
    {
        for (int i = 0; i < 3; ++i)
            if (sliders[(size_t) i].contains (p))
            {
                // Remembered so that drag stays with this slider even when the pointer leaves it.
                // The value jumps to the pressed point at once.
                activeSlider = i;
                setParameter (i, (p.x - sliders[(size_t) i].getX()) / sliders[(size_t) i].getWidth());
                return true;
            }
        return false;
    }

    bool XYView::drag (juce::Point<float> p)
    {
        if (activeSlider < 0)
            return false;
        const auto r = sliders[(size_t) activeSlider];
        // Beyond either end of the slider the clamp in setParameter holds the value at its limit.
        if (r.getWidth() > 0.0f)
            setParameter (activeSlider, (p.x - r.getX()) / r.getWidth());
        return true;
    }
} // namespace quillotone::scope
