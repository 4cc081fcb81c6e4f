#pragma once

// Small notes, pitch points (with Bezier handles when given) and a 1000 x 600 view for the hit-test and hover-query tests.

#include "model/NoteData.h"
#include "pianoroll/core/RollView.h"

namespace hitfix
{
    inline NoteData note (int id, int pitch, double start, double length)
    {
        NoteData n;
        n.id = id;
        n.noteNumber = pitch;
        n.startBeat = start;
        n.lengthBeats = length;
        return n;
    }

    inline PitchPoint point (double t, double v, double inX = 0.0, double inY = 0.0, double outX = 0.0, double outY = 0.0)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        p.handleInX = inX;
        p.handleInY = inY;
        p.handleOutX = outX;
        p.handleOutY = outY;
        return p;
    }

    inline quillotone::RollView view()
    {
        quillotone::RollView v;
        v.width = 1000;
        v.height = 600;
        v.scrollY = 55.0f;
        return v;
    }
} // namespace hitfix
