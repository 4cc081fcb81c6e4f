#include "pianoroll/paint/ExtractPreviewPass.h"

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
        for (const auto& n : *f.extractPreview)
        {
            const float x1 = v.beatToX (n.startBeat), x2 = v.beatToX (n.startBeat + n.lengthBeats);
            if (x2 < left || x1 > right)
                continue;
            const float y = v.pitchToY (n.noteNumber + n.microPitch);
            const juce::Rectangle<float> body (x1, y + s, std::max (x2 - x1, 2.0f * s), std::max (rh - 2.0f * s, 1.0f));
            g.setColour (accent.withAlpha ((juce::uint8)0x47));
            g.fillRoundedRectangle (body, 3.0f * s);
            const auto outline = body.reduced (std::min (0.5f * s, body.getWidth() / 2.0f), std::min (0.5f * s, body.getHeight() / 2.0f));
            g.setColour (accent.withAlpha ((juce::uint8)0xD9));
            g.drawRoundedRectangle (outline, 3.0f * s, 1.2f * s);
            const auto& points = n.pitchPoints;
            const bool bent = points.size() > 2
                              || std::any_of (points.begin(), points.end(), [] (const PitchPoint& p) { return std::abs (p.value) > 1e-6; });
            if (!bent || points.empty())
                continue;
            juce::Path line;
            for (size_t i = 0; i < points.size(); ++i)
            {
                const juce::Point<float> p (x1 + (float)points[i].time * (x2 - x1), y + rh / 2.0f - (float)points[i].value * rh);
                if (i == 0)
                    line.startNewSubPath (p);
                else
                    line.lineTo (p);
            }
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0xD9));
            g.strokePath (line, juce::PathStrokeType (1.5f * s));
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
