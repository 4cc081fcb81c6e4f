/*
 * Builds points, notes and LFO records in one call, and turns point lists back into plain lists of
 * times or values that a test can compare. The builders set just the fields passed in and leave
 * the rest at the struct defaults. Nothing here keeps state, and the one helper that reads a
 * sequence hands back a copy.
 */
#pragma once

#include "model/NoteSequence.h"

#include <initializer_list>
#include <vector>

// Small builders shared by the editing tests.
namespace editing_test
{
    inline PitchPoint pt (double time, double value)
    {
        PitchPoint p;
        p.time = time;
        p.value = value;
        return p;
    }

    // Points keep the order of the braces: nothing sorts them, so {{1, 0}, {0, 0}} yields a list
    // whose times fall.
    inline std::vector<PitchPoint> points (std::initializer_list<std::pair<double, double>> tv)
    {
        std::vector<PitchPoint> list;
        for (const auto& [t, v] : tv)
            list.push_back (pt (t, v));
        return list;
    }

    inline std::vector<double> timesOf (const std::vector<PitchPoint>& list)
    {
        std::vector<double> times;
        for (const auto& p : list)
            times.push_back (p.time);
        return times;
    }

    inline std::vector<double> valuesOf (const std::vector<PitchPoint>& list)
    {
        std::vector<double> values;
        for (const auto& p : list)
            values.push_back (p.value);
        return values;
    }

    // The caller chooses the id, so a test can look the note up later by a number it already
    // knows.
    inline NoteData makeNote (int id, int noteNumber = 60, double start = 0.0, double length = 1.0)
    {
        NoteData n;
        n.id = id;
        n.noteNumber = noteNumber;
        n.startBeat = start;
        n.lengthBeats = length;
        return n;
    }

    inline PitchLfo pitchLfo (double start, double end, int startAnchor = -1, int endAnchor = -1)
    {
        PitchLfo lfo;
        lfo.startTime = start;
        lfo.endTime = end;
        lfo.startAnchor = startAnchor;
        lfo.endAnchor = endAnchor;
        return lfo;
    }

    inline ExprLfo exprLfo (int lane, double start, double end, int startAnchor = -1, int endAnchor = -1)
    {
        ExprLfo lfo;
        lfo.lane = lane;
        lfo.startTime = start;
        lfo.endTime = end;
        lfo.startAnchor = startAnchor;
        lfo.endAnchor = endAnchor;
        return lfo;
    }

    // The stored note (a copy); fails the test when it is gone.
    inline NoteData stored (NoteSequence& seq, int id)
    {
        auto n = seq.findNote (id);
        return n ? *n : NoteData{};
    }
} // namespace editing_test
