// The scan panel's LOOK tab: how the active layer's picture reads. The level reference, the
// simple curve's sliders, the level-curve box with its points and colour strip (gradient stops),
// the fine view, the visible range and the advanced detail sliders.
#include "pianoroll/scan/ScanPanel.h"

#include "ui/StyleFonts.h"
#include "extraction/ScanLayerList.h"
#include "extraction/ScanLayerLook.h"
#include "extraction/SpectrogramColours.h"
#include "pianoroll/scan/ScanPanelRows.h"

#include <cmath>

namespace quillotone::scan
{
    namespace
    {
        bool hit (const juce::Rectangle<float>& r, juce::Point<float> p) { return !r.isEmpty() && r.contains (p); }

        // Gives the points to draw: the custom ones, or those that the simple curve's threshold,
        // knee and brightness produce. It works on a copy, so the cut to 16 never shortens the
        // layer's own curve.
        std::vector<LevelCurvePoint> shownPoints (const SpectralAnalyzer& a)
        {
            auto points = a.customCurveOn ? a.customCurve : makeLevelCurve (a.thresholdDb, a.knee, a.brightness).points;
            if (points.size() > 16)
                points.resize (16);
            return points;
        }

        // Compares with the same defaults that the reset in pressLookTab writes: 0, 0.2, 0.5 and
        // 1. Change both together, or the RESET button would remain after a reset. The 0.01
        // tolerance absorbs float rounding and tiny slider offsets.
        bool detailModified (const SpectralAnalyzer& a)
        {
            return std::abs (a.lineWidth) > 0.01f || std::abs (a.noiseSuppression - 0.2f) > 0.01f || std::abs (a.knee - 0.5f) > 0.01f
                   || a.ridgeSmoothing != 1;
        }

        // Turns the simple curve into editable points, so that the first edit starts from the
        // shape already on screen. Does nothing when the custom curve is on. The colour snapshot
        // is not refreshed here; that is left to the caller.
        void makeCustom (SpectralAnalyzer& a)
        {
            if (a.customCurveOn)
                return;
            a.customCurve = makeLevelCurve (a.thresholdDb, a.knee, a.brightness).points;
            a.customCurveOn = true;
        }

        // The plot's baseline and height in the curve box.
        float plotBase (juce::Rectangle<float> box, float s) { return box.getBottom() - 16.0f * s; }
        // The box is painted 98 scaled units high, so 18 * height / 98 is 18 scaled units without
        // needing the scale. At scale 1 the plot is 80 high; with its base 16 above the bottom, 2
        // units stay free at the top.
        float plotHeight (juce::Rectangle<float> box) { return box.getHeight() - 18.0f * box.getHeight() / 98.0f; }

        // Returns the index of the point within 10 scaled units of p, or -1. It reads customCurve
        // alone, so makeCustom has to run first when the simple curve is on.
        int pointNear (const SpectralAnalyzer& a, juce::Rectangle<float> box, float s, juce::Point<float> p)
        {
            const auto points = a.customCurve;
            const float b = plotBase (box, s), ph = plotHeight (box);
            // Searched from the end because later points are painted over earlier ones: where two
            // overlap, the one on top is taken.
            for (int i = (int)points.size(); --i >= 0;)
            {
                const juce::Point<float> c (box.getX() + points[(size_t)i].x * box.getWidth(), b - points[(size_t)i].y * ph);
                if (c.getDistanceFrom (p) <= 10.0f * s)
                    return i;
            }
            return -1;
        }

        // The inverse of the mapping used for painting, limited to 0 to 1 on both axes. In a box
        // at y 0 with scale 1 the base is 82 and the height 80, so a press at y 42 gives level (82
        // - 42) / 80 = 0.5.
        juce::Point<float> curveValueAt (juce::Rectangle<float> box, float s, juce::Point<float> p)
        {
            const float b = plotBase (box, s), ph = plotHeight (box);
            return {juce::jlimit (0.0f, 1.0f, (p.x - box.getX()) / std::max (box.getWidth(), 1.0f)),
                    juce::jlimit (0.0f, 1.0f, (b - p.y) / std::max (ph, 1.0f))};
        }
    } // namespace

