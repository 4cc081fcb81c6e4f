#pragma once

#include "model/PitchPoint.h"

#include <set>

namespace quillotone
{

// What the expression panel under the notes shows and what is marked in it: the lane kind, the
// time ranges, markers and selected points of its CC and note lanes. The panel's mouse handling
// makes them; the keys read them. Owned by the roll; message thread.
struct RollLanes
{
    enum Kind
    {
        velocity = 0,
        pressure = 1,
        slide = 2,
        pan = 3,
        cc = 4
    };

    bool panelOpen = false;
    int shownKind = velocity;
    int shownCCLane = -1;

    bool ccRangeActive = false;
    double ccRangeA = 0.0, ccRangeB = 0.0; // beats, either order
    bool ccMarkerActive = false;
    double ccMarkerBeat = 0.0;

    bool noteRangeActive = false;
    double noteRangeA = 0.0, noteRangeB = 0.0; // note-relative, either order
    int noteRangeNote = -1;
    bool noteMarkerActive = false;
    double noteMarkerTime = 0.0;
    int noteMarkerNote = -1;

    std::set<int> selectedCCPoints;
    int selectedCCLane = -1;
    std::set<int> selectedNotePoints;
    int selectedNotePointsNote = -1;

    bool showsNoteLane() const noexcept { return panelOpen && shownKind >= pressure && shownKind <= pan; }
    bool showsCCLane() const noexcept { return panelOpen && shownKind == cc && shownCCLane >= 0; }
};

} // namespace quillotone
