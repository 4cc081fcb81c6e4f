#pragma once

#include "pianoroll/core/RollContext.h"

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{

// Geometry and small state queries the painters, the mouse code and the tick share. None draws.
// s is the interface scale; rectangles are in roll pixels.

juce::Rectangle<float> getExpressionPanelHeaderBounds (const RollView&);
juce::Rectangle<float> getExpressionPanelBounds (const RollView&);
float expressionValueToY (double value, juce::Rectangle<float> lane) noexcept;
float expressionValueToHeight (double value, juce::Rectangle<float> lane) noexcept;
float velocityToY (int velocity, juce::Rectangle<float> lane) noexcept;
int yToVelocity (float y, juce::Rectangle<float> lane) noexcept;

// Velocity stems of the expression panel (ids, −1 for none).
int findStemNoteNearX (const RollView&, const RollState&, const NoteSequence::NoteList&, float x);
int hitTestVelocityStem (const RollView&, const RollState&, const NoteSequence::NoteList&, float x, float y);

struct NavButtonRowLayout
{
    float buttonWidth = 0, buttonHeight = 0, gap = 0, firstX = 0, y = 0;
    int count = 7;
};
// `playbackLabelWidth` is the width of "Playback:" in the bar's 15 px font.
NavButtonRowLayout getNavButtonRowLayout (const RollView&, const RollState&, float uiScale, bool isPlugin,
                                          float playbackLabelWidth);
juce::Rectangle<int> getColorPickerBounds (const RollView&, const RollState&, float uiScale);

double getSketchLengthBeats (const RollView&, const RollState&, const NoteSequence::NoteList&, bool transportPlaying);
// The same from the notes' latest end (start + length) already known, and whether there are none.
double getSketchLengthBeatsFrom (const RollView&, const RollState&, double notesEnd, bool noNotes, bool transportPlaying);
double getEditLengthBeats (const RollView&, const RollState&, const NoteSequence::NoteList&);
double getPlaybackStartBeat (const RollView&, const RollState&) noexcept;
inline double getBeatsPerSignatureUnit (const RollView& v) noexcept { return 4.0 / v.denominator; }
inline bool isMouseGestureActive (const RollState& s) noexcept { return s.gestureFlags != 0; }
void clearLoopMarkers (RollState&) noexcept;

float getModePillRowY (const RollView&, const RollState&, float uiScale);
float getQuickBarTopY (const RollView&, const RollState&, float uiScale, bool isPlugin);
juce::Rectangle<float> getNoteAreaToBottom (const RollView&);

// The grid opacity slider's place for an opacity: sqrt of its share of 0.02..2.0.
float gridOpacityToSlider (float opacity) noexcept;

} // namespace quillotone
