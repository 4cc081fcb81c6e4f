/*
 * Turns a pitch or a cent value into the text shown for it in a tuning: a stored degree name, a
 * just ratio or nothing. The two degree lookups ask tuningHasDegreeLabels first, then take the
 * reference offset and the root off the pitch and look for a degree within the tolerance. A
 * preset's own names win over ratios, and a name list of the wrong length gives no text. Ratios
 * come from one table of cents inside an octave, matched within 3 cents or, for degrees, within
 * 0.01. No state is kept between calls.
 */
#include "pianoroll/core/TuningLabels.h"

#include <cmath>

namespace quillotone
{
namespace
{
struct Ratio
{
    double cents;
    const char* label;
};

// Rows rise in cents and lie from 0 to below 1200, the range reduceToOctave gives. The size 38 is
// written again as the loop bound in nearestJustRatioLabel, so a new row needs both changed.
const Ratio justRatios[38] = {
    { 0.0, "1/1" },        { 70.672, "25/24" },   { 90.225, "256/243" }, { 111.731, "16/15" },  { 150.637, "12/11" },
    { 165.004, "11/10" },  { 182.404, "10/9" },   { 203.910, "9/8" },    { 231.174, "8/7" },    { 266.871, "7/6" },
    { 294.135, "32/27" },  { 315.641, "6/5" },    { 347.408, "11/9" },   { 386.314, "5/4" },    { 407.820, "81/64" },
    { 435.084, "9/7" },    { 498.045, "4/3" },    { 551.318, "11/8" },   { 582.512, "7/5" },    { 588.270, "1024/729" },
    { 590.224, "45/32" },  { 609.776, "64/45" },  { 611.730, "729/512" }, { 617.488, "10/7" },   { 701.955, "3/2" },
    { 764.916, "14/9" },   { 792.180, "128/81" }, { 813.686, "8/5" },    { 840.528, "13/8" },   { 884.359, "5/3" },
    { 905.865, "27/16" },  { 933.129, "12/7" },   { 968.826, "7/4" },    { 996.090, "16/9" },   { 1017.596, "9/5" },
    { 1049.363, "11/6" },  { 1088.269, "15/8" },  { 1109.775, "243/128" },
};

double reduceToOctave (double cents) noexcept
{
    // fmod keeps the sign of its input, hence the correction below: -498.045 stays -498.045 and
    // becomes 701.955, the fifth.
    double c = std::fmod (cents, 1200.0);
    if (c < 0.0)
        c += 1200.0;
    return c;
}

// A name from a list as long as the degrees, or a just ratio without names; empty for a list of
// another size.
juce::String labelOfDegree (const TuningPreset& t, size_t index, size_t degreeCount, double degreeCents)
{
    // Taken by position even where the entry is blank, so an unnamed degree shows nothing instead
    // of falling back to a ratio.
    if (t.degreeNames.size() == degreeCount)
        return t.degreeNames[index];
    if (!t.degreeNames.empty())
        return {};
    return exactJustRatioLabel (degreeCents);
}
} // namespace

juce::String nearestJustRatioLabel (double cents)
{
    const double c = reduceToOctave (cents);
    int best = -1;
    double bestDistance = 1e300;
    for (int i = 0; i < 38; ++i)
    {
        const double d = std::abs (justRatios[i].cents - c);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best >= 0 && bestDistance <= 3.0 ? juce::String (justRatios[best].label) : juce::String();
}

juce::String exactJustRatioLabel (double cents)
{
    double c = reduceToOctave (cents);
    // The nearest search measures plain distance and does not wrap at the octave. 1199.995 would
    // find no row near it, so it becomes -0.005 here and is answered as "1/1" below.
    if (c > 1199.99)
        c -= 1200.0; // just under an octave is the unison
    if (c < 0.0)
        return "1/1";
    const auto label = nearestJustRatioLabel (c);
    // The 3 cent match is only a candidate; the cents worked out from its text decide. 386.32 is
    // about 0.006 from 5/4 and passes, 386.33 is about 0.016 away and gives an empty string.
    if (label.isNotEmpty() && std::abs (ratioTextToCents (label) - c) <= 0.01)
        return label;
    return {};
}

juce::String formatCentsLabel (double cents)
{
    // Rounded before the sign is chosen, so -0.004 prints as 0.00 without a minus.
    const double r = std::round (cents * 100.0) / 100.0;
    const juce::String sign = r > 0.0 ? "+" : (r < 0.0 ? "-" : "");
    return sign + juce::String (std::abs (r), 2) + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"));
}

bool tuningHasDegreeLabels (const TuningPreset& t)
{
    if (!t.degreeNames.empty())
    {
        // A name list settles the answer by itself: if all its entries are blank, no ratios are
        // tried.
        for (const auto& name : t.degreeNames)
            if (name.isNotEmpty())
                return true;
        return false;
    }
    if (!t.scaleCents.empty())
    {
        // The ratio table covers one 1200 cent octave, so a scale with another period gets no
        // ratio labels.
        if (std::abs (t.periodCents - 1200.0) > 0.01 || t.scaleCents.size() < 2)
            return false;
        // Starts at 1 because a first degree at 0 cents is "1/1" in whatever scale, which says
        // nothing about this one.
        for (size_t i = 1; i < t.scaleCents.size(); ++i)
            if (exactJustRatioLabel (t.scaleCents[i]).isNotEmpty())
                return true;
        return false;
    }
    if (!t.rootDependent || t.numIntervals != 12)
        return false;
    for (size_t i = 1; i < 12; ++i)
    {
        if (i >= t.centOffsets.size())
            return false;
        // An offset is relative to the equal-tempered degree: -13.686 at i = 4 gives 386.314,
        // which is "5/4".
        if (exactJustRatioLabel ((double) i * 100.0 + t.centOffsets[i]).isNotEmpty())
            return true;
    }
    return false;
}

juce::String tuningDegreeLabel (const TuningPreset& t, double pitch, int keyRoot, double referenceHz, double tolerance)
{
    if (t.hasFullKeyboard() || !tuningHasDegreeLabels (t))
        return {};
    const double off = tuningReferenceOffsetSemitones (t, referenceHz);
    // The small addition lets a pitch exactly on the tolerance pass despite rounding.
    const double tol = tolerance + 1e-7;
    // Wraps negative roots too: -1 becomes 11.
    const int rootPc = ((keyRoot % 12) + 12) % 12;
    if (t.scaleCents.empty())
    {
        if (t.numIntervals != 12 || t.centOffsets.empty())
            return {};
        const int centre = (int) std::round (pitch - off);
        // Offsets can push a tuned key past the half-semitone mark, so the keys on both sides of
        // the rounded one are tried, lowest first; the first within tolerance wins.
        for (int k = centre - 1; k <= centre + 1; ++k)
        {
            const int pc = ((k % 12) + 12) % 12;
            const double tuned = t.rootDependent && pc == rootPc ? k + off
                                                                 : k + tuningCentsForNote (t, k, rootPc, referenceHz) / 100.0;
            if (std::abs (tuned - pitch) * 100.0 > tol)
                continue;
            // Degrees count up from the root when the tuning depends on it: root 2 and pitch class
            // 1 give degree 11.
            const int d = t.rootDependent ? (pc - rootPc + 12) % 12 : pc;
            if (t.degreeNames.size() == 12)
                return t.degreeNames[(size_t) d];
            if (!t.degreeNames.empty())
                return {};
            return d < (int) t.centOffsets.size() ? exactJustRatioLabel (d * 100.0 + t.centOffsets[(size_t) d]) : juce::String();
        }
        return {};
    }
    const double c = (pitch - off - tuningRootNote (t, rootPc)) * 100.0;
    const double s = snapCentsToTuning (t, c);
    if (std::abs (s - c) > tol)
        return {};
    const double period = t.period();
    // The neighbouring periods are searched as well, since rounding at a period boundary can floor
    // the snapped value into the wrong one.
    const double m0 = std::floor (s / period);
    size_t best = 0;
    double bestDistance = 1e300;
    for (int dm = -1; dm <= 1; ++dm)
        for (size_t i = 0; i < t.scaleCents.size(); ++i)
        {
            const double d = std::abs ((m0 + dm) * period + t.scaleCents[i] - s);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = i;
            }
        }
    return labelOfDegree (t, best, t.scaleCents.size(), t.scaleCents[best]);
}

// The grid step on which the tuning's degree 0 falls, counted from the grid's reference. With 24
// steps, reference 60 and middle note 62 it is 2 / 0.5 = 4.
std::int64_t tuningReferenceStep (const TuningPreset& t, PitchGrid grid, int keyRoot) noexcept
{
    const int n = std::max (1, grid.steps);
    if (t.kbmMiddleNote >= 0)
        return std::llround ((t.kbmMiddleNote - grid.reference) / (12.0 / n));
    if (!t.rootDependent)
        return 0;
    return ((keyRoot % n) + n) % n;
}

// Nearest value to c among the degrees repeated each 1200 cents: degrees 0 and 386.314 with c =
// 1590 give 1586.314. An empty list gives 0.
double nearestDegreeCents (const std::vector<double>& degrees, double c) noexcept
{
    if (degrees.empty())
        return 0.0;
    const double m0 = std::floor (c / 1200.0);
    double best = 0.0, bestDistance = 1e300;
    for (int dm = -1; dm <= 1; ++dm)
        for (double degree : degrees)
        {
            const double candidate = (m0 + dm) * 1200.0 + degree;
            // The 1e-9 margin keeps the earlier, lower candidate when two are equally far, so
            // rounding cannot flip a tie.
            if (std::abs (candidate - c) < bestDistance - 1e-9)
            {
                bestDistance = std::abs (candidate - c);
                best = candidate;
            }
        }
    return best;
}

juce::String tuningDegreeLabelOnGrid (const TuningPreset& t, PitchGrid grid, double pitch, int keyRoot, double referenceHz,
                                      double tolerance)
{
    const auto degrees = tuningStepCents (t, grid.steps);
    if ((int) degrees.size() != grid.steps || !tuningHasDegreeLabels (t))
        return {};
    const double off = tuningReferenceOffsetSemitones (t, referenceHz);
    // The pitch of degree 0 in semitones: 24 steps, step 4 and reference 60 give 62.
    const double base = (12.0 / grid.steps) * (double) tuningReferenceStep (t, grid, keyRoot) + grid.reference;
    const double c = (pitch - off - base) * 100.0;
    const double s = nearestDegreeCents (degrees, c);
    if (std::abs (s - c) > tolerance + 1e-7)
        return {};
    // Back into one octave to find the index. The 1e-9 sends a value a hair below a multiple of
    // 1200 to about 0 instead of about 1200.
    const double r = s - std::floor (s / 1200.0 + 1e-9) * 1200.0;
    size_t index = 0;
    for (size_t i = 1; i < degrees.size(); ++i)
        if (std::abs (degrees[i] - r) < std::abs (degrees[index] - r))
            index = i;
    if (t.degreeNames.size() == degrees.size())
        return t.degreeNames[index];
    if (!t.degreeNames.empty())
        return {};
    return exactJustRatioLabel (degrees[index]);
}

} // namespace quillotone
