// The scan panel's LAYERS tab: one row per layer, topmost scan first, four at a time. Each row
// picks the active layer and carries its eye, colour swatch, opacity, solo, order and remove
// buttons; the swatch's right-click menu chooses the scheme or the custom gradient.
#include "pianoroll/scan/ScanPanel.h"

#include "ui/StyleFonts.h"
#include "extraction/ScanLayerList.h"
#include "extraction/ScanLayerLook.h"
#include "extraction/SpectrogramColours.h"
#include "pianoroll/scan/ScanPanelRows.h"

namespace quillotone::scan
{
    namespace
    {
        bool hit (const juce::Rectangle<float>& r, juce::Point<float> p) { return !r.isEmpty() && r.contains (p); }

        // A layer without an analyser gets a fixed slate grey. A custom gradient is sampled from
        // entry 736 of the layer's own table, a built-in scheme at position 0.72, so one colour
        // stands for the whole gradient.
        juce::Colour layerSwatchColour (const SpectralAnalyzer* a)
        {
            if (a == nullptr)
                return juce::Colour (0xFF475569u);
            // Asked before the scheme, because colourScheme still holds a value while the custom
            // gradient is on and would give the wrong swatch.
            if (a->usesCustomGradient())
                return juce::Colour (a->getColourTable()[736]);
            return spectrogramColour (a->colourScheme, 0.72f, 1.0f, juce::Colours::transparentBlack);
        }
    } // namespace

    // Numbers outside 0 to 4 take the nearest name instead of reading past the table.
    juce::String colourSchemeName (int scheme)
    {
        static const char* const names[] = {"Inferno", "Ice", "Viridis", "Mono", "Green"};
        return names[juce::jlimit (0, 4, scheme)];
    }

    // The item ids are a contract with applyLayerColourChoice: 1 to 5 are the schemes, 101 to 103
    // the low, mid and high stops, 104 the gradient switch and 105 the copy. Change them in both
    // places together.
    menus::MenuEntries layerColourMenuEntries (int scheme, bool customGradient)
    {
        using E = menus::MenuEntry;
        menus::MenuEntries m;
        // Ids start at 1 because applyLayerColourChoice takes 0 as no choice. No scheme is ticked
        // while the custom gradient is on.
        for (int i = 0; i < 5; ++i)
            m.push_back (E::item (i + 1, colourSchemeName (i), true, !customGradient && scheme == i));
        m.push_back (E::sep());
        m.push_back (E::item (104, "Use custom gradient", true, customGradient));
        m.push_back (E::item (101, "Custom gradient: low colour..."));
        m.push_back (E::item (102, "Custom gradient: mid colour..."));
        m.push_back (E::item (103, "Custom gradient: high colour..."));
        m.push_back (E::item (105, "Copy custom gradient to all layers", customGradient));
        return m;
    }

    // Returns false when id is 0 or when the layer or its analyser is gone. True only says that
    // the choice was taken: ids 101 to 103 return it even without a picker to open.
    bool applyLayerColourChoice (ScanLayerList& list, int layerId, int id, const std::function<void (int, int)>& openStopPicker)
    {
        auto* layer = list.findLayer (layerId);
        if (layer == nullptr || layer->analyser == nullptr || id == 0)
            return false;
        auto& a = *layer->analyser;
        // Menu ids are one above the scheme numbers: id 3 selects scheme 2, Viridis.
        if (id >= 1 && id <= 5)
            a.setColourScheme (id - 1);
        else if (id >= 101 && id <= 103)
        {
            // Id 102 opens the picker for stop 1. No colour changes here; that is left to the
            // picker.
            if (openStopPicker)
                openStopPicker (layerId, id - 101);
        }
        else if (id == 104)
            setScanLayerThemeColours (a, !a.usesCustomGradient());
        else if (id == 105)
        {
            for (const auto& other : list.layers)
            {
                // A layer without an analyser has nothing to receive the stops, and one that
                // shares this analyser has them already.
                if (other->analyser == nullptr || other->analyser == layer->analyser)
                    continue;
                auto& b = *other->analyser;
                // The stops are handed over whether or not the source shows its gradient; only
                // what the other layer displays depends on that. With the gradient off, the other
                // layer is set to its own scheme again, not to the source's.
                b.gradientStops = a.gradientStops;
                b.gradientSeeded = true;
                if (a.usesCustomGradient())
                {
                    b.customGradient = true;
                    b.rebuildGradientColourMap();
                }
                else
                    b.setColourScheme (b.colourScheme);
            }
        }
        return true;
    }

