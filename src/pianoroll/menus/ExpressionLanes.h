#pragma once

#include "model/NoteData.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <utility>
#include <vector>

namespace quillotone
{
    class RollView;
    struct RollFrame;
    struct HitZones;
}

// The expression lanes edited directly on the notes (the curve layer: 1 pan, 2 pressure, 3 slide).
// A lane's points lie in a band five rows tall whose bottom edge is the centre line of the lowest
// pitch the note's curve reaches: value 0 on that line, 1 five rows higher. Pure geometry shared by
// the lane presses, the right press and the layer's drawing. Message thread.
namespace quillotone::lanes
{
    enum Layer
    {
        pitch = 0,
        pan = 1,
        pressure = 2,
        slide = 3,
    };

    inline constexpr float hitReach = 8.0f;
    inline constexpr double bandRows = 5.0;

    struct Geometry
    {
        std::function<float (double beat)> beatToX;
        std::function<float (double pitch)> pitchToY; // top of the row a pitch sits in
        float pixelsPerBeat = 1.0f, rowHeight = 1.0f;

        static Geometry of (const RollView&);
    };

    const std::vector<PitchPoint>* lanePoints (const NoteData&, int layer); // null for the pitch layer
    float bandBaseY (const NoteData&, const Geometry&);
    juce::Point<float> pointPosition (const NoteData&, const Geometry&, const PitchPoint&);

    // The first point within 8 px on both axes, notes in list order: (note id, index) or (-1, -1).
    std::pair<int, int> hitTestLanePoint (const std::vector<NoteData>&, const Geometry&, int layer, float x, float y);
    inline std::pair<int, int> hitTestPressurePoint (const std::vector<NoteData>& n, const Geometry& g, float x, float y) { return hitTestLanePoint (n, g, pressure, x, y); }
    inline std::pair<int, int> hitTestSlidePoint (const std::vector<NoteData>& n, const Geometry& g, float x, float y) { return hitTestLanePoint (n, g, slide, x, y); }
    inline std::pair<int, int> hitTestPanPoint (const std::vector<NoteData>& n, const Geometry& g, float x, float y) { return hitTestLanePoint (n, g, pan, x, y); }

    // Offset from the band's bottom (negative upwards) to a value 0..1, and back.
    double valueFromOffset (float dy, float rowHeight) noexcept;
    float offsetFromValue (double value, float rowHeight) noexcept;

    // The first note, in list order, whose band (start to end, base line up five rows) holds the point; -1 none.
    int findBandNote (const std::vector<NoteData>&, const Geometry&, float x, float y);

    // Each note's points of the layer in its band, joined by the lane's curve.
    void drawLayerPoints (juce::Graphics&, const std::vector<NoteData>&, const Geometry&, int layer, juce::Colour panColour);
    // The paint step after the notes: the chosen layer's points, nothing on the pitch layer.
    void drawCurveLayerPass (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::lanes
