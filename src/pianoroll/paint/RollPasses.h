#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{

// The roll's paint passes that exist so far, each in its own file of this folder.
void drawGrid (juce::Graphics&, const RollFrame&, HitZones&);
void drawScrollApron (juce::Graphics&, const RollFrame&, HitZones&);
// Whether the apron paints anything in this frame (overscroll past a row or before beat 0).
bool scrollApronShows (const RollFrame&);
void drawPianoKeys (juce::Graphics&, const RollFrame&, HitZones&);
void drawBeatNumbers (juce::Graphics&, const RollFrame&, HitZones&);
void drawTimelineBar (juce::Graphics&, const RollFrame&, HitZones&);
void drawNavBar (juce::Graphics&, const RollFrame&, HitZones&);
void drawNavPopup (juce::Graphics&, const RollFrame&, HitZones&);
void drawNotes (juce::Graphics&, const RollFrame&, HitZones&);
// The notes layer through the current clip, and the image cache that keeps it (NotesLayer.cpp).
void paintNotesDirect (juce::Graphics&, const RollFrame&, HitZones&);
// In reveal mode while playing: cuts the clip to the note area left of the playhead (true when it did).
bool clipToRevealedSpan (juce::Graphics&, const RollFrame&);
void drawLfoDepthHandles (juce::Graphics&, const RollFrame&, HitZones&);
void drawNotesLayer (juce::Graphics&, const RollFrame&, HitZones&);
void drawPlaybackCursor (juce::Graphics&, const RollFrame&, HitZones&);
void drawKeyShadow (juce::Graphics&, const RollFrame&, HitZones&);
void drawTopBarShadow (juce::Graphics&, const RollFrame&, HitZones&);
void drawReferenceImage (juce::Graphics&, const RollFrame&, HitZones&);

} // namespace quillotone
