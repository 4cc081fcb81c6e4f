#include "pianoroll/core/GridSnap.h"

#include "pianoroll/core/ScaleQueries.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

double roundHalfAwayFromZero (double v) noexcept { return v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5); }

double snapBeat (const SnapInputs& in, double b, bool bypass) noexcept
{
    if (bypass || !in.timeSnapOn)
        return b;
    if (in.groove.isActive())
        return applyGrooveToBeat (snapBeatToGrid (in, removeGrooveFromBeat (b, in.groove)), in.groove);
    return snapBeatToGrid (in, b);
}

double snapBeatToGrid (const SnapInputs& in, double b) noexcept
{
    const double bar = in.barBeats();
    if (in.dotted && in.divisionChoice >= 1)
    {
        const double step = 1.5 / std::pow (2.0, in.divisionChoice - 1);
        const double barStart = std::floor (b / bar) * bar, nextBar = barStart + bar;
        const double c = std::min (nextBar, barStart + roundHalfAwayFromZero ((b - barStart) / step) * step);
        return std::abs (nextBar - b) < std::abs (b - c) ? nextBar : c;
    }
    const int d = in.gridDivisions;
    if (d <= 0)
        return roundHalfAwayFromZero (b / bar) * bar;
    return roundHalfAwayFromZero (d * b) / d;
}

double getGridStepBeats (const SnapInputs& in) noexcept
{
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
    return snapPitchToDivision (in, pitch + delta) - pitch;
}

NotePitch transposePitchBySteps (const SnapInputs& in, NotePitch p, int steps) noexcept
{
    const double x = p.note + p.micro;
    if (!in.isEdo())
        return { (int) std::round (x + steps), 0.0 };
    const double step = 12.0 / in.edoDivisions;
    const double y = std::clamp (std::round ((x + steps * step - 60.0) / step) * step + 60.0, 0.0, 127.0);
    const int note = (int) roundHalfAwayFromZero (y);
    return { note, y - note };
}

double snapPitchOffsetToScale (const SnapInputs& in, int note, double offset) noexcept
{
    if (!in.scaleHighlight || !in.snapToScale)
        return offset;
    const double x = note + offset;
    const int t = (int) roundHalfAwayFromZero (x);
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
    if (down < 0)
        return up >= 0 ? up - 0.499 - note : offset;
    if (up < 0)
        return down + 0.499 - note;
    const double upEdge = up - 0.499, downEdge = down + 0.499;
    // Equal distances (within rounding of the edges) go to the lower band.
    return upEdge - x < x - downEdge - 1e-9 ? upEdge - note : downEdge - note;
}

double clampPitchDeltaForNote (int noteNumber, double delta) noexcept
{
    return std::clamp (delta, (double) -noteNumber, (double) (127 - noteNumber));
}

int getEdoRootDegree (const SnapInputs& in) noexcept
{
    if (!in.isEdo() || !in.scaleHighlight)
        return 0;
    // The step of the n-step grid (anchored at 60) nearest to the root's pitch class.
    const int n = in.edoDivisions;
    const int degree = (int) std::lround (((in.root % 12) + 12) % 12 * n / 12.0);
    return ((degree % n) + n) % n;
}

double getBendUnitsPerSemitone (int bendRange, bool hasProcessor) noexcept
{
    const int b = hasProcessor ? std::clamp (bendRange, 1, 96) : 48;
    return 8192.0 / b;
}

int pitchBendValueAt (const NoteData& note, double u, int bendRange, bool hasProcessor) noexcept
{
    const double units = getBendUnitsPerSemitone (bendRange, hasProcessor);
    const double value = roundHalfAwayFromZero (units * (note.pitchOffsetAtFraction (u) + note.microPitch)) + 8192.0;
    return (int) std::clamp (value, 0.0, 16383.0);
}

} // namespace quillotone
