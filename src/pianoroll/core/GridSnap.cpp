/*
 * Turns beats and pitches into grid positions, and works out which degree of an equal division a
 * note stands for. Beat snapping goes through one straight grid, with the groove taken off before
 * and put back after. Pitch snapping uses whole semitones, or the division's steps counted from
 * 60. The degree functions build on each other: a note's degree gives its offset from the plain
 * grid, and the lowest note sounding at a beat gives the root. The last two functions turn a
 * note's offset into a MIDI pitch bend value.
 */
#include "pianoroll/core/GridSnap.h"

#include "pianoroll/core/ScaleQueries.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAwayFromZero (double v) noexcept { return v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5); }

double snapBeat (const SnapInputs& in, double b, bool bypass) noexcept
{
    if (bypass || !in.timeSnapOn)
        return b;
    // Grid lines are straight only without the groove, so the beat is snapped there and the groove
    // then shifts the result.
    if (in.groove.isActive())
        return applyGrooveToBeat (snapBeatToGrid (in, removeGrooveFromBeat (b, in.groove)), in.groove);
    return snapBeatToGrid (in, b);
}

double snapBeatToGrid (const SnapInputs& in, double b) noexcept
{
    const double bar = in.barBeats();
    if (in.dotted && in.divisionChoice >= 1)
    {
        // Choice 1 steps by 1.5 beats, choice 2 by 0.75, each choice halving the last.
        const double step = 1.5 / std::pow (2.0, in.divisionChoice - 1);
        const double barStart = std::floor (b / bar) * bar, nextBar = barStart + bar;
        // Dotted steps restart at each bar and need not fill it, so the next bar line is a target
        // too. In a 4-beat bar with step 1.5, 3.4 goes to 3 and 3.6 goes to 4.
        const double c = std::min (nextBar, barStart + roundHalfAwayFromZero ((b - barStart) / step) * step);
        return std::abs (nextBar - b) < std::abs (b - c) ? nextBar : c;
    }
    const int d = in.gridDivisions;
    // Without divisions the bar lines are the grid; otherwise d counts lines per beat, so d = 4
    // takes 1.3 to 1.25.
    if (d <= 0)
        return roundHalfAwayFromZero (b / bar) * bar;
    return roundHalfAwayFromZero (d * b) / d;
}

double getGridStepBeats (const SnapInputs& in) noexcept
{
    // This is the nominal step; the last dotted step before a bar line can be shorter.
    if (in.dotted && in.divisionChoice >= 1)
        return 1.5 / std::pow (2.0, in.divisionChoice - 1);
    return in.gridDivisions < 1 ? in.barBeats() : 1.0 / in.gridDivisions;
}

double snapPitchToDivision (const SnapInputs& in, double p) noexcept
{
    if (!in.isEdo())
        return std::round (p);
    const double step = 12.0 / in.edoDivisions;
    return std::clamp (std::round ((p - 60.0) / step) * step + 60.0, 0.0, 127.0);
}

double snapPitchDelta (const SnapInputs& in, double pitch, double delta) noexcept
{
    // It is the target that gets snapped, not the delta: from 60.3 a move of 1 becomes 0.7 and
    // lands on 61.
    return snapPitchToDivision (in, pitch + delta) - pitch;
}

NotePitch transposePitchBySteps (const SnapInputs& in, NotePitch p, int steps) noexcept
{
    const double x = p.note + p.micro;
    // In plain semitones the micro pitch is rounded into the note and comes back as 0.
    if (!in.isEdo())
        return { (int) std::round (x + steps), 0.0 };
    const double step = 12.0 / in.edoDivisions;
    const double y = std::clamp (std::round ((x + steps * step - 60.0) / step) * step + 60.0, 0.0, 127.0);
    // The note is the nearest semitone and micro carries the rest: one step of 24 divisions above
    // 60 is 60.5, returned as note 61 with micro -0.5.
    const int note = (int) roundHalfAwayFromZero (y);
    return { note, y - note };
}

double snapPitchOffsetToScale (const SnapInputs& in, int note, double offset) noexcept
{
    if (!in.scaleHighlight || !in.snapToScale)
        return offset;
    const double x = note + offset;
    const int t = (int) roundHalfAwayFromZero (x);
    // With pitch snap on, the offset leads exactly to a scale pitch; without it, the offset may
    // sit anywhere in the band that rounds to one.
    if (in.pitchSnapOn)
        return snapNoteToScale (std::clamp (t, 0, 127), true, true, in.root, in.scaleIndex) - note;
    if (isPitchInScale (t, in.root, in.scaleIndex))
        return offset;
    int down = -1, up = -1;
    for (int p = std::min (t, 127); p >= 0; --p)
        if (isPitchInScale (p, in.root, in.scaleIndex))
        {
            down = p;
            break;
        }
    for (int p = std::max (t, 0); p <= 127; ++p)
        if (isPitchInScale (p, in.root, in.scaleIndex))
        {
            up = p;
            break;
        }
    // With no scale pitch on either side the offset stays unchanged.
    if (down < 0)
        return up >= 0 ? up - 0.499 - note : offset;
    if (up < 0)
        return down + 0.499 - note;
    // Edges at 0.499 still round to the scale pitch. With 60 and 62 in the scale but not 61, 61.2
    // is 0.301 from 61.501 and 0.701 from 60.499, so it moves up.
    const double upEdge = up - 0.499, downEdge = down + 0.499;
    // Equal distances (within rounding of the edges) go to the lower band.
    return upEdge - x < x - downEdge - 1e-9 ? upEdge - note : downEdge - note;
}

