/*
 * Places, finds and draws the expression points that sit in a band over each note. Everything
 * rests on one mapping: a note's band base plus an offset proportional to the value, with the time
 * as a fraction of the note's length. Hit tests and drawing share it, so a point is picked where
 * it is seen. The functions keep no state and take their scale from a Geometry, which the paint
 * pass builds from the current view.
 */
#include "pianoroll/menus/ExpressionLanes.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/paint/RollFrame.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone::lanes
{
    // The two functions refer to the view itself, while the two scales are copied now. The result
    // must not outlive the view, and should be built again after a zoom or the two halves
    // disagree.
    Geometry Geometry::of (const RollView& v)
    {
        return {[&v] (double b) { return v.beatToX (b); }, [&v] (double p) { return v.pitchToY (p); }, v.getPixelsPerBeat(), v.getRowHeight()};
    }

    // The pointer leads into the note itself, so it is good only while that note and its point
    // list stay unchanged.
    const std::vector<PitchPoint>* lanePoints (const NoteData& n, int layer)
    {
        switch (layer)
        {
            case pan: return &n.panPoints;
            case pressure: return &n.pressurePoints;
            case slide: return &n.slidePoints;
            default: return nullptr;
        }
    }

    // Starts from the note's own pitch, so points above it never lift the band. Note 60 with pitch
    // points at -2 and +3 has its base on the centre of row 58; the half row leads from the row's
    // top to its centre.
    float bandBaseY (const NoteData& n, const Geometry& g)
    {
        double lowest = n.noteNumber;
        for (const auto& p : n.pitchPoints)
            lowest = std::min (lowest, n.noteNumber + p.value);
        return g.pitchToY (lowest) + g.rowHeight * 0.5f;
    }

    // At 100 pixels a beat and rows of 20, a point at time 0.25 and value 0.5 on a two-beat note
    // lies 50 pixels right of the note's start and 50 above the base.
    juce::Point<float> pointPosition (const NoteData& n, const Geometry& g, const PitchPoint& p)
    {
        return {g.beatToX (n.startBeat) + g.pixelsPerBeat * (float) n.lengthBeats * (float) p.time,
                bandBaseY (n, g) + offsetFromValue (p.value, g.rowHeight)};
    }

    std::pair<int, int> hitTestLanePoint (const std::vector<NoteData>& notes, const Geometry& g, int layer, float x, float y)
    {
        for (const auto& n : notes)
            if (const auto* points = lanePoints (n, layer))
                for (int i = 0; i < (int) points->size(); ++i)
                {
                    const auto at = pointPosition (n, g, (*points)[(size_t) i]);
                    // The first match wins, not the nearest, so of two points close together the
                    // lower index is taken.
                    if (std::abs (x - at.x) <= hitReach && std::abs (y - at.y) <= hitReach)
                        return {n.id, i};
                }
        return {-1, -1};
    }

    // Screen y grows downwards, hence the sign. With rows of 20 the band is 100 pixels tall: -30
    // gives 0.3, -150 is held at 1 and anything below the base gives 0.
    double valueFromOffset (float dy, float rowHeight) noexcept
    {
        // Rows this thin would make the division below meaningless or a division by zero.
        if (rowHeight < 0.001f)
            return 0.0;
        return juce::jlimit (0.0, 1.0, -(double) dy / (bandRows * rowHeight));
    }

    // Does not clamp: a value outside 0 to 1 lands outside the band.
    float offsetFromValue (double value, float rowHeight) noexcept
    {
        return (float) -((double) rowHeight * value * bandRows);
    }

    int findBandNote (const std::vector<NoteData>& notes, const Geometry& g, float x, float y)
    {
        for (const auto& n : notes)
        {
            const float x0 = g.beatToX (n.startBeat), w = g.pixelsPerBeat * (float) n.lengthBeats;
            const float base = bandBaseY (n, g), top = base + offsetFromValue (1.0, g.rowHeight);
            // Both ends count, so on the edge shared by two adjoining notes the earlier in the
            // list is found.
            if (x >= x0 && x <= x0 + w && y >= top && y <= base)
                return n.id;
        }
        return -1;
    }

    namespace
    {
        juce::Colour layerColour (int layer, juce::Colour panColour)
        {
            if (layer == pressure)
                return juce::Colour (0xFFF472B6);
            if (layer == slide)
                return juce::Colour (0xFF60A5FA);
            return panColour;
        }
    } // namespace

    void drawLayerPoints (juce::Graphics& gr, const std::vector<NoteData>& notes, const Geometry& g, int layer, juce::Colour panColour)
    {
        const auto colour = layerColour (layer, panColour);
        for (const auto& n : notes)
        {
            const auto* points = lanePoints (n, layer);
            if (points == nullptr || points->empty())
                continue;
            const float x0 = g.beatToX (n.startBeat), w = g.pixelsPerBeat * (float) n.lengthBeats;
            const float base = bandBaseY (n, g);
            // The lane's curve across the note, sampled every few pixels.
            juce::Path curve;
            // A 300-pixel note gets 100 steps; very short ones still get two, so a bend in the
            // middle can show.
            const int steps = std::max (2, (int) (w / 3.0f));
            for (int k = 0; k <= steps; ++k)
            {
                const double t = (double) k / steps;
                const juce::Point<float> p (x0 + w * (float) t, base + offsetFromValue (evaluatePitchPoints (*points, t), g.rowHeight));
                if (k == 0)
                    curve.startNewSubPath (p);
                else
                    curve.lineTo (p);
            }
            gr.setColour (colour.withAlpha (0.8f));
            gr.strokePath (curve, juce::PathStrokeType (1.5f));
            // Drawn after the curve so that the dots lie on top of it.
            for (const auto& p : *points)
            {
                const auto at = pointPosition (n, g, p);
                gr.setColour (colour);
                gr.fillEllipse (at.x - 3.5f, at.y - 3.5f, 7.0f, 7.0f);
                gr.setColour (juce::Colours::black.withAlpha (0.6f));
                gr.drawEllipse (at.x - 3.5f, at.y - 3.5f, 7.0f, 7.0f, 1.0f);
            }
        }
    }

    void drawCurveLayerPass (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        const int layer = f.state.curveLayer;
        if (layer < pan || layer > slide)
            return;
        // The clip below is undone when this leaves scope, so later paint steps are not confined
        // to the note area.
        juce::Graphics::ScopedSaveState save (g);
        const auto area = f.view.getNoteArea();
        g.reduceClipRegion (juce::Rectangle<float> (area[0], area[1], area[2], area[3]).toNearestInt());
        drawLayerPoints (g, f.model.localNotes, Geometry::of (f.view), layer, juce::Colour (PianoColors::accent2()));
    }
} // namespace quillotone::lanes
