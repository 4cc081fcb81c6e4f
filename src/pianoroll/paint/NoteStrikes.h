#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/RollOverlayState.h"
#include "pianoroll/paint/RollFrame.h"

#include <functional>

// The labels that pop up over each note the playhead reaches during playback: its name (and cents
// when it is bent off its row), rising for 220 ms, drifting while it sounds and fading 550 ms after
// it ends. The roll's tick creates, releases and expires them (updateNoteStrikes) and repaints only
// what they cover; the pass draws them. All times on the roll's high-resolution clock. Message thread.
namespace quillotone::strikes
{
    constexpr double riseMs = 220.0, fadeMs = 550.0, longestMs = 6000.0;

    // Where a strike is drawn: the x of a beat and the top of a row.
    struct Geometry
    {
        std::function<float (double)> beatToX;
        std::function<float (int)> rowTop;
        float uiScale = 1.0f;
    };

    // The label's box and alpha at time now.
    juce::Rectangle<float> labelBounds (const NoteStrike&, double nowMs, float& alpha, const Geometry&);

    // The cents text of a strike at a pitch ("+25¢", "-25¢"; empty on the row).
    juce::String centsText (double pitch);
    int centsOf (double pitch) noexcept; // the whole cents off the nearest row

    struct StepInputs
    {
        bool playing = false, enabled = false;
        double playheadBeat = 0.0, nowMs = 0.0;
        std::function<juce::String (int)> noteName;
    };
    // One timer step; returns the area to repaint (empty: none).
    juce::Rectangle<int> update (NoteStrikeState&, const NoteSequence::NoteList&, const StepInputs&, const Geometry&);

    void drawNoteStrikes (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::strikes
