#pragma once

// The LFO overlay tests' note: note 64 over beats start..start + length with flat pitch points at
// 0, 0.25, 0.75 and 1, optionally a four-cycle sine LFO of depth 1.5 between the middle two, on a
// roll zoomed so a beat is 60 px and a row 16 px.

#include "pianoroll/HitFixtures.h"
#include "pianoroll/RollRig.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "model/LfoShapes.h"

#include <utility>
#include <vector>

namespace lfofix
{
    using hitfix::point;

    // The note with its four flat points; its id.
    inline int addRangeNote (rollrig::RollRig& rig, double start = 2.0, double length = 4.0)
    {
        const int id = rig.addNote (64, start, length);
        rig.sequence.setPitchPoints (id, {point (0.0, 0.0), point (0.25, 0.0), point (0.75, 0.0), point (1.0, 0.0)});
        return id;
    }

    // The LFO between the note's points 1 and 2, its points rendered.
    inline void addRangeLfo (rollrig::RollRig& rig, int id, std::vector<PitchPoint> depth, std::vector<PitchPoint> speed = {})
    {
        PitchLfo l;
        l.startTime = 0.25;
        l.endTime = 0.75;
        l.startAnchor = 1;
        l.endAnchor = 2;
        l.cycles = 4.0;
        l.depth = 1.5;
        l.shapePoints = lfoShapeSine();
        l.depthPoints = std::move (depth);
        l.speedPoints = std::move (speed);
        rig.sequence.addPitchLfo (id, l);
        quillotone::rebuildNoteLfoPoints (rig.sequence, id);
    }

    // A beat 60 px and a row 16 px, row 64 the given number of rows below the grid's top row.
    inline void frame (rollrig::RollRig& rig, float rowsBelowTop)
    {
        rig.tick();
        auto& v = rig.view();
        v.zoomX = 60.0f / (v.getPixelsPerBeat() / v.zoomX);
        v.zoomY = 16.0f * 128.0f / (float) (v.height - v.noteAreaTop);
        v.scrollX = 0.0f;
        v.scrollY = (float) (127 - 64) - rowsBelowTop;
    }
} // namespace lfofix
