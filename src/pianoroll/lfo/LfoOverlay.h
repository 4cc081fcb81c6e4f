#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quillotone
{

// A bracket above a range of a note's pitch points that puts a new LFO on it when pressed.
struct LfoRangeButton
{
    int noteId = -1, first = -1, last = -1; // point indices; -1 for "the note's start / end"
    juce::Rectangle<float> box;
};

// What the LFO overlay publishes for the presses (rebuilt by every paint, empty when not drawn)
// and the overlay's own state between paints: the open speed panel, the focus fade, what the
// pointer hovers and what is being dragged. Message thread.
struct LfoOverlayState
{
    juce::Rectangle<float> speedPanel, leftLock, rightLock, shapeChip, upDownChip, startEdge, endEdge;
    std::vector<LfoRangeButton> rangeButtons;
    std::map<std::pair<int, int>, float> regionTops; // (note id, LFO index) -> top y of its region

    int speedPanelNote = -1, speedPanelIndex = -1; // the LFO whose speed panel is open
    int focusNote = -1;
    float focusFade = 0.0f;
    int hoveredLfoNote = -1, hoveredLfoIndex = -1, hoveredDepthPoint = -1, hoveredSpeedPoint = -1;
    int hoveredRangeButton = -1;
    bool depthLabelSuppressed = false;
    int draggedNote = -1, draggedIndex = -1, draggedPart = -1; // part 2: the depth stem
    int secondDepthDragNote = -1;
    // The LFO body that press grabbed (the dragged note and index above): its drag's axis (0 not yet
    // chosen, 1 depth, 2 cycles; the speed handle starts on cycles), the press, and the LFO and its
    // note's points as they were then.
    int bodyAxis = 0;
    juce::Point<float> bodyPress;
    PitchLfo bodyAtPress;
    std::vector<PitchPoint> bodyNotePointsAtPress;
    int creatingNote = -1, creatingIndex = -1; // an LFO a press just created, until its release
    juce::Point<float> pointer { -1.0e6f, -1.0e6f };

    // An LFO became the selected one: the rest of the roll dims around it, then fades back.
    void focusOn (int noteId) noexcept
    {
        focusNote = noteId;
        focusFade = 1.0f;
    }
    // One timer tick of the fade (× 0.65, 0 within 0.004); true while it changed.
    bool decayFocus() noexcept
    {
        if (focusFade <= 0.0f)
            return false;
        focusFade *= 0.65f;
        if (focusFade < 0.004f)
            focusFade = 0.0f;
        return true;
    }
};

// Where one LFO of a note sits on the roll, shared by the painter and the presses.
struct LfoGeometry
{
    const RollView& view;
    const LfoOverlayState& overlay;
    float defaultLineWidth = 0.5f;
    const juce::Rectangle<float>* openSpeedPanel = nullptr; // the panel as drawn this paint, if any

    float noteX (const NoteData& n) const { return view.beatToX (n.startBeat); }
    float noteW (const NoteData& n) const { return view.getPixelsPerBeat() * (float) n.lengthBeats; }
    float centreY (const NoteData& n) const { return view.pitchToY (n.exactPitch()) + view.getRowHeight() * 0.5f; }
    float yOf (const NoteData& n, double value) const { return centreY (n) + view.pitchSpanToPixels (n.exactPitch(), value); }

    // (x, y − 18, t) of the generated curve's highest point, pushed right of the keys.
    std::optional<juce::Point<float>> peakAnchor (const NoteData&, int lfoIndex) const;
    struct Span
    {
        float x0 = 0.0f, x1 = 0.0f, y = 0.0f;
    };
    std::optional<Span> spanAnchor (const NoteData&, int lfoIndex) const;
    // The depth line's samples (49, following the depth envelope, raised to the span anchor).
    std::vector<juce::Point<float>> depthLine (const NoteData&, int lfoIndex) const;
    float depthLineY (const NoteData&, int lfoIndex, float x) const;
    struct Stem
    {
        float x = 0.0f, top = 0.0f, bottom = 0.0f;
    };
    std::optional<Stem> stemAnchor (const NoteData&, int lfoIndex) const;
    std::optional<juce::Point<float>> depthPointPosition (const NoteData&, int lfoIndex, int pointIndex) const;
    // The end of a depth point's Bezier handle (side -1 incoming, 1 outgoing): across by its time
    // offset over the LFO's span, up by its value offset times the depth in rows.
    std::optional<juce::Point<float>> depthHandlePosition (const NoteData&, int lfoIndex, int pointIndex, int side) const;

    // The pointer on one LFO's parts. Below 8 px a beat only the depth band answers, and an LFO
    // without a generated curve has no span, so only its depth band can be hit.
    bool lineHit (const NoteData&, int lfoIndex, float x, float y) const;        // the depth line, 4 px past its ends, 7 px off
    bool speedHandleHit (const NoteData&, int lfoIndex, float x, float y) const; // the stem, 7 px aside, 5 px past its ends
    bool bodyHit (const NoteData&, int lfoIndex, float x, float y) const;        // between the depth line and its mirror, 6 px more
    bool depthBandHit (const NoteData&, int lfoIndex, float x, float y) const;   // the span's centre pitch ± the depth, 4 px more
    // The band a double click adds depth points in: the raw curve ± the depth over the span, 10 px
    // past its ends and 22 px above and below; never on a note 1 px wide or less.
    bool selectedBandHit (const NoteData&, int lfoIndex, float x, float y) const;
};

// Signed cents to two decimals: "+12.50¢", "-3.00¢", "0.00¢".
juce::String formatSignedCents (double cents);
// Depth label: "±1.50 st", or with cents "±150.0¢".
juce::String lfoDepthLabelText (double depth, bool cents);
// The cycle ticks of a speed panel as fractions 0..1 of its width (at most 512).
std::vector<double> lfoSpeedPanelTicks (const PitchLfo&);
// The runs of consecutive selected point indices of a note: (first, one past the last).
std::vector<std::pair<int, int>> selectedPointRuns (const std::set<std::pair<int, int>>& points, int noteId);
// Whether an LFO counts as emphasised: the selected, hovered or dragged one, or its point range selected.
bool isLfoEmphasised (const RollState&, const LfoOverlayState&, const std::set<std::pair<int, int>>* points,
                      const NoteData&, int lfoIndex);
// Whether an LFO's handles answer the pointer: the selected or hovered one, or one whose anchor
// segments (its anchored range, else the segments overlapping its span) hold a selected segment.
bool isLfoShown (const RollState&, const LfoOverlayState&, const std::set<std::pair<int, int>>& selectedSegments,
                 const NoteData&, int lfoIndex);

} // namespace quillotone