    // Lays the tab out from y downwards and stores every control's rectangle in `rects`, which the
    // press and drag methods read. Those methods therefore work with the geometry of the last
    // paint.
    void ScanPanel::paintLookTab (juce::Graphics& g, const ScanPanelScene& scene, SpectralAnalyzer& a, float x, float w, float& y)
    {
        const float s = scene.scale;
        PanelRows rows {g, x, w, y, s, scene.accent};
        const auto reference = rows.choiceRow ("Level reference", {"EACH FRAME", "WHOLE LAYER"}, a.wholeLayerReference ? 1 : 0);
        rects.eachFrame = reference[0];
        rects.wholeLayer = reference[1];
        // Threshold and brightness shape only the simple curve, so their rows are left out while
        // the custom one is on.
        if (!a.customCurveOn)
        {
            // Maps -90 to 0 dB onto the slider's 0 to 1: -45 dB sits at 0.5. applySlider holds the
            // inverse.
            const float t = juce::jlimit (0.0f, 1.0f, (a.thresholdDb + 90.0f) / 90.0f);
            rects.threshold = rows.sliderRow ("Threshold", t, juce::String ((int)a.thresholdDb) + " dB");
            // Brightness runs from 0 to 4, and the text gives the share of that range: a value of
            // 1 reads "25%".
            const float b = juce::jlimit (0.0f, 1.0f, a.brightness / 4.0f);
            rects.brightness = rows.sliderRow ("Brightness", b, juce::String ((int)(b * 100.0f)) + "%");
        }

        // The level-curve box.
        const juce::Rectangle<float> box (x, rows.y, w, 98.0f * s);
        rects.curveBox = box;
        g.setColour (juce::Colour (0xFF060A12u));
        g.fillRoundedRectangle (box, 4.0f * s);
        const float base = plotBase (box, s), ph = plotHeight (box);
        // One column per pixel of width, and at least two, because the position below divides by n
        // - 1.
        const int n = std::max (2, (int)box.getWidth());
        std::vector<float> levels ((size_t)n);
        std::vector<juce::uint32> columnColours ((size_t)n);
        for (int i = 0; i < n; ++i)
        {
            const float t = (float)i / (float)(n - 1);
            levels[(size_t)i] = scanCurveLevelAt (a, t);
            columnColours[(size_t)i] = scanColourAt (a, t).getARGB();
        }
        // The plot's columns are drawn again only when a level or colour of them changes.
        auto levelsKey = hashBytes (0xCBF29CE484222325ull, levels.data(), levels.size() * sizeof (float));
        // The first hash is the seed of the next, so one key covers both the levels and the
        // colours.
        levelsKey = hashBytes (levelsKey, columnColours.data(), columnColours.size() * sizeof (juce::uint32));
        const float plot[] = {base, ph};
        // The columns also depend on where the plot stands and how high it is, so a new base or
        // height must change the key even when the levels stay equal.
        levelsKey = hashBytes (levelsKey, plot, sizeof (plot));
        lookLevels.draw (g, box, levelsKey, [&] (juce::Graphics& pg)
        {
            for (int i = 0; i < n; ++i)
            {
                // Levels up to 0.003 leave the column empty, and anything above gets at least one
                // pixel. With a plot 80 high, level 0.01 would be 0.8 pixels and is drawn as 1.
                const float v = levels[(size_t)i];
                if (v <= 0.003f)
                    continue;
                const float hgt = std::max (1.0f, v * ph);
                // Stronger levels are also more opaque: the alpha climbs from about 0.35 to 0.9 at
                // full level.
                pg.setColour (juce::Colour (columnColours[(size_t)i]).withAlpha (0.35f + 0.55f * v));
                pg.fillRect (box.getX() + (float)i, base - hgt, 1.0f, hgt);
            }
        });
        g.setColour (juce::Colour (0x22FFFFFFu));
        // Thin guide lines at one and two thirds of the width. The axis runs from -90 dB at the
        // left to 0 at the right, so they stand at -60 and -30 dB.
        for (const float mark : {30.0f, 60.0f})
            g.fillRect (box.getX() + box.getWidth() * mark / 90.0f, box.getY(), 1.0f, box.getHeight());
        juce::Path curve;
        // The outline takes a vertex at every second column, from the same levels as the filled
        // columns, so both follow one curve.
        for (int i = 0; i < n; i += 2)
        {
            const juce::Point<float> q (box.getX() + (float)i, base - ph * levels[(size_t)i]);
            if (i == 0)
                curve.startNewSubPath (q);
            else
                curve.lineTo (q);
        }
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.strokePath (curve, juce::PathStrokeType (1.5f * s));

        // The handles come from shownPoints, so the simple curve displays its points too, although
        // they become editable only through makeCustom.
        const auto points = shownPoints (a);
        rects.curvePointCount = (int)points.size();
        for (size_t i = 0; i < points.size(); ++i)
        {
            const juce::Point<float> c (box.getX() + points[i].x * box.getWidth(), base - points[i].y * ph);
            g.setColour (scene.accent.withAlpha (0.25f));
            g.fillEllipse (c.x - 6.0f * s, c.y - 6.0f * s, 12.0f * s, 12.0f * s);
            g.setColour (juce::Colours::white);
            g.fillEllipse (c.x - 3.5f * s, c.y - 3.5f * s, 7.0f * s, 7.0f * s);
            rects.curvePoints[i] = {c.x - 8.0f * s, c.y - 8.0f * s, 16.0f * s, 16.0f * s};
        }

        // The colour strip and its stops.
        const juce::Rectangle<float> strip (box.getX() + 2.0f * s, box.getBottom() - 13.0f * s, box.getWidth() - 4.0f * s, 12.0f * s);
        rects.strip = strip;
        // At least two colours for the same reason as the plot's columns: the division by sn - 1.
        const int sn = std::max (2, (int)strip.getWidth());
        std::vector<juce::uint32> stripColours ((size_t)sn);
        for (int i = 0; i < sn; ++i)
            stripColours[(size_t)i] = scanColourAt (a, (float)i / (float)(sn - 1)).getARGB();
        lookStrip.draw (g, strip, hashBytes (0xCBF29CE484222325ull, stripColours.data(), stripColours.size() * sizeof (juce::uint32)),
                        [&] (juce::Graphics& pg)
                        {
                            for (int i = 0; i < sn; ++i)
                            {
                                pg.setColour (juce::Colour (stripColours[(size_t)i]));
                                pg.fillRect (strip.getX() + (float)i, strip.getY(), 1.0f, strip.getHeight());
                            }
                        });
        g.setColour (juce::Colour (0x33FFFFFFu));
        g.drawRect (strip, 1.0f);
        // A custom gradient shows its own stops. A built-in scheme has none to show, so three
        // markers are made up for this paint at 0, 0.5 and 1, with the colours found there.
        std::vector<SpectralGradientStop> markers;
        if (a.usesCustomGradient())
            markers = a.gradientStops;
        else
            for (const float t : {0.0f, 0.5f, 1.0f})
                markers.push_back ({t, scanColourAt (a, t).getARGB()});
        // Eight is also the maximum that the message in pressLookTab names for the stops.
        rects.stopCount = std::min (8, (int)markers.size());
        for (int i = 0; i < rects.stopCount; ++i)
        {
            const float sx = strip.getX() + markers[(size_t)i].position * strip.getWidth();
            juce::Path tri;
            tri.addTriangle (sx - 4.0f * s, strip.getY(), sx + 4.0f * s, strip.getY(), sx, strip.getY() + 6.0f * s);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.fillPath (tri);
            g.setColour (juce::Colours::white);
            g.strokePath (tri, juce::PathStrokeType (1.0f));
            const float cy = strip.getBottom() - 4.0f * s;
            g.setColour (juce::Colour (markers[(size_t)i].argb));
            g.fillEllipse (sx - 3.0f * s, cy - 3.0f * s, 6.0f * s, 6.0f * s);
            g.setColour (juce::Colours::white.withAlpha (0.8f));
            g.drawEllipse (sx - 3.0f * s, cy - 3.0f * s, 6.0f * s, 6.0f * s, 1.0f);
            // The pressable area is wider than the marker and reaches 2 units above and below the
            // strip, so that a small triangle is easy to catch.
            rects.stops[(size_t)i] = {sx - 7.0f * s, strip.getY() - 2.0f * s, 14.0f * s, strip.getHeight() + 4.0f * s};
        }
        g.setFont (juraSemiBoldFont (9.0f));
        g.setColour (juce::Colour (0xFF9FB0C8u));
        g.drawText ("-90 dB", juce::Rectangle<float> (box.getX() + 4.0f * s, box.getY() + 2.0f * s, 60.0f * s, 12.0f * s), juce::Justification::centredLeft,
                    false);
        g.drawText (a.wholeLayerReference ? "0 = layer's loudest" : "0 = frame peak",
                    juce::Rectangle<float> (box.getRight() - 124.0f * s, box.getY() + 2.0f * s, 120.0f * s, 12.0f * s),
                    juce::Justification::centredRight, false);
        g.setColour (juce::Colour (0x22FFFFFFu));
        g.drawRoundedRectangle (box.reduced (0.5f * s), 4.0f * s, 1.0f * s);
        // Steps past the 98 units of the box, which was drawn without the row helper, and adds a
        // gap of 8.
        rows.y += (98.0f + 8.0f) * s;

        const auto curveChoice = rows.choiceRow ("Curve", {"SIMPLE", "CUSTOM"}, a.customCurveOn ? 1 : 0);
        rects.simple = curveChoice[0];
        rects.custom = curveChoice[1];
        // The flag alone is not enough: while the analysis is incomplete the toggle shows off even
        // if fineView is set. pressLookTab asks the same condition before switching it.
        rects.fineView = rows.toggleRow ("Fine view", a.fineView && a.isAnalysisComplete());
        rects.visibleRange = rows.valueRow ("Visible range", scene.displayRangeText, 96.0f);

        // Advanced detail.
        const float hh = std::max (sairaSemiBoldFont (12.0f).getHeight(), 16.0f * s);
        const auto header = juce::String::charToString ((juce::juce_wchar)(advancedOpen ? 0x25BE : 0x25B8)) + "  Advanced detail";
        drawTextWithMarks (g, header, sairaSemiBoldFont (12.0f), juce::Colour (panelcolours::label), {x, rows.y, w * 0.6f, hh},
                           juce::Justification::centredLeft);
        rects.advanced = {x, rows.y, w * 0.6f, hh};
        // The RESET button and the badge exist only while some detail value differs from its
        // default, and only then is the reset rectangle stored.
        if (detailModified (a))
        {
            const juce::Rectangle<float> reset (x + w - 44.0f * s, rows.y + hh / 2.0f - 7.0f * s, 44.0f * s, 14.0f * s);
            g.setColour (juce::Colour (0x1AFFFFFFu));
            g.fillRoundedRectangle (reset, 7.0f * s);
            g.setFont (sairaSemiBoldFont (8.5f));
            g.setColour (juce::Colour (0xFFDFE7F2u));
            g.drawText ("RESET", reset, juce::Justification::centred, false);
            rects.reset = reset;
            // Placed from the RESET button leftwards: its right edge ends 6 units before the
            // button.
            const juce::Rectangle<float> badge (reset.getX() - 6.0f * s - 58.0f * s, reset.getY(), 58.0f * s, 14.0f * s);
            g.setColour (juce::Colour (0x2EF59E0Bu));
            g.fillRoundedRectangle (badge, 7.0f * s);
            g.setColour (juce::Colour (panelcolours::warning));
            g.drawText ("MODIFIED", badge, juce::Justification::centred, false);
        }
        rows.y += 24.0f * s;
        if (advancedOpen)
        {
            // The line width runs from 0 to 2, so 1.0 puts the slider in the middle. Below 0.05
            // the text says "thin" instead of a number close to zero.
            rects.lineWidth = rows.sliderRow ("Line width", a.lineWidth / 2.0f, a.lineWidth < 0.05f ? juce::String ("thin") : juce::String (a.lineWidth, 1));
            rects.noiseSuppression = rows.sliderRow ("Noise suppression", a.noiseSuppression, juce::String ((int)(a.noiseSuppression * 100.0f)) + "%");
            // The stored value is a number of columns on either side, limited to 3. The text gives
            // the whole span, 2r + 1: the default of 1 reads "3 cols" and 3 reads "7 cols".
            const int r = juce::jlimit (0, 3, a.ridgeSmoothing);
            rects.ridgeSmoothing = rows.sliderRow ("Ridge smoothing", (float)r / 3.0f,
                                                   r == 0 ? juce::String ("off - raw ridges") : juce::String (2 * r + 1) + " cols");
        }
        y = rows.y;
    }