double clampPitchDeltaForNote (int noteNumber, double delta) noexcept
{
    // Keeps note plus delta in 0..127, so note 120 can rise by 7 at most; micro pitch is not
    // counted.
    return std::clamp (delta, (double) -noteNumber, (double) (127 - noteNumber));
}

int getEdoRootDegree (const SnapInputs& in) noexcept
{
    if (!in.isEdo() || !in.scaleHighlight)
        return 0;
    // The step of the n-step grid (anchored at 60) nearest to the root's pitch class.
    const int n = in.edoDivisions;
    const int degree = (int) std::lround (((in.root % 12) + 12) % 12 * n / 12.0);
    // Rounding can reach n itself: root 11 in 5 divisions gives 4.58, then 5, which wraps to
    // degree 0.
    return ((degree % n) + n) % n;
}

namespace
{
// At least one step, so the divisions and remainders by this count below cannot hit zero.
int gridSteps (PitchGrid g) noexcept { return std::max (1, g.steps); }

// llround of a quotient, kept finite and inside int.
int roundDegree (double v) noexcept { return std::isfinite (v) ? (int) std::llround (std::clamp (v, -1.0e9, 1.0e9)) : 0; }

int degreeClass (int d, int n) noexcept { return ((d % n) + n) % n; }

double firstPointValue (const NoteData& n) noexcept { return n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().value; }

double bendAt (const NoteData& n, double beat) noexcept { return n.lengthBeats < 0.0001 ? 0.0 : n.pitchOffsetAt (beat); }

// Flat means one constant offset, not necessarily zero. The offset read at the beat must match as
// well, so a note too short to bend counts as flat only if its first point is about 0.
bool isFlatAt (const NoteData& n, double beat) noexcept
{
    const double v = firstPointValue (n);
    for (const auto& p : n.pitchPoints)
        if (std::abs (p.value - v) > 1e-6)
            return false;
    return std::abs (bendAt (n, beat) - v) <= 1e-9;
}
} // namespace

int edoDegreeOfPitchClass (PitchGrid grid, int pitchClass) noexcept
{
    const int n = gridSteps (grid);
    const double s = 12.0 / n;
    const int pc = ((pitchClass % 12) + 12) % 12;
    return degreeClass (roundDegree (pc / s), n);
}

double edoDegreePitch (const std::vector<double>& steps, PitchGrid grid, int d, int rootDegree, double shift) noexcept
{
    const int n = gridSteps (grid);
    const int k = d - rootDegree;
    // Floor, not truncation, keeps the index in 0..n-1 below the root: k = -1 with 12 steps is
    // period -1, index 11.
    const int p = (int) std::floor ((double) k / n);
    const int i = k - n * p;
    // A list of the wrong size stands for the plain grid rather than reading past it.
    const double cents = i >= 0 && i < (int) steps.size() ? steps[(size_t) i] : i * 1200.0 / n;
    // The root itself sits on the plain grid; the table's cents are measured from it, and each
    // period adds 12 semitones.
    return cents / 100.0 + (grid.reference + rootDegree * 12.0 / n + 12.0 * p) + shift;
}

// Recovers the degree a note was meant as, even after retuning moved its first pitch point off the
// plain grid. The result counts steps from the grid's reference and is not wrapped to one octave.
int noteEdoDegree (const NoteData& note, const std::vector<double>& steps, PitchGrid grid, const TuningPreset& tuning,
                   double shift) noexcept
{
    const int n = gridSteps (grid);
    const double s = 12.0 / n, a = grid.reference;
    const double base = note.noteNumber + note.microPitch;
    const double v = firstPointValue (note);
    const double p = base + v;
    const int d = roundDegree ((p - a) / s);
    if (std::abs (d * s + a - p) < 1e-6)
        return d; // exactly on the plain grid
    const int d0 = roundDegree ((base - a) / s);
    // An offset under half a step, or that close to the global shift, is taken as tuning and not
    // as a move to another degree.
    if (std::abs (v) < s / 2 || std::abs (v - shift) < s / 2)
        return d0;
    const int moved = roundDegree ((p - shift - a) / s);
    // Without a full table there is no retuned pitch to compare with, so the nearest step after
    // removing the shift decides.
    if ((int) steps.size() != n)
        return moved;
    for (int i = 0; i < n; ++i)
    {
        // A set middle note fixes the root; otherwise each degree is tried for root-dependent
        // tunings and 0 for the rest.
        const int root = tuning.kbmMiddleNote >= 0 ? roundDegree ((tuning.kbmMiddleNote - a) / s) : (tuning.rootDependent ? i : 0);
        if (std::abs (edoDegreePitch (steps, grid, d0, root, shift) - p) < 0.0001)
            return d0; // its own degree, retuned
    }
    return moved;
}

