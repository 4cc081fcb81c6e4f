#include "pianoroll/dialogs/WaveformCanvas.h"

#include "model/CurveEvaluation.h"
#include "model/PointOrder.h"
#include "settings/ThemeColours.h"
#include "transforms/Ramp.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

WaveformCanvas::WaveformCanvas() : curveColour (PianoColors::accent())
{
    // A sine cycle until the owner gives its own shape.
    auto a = pointAt (0.0, 0.0), b = pointAt (0.25, 1.0), c = pointAt (0.5, 0.0), d = pointAt (0.75, -1.0), e = pointAt (1.0, 0.0);
    setShape ({ a, b, c, d, e });
}

void WaveformCanvas::notify()
{
    repaint();
    if (onChange)
        onChange();
}

void WaveformCanvas::setShape (std::vector<PitchPoint> shape)
{
    points = std::move (shape);
    selectedIndex = -1;
    dragging = false;
    notify();
}

void WaveformCanvas::reverseShape()
{
    ramp::mirrorInTime (points);
    selectedIndex = -1;
    notify();
}

juce::Point<float> WaveformCanvas::toPixel (double t, double v) const noexcept
{
    const double w = getWidth(), h = getHeight();
    const double range = maxValue - minValue != 0.0 ? maxValue - minValue : 1.0;
    return { (float) (w * t), (float) (h - 0.9 * h * (v - minValue) / range - 0.05 * h) };
}

double WaveformCanvas::timeAt (float x) const noexcept { return getWidth() > 0 ? x / (double) getWidth() : 0.0; }

double WaveformCanvas::valueAt (float y) const noexcept
{
    const double h = std::max (1, getHeight());
    return minValue + (maxValue - minValue) * (0.95 * h - y) / (0.9 * h);
}

void WaveformCanvas::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const float w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (juce::Colour (0xFF050508));
    const int cols = std::max (1, gridColumns);
    for (int i = 1; i < cols; ++i)
    {
        const int half = std::max (1, cols / 2), quarter = cols / 4;
        const float alpha = i == half ? 0.14f : (quarter >= 1 && i % quarter == 0) ? 0.10f : (i % 2 ? 0.035f : 0.06f);
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.fillRect ((float) (int) (i * w / cols), 0.0f, 1.0f, h);
    }
    const int rows = std::max (1, gridRows);
    const double range = maxValue - minValue;
    for (int i = 1; i < rows; ++i)
    {
        const int quarter = rows / 4;
        const float alpha = i == rows / 2 ? 0.14f : (quarter >= 2 && i % quarter == 0) ? 0.10f : (i % 2 ? 0.04f : 0.06f);
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.fillRect (0.0f, (float) (int) toPixel (0.0, minValue + i * range / rows).y, w, 1.0f);
    }
    const float dashes[] = { 3.0f * s, 4.0f * s };
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    for (const double v : { maxValue, minValue })
    {
        const float y = toPixel (0.0, v).y;
        g.drawDashedLine ({ 0.0f, y, w, y }, dashes, 2, 1.0f);
    }
    if (points.empty() || w < 2.0f)
        return;
    juce::Path curve;
    const int n = (int) w;
    for (int i = 0; i < n; ++i)
    {
        const double t = n > 1 ? i / (double) (n - 1) : 0.0;
        const float y = toPixel (t, evaluateEnvelopeCurve (points, t)).y;
        if (i == 0)
            curve.startNewSubPath ((float) i, y);
        else
            curve.lineTo ((float) i, y);
    }
    g.setColour (juce::Colour (curveColour));
    g.strokePath (curve, juce::PathStrokeType (2.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    const float r = 4.0f * s;
    for (int i = 0; i < (int) points.size(); ++i)
    {
        const auto c = toPixel (points[(size_t) i].time, points[(size_t) i].value);
        g.setColour (i == selectedIndex ? juce::Colours::white : juce::Colour (curveColour));
        g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    }
}

int WaveformCanvas::pointNear (juce::Point<float> p) const
{
    const float reach = 8.0f * currentUiScaleFactor();
    int best = -1;
    float bestDistance = reach;
    for (int i = 0; i < (int) points.size(); ++i)
    {
        const float d = toPixel (points[(size_t) i].time, points[(size_t) i].value).getDistanceFrom (p);
        if (d <= bestDistance)
            best = i, bestDistance = d;
    }
    return best;
}

void WaveformCanvas::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition().toFloat();
    const int hit = pointNear (p);
    if (e.mods.isPopupMenu())
    {
        if (hit > 0 && hit < (int) points.size() - 1 && points.size() >= 3)
        {
            points.erase (points.begin() + hit);
            selectedIndex = -1;
            notify();
        }
        return;
    }
    if (e.mods.isMiddleButtonDown())
    {
        if (hit < 0)
            return;
        auto& q = points[(size_t) hit];
        if (q.hasHandles())
            q.handleInX = q.handleInY = q.handleOutX = q.handleOutY = 0.0;
        else
        {
            // Flat handles a third of the way to each neighbour.
            const double before = hit > 0 ? q.time - points[(size_t) hit - 1].time : 0.0;
            const double after = hit + 1 < (int) points.size() ? points[(size_t) hit + 1].time - q.time : 0.0;
            q.handleInX = -std::min (0.25, before / 3.0);
            q.handleOutX = std::min (0.25, after / 3.0);
        }
        selectedIndex = hit;
        return notify();
    }
    if (hit >= 0)
    {
        selectedIndex = hit;
        dragging = true;
        return repaint();
    }
    const double t = std::clamp (timeAt (p.x), 0.01, 0.99);
    const double v = std::clamp (valueAt (p.y), std::min (minValue, maxValue), std::max (minValue, maxValue));
    auto added = pointAt (t, v);
    const auto pos = std::upper_bound (points.begin(), points.end(), t, [] (double x, const PitchPoint& q) { return x < q.time; });
    selectedIndex = (int) (pos - points.begin());
    points.insert (pos, added);
    dragging = true;
    notify();
}

