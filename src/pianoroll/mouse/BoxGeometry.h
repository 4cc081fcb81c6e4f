#pragma once

#include "model/NoteSequence.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <set>
#include <utility>

// Where the two selection boxes lie on screen, from plain inputs, so the overlay painter and the
// press that grabs the boxes' handles use one geometry. Message thread.
namespace quillotone::boxes
{
    struct Inputs
    {
        const NoteSequence::NoteList& notes;
        const std::set<int>& selectedNotes;
        const std::set<std::pair<int, int>>& selectedPoints;   // (note id, point index)
        const std::set<std::pair<int, int>>& selectedSegments; // (note id, first point index)
        std::function<float (double)> beatToX;
        std::function<float (double)> pitchToY; // top of the row a fractional pitch sits in
        float rowHeight = 10.0f;
        bool pencilOrPointTool = false;
        bool pointTool = false;
        bool pointsBoxSelected = false; // the selected points are those a point rectangle took
    };

    // Earliest start, latest end, lowest and highest pitch (curves sampled at 21 places) of the
    // selected notes; all 0 with none selected.
    struct NoteBounds
    {
        double start = 0.0, end = 0.0, low = 0.0, high = 0.0;
    };
    NoteBounds selectedNoteBounds (const Inputs& in);

    // The selected notes' box: from 0.15 row below the top of the highest row to 0.85 row into the
    // lowest. Empty with nothing selected.
    juce::Rectangle<float> noteBox (const Inputs& in);

    // The selected points' box (Pencil or Point tool): padded by 4 px plus half a marker, at least
    // 12 px each way. Empty unless the points form a group: three or more, or two taken by a point
    // rectangle or with the Point tool and no segment selected.
    juce::Rectangle<float> pointBox (const Inputs& in);
} // namespace quillotone::boxes
