#pragma once

#include "model/NoteData.h"
#include "model/NoteSequence.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quillotone
{

// A named stop list offered for a note's expression gradient ("exprGrad" indexes this list).
struct ExpressionGradientPreset
{
    const char* name;
    std::vector<ColourStop> stops;
};
// The eight presets in menu order: "Cool → Hot", "Ice → Fire", ... "Thermal".
const std::vector<ExpressionGradientPreset>& expressionGradientPresets();
// The colour of a stop list (ascending positions) at a position: held beyond the ends, linear between.
juce::Colour colourAtStops (const std::vector<ColourStop>& stops, float position);

// What a note's expression colour reads beyond the note itself, gathered once per paint.
struct ExpressionColourInputs
{
    const NoteSequence::CCLaneList* ccLanes = nullptr;
    // The pitch range that pitch colouring spans: the pitch band when it is on, else the lowest
    // and highest pitch among the roll's notes (pitch points included).
    double pitchLow = 0.0, pitchHigh = 12.0;
    bool pitchBandOn = false;
    double pitchBandLow = 0.0, pitchBandHigh = 127.0;
};
// The relative pitch range over the notes (computed only when a note colours by pitch).
ExpressionColourInputs expressionColourInputsFor (const NoteSequence::NoteList& notes, const NoteSequence::CCLaneList* ccLanes);

// The expression value 0..1 that picks the note's colour at a beat (source "exprCol" 1..7).
double noteExpressionValueAt (const NoteData& note, double beat, const ExpressionColourInputs& in);
// The note's expression colour across a rectangle: one colour for velocity sources, else a
// horizontal gradient through the rectangle's middle with width / 6 (8..128) segments.
juce::ColourGradient makeNoteExpressionGradient (const NoteData& note, juce::Rectangle<float> r, const ExpressionColourInputs& in);
// The note's colour at a position 0..1 along it: its expression gradient, else the halfway mix of
// its custom colours, else the halfway mix of the default highlight and the theme's note colour.
juce::Colour getNoteColourAt (const NoteData& note, double position, const ExpressionColourInputs& in, juce::Colour highlight,
                              juce::Colour themeNote);

} // namespace quillotone
