#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/paint/MarkerSprites.h"
#include "pianoroll/paint/NoteRender.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace quillotone
{

// Per-pass metrics of the pitch-point markers.
struct NotePaintMetrics
{
    float rowHeight = 0, pixelsPerBeat = 0, labelScale = 1, detailFade = 1, areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
};
NotePaintMetrics getNotePaintMetrics (const RollView&);

// Whether marker i of n is drawn: above 800 points only every ceil(n / 800)-th, plus highlighted ones.
bool isMarkerDrawn (int index, int count, bool highlighted) noexcept;
// Marker diameter: label scale × point size (0 when markers are hidden), 1.5 px more when hovered.
float markerDiameter (const NotePaintMetrics&, float pointSize, bool showPoints, bool hovered) noexcept;

// Markers on every pitch point of a note (skipped for ghosted notes and, under a solo, unsoloed ones).
// `knownBox`, when given, is the note's paint box (notePaintBounds) measured already. `clip`, when
// given, is a clip to apply before anything is drawn but the markers it lets the sprites cut.
void drawNotePitchPoints (juce::Graphics&, const RollView&, const RollState&, const NotePaintStyle&, const NoteData&,
                          const NotePaintMetrics&, bool soloActive, bool showPoints, const NoteOverlays* overlays = nullptr,
                          const juce::Rectangle<int>* knownBox = nullptr, PendingClip* clip = nullptr);
// While the LFO dialog is open on a range of this note's points: the range's curve as it was
// (dashed) and its inner points as dots, whatever "showPitchPoints" says.
void drawLfoRangePreview (juce::Graphics&, const RollView&, const NoteData&, const NotePaintMetrics&, float pointSize,
                          const NoteOverlays::PointRange&, juce::Colour colour);

// The orange ring around a held curve handle: where, how big, how full.
struct HoldRing
{
    juce::Point<float> centre;
    float radius = 0;
    float progress = 0; // 0..1 of the circle
    bool completed = false;
};
// Mode 0 pitch-point handles, 1 expression-lane handles, 2 CC-lane handles. None before 120 ms.
std::optional<HoldRing> holdRingFor (const RollView&, const RollState&, const NoteSequence::NoteList&,
                                     const NoteSequence::CCLaneList&, int mode, std::uint32_t nowMs, float uiScale);
void drawHoldProgressRing (juce::Graphics&, const HoldRing&, float uiScale);

} // namespace quillotone
