#pragma once

#include "model/GrooveMap.h"
#include "model/NoteData.h"
#include "pianoroll/core/TuningLabels.h" // PitchGrid
#include "transforms/Tunings.h"

#include <utility>

namespace quillotone
{

// What snapping reads of the roll: the snap modes, the grid setting and its steps at the current
// zoom, the bar, the pitch grid, the scale highlight and the running groove.
struct SnapInputs
{
    bool timeSnapOn = true, pitchSnapOn = true;
    int divisionChoice = -1; // negative automatic, 0 bars, 1 and up fixed
    bool dotted = false;
    int gridDivisions = 0;   // steps per beat at the current zoom (0: bars)
    int numerator = 4, denominator = 4;
    int edoDivisions = 12;
    bool scaleHighlight = false, snapToScale = false;
    int root = 0, scaleIndex = 0;
    GrooveSettings groove;

    double barBeats() const noexcept { return numerator * 4.0 / denominator; }
    bool isEdo() const noexcept { return edoDivisions >= 2 && edoDivisions != 12; }
};

// Half away from zero.
double roundHalfAwayFromZero (double v) noexcept;

// A beat onto the grid: unchanged when bypassed or "Time Snap" is off; with a running groove the
// straight grid between taking the groove off and putting it back.
double snapBeat (const SnapInputs&, double beat, bool bypass) noexcept;
// The grid rule alone: dotted steps restart at each bar and are bounded by it; else the steps a
// beat (bars when none).
double snapBeatToGrid (const SnapInputs&, double beat) noexcept;
double getGridStepBeats (const SnapInputs&) noexcept;

// A pitch onto the equal-division grid anchored at 60 (0..127), or to a whole semitone.
double snapPitchToDivision (const SnapInputs&, double pitch) noexcept;
double snapPitchDelta (const SnapInputs&, double pitch, double delta) noexcept;

struct NotePitch
{
    int note = 60;
    double micro = 0.0;
    bool operator== (const NotePitch&) const = default;
};
NotePitch transposePitchBySteps (const SnapInputs&, NotePitch, int steps) noexcept;

// A dragged pitch kept in the highlighted scale: jumps to scale notes with "Pitch Snap", else moves
// freely inside the scale notes' bands (edges 0.499 from them, the lower band on a tie).
double snapPitchOffsetToScale (const SnapInputs&, int note, double offset) noexcept;

// A pitch change limited so the note number stays within 0..127.
double clampPitchDeltaForNote (int noteNumber, double delta) noexcept;

// The degree of the root on the EDO grid anchored at 60 (0 unless EDO with the highlight on).
int getEdoRootDegree (const SnapInputs&) noexcept;

// Degrees and roots on an equal-division pitch grid of n steps (PitchGrid: n and the anchor A, the
// pitch of degree 0). Degree d lies at A + d · 12 / n; a degree class is d taken into 0..n-1. Keys
// come from quotients rounded half away from zero. A note is flat at a beat when its points share
// one value v (within 1e-6; 0 without points) and its bend there is v (within 1e-9).

// The degree class nearest to a pitch class (6 on 19 steps: 9.5 rounds to 10).
int edoDegreeOfPitchClass (PitchGrid, int pitchClass) noexcept;
// Degree d of a tuning whose n step positions (cents, tuningStepCents) start at rootDegree.
double edoDegreePitch (const std::vector<double>& steps, PitchGrid, int degree, int rootDegree, double shift) noexcept;
// The degree a note stands for: on the plain grid, retuned from its base degree, or moved.
int noteEdoDegree (const NoteData&, const std::vector<double>& steps, PitchGrid, const TuningPreset&, double shift) noexcept;
// The plain grid pitch of the note's degree less its key and micro-pitch; no tuning: a default record.
double edoGridOffsetOfNote (const NoteData&, PitchGrid, double shift, const TuningPreset* tuning);
// The degree class of the lowest note sounding at the beat (0 when none): the note ownId over its
// whole span, others from their start up to their end (atEnd: after their start through their end).
int edoRootDegreeAt (const std::vector<NoteData>& notes, double beat, PitchGrid, int ownId, double shift,
                     const TuningPreset* tuning, bool atEnd);

// What the root degree of one note's pitch point is asked of.
struct EdoRootContext
{
    const TuningPreset* tuning = nullptr; // none: a default record
    int rootOverride = -1;                // a pitch class, or -1
    PitchGrid grid;
    const std::vector<NoteData>* notes = nullptr;
    const NoteData* note = nullptr;
    double shift = 0.0;
};
// 0 for a tuning counting from C; the override's degree; -1 when no other note covers the beat;
// else the lowest sounding note's degree class.
int edoRootDegreeForBeat (const EdoRootContext&, double beat);

// Pitch bend: 8192 / B units a semitone, B the bend range clamped to 1..96 (48 without one).
double getBendUnitsPerSemitone (int bendRange, bool hasProcessor) noexcept;
int pitchBendValueAt (const NoteData&, double position, int bendRange, bool hasProcessor) noexcept;

} // namespace quillotone