    // Writes the slider value under p into whatever `mode` names, for the first press as for the
    // drag after it. Cases that change this analyser's look break and reach the refresh at the
    // end; the trace sliders and the layer opacity return early because they do not alter its
    // colours.
    void ScanPanel::applySlider (const ScanPanelScene& scene, SpectralAnalyzer& a, int mode, juce::Point<float> p)
    {
        const auto value = [&] (juce::Rectangle<float> r) { return sliderValueAt (r, p.x); };
        switch (mode)
        {
            case dragThreshold:
                // Moving a slider of the simple curve makes that curve the active one. The custom
                // points stay stored, but the next makeCustom writes over them.
                a.customCurveOn = false;
                a.thresholdDb = -90.0f + 90.0f * value (rects.threshold);
                break;
            case dragBrightness:
                a.customCurveOn = false;
                a.brightness = 4.0f * value (rects.brightness);
                break;
            case dragLineWidth: a.lineWidth = 2.0f * value (rects.lineWidth); break;
            case dragNoiseSuppression: a.noiseSuppression = value (rects.noiseSuppression); break;
            // Rounds to the nearest of four steps: a slider at 0.4 gives 1.2 and so 1, one at 0.5
            // gives 1.5 and so 2.
            case dragRidgeSmoothing: a.ridgeSmoothing = juce::jlimit (0, 3, (int)std::lround (3.0f * value (rects.ridgeSmoothing))); break;
            case dragTraceSmoothing:
                // The scene need not supply a target; without one the drag has no effect.
                if (scene.traceSmoothing != nullptr)
                    *scene.traceSmoothing = value (rects.traceSmoothing);
                return;
            case dragTraceQuantize:
                if (scene.traceQuantize != nullptr)
                    *scene.traceQuantize = value (rects.traceQuantize);
                return;
            case dragLayerOpacity:
                // The row is searched by layer id each time, because the dragged layer may sit in
                // another row after a repaint. Without a painted slider for it, the opacity stays
                // as it is.
                for (int i = 0; i < 8; ++i)
                    if (rowLayerIds[(size_t)i] == opacityDragLayer && scene.layers != nullptr)
                        if (auto* layer = scene.layers->findLayer (opacityDragLayer); layer != nullptr && !rects.layerRows[(size_t)i].opacity.isEmpty())
                            layer->opacity = sliderValueAt (rects.layerRows[(size_t)i].opacity, p.x);
                return;
            default: return;
        }
        // Comes after the new value is stored, so that the refreshed snapshot includes it.
        a.refreshColourSnapshot();
    }

