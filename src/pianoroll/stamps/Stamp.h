#pragma once

#include "model/PitchPoint.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quillotone
{

// One note of a stamp: times after the stamp's earliest start, pitches above its lowest note.
struct StampNote
{
    double time = 0.0;
    int pitch = 0;
    double microPitch = 0.0;
    double length = 1.0;
    int velocity = 100;
    std::vector<PitchPoint> pitchPoints, pressurePoints, slidePoints, panPoints;
};

// A saved pattern of notes the stamp tool places again.
struct Stamp
{
    juce::String name;
    juce::StringArray tags;
    std::vector<StampNote> notes;
    double lengthBeats = 0.0;
    int pitchSpan = 0;
    int noteCount = 0;
    juce::String id;
    juce::Image thumbnail;
    bool boundsValid = false;
};

// Note count, length (the latest end) and pitch span from the stamp's notes; marks them valid.
void updateStampBounds (Stamp&);

} // namespace quillotone
