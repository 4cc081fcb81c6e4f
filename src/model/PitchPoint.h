#pragma once

// One point of a curve: a note's pitch, pressure, slide or pan lane, an LFO's point lists, a chop's
// point lists, or a CC lane. Times are fractions of the note (CC lanes: beats); values are semitones
// for pitch and 0..1 for the other lanes. Handles are offsets from the point in the same units.
struct PitchPoint
{
    double time = 0.0;
    double value = 0.0;
    double handleInX = 0.0; // incoming Bezier handle, normally 0 or negative
    double handleInY = 0.0;
    double handleOutX = 0.0; // outgoing Bezier handle, normally 0 or positive
    double handleOutY = 0.0;
    bool handlesBroken = false; // the editor moves the two handles independently
    bool autoEndPoint = false;  // added automatically to close a pitch curve; a trailing run is ignored

    // True when any handle value is non-zero; a NaN counts as non-zero.
    bool hasHandles() const noexcept
    {
        return !(handleInX == 0.0) || !(handleInY == 0.0) || !(handleOutX == 0.0) || !(handleOutY == 0.0);
    }

    bool operator== (const PitchPoint&) const = default;
};

// CC lane points are the same record.
using AutomationPoint = PitchPoint;
