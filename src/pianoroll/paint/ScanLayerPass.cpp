#include "pianoroll/paint/ScanLayerPass.h"

#include "extraction/ScanLayerList.h"
#include "pianoroll/mouse/RollMouse.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace scanpaint
    {
        juce::Rectangle<float> startHandleBounds (float anchorX, float gridTop, float uiScale)
        {
            const float w = 14.0f * uiScale, h = 18.0f * uiScale;
            return {anchorX - w * 0.5f, gridTop, w, h};
        }
    } // namespace scanpaint

    namespace
    {
        void drawStartHandle (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> r, bool dragging)
        {
            const float s = f.uiScale;
            const juce::Colour accent (f.colours.accent);
            juce::Path tab;
            tab.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 1.35f * s, 1.35f * s, false, false, true, true);
            g.setColour (dragging ? accent : accent.withAlpha (0.85f));
            g.fillPath (tab);
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.strokePath (tab, juce::PathStrokeType (1.0f * s));
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            for (float dy : {4.0f, 8.0f, 12.0f})
                g.fillRect (juce::Rectangle<float> (2.0f * s, 2.0f * s).withCentre ({r.getCentreX(), r.getY() + dy * s}));
            if (dragging)
            {
                g.setColour (accent.withAlpha ((juce::uint8) 0x59));
                g.fillRect (juce::Rectangle<float> (std::floor (r.getCentreX()), r.getBottom(), 1.0f, (float) f.view.height - r.getBottom()));
            }
        }
    } // namespace

    void drawSpectrogramLayer (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.mouse != nullptr)
            f.mouse->scanAnchorHandle = {};
        if (f.scanLayers == nullptr || f.scanLayers->layers.empty())
            return;
        const auto& v = f.view;
        const auto a = v.getNoteArea();
        const juce::Rectangle<float> area (a[0], a[1], a[2], a[3]);
        const float h = v.getRowHeight();
        const float top108 = v.noteNumberToY (108);
        const auto centreY = [&] (double p) { return (float) (108.0 - p) * h + top108 + h * 0.5f; };
        const float e = h / 8.0f;
        const float gridTop = centreY (107.75) - e, gridBottom = centreY (21.0) + e;
        if (gridBottom - gridTop <= 1.0f || area.isEmpty())
            return;

        const bool anySolo = std::any_of (f.scanLayers->layers.begin(), f.scanLayers->layers.end(),
                                          [] (const auto& l) { return l != nullptr && l->solo; });
        const auto* active = f.scanLayers->getActiveScanLayer();
        const bool dragging = f.mouse != nullptr && f.mouse->gestures.scanOffset.active;
        const float dragShift = dragging ? (float) f.mouse->gestures.scanOffset.delta * v.getPixelsPerBeat() : 0.0f;
        bool activeDrawn = false;
        float anchorX = 0.0f;

        g.saveState();
        g.reduceClipRegion (juce::Rectangle<float>::leftTopRightBottom (area.getX(), area.getY(), area.getRight(), (float) v.height)
                                .getSmallestIntegerContainer());
        for (const auto& layer : f.scanLayers->layers)
        {
            if (layer == nullptr || layer->analyser == nullptr || !layer->visible || (anySolo && !layer->solo))
                continue;
            const auto view = layer->analyser->getColourView();
            if (!view.image.isValid())
                continue;
            const bool isActive = layer.get() == active;
            const float shift = isActive ? dragShift : 0.0f;
            const float x0 = v.beatToX (view.startBeat) + shift, x1 = v.beatToX (view.endBeat) + shift;
            if (x1 - x0 <= 1.0f)
                continue;
            if (isActive)
            {
                activeDrawn = true;
                anchorX = x0;
            }
            g.setOpacity (std::clamp (layer->opacity, 0.0f, 1.0f));
            g.drawImage (view.image, juce::Rectangle<float> (x0, gridTop, x1 - x0, gridBottom - gridTop), juce::RectanglePlacement::stretchToFit);
            g.setOpacity (1.0f);
        }
        g.restoreState();

        if (!activeDrawn)
            return;
        const auto handle = scanpaint::startHandleBounds (anchorX, area.getY(), f.uiScale);
        if (handle.getRight() < area.getX() || handle.getX() > area.getRight())
            return;
        drawStartHandle (g, f, handle, dragging);
        if (f.mouse != nullptr)
            f.mouse->scanAnchorHandle = handle;
    }
} // namespace quillotone
