/*
 * Places, draws and flips the ruler's sound switch. draw computes the square with placeFor and
 * adds it to the frame's hit zones; recorded later finds it there by region and index, so pointer
 * handling uses what was really painted.
 */
#include "pianoroll/paint/RulerSoundToggle.h"

#include "pianoroll/core/RollView.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/stamps/StampPanel.h"
#include "settings/AppSettings.h"

namespace quillotone::rulersound
{
    juce::Rectangle<float> placeFor (const RollView& v, float uiScale)
    {
        // For example, at scale 1 a 60 pixel corner and a 24 pixel ruler ending at y 100 put the
        // square at x 21, y 79. The corner must be 4 scaled pixels wider than the square.
        const float side = 18.0f * uiScale, rulerHeight = (float) v.timelineHeight, corner = (float) v.keyColumnWidth;
        if (rulerHeight < side || corner < side + 4.0f * uiScale)
            return {};
        // Left of the middle of the corner, so the key column's width edge keeps its few pixels.
        const float top = (float) v.noteAreaTop - rulerHeight;
        return {std::floor ((corner - side) / 2.0f), std::floor (top + (rulerHeight - side) / 2.0f), side, side};
    }

    void draw (juce::Graphics& g, const RollFrame& f, HitZones& zones)
    {
        const auto r = placeFor (f.view, f.uiScale);
        if (r.isEmpty())
            return;
        // Added after the empty check, so a switch that did not fit leaves no zone and recorded
        // returns an empty rectangle.
        zones.add (r, HitRegion::panel, zoneIndex);
        const bool lit = f.mouse != nullptr && f.mouse->hovering.rulerSoundHovered;
        // The glyph lights its square while the pointer is over it.
        const auto pointer = lit ? r.getCentre() : juce::Point<float> (-1.0f, -1.0f);
        stamppanel::drawChordPreviewGlyph (g, r, AppSettings::instance().getRulerSound(), juce::Colour (f.colours.accent), pointer);
    }

    juce::Rectangle<float> recorded (const HitZones& zones)
    {
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == zoneIndex)
                return z.rect;
        return {};
    }

    bool toggle (AppSettings& settings)
    {
        // The result is read back from the settings rather than assumed.
        settings.setRulerSound (!settings.getRulerSound());
        return settings.getRulerSound();
    }
} // namespace quillotone::rulersound