double edoGridOffsetOfNote (const NoteData& note, PitchGrid grid, double shift, const TuningPreset* tuning)
{
    const int n = gridSteps (grid);
    const TuningPreset plain;
    const auto& t = tuning != nullptr ? *tuning : plain;
    const auto steps = tuning != nullptr ? tuningStepCents (*tuning, n) : std::vector<double> {};
    const int d = noteEdoDegree (note, steps, grid, t, shift);
    // The offset that brings the note's own pitch onto the plain grid: with 24 steps from 60, no
    // shift and no pitch points, 60.4 belongs to 60.5 and gives 0.1.
    return (grid.reference + d * 12.0 / n) - (note.noteNumber + note.microPitch);
}

int edoRootDegreeAt (const std::vector<NoteData>& notes, double beat, PitchGrid grid, int ownId, double shift,
                     const TuningPreset* tuning, bool atEnd)
{
    const int n = gridSteps (grid);
    const double s = 12.0 / n;
    const TuningPreset plain;
    const auto& t = tuning != nullptr ? *tuning : plain;
    const auto steps = tuning != nullptr ? tuningStepCents (*tuning, n) : std::vector<double> {};
    double lowest = 1e9;
    int lowestDegree = 0;
    for (const auto& note : notes)
    {
        const double start = note.startBeat, end = note.startBeat + note.lengthBeats;
        bool counts;
        // The note itself counts at both of its ends. For the others atEnd picks the side: with
        // notes at 0-1 and 1-2, beat 1 sees the second normally and the first when atEnd is set.
        if (note.id == ownId)
            counts = start <= beat && beat <= end;
        else if (atEnd)
            counts = beat > start + 1e-9 && end + 1e-9 >= beat;
        else
            counts = beat >= start - 1e-9 && end - 1e-9 > beat;
        if (!counts)
            continue;
        double pitch;
        int d;
        // A flat note is compared by its degree's plain pitch, so its retuning cannot change which
        // note is lowest; a bent note is compared by where it sounds at this beat.
        if (isFlatAt (note, beat))
        {
            d = noteEdoDegree (note, steps, grid, t, shift);
            pitch = grid.reference + d * s;
        }
        else
        {
            pitch = note.noteNumber + note.microPitch + bendAt (note, beat) - shift;
            d = roundDegree ((pitch - grid.reference) / s);
        }
        // On equal pitches the earlier note in the list wins. If no note counts, the degree stays
        // 0.
        if (pitch < lowest)
        {
            lowest = pitch;
            lowestDegree = d;
        }
    }
    return degreeClass (lowestDegree, n);
}

// Picks the root in order of precedence: 0 for a tuning that ignores the root, then the override,
// then the lowest sounding note. Without a tuning the root counts as relevant. Callers must handle
// -1, which means no root could be found at this beat.
int edoRootDegreeForBeat (const EdoRootContext& c, double beat)
{
    const bool fromKeyRoot = c.tuning == nullptr || c.tuning->rootDependent;
    if (!fromKeyRoot)
        return 0;
    if (c.rootOverride >= 0)
        return edoDegreeOfPitchClass (c.grid, c.rootOverride);
    if (c.notes == nullptr || c.note == nullptr || !overlapsOtherNoteAt (*c.notes, beat, *c.note))
        return -1;
    // At the note's own end the notes that sounded up to there matter, not those starting on that
    // beat.
    const bool atEnd = c.note->lengthBeats > 0.0 && beat >= c.note->startBeat + c.note->lengthBeats - 1e-9;
    return edoRootDegreeAt (*c.notes, beat, c.grid, c.note->id, c.shift, c.tuning, atEnd);
}

double getBendUnitsPerSemitone (int bendRange, bool hasProcessor) noexcept
{
    // The lower bound of 1 also keeps the division valid; without a processor a range of 48
    // semitones is assumed.
    const int b = hasProcessor ? std::clamp (bendRange, 1, 96) : 48;
    return 8192.0 / b;
}

int pitchBendValueAt (const NoteData& note, double u, int bendRange, bool hasProcessor) noexcept
{
    const double units = getBendUnitsPerSemitone (bendRange, hasProcessor);
    // 8192 is the 14-bit centre. At range 48 an offset of 1 semitone gives 171 + 8192 = 8363,
    // while a full +48 reaches 16384 and is clamped to 16383.
    const double value = roundHalfAwayFromZero (units * (note.pitchOffsetAtFraction (u) + note.microPitch)) + 8192.0;
    return (int) std::clamp (value, 0.0, 16383.0);
}

} // namespace quillotone
