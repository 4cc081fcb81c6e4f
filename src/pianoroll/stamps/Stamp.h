#pragma once

#include "model/PitchPoint.h"

#include <juce_core/juce_core.h>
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

// A saved pattern of notes the stamp tool places again. `id` is the time it was built or last given
// a file (milliseconds since 1970 as text); `file` is empty until it is read from disk or saved;
// factory stamps are read-only in the browser.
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
    bool thumbnailDirty = true; // the picture must be rendered again before it is next drawn
    juce::File file;
    bool isFactory = false;
};

// Note count, length (the latest end) and pitch span from the stamp's notes; marks them valid and,
// when there are notes, the thumbnail dirty.
void updateStampBounds (Stamp&);

} // namespace quillotone
