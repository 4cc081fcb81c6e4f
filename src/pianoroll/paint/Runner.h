#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/RollOverlayState.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// The small figure that runs along the current note's pitch curve at the playhead while the
// transport plays: 36 frames cut from one embedded sheet, recoloured with the note's colour, their
// pace following the tempo. Message thread.
namespace quillotone::runner
{
    constexpr int frameCount = 36, frameSize = 64;

    // Frames per beat as a fraction of the cycle: half a cycle a beat at 90 BPM, 0.4 to 1.2.
    float rate (double bpm) noexcept;
    int frameAt (double rate, double beat) noexcept;
    // The figure's height for a row height: 2.5 rows, at least 28 px.
    float figureSize (float rowHeight) noexcept;

    // Cuts the embedded sheet once into its frames; nothing when it cannot be decoded.
    void loadRunnerFrames (RunnerState&);
    // The same sheet from an image (a 2304 x 64 strip), for the loader and for tests.
    void cutFrames (RunnerState&, const juce::Image& sheet);
    // Rebuilds the tinted frames when the colour changed or none exist.
    void tintRunnerFrames (RunnerState&, juce::Colour tint);

    void drawRunner (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::runner