    // Tests the controls in a fixed order and returns true as soon as one has taken the press. The
    // colour strip lies inside the curve box and must be tested before it, or a press on a stop
    // would add a curve point.
    bool ScanPanel::pressLookTab (const ScanPanelScene& scene, SpectralAnalyzer& a, juce::Point<float> p, ScanPanelActions& actions)
    {
        const float s = scene.scale;
        if (hit (rects.eachFrame, p) || hit (rects.wholeLayer, p))
        {
            const bool whole = hit (rects.wholeLayer, p);
            // Pressing the choice that is already active is used up without the cost of a refresh.
            if (whole != a.wholeLayerReference)
            {
                a.wholeLayerReference = whole;
                a.refreshColourSnapshot();
            }
            return true;
        }
        // Each rectangle is paired with its drag mode. The casts to int give all pairs one type,
        // which the braced list needs.
        for (const auto& [r, mode] : {std::pair {rects.threshold, (int)dragThreshold}, std::pair {rects.brightness, (int)dragBrightness},
                                      std::pair {rects.lineWidth, (int)dragLineWidth}, std::pair {rects.noiseSuppression, (int)dragNoiseSuppression},
                                      std::pair {rects.ridgeSmoothing, (int)dragRidgeSmoothing}})
            if (hit (r, p))
            {
                // Remembered so that the drag goes on with this slider, while applySlider already
                // moves it to the pressed place.
                dragMode = mode;
                applySlider (scene, a, mode, p);
                return true;
            }
        if (hit (rects.simple, p))
        {
            // Only the flag changes; the simple curve is computed from threshold, knee and
            // brightness, which were kept all along.
            if (a.customCurveOn)
            {
                a.customCurveOn = false;
                a.refreshColourSnapshot();
            }
            return true;
        }
        if (hit (rects.custom, p))
        {
            if (!a.customCurveOn)
            {
                makeCustom (a);
                a.refreshColourSnapshot();
            }
            return true;
        }
        if (hit (rects.fineView, p))
        {
            // Without a complete analysis the press switches nothing; it is still used up, and a
            // toast gives the reason when the caller supplied one.
            if (a.isAnalysisComplete())
            {
                a.fineView = !a.fineView;
            }
            else if (actions.toast)
                actions.toast ("No fine view for this scan", "This scan has no peak records - rescan the layer");
            return true;
        }
        if (hit (rects.visibleRange, p))
        {
            if (actions.openDisplayRangeDialog)
                actions.openDisplayRangeDialog();
            return true;
        }
        if (hit (rects.advanced, p))
        {
            advancedOpen = !advancedOpen;
            return true;
        }
        if (hit (rects.reset, p))
        {
            // The same defaults that detailModified compares with. The knee has no slider on this
            // tab but is reset too, which changes the simple curve's shape when that curve is on.
            a.lineWidth = 0.0f;
            a.noiseSuppression = 0.2f;
            a.knee = 0.5f;
            a.ridgeSmoothing = 1;
            a.refreshColourSnapshot();
            return true;
        }
        // The colour strip (its stops reach a little above and below it) before the curve box.
        if (!rects.strip.isEmpty() && rects.strip.expanded (0.0f, 3.0f * s).contains (p))
        {
            // The loop does not stop at the first match, so among overlapping stops the last one
            // wins, which is the one painted on top.
            int j = -1;
            for (int i = 0; i < rects.stopCount; ++i)
                if (hit (rects.stops[(size_t)i], p))
                    j = i;
            // Adding and dragging work on the layer's own stops, so a layer still showing a scheme
            // is switched to its custom gradient first.
            if (!a.usesCustomGradient())
                setScanLayerThemeColours (a, true);
            if (j < 0)
            {
                // The press becomes a fraction of the strip's width: 50 pixels into a strip of 200
                // gives 0.25. The lower limit of 1 guards against a strip without width.
                j = addGradientStop (a, (p.x - rects.strip.getX()) / std::max (1.0f, rects.strip.getWidth()));
                if (j < 0)
                {
                    if (actions.statusMessage)
                        actions.statusMessage ("Colour strip: 8 stops maximum", 4000);
                    return true;
                }
            }
            // The stop's index is packed into the mode, and dragLook takes it out again by
            // subtracting dragGradientStop.
            dragMode = dragGradientStop + j;
            stopDragIndex = j;
            // Starts false so that a plain press leaves the stop where it is; dragLook sets it
            // once the pointer has really moved.
            stopDragMoved = false;
            stopPressX = p.x;
            stopDragLayer = scene.layers != nullptr ? scene.layers->getActiveLayerId() : -1;
            return true;
        }
        if (hit (rects.curveBox, p))
        {
            // Must come before pointNear, which searches the custom points.
            makeCustom (a);
            int k = pointNear (a, rects.curveBox, s, p);
            if (k < 0)
            {
                // A full curve takes no more points. The limit is the same 16 that shownPoints
                // cuts to, so no stored point goes undrawn.
                if (a.customCurve.size() >= 16)
                    return true;
                const auto v = curveValueAt (rects.curveBox, s, p);
                auto& pts = a.customCurve;
                // Finds the place that keeps the points ordered by x; a point with an equal x goes
                // behind the existing one. Adding 0.6 to 0, 0.4 and 1 gives index 2. The search
                // relies on the points being sorted already.
                auto at = std::upper_bound (pts.begin(), pts.end(), v.x, [] (float t, const LevelCurvePoint& q) { return t < q.x; });
                k = (int)(at - pts.begin());
                pts.insert (at, LevelCurvePoint {v.x, v.y});
            }
            // A point just added is dragged by the same press, exactly like one that was there
            // before.
            dragMode = dragCurvePoint + k;
            a.refreshColourSnapshot();
            return true;
        }
        return false;
    }

