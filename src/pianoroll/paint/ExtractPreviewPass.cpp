#include "pianoroll/paint/ExtractPreviewPass.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    // Bodies narrower or shorter than this (interface pixels) are drawn plain: below it the rounded
    // corners and the 1.2 px ring leave less than a pixel of the lighter inside, so the full look and
    // the plain one differ by a few levels on a pixel or two while the path is ten times shorter.
    constexpr float plainBodyBelow = 3.0f;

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
        struct Run
        {
            int column;
            float top, bottom;
        };
        std::vector<Run> plainRuns;
        std::vector<juce::Rectangle<float>> plainLines;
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
            const bool plain = body.getWidth() < plainBodyBelow * s || body.getHeight() < plainBodyBelow * s;
            if (plain)
            {
                // So small that its outline ring covers it whole: the pixel columns it mostly covers,
                // in the outline's colour, merged with its neighbours' below.
                const int c0 = juce::roundToInt (body.getX()), c1 = std::max (c0 + 1, juce::roundToInt (body.getRight()));
                for (int c = c0; c < c1; ++c)
                    plainRuns.push_back ({ c, body.getY(), body.getBottom() });
            }
            else
            {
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
            }
            const auto& points = n.pitchPoints;
            const bool bent = points.size() > 2
                              || std::any_of (points.begin(), points.end(), [] (const PitchPoint& p) { return std::abs (p.value) > 1e-6; });
            if (!bent || points.empty())
                continue;
            if (plain)
            {
                // A bend a few pixels wide reads as the span it covers: one upright dash.
                float lo = 1.0e9f, hi = -1.0e9f;
                for (const auto& p : points)
                {
                    const float py = y + rh / 2.0f - (float) p.value * rh;
                    lo = std::min (lo, py), hi = std::max (hi, py);
                }
                const float w = 1.5f * s;
                plainLines.push_back ({ (x1 + x2) / 2.0f - w / 2.0f, lo - w / 2.0f, w, hi - lo + w });
                continue;
            }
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
        if (!plainRuns.empty())
        {
            // The plain bodies a column at a time, overlapping runs joined so none is blended twice.
            std::sort (plainRuns.begin(), plainRuns.end(),
                       [] (const Run& a, const Run& b) { return a.column != b.column ? a.column < b.column : a.top < b.top; });
            // Each run filled on its own: a plain rectangle takes the renderer's fast path, where a
            // list of thousands becomes one large edge table.
            for (size_t i = 0; i < plainRuns.size();)
            {
                auto run = plainRuns[i++];
                for (; i < plainRuns.size() && plainRuns[i].column == run.column && plainRuns[i].top <= run.bottom; ++i)
                    run.bottom = std::max (run.bottom, plainRuns[i].bottom);
                g.fillRect (juce::Rectangle<float> ((float) run.column, run.top, 1.0f, run.bottom - run.top));
            }
        }
        if (!lines.isEmpty())
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0xD9));
            g.strokePath (lines, juce::PathStrokeType (1.5f * s));
        }
        if (!plainLines.empty())
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0xD9));
            for (const auto& r : plainLines)
                g.fillRect (r);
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