    // The list holds the topmost layer last, so it is walked backwards to put that layer in the
    // first row. Four rows starting at `first` are drawn, and their rectangles and layer ids are
    // kept for pressLayersTab.
    void ScanPanel::paintLayersTab (juce::Graphics& g, const ScanPanelScene& scene, float x, float w, float& y)
    {
        auto& list = *scene.layers;
        const float s = scene.scale;
        const int n = (int)list.layers.size();
        int& first = firstRow (scene);
        // `first` is a reference, so the limited value is also stored. With 6 layers it can be at
        // most 2; after a removal leaves 4 or fewer it returns to 0.
        first = juce::jlimit (0, std::max (0, n - 4), first);
        const float top = y;
        // Cleared before filling, so that positions beyond a shortened list hold no id of an
        // earlier paint.
        rowLayerIds.fill (-1);
        const int activeId = list.getActiveLayerId();
        int position = 0;
        for (auto it = list.layers.rbegin(); it != list.layers.rend() && position < 8; ++it, ++position)
        {
            const auto& layer = **it;
            rowLayerIds[(size_t)position] = (int)layer.id;
            // Rows scrolled out of view are skipped only after their id was recorded above. With
            // `first` at 2, positions 2 to 5 are drawn.
            if (position < first || position > first + 3)
                continue;
            auto& r = rects.layerRows[(size_t)position];
            r.row = {x, y, w, 30.0f * s};
            const float c = y + 15.0f * s;
            if ((int)layer.id == activeId)
            {
                const juce::Rectangle<float> band (x, y + 2.0f * s, w, 26.0f * s);
                g.setColour (scene.accent.withAlpha (0.11f));
                g.fillRoundedRectangle (band, 4.0f * s);
                g.setColour (scene.accent.withAlpha (0.32f));
                g.drawRoundedRectangle (band.reduced (0.5f * s), 4.0f * s, 1.0f * s);
            }
            // Eye.
            r.eye = {x + 3.0f * s, c - 7.0f * s, 17.0f * s, 14.0f * s};
            g.setColour (juce::Colour (layer.visible ? 0xFFB9C8DCu : 0xFF46556Bu));
            g.drawEllipse (r.eye.reduced (2.0f * s, 3.5f * s), 1.2f * s);
            if (layer.visible)
                g.fillEllipse (r.eye.getCentreX() - 1.8f * s, c - 1.8f * s, 3.6f * s, 3.6f * s);
            else
                g.drawLine (r.eye.getX() + 3.0f * s, r.eye.getBottom() - 2.0f * s, r.eye.getRight() - 3.0f * s, r.eye.getY() + 2.0f * s, 1.2f * s);
            // Swatch.
            r.swatch = {x + 23.0f * s, c - 6.0f * s, 12.0f * s, 12.0f * s};
            g.setColour (layerSwatchColour (layer.analyser.get()));
            g.fillRoundedRectangle (r.swatch, 3.0f * s);
            // Name.
            const float right = x + w;
            // The name gets what lies between the swatch and the opacity slider, but at least 20
            // units. At scale 1 and a width of 300 that is 300 - 116 - 40 = 144.
            const float nameW = std::max (20.0f * s, right - 116.0f * s - (x + 40.0f * s));
            auto name = layer.name;
            if (layer.analyser != nullptr && layer.analyser->isLoadingSource())
                name += "  ...";
            g.setFont (juraMediumFont (9.5f));
            g.setColour (juce::Colour (layer.visible ? 0xFFD4DEEBu : 0xFF65748Au));
            g.drawFittedText (name, juce::Rectangle<float> (x + 40.0f * s, y, nameW, 30.0f * s).toNearestInt(), juce::Justification::centredLeft, 1,
                              0.85f);
            // Opacity.
            r.opacity = {right - 116.0f * s, c - 6.0f * s, 48.0f * s, 12.0f * s};
            // Limited for drawing only, so the knob stays on its track; the layer's own value is
            // not touched.
            const float opacity = juce::jlimit (0.0f, 1.0f, layer.opacity);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0x24));
            g.fillRoundedRectangle (r.opacity.getX(), c - 1.5f * s, 48.0f * s, 3.0f * s, 1.5f * s);
            g.setColour (scene.accent.withAlpha (0.75f));
            // The filled part is at least 2 units wide, so it still shows at zero opacity.
            g.fillRoundedRectangle (r.opacity.getX(), c - 1.5f * s, std::max (2.0f * s, 48.0f * s * opacity), 3.0f * s, 1.5f * s);
            g.setColour (juce::Colours::white);
            g.fillEllipse (r.opacity.getX() + 48.0f * s * opacity - 3.0f * s, c - 3.0f * s, 6.0f * s, 6.0f * s);
            // Buttons.
            float bx = r.opacity.getX() + 52.0f * s;
            // Each button starts 2 units after the rectangle returned for the one before it. The
            // sizes 16, 13, 13 and 16 with three gaps make 64, just what remains of the 116 units
            // after this step of 52.
            r.solo = drawTagButton (g, bx, c, "S", 16.0f, layer.solo, scene.accent, s);
            bx = r.solo.getRight() + 2.0f * s;
            r.up = drawTagButton (g, bx, c, juce::String::charToString ((juce::juce_wchar)0x25B2), 13.0f, false, scene.accent, s);
            bx = r.up.getRight() + 2.0f * s;
            r.down = drawTagButton (g, bx, c, juce::String::charToString ((juce::juce_wchar)0x25BC), 13.0f, false, scene.accent, s);
            bx = r.down.getRight() + 2.0f * s;
            r.remove = drawTagButton (g, bx, c, "x", 16.0f, false, scene.accent, s);
            y += 30.0f * s;
        }
        // Taken before the overflow line is added, so the bounds cover the rows alone.
        layerListBounds = {x, top, w, std::max (0.0f, y - top)};
        if (scene.layerListBounds != nullptr)
            *scene.layerListBounds = layerListBounds;
        // The line counts the hidden layers on either side: 7 layers with `first` at 2 show 2
        // above and 7 - 2 - 4 = 1 below.
        if (n > 4)
        {
            juce::String line;
            if (first > 0)
                line << juce::String::charToString ((juce::juce_wchar)0x25B4) << " " << first << "  ";
            if (n - first - 4 > 0)
                line << juce::String::charToString ((juce::juce_wchar)0x25BE) << " " << (n - first - 4);
            drawTextWithMarks (g, line, juraMediumFont (9.0f), juce::Colour (0xFF6B7A90u), {x, y, w, 12.0f * s}, juce::Justification::centredRight);
            overflowLine = line;
            y += 12.0f * s;
        }
        else
            overflowLine = {};
    }

    // Finds the pressed row, then the control within it; a press anywhere else in the row selects
    // the layer. Since the rows run backwards through the list, the up button moves a layer by +1
    // and the down button by -1.
    bool ScanPanel::pressLayersTab (const ScanPanelScene& scene, juce::Point<float> p, ScanPanelActions& actions)
    {
        auto& list = *scene.layers;
        const auto resync = [&]
        {
            if (actions.resyncActiveLayer)
                actions.resyncActiveLayer();
        };
        for (int i = 0; i < 8; ++i)
        {
            const auto& r = rects.layerRows[(size_t)i];
            if (!hit (r.row, p))
                continue;
            // The layer is looked up by the painted id and not by its position, because the list
            // may have changed since the paint.
            auto* layer = list.findLayer (rowLayerIds[(size_t)i]);
            if (layer == nullptr)
                return true; // gone since the paint
            // Copied out of the layer, because the remove branch needs the id around a call that
            // takes the layer off the list.
            const int id = (int)layer->id;
            if (hit (r.eye, p))
                setLayerVisible (list, id, !layer->visible);
            else if (hit (r.swatch, p))
            {
                // A plain press steps through the five schemes and wraps from 4 back to 0.
                if (layer->analyser != nullptr)
                    layer->analyser->setColourScheme ((layer->analyser->colourScheme + 1) % 5);
            }
            else if (hit (r.opacity, p))
            {
                // The press already sets the opacity and also starts the drag; opacityDragLayer
                // tells applySlider which layer to follow from then on.
                list.selectLayer (id);
                resync();
                dragMode = dragLayerOpacity;
                opacityDragLayer = id;
                layer->opacity = sliderValueAt (r.opacity, p.x);
            }
            else if (hit (r.solo, p))
            {
                setSoloLayer (list, id, !layer->solo);
                list.selectLayer (id);
                resync();
            }
            else if (hit (r.up, p))
                moveLayer (list, id, 1);
            else if (hit (r.down, p))
                moveLayer (list, id, -1);
            else if (hit (r.remove, p))
            {
                // A preview made from this layer is discarded first, while the layer is still in
                // the list.
                if (scene.previewLayerId == id && actions.discardPreview)
                    actions.discardPreview();
                list.removeLayer (id);
                resync();
                // Once the last layer is gone there is no scan left to monitor, so the flag is
                // cleared. Relaxed order is enough for a lone flag that publishes no other data.
                if (list.layers.empty() && scene.monitorOnly != nullptr)
                    scene.monitorOnly->store (false, std::memory_order_relaxed);
            }
            else
            {
                list.selectLayer (id);
                resync();
            }
            return true;
        }
        return false;
    }
} // namespace quillotone::scan