    // Removes the gradient stop or curve point under p. Presses outside the curve box are not
    // taken, while every press inside it is used up.
    bool ScanPanel::rightPressLookTab (const ScanPanelScene& scene, SpectralAnalyzer& a, juce::Point<float> p, ScanPanelActions& actions)
    {
        if (!hit (rects.curveBox, p))
            return false;
        for (int i = 0; i < rects.stopCount; ++i)
            if (hit (rects.stops[(size_t)i], p))
            {
                if (!a.usesCustomGradient())
                    setScanLayerThemeColours (a, true);
                removeGradientStop (a, i);
                return true;
            }
        // Runs before the search, so a right press in the plot turns the simple curve into a
        // custom one even where no point is hit.
        makeCustom (a);
        const int k = pointNear (a, rects.curveBox, scene.scale, p);
        // The first and last points stay, so the curve keeps spanning the whole axis. The test k >
        // 0 also rules out the -1 for no point found.
        if (k > 0 && k < (int)a.customCurve.size() - 1 && a.customCurve.size() > 2)
        {
            a.customCurve.erase (a.customCurve.begin() + k);
            if (actions.statusMessage)
                actions.statusMessage ("Point removed", 4000);
        }
        a.refreshColourSnapshot();
        return true;
    }

    // Moves the gradient stop or curve point that pressLookTab packed into dragMode. Stops are
    // tested first, since their modes lie above those of the curve points.
    void ScanPanel::dragLook (const ScanPanelScene& scene, SpectralAnalyzer& a, juce::Point<float> p)
    {
        const float s = scene.scale;
        if (dragMode >= dragGradientStop)
        {
            // Once the pointer has left the 3-unit tolerance the flag stays set, so the stop can
            // then be brought back close to where it started.
            if (!stopDragMoved && std::abs (p.x - stopPressX) > 3.0f * s)
                stopDragMoved = true;
            if (stopDragMoved)
                moveGradientStop (a, dragMode - dragGradientStop, (p.x - rects.strip.getX()) / std::max (1.0f, rects.strip.getWidth()));
            return;
        }
        const int k = dragMode - dragCurvePoint;
        auto& pts = a.customCurve;
        // The index comes from the press and is checked again here, because the curve may have
        // been switched off or shortened since.
        if (!a.customCurveOn || k < 0 || k >= (int)pts.size())
            return;
        const bool inner = k > 0 && k < (int)pts.size() - 1;
        // Pulling an inner point more than 18 units out of the box deletes it; the end points are
        // only held at the box's limits.
        if (inner && !rects.curveBox.expanded (18.0f * s).contains (p))
        {
            pts.erase (pts.begin() + k);
            // Ends the drag at once; otherwise the next move would take hold of the point that
            // slid into index k.
            dragMode = dragNone;
            a.refreshColourSnapshot();
            // This method receives no actions of its own, so the message goes through the ones
            // kept in lastActions.
            if (lastActions.statusMessage)
                lastActions.statusMessage ("Point removed", 4000);
            return;
        }
        auto v = curveValueAt (rects.curveBox, s, p);
        // The end points move only up and down. An inner point keeps 0.005 from its neighbours:
        // between 0.40 and 0.60 it can go from 0.405 to 0.595. When the neighbours are too close
        // for that, the inner std::max keeps the upper limit from falling below the lower one.
        if (k == 0)
            v.x = 0.0f;
        else if (k == (int)pts.size() - 1)
            v.x = 1.0f;
        else
            v.x = juce::jlimit (pts[(size_t)k - 1].x + 0.005f, std::max (pts[(size_t)k - 1].x + 0.005f, pts[(size_t)k + 1].x - 0.005f), v.x);
        pts[(size_t)k] = {v.x, v.y};
        a.refreshColourSnapshot();
    }
} // namespace quillotone::scan
