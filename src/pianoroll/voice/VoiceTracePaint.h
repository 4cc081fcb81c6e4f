#pragma once

#include "pianoroll/voice/VoiceTrace.h"

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{
struct RollView;
struct RollFrame;
class HitZones;

// The live voice trace over the roll: the pitch line and the thinner guide line, the pressure,
// slide and pan ribbons around the pitch (their half-widths follow the outputs), and the chosen
// lane's values inside the open expression panel. A point's level1 is the guide pitch and level2
// the pitch (MIDI semitones; 0 or below breaks the line); negative lane and output values break
// theirs. Segments off the visible band or the clip are skipped before any drawing.
struct VoiceTraceScene
{
    const RollView& view;
    const VoiceTrace& trace;
    int rollHeight = 0;
    bool panelOpen = false;
    juce::Rectangle<float> panelContent; // the expression panel's lane area
};
// How many segments each pass drew (for the tests and the benchmark).
struct VoiceTraceDrawn
{
    int lines = 0, ribbons = 0, laneLines = 0;
};
VoiceTraceDrawn drawVoiceTrace (juce::Graphics&, const VoiceTraceScene&);

// The paint pass "drawVoiceTrace".
void drawVoiceTracePass (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone
