/*
 * Works out how far a key lies from twelve-tone equal temperament under a tuning record, and moves
 * free pitches onto the tuning. The main queries sort the record into key table, scale, offsets or
 * untuned and treat each kind apart; scale records all go through snapCentsToTuning. Keys and
 * pitches are in semitones, while degrees and deviations are in cents, hence the factors of 100.
 * Nothing is kept between calls, and the record is only read.
 */
#include "transforms/Tunings.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

namespace
{
double finiteOrZero (double v) noexcept { return std::isfinite (v) ? v : 0.0; }

// The remainder in C++ keeps the sign of the key, so -1 gives -1 first and 11 after the
// correction.
int pitchClassOf (int key) noexcept { return ((key % 12) + 12) % 12; }

// A key derived from a pitch, halves away from zero, kept well inside int.
int roundToKey (double pitch) noexcept { return (int) std::round (std::clamp (pitch, -1.0e6, 1.0e6)); }

// 440.005 Hz counts as 440, while 442 Hz shifts by about 7.85 cents. A zero, negative or
// non-finite reference means no shift.
bool referenceIsShifted (double referenceHz) noexcept
{
    return std::isfinite (referenceHz) && referenceHz > 0.0 && std::abs (referenceHz - 440.0) > 0.01;
}

// Offset tunings and untuned records apply the reference in cents.
double referenceShiftCents (double referenceHz) noexcept
{
    return referenceIsShifted (referenceHz) ? 1200.0 * std::log2 (referenceHz / 440.0) : 0.0;
}

bool isScaleTuning (const TuningPreset& t) noexcept { return !t.hasFullKeyboard() && !t.scaleCents.empty(); }

bool isOffsetTuning (const TuningPreset& t) noexcept
{
    // A division count below 1 would divide by zero: such a record counts as untuned.
    return !t.hasFullKeyboard() && t.scaleCents.empty() && !t.centOffsets.empty() && t.numIntervals >= 1;
}
} // namespace

double tuningReferenceOffsetSemitones (const TuningPreset& t, double referenceHz) noexcept
{
    if (t.hasFullKeyboard())
        return 0.0;
    // The map's own shift takes the place of the reference, so referenceHz has no effect here.
    if (t.kbmMiddleNote >= 0)
        return finiteOrZero (t.kbmShiftCents) / 100.0;
    return referenceShiftCents (referenceHz) / 100.0;
}

int tuningRootNote (const TuningPreset& t, int key) noexcept
{
    if (t.kbmMiddleNote >= 0)
        return t.kbmMiddleNote;
    if (!t.rootDependent)
        return 60;
    return 60 + pitchClassOf (key);
}

double snapCentsToTuning (const TuningPreset& t, double cents) noexcept
{
    if (t.scaleCents.empty())
        return cents;
    if (!std::isfinite (cents))
        return 0.0;
    const double period = t.period();
    // k is the period holding the value. Its neighbours matter near the edges: with degrees 0 and
    // 700 in a period of 1200, the value 1190 has k = 0 but snaps to 1200, which is degree 0 of
    // the next period.
    const double k = std::floor (cents / period);
    double best = cents, bestDistance = 1.0e18;
    for (int j = -1; j <= 1; ++j)
        for (const double degree : t.scaleCents)
        {
            const double candidate = (k + j) * period + finiteOrZero (degree);
            const double distance = std::abs (candidate - cents);
            if (distance < bestDistance - 1.0e-9)
            {
                bestDistance = distance;
                best = candidate;
            }
        }
    return best;
}

double tuningCentsForNote (const TuningPreset& t, int key, int root, double referenceHz) noexcept
{
    // Keys outside 0..127 take the entry at the nearer end of the table.
    if (t.hasFullKeyboard())
        return finiteOrZero (t.keyboardCents[(size_t) std::clamp (key, 0, 127)]);
    if (isScaleTuning (t))
    {
        // c is the key's equal-tempered distance from degree 0. With degrees 0 and 702 and the
        // root at 60, key 67 has c = 700, snaps to 702 and deviates by 2 cents before the shift.
        const double c = (double) (key - tuningRootNote (t, root)) * 100.0;
        return snapCentsToTuning (t, c) - c + 100.0 * tuningReferenceOffsetSemitones (t, referenceHz);
    }
    if (!isOffsetTuning (t))
        return 0.0;
    const double shift = referenceShiftCents (referenceHz);
    const int n = t.numIntervals;
    int i;
    if (t.rootDependent)
        i = (n + (key - root) % n) % n;
    else
    {
        // Counted from C, so the root plays no part in this branch.
        i = pitchClassOf (key);
        if (n != 12)
        {
            // An equal division from C: the nearest of its steps to the key.
            const double s = 1200.0 / n;
            // With n = 19 a step is 63.16 cents. Key 61 (i = 1) is nearest to step 2 at 126.32, so
            // it deviates by 26.32 cents. The stored offsets are not used.
            return std::round (100.0 * i / s) * s - 100.0 * i + shift;
        }
    }
    if (i >= 0 && i < (int) t.centOffsets.size())
        return finiteOrZero (t.centOffsets[(size_t) i]) + shift;
    return 0.0;
}

double snapPitchToTuning (const TuningPreset& t, int key, double pitch, int root, double referenceHz) noexcept
{
    if (!std::isfinite (pitch))
        return 0.0;
    const double r = tuningReferenceOffsetSemitones (t, referenceHz);
    const double x = pitch - r;
    if (t.hasFullKeyboard())
    {
        // All 128 entries are compared because a table need not rise from key to key. On a tie the
        // lowest key wins.
        double best = (double) key, bestDistance = 1.0e300;
        for (int k = 0; k < 128; ++k)
        {
            const double entry = k + finiteOrZero (t.keyboardCents[(size_t) k]) / 100.0;
            const double distance = std::abs (entry - x);
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = entry;
            }
        }
        return best - key;
    }
    if (isScaleTuning (t))
    {
        const int rootKey = tuningRootNote (t, root);
        // Snapping happens in cents from the root key. With degrees 0 and 702, root key 60 and no
        // shift, pitch 67.1 is 710 cents, snaps to 702 and gives 7.02 relative to key 60.
        return snapCentsToTuning (t, (x - rootKey) * 100.0) / 100.0 + rootKey - key + r;
    }
    if (!isOffsetTuning (t) || t.numIntervals == 12 || t.rootDependent)
    {
        // Picks the nearest whole key first, then applies that key's deviation.
        const int k = roundToKey (x);
        return tuningCentsForNote (t, k, root, referenceHz) / 100.0 + (k - key);
    }
    // An equal division from C: the nearest step within the octave holding x, or the neighbouring
    // octaves' nearest steps.
    const int n = t.numIntervals;
    const double s = 1200.0 / n;
    const double c = 100.0 * std::clamp (x, -1.0e6, 1.0e6);
    // Splits the pitch into octave and remainder: 61.9 is 6190 cents, so o = 5 and w = 190. With n
    // = 19 the nearest step is 189.47, which gives 61.89 before key and shift are applied.
    double o = std::floor (c / 1200.0);
    double w = c - 1200.0 * o;
    // Just below an octave boundary the division can round up to the next whole octave, which
    // leaves w slightly negative.
    if (w < 0.0)
    {
        w += 1200.0;
        o -= 1.0;
    }
    double best = 0.0, bestDistance = 1.0e300;
    for (int j = 0; j < n; ++j)
        for (const double candidate : { j * s - 1200.0, j * s, j * s + 1200.0 })
        {
            const double distance = std::abs (candidate - w);
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = candidate;
            }
        }
    return best / 100.0 + 12.0 * o - key + r;
}

std::vector<double> tuningStepCents (const TuningPreset& t, int n)
{
    if (n < 2 || t.hasFullKeyboard())
        return {};
    if (!t.scaleCents.empty())
    {
        // Written as a negated comparison so that a NaN period is refused too.
        if ((int) t.scaleCents.size() != n || !(std::abs (t.periodCents - 1200.0) <= 0.01))
            return {};
        for (const double c : t.scaleCents)
            if (!std::isfinite (c))
                return {}; // a damaged scale fits no grid
        return t.scaleCents;
    }
    if (t.numIntervals != n || (int) t.centOffsets.size() != n)
        return {};
    std::vector<double> steps;
    steps.reserve ((size_t) n);
    // Only a 12-step grid uses the offsets themselves; for any other n the list just has to have
    // the right length, and the steps are equal.
    for (int i = 0; i < n; ++i)
        steps.push_back (n == 12 ? i * 100.0 + finiteOrZero (t.centOffsets[(size_t) i]) : i * 1200.0 / n);
    return steps;
}

bool tuningHasStepCount (const TuningPreset& t, int n) { return (int) tuningStepCents (t, n).size() == n; }

double frequencyToMidiPitch (double freqHz, double referenceHz) noexcept
{
    // The negated comparisons catch NaN as well as zero and negative values.
    if (!(freqHz > 0.0) || !(referenceHz > 0.0) || !std::isfinite (freqHz) || !std::isfinite (referenceHz))
        return -1.0;
    return 69.0 + 12.0 * std::log2 (freqHz / referenceHz);
}

juce::String sharpPitchClassName (int pitchClass)
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names[pitchClassOf (pitchClass)];
}

juce::String noteNameWithOctave (int key) { return sharpPitchClassName (key) + juce::String (key / 12); }

} // namespace quillotone