void WaveformCanvas::moveSelected (juce::Point<float> p, bool snap)
{
    if (selectedIndex < 0 || selectedIndex >= (int) points.size())
        return;
    const int last = (int) points.size() - 1;
    auto& q = points[(size_t) selectedIndex];
    double v = std::clamp (valueAt (p.y), std::min (minValue, maxValue), std::max (minValue, maxValue));
    double t = timeAt (p.x);
    if (snap)
    {
        const double rowStep = (maxValue - minValue) / std::max (1, gridRows);
        v = minValue + std::round ((v - minValue) / rowStep) * rowStep;
        t = std::round (t * std::max (1, gridColumns)) / std::max (1, gridColumns);
    }
    if (selectedIndex == 0 || selectedIndex == last)
        t = q.time; // the ends stay at their times
    else
        t = std::clamp (t, points[(size_t) selectedIndex - 1].time + 0.005, points[(size_t) selectedIndex + 1].time - 0.005);
    q.time = t;
    q.value = v;
    if (tiedEndpoints && last > 0 && (selectedIndex == 0 || selectedIndex == last))
        points[(size_t) (selectedIndex == 0 ? last : 0)].value = v;
    if (onPointMoved)
        onPointMoved (selectedIndex, t, v);
}

void WaveformCanvas::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    moveSelected (e.getPosition().toFloat(), e.mods.isShiftDown());
    notify();
}

void WaveformCanvas::mouseUp (const juce::MouseEvent&) { dragging = false; }

//==================================================================================================
void WaveformIconButton::paint (juce::Graphics& g)
{
    const bool hovered = isMouseOver (false);
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto accent = juce::Colour (PianoColors::accent());
    const juce::Rectangle<float> box (0.5f, 0.5f, w, h);
    if (selected)
        g.setGradientFill ({ accent.withAlpha ((juce::uint8) 0x4C), 0.0f, 0.0f, accent.withAlpha ((juce::uint8) 0x1F), 0.0f, h, false });
    else
        g.setGradientFill ({ juce::Colour (hovered ? 0xE8101722 : 0xE0080C14), 0.0f, 0.0f, juce::Colour (hovered ? 0xF0060D18 : 0xF0040810), 0.0f, h, false });
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (selected ? 0x22 : 0x15)));
    g.fillRect (2.5f, 0.5f, w - 4.0f, 1.0f);
    g.setColour (selected ? accent : juce::Colour (hovered ? 0xFF64748B : 0xFF475569));
    g.drawRoundedRectangle (box, 2.0f, selected ? 1.2f : 0.8f);
    if (miniature.size() < 4)
        return;
    juce::Path line;
    for (size_t i = 0; i + 1 < miniature.size(); i += 2)
    {
        const float x = (w - 10.0f) * miniature[i] + 5.5f;
        const float y = (h * 0.5f + 0.5f) - (h - 8.0f) * 0.45f * miniature[i + 1];
        if (i == 0)
            line.startNewSubPath (x, y);
        else
            line.lineTo (x, y);
    }
    g.setColour (selected ? accent : juce::Colour (0xFFCBD5E1));
    g.strokePath (line, juce::PathStrokeType (selected ? 2.5f : 1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void WaveformIconButton::mouseUp (const juce::MouseEvent& e)
{
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

//==================================================================================================
void PitchPointSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float, float,
                                                     juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto accent = juce::Colour (PianoColors::accent());
    const float cy = (float) y + (float) height / 2.0f;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x26));
    g.fillRoundedRectangle ((float) x, cy - 0.5f, (float) width, 1.0f, 0.5f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x8C));
    g.fillRoundedRectangle ((float) x, cy - 0.5f, std::max (0.0f, pos - (float) x), 1.0f, 0.5f);
    const bool pressed = slider.isMouseButtonDown();
    if (pressed)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x40));
        g.fillRoundedRectangle (pos - 5.0f, cy - 10.4f, 10.0f, 20.8f, 4.0f);
    }
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (pos - 1.9f, cy - 7.1f, 5.0f, 16.0f, 2.0f);
    const float k = pressed ? 0.5f : 0.25f;
    const auto lift = [k] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - c) / (1.0f + k)); };
    const auto top = juce::Colour (lift (accent.getRed()), lift (accent.getGreen()), lift (accent.getBlue()), accent.getAlpha());
    const auto bottom = juce::Colour ((juce::uint8) (accent.getRed() * 0.8f), (juce::uint8) (accent.getGreen() * 0.8f),
                                      (juce::uint8) (accent.getBlue() * 0.8f), accent.getAlpha());
    g.setGradientFill ({ top, 0.0f, cy - 8.0f, bottom, 0.0f, cy + 8.0f, false });
    g.fillRoundedRectangle (pos - 2.5f, cy - 8.0f, 5.0f, 16.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4C));
    g.fillRect (pos - 1.5f, cy - 7.0f, 3.0f, 1.2f);
}

} // namespace quillotone
