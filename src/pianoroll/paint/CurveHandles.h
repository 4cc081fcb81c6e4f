#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"

#include <juce_graphics/juce_graphics.h>

#include <set>
#include <utility>

namespace quillotone
{

using PointSet = std::set<std::pair<int, int>>; // (note id, point index)

// Bezier handles of a note's pitch points: shown for selected points and the hovered segment's
// two ends, hidden around a dragged point, only with the Pencil, Point, Brush or Stamp tool.
void drawPitchHandles (juce::Graphics&, const RollView&, const RollState&, const PointSet* selectedPoints,
                       const NoteData& note, bool force);

// The one bend a shared channel carries at a beat: the covering note with a curve, the later
// start, then the higher id, wins.
double sharedBendOffsetAt (const NoteSequence::NoteList& notes, double beat);
// A note's own curve value at a beat: its LFO span where one covers it, else its points.
double ownBendOffsetAt (const NoteData& note, double beat);

// The note's outline: a rounded bar, or its curve stroked at its line width.
juce::Path getNoteShapePath (const RollView&, const NoteData& note, float defaultLineWidthFraction);

// The arrowhead at a selected bent note's end that drags the end point, and the box presses test.
struct EndHandle
{
    juce::Rectangle<float> box;     // as drawn (grown when hovered or pressed)
    juce::Rectangle<float> hitArea; // the unscaled box grown towards the top, right and bottom
};
bool endHandleFor (const RollView&, const NoteData&, bool active, EndHandle& out);
void drawEndHandle (juce::Graphics&, const EndHandle&, juce::Colour noteColour, bool active);

} // namespace quillotone
