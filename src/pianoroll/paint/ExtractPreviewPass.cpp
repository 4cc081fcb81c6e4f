#include "pianoroll/paint/ExtractPreviewPass.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    void drawExtractPreview (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.extractPreview == nullptr || f.extractPreview->empty())
            return;
        const auto& v = f.view;
        const float s = f.uiScale > 0.0f ? f.uiScale : 1.0f;
        const float left = (float)v.keyColumnWidth, right = (float)v.width;
        const float rh = v.getRowHeight();
        const juce::Colour accent (f.colours.accent);
        // All bodies, all outlines and all bent lines each go into one path drawn once: a preview of
        // thousands of notes costs three fills, not three a note. An outline is the ring between
        // the body's rounded rectangle and the same shape inset by the stroke, its inner edge turned
        // the other way so overlapping rings add up rather than cancel.
        juce::Path bodies, outlines, lines;
        const float stroke = 1.2f * s;
        for (const auto& n : *f.extractPreview)
        {
            const float x1 = v.beatToX (n.startBeat), x2 = v.beatToX (n.startBeat + n.lengthBeats);
            if (x2 < left || x1 > right)
                continue;
            const float y = v.pitchToY (n.noteNumber + n.microPitch);
            // Wholly above or below the rows shown, its bend included.
            float reach = 0.0f;
            for (const auto& p : n.pitchPoints)
                reach = std::max (reach, std::abs ((float)p.value));
            if (y + rh * (1.0f + reach) < 0.0f || y - rh * reach > (float)v.height)
                continue;
            const juce::Rectangle<float> body (x1, y + s, std::max (x2 - x1, 2.0f * s), std::max (rh - 2.0f * s, 1.0f));
            bodies.addRoundedRectangle (body, 3.0f * s);
            const auto outline = body.reduced (std::min (0.5f * s, body.getWidth() / 2.0f), std::min (0.5f * s, body.getHeight() / 2.0f));
            const auto outer = outline.expanded (stroke / 2.0f), inner = outline.reduced (stroke / 2.0f);
            outlines.addRoundedRectangle (outer, 3.0f * s + stroke / 2.0f);
            if (!inner.isEmpty())
            {
                juce::Path hole;
                hole.addRoundedRectangle (inner, std::max (0.0f, 3.0f * s - stroke / 2.0f));
                hole.applyTransform (juce::AffineTransform::verticalFlip (inner.getY() * 2.0f + inner.getHeight()));
                outlines.addPath (hole);
            }
            const auto& points = n.pitchPoints;
            const bool bent = points.size() > 2
                              || std::any_of (points.begin(), points.end(), [] (const PitchPoint& p) { return std::abs (p.value) > 1e-6; });
            if (!bent || points.empty())
                continue;
            for (size_t i = 0; i < points.size(); ++i)
            {
                const juce::Point<float> p (x1 + (float)points[i].time * (x2 - x1), y + rh / 2.0f - (float)points[i].value * rh);
                if (i == 0)
                    lines.startNewSubPath (p);
                else
                    lines.lineTo (p);
            }
        }
        bodies.setUsingNonZeroWinding (true);
        outlines.setUsingNonZeroWinding (true);
        g.setColour (accent.withAlpha ((juce::uint8)0x47));
        g.fillPath (bodies);
        g.setColour (accent.withAlpha ((juce::uint8)0xD9));
        g.fillPath (outlines);
        if (!lines.isEmpty())
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0xD9));
            g.strokePath (lines, juce::PathStrokeType (1.5f * s));
        }
    }
} // namespace quillotone

namespace quillotone
{
    void drawScanPanel (juce::Graphics& g, const RollFrame& f, HitZones& zones)
    {
        if (f.scanPanel != nullptr && *f.scanPanel)
            (*f.scanPanel) (g, zones);
    }
} // namespace quillotone
