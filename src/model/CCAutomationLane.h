#pragma once

#include "model/PitchPoint.h"

#include <cstdint>
#include <string>
#include <vector>

// An LFO laid over part of a CC lane. Like a pitch LFO, with times in beats and values 0..1;
// generatedPoints (in lane time) replace the lane's points over the range.
struct CCLaneLfo
{
    double startTime = 0.0;
    double endTime = 1.0;
    double startValue = 0.5; // lane values at the two anchors
    double endValue = 0.5;
    int startAnchor = -1; // index of the lane point the range is attached to, -1 = none
    int endAnchor = -1;
    double cycles = 2.0;
    double depth = 2.0;
    bool tied = true;
    bool perpendicular = false;
    std::vector<AutomationPoint> shapePoints;     // one cycle of the waveform
    std::vector<AutomationPoint> depthPoints;     // depth envelope
    std::vector<AutomationPoint> speedPoints;     // speed envelope
    std::vector<AutomationPoint> generatedPoints; // the generated curve, in lane time

    bool operator== (const CCLaneLfo&) const = default;
};

// A lane of MIDI CC automation kept beside a sequence's notes: one controller drawn as a curve of
// 0..1 values over the sequence's beats. A value: copies own their strings, points and LFOs.
struct CCAutomationLane
{
    int id = 0;          // unique in the sequence; handed out by the sequence
    int ccNumber = 0;    // MIDI controller number
    std::string auxText; // not stored in sketches
    int channel = 1;     // MIDI channel of the controller
    std::string name;
    std::uint32_t colour = 0xFF22C55E;   // ARGB
    std::vector<AutomationPoint> points; // times in beats, values 0..1, handle X in beats
    std::vector<CCLaneLfo> lfos;
    double defaultValue = 0.5; // used where the lane has no points
    int auxIndex = -1;         // not stored in sketches

    bool operator== (const CCAutomationLane&) const = default;

    // The lane's value at beat t: the first LFO whose range holds t and that has a generated curve,
    // else the points, else the default value. Safe on the audio thread.
    double valueAt (double t) const noexcept;
};

// The palette new lanes take their colour from: entry index modulo 8 (a negative index counts as 0).
std::uint32_t ccLaneColour (int index) noexcept;
