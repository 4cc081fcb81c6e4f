/*
 * Answers two questions for the key column: which pitch class the intervals count from, and how
 * far a key must be bent to sound in the loaded tuning. The root comes from the fixed key, from an
 * anchor note or from the bass at the cursor, and the label and bend functions then count degrees
 * from a root. These functions keep no state and work from the KeyTuning and notes passed in.
 */
#include "pianoroll/tuning/KeyTuning.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone
{

juce::String keyIntervalText (const KeyTuning& t, int d)
{
    if (t.period <= 0)
        return {};
    // The double modulo also wraps negative degrees: -1 with a period of 12 becomes 11.
    d = ((d % t.period) + t.period) % t.period;
    if (t.degreeNames.size() == t.period)
        return t.degreeNames[d];
    const double cents = d < (int) t.degreeCents.size() ? t.degreeCents[(size_t) d] : d * 1200.0 / t.period;
    return formatCentsLabel (cents);
}

int findBassPitchClassAt (const std::vector<NoteData>& notes, double beat, int strictId, double referenceOffset)
{
    constexpr double slack = 1.0e-6;
    double lowest = std::numeric_limits<double>::max();
    for (const auto& n : notes)
    {
        if (n.ghosted)
            continue;
        const double end = n.startBeat + n.lengthBeats;
        // The strict note is tested with exact bounds. Others get a tiny slack, so a note ending
        // within 1e-6 of the beat no longer counts and one starting that little later already
        // does.
        const bool sounds = n.id == strictId ? (n.startBeat <= beat && beat < end)
                                             : (n.startBeat <= beat + slack && beat < end - slack);
        if (sounds)
            lowest = std::min (lowest, n.exactPitch());
    }
    if (lowest == std::numeric_limits<double>::max())
        return -1;
    // The reference offset is removed before rounding, otherwise a shifted reference could push
    // the bass into a neighbouring class: 60.6 with an offset of 0.4 gives 60, class 0.
    const int k = (int) std::lround (lowest - referenceOffset);
    return ((k % 12) + 12) % 12;
}

int keyIntervalRoot (const KeyTuning& t, const std::vector<NoteData>& notes, const IntervalRootInputs& in)
{
    int root = ((in.keyRoot % 12) + 12) % 12;
    if (t.mode == 1 && in.keyRoot >= 0)
        return root;
    int anchorId = in.currentNoteId;
    if (anchorId < 0 && in.selectedNoteIds != nullptr && !in.selectedNoteIds->empty())
        anchorId = *in.selectedNoteIds->begin();
    const NoteData* anchor = nullptr;
    for (const auto& n : notes)
        if (anchorId >= 0 && n.id == anchorId)
            anchor = &n;
    const auto covered = [&] (double beat, int except) {
        for (const auto& n : notes)
            if (n.id != except && !n.ghosted && n.startBeat <= beat && beat < n.startBeat + n.lengthBeats)
                return true;
        return false;
    };
    if (anchor != nullptr)
    {
        // covered asks only whether another note sounds at the anchor's start, but the bass search
        // includes the anchor, which may itself be lowest. An anchor at 67 over a held 60 gives
        // root 0; alone it gives 7.
        if (covered (anchor->startBeat, anchor->id))
        {
            const int bass = findBassPitchClassAt (notes, anchor->startBeat, anchor->id, t.referenceOffsetSemitones);
            return bass >= 0 ? bass : root;
        }
        return ((anchor->noteNumber % 12) + 12) % 12;
    }
    const double beat = in.alternativeCursorOn && in.alternativeCursorBeat >= 0.0 ? in.alternativeCursorBeat : in.cursorBeat;
    if (covered (beat, -1))
    {
        const int bass = findBassPitchClassAt (notes, beat, -1, t.referenceOffsetSemitones);
        if (bass >= 0)
            root = bass;
    }
    return root;
}

} // namespace quillotone

namespace quillotone
{
int keyTuningBend (const KeyTuning& t, int root, int noteNumber, double unitsPerSemitone) noexcept
{
    if (!t.snapOn || !t.loaded || t.period != 12 || t.degreeCents.size() != 12)
        return 8192;
    const int degree = ((noteNumber - root) % 12 + 12) % 12;
    // Only the deviation from the equal step bends the wheel: degree 4 at 386 cents gives -0.14
    // semitones, plus the reference offset.
    const double semitones = (t.degreeCents[(size_t) degree] - 100.0 * degree) / 100.0 + t.referenceOffsetSemitones;
    if (!std::isfinite (semitones))
        return 8192;
    return std::clamp ((int) std::lround (8192.0 + semitones * unitsPerSemitone), 0, 16383);
}

int edoKeyTuningBend (const KeyTuning& t, int divisions, int noteNumber, int degreeRoot, double unitsPerSemitone) noexcept
{
    const int n = divisions;
    if (!t.snapOn || !t.loaded || n < 1 || t.period != n || (int) t.degreeCents.size() != n)
        return 8192;
    const auto wrap = [n] (long v) { return (int) (((v % n) + n) % n); };
    const double step = 12.0 / n;
    const long s = std::lround ((noteNumber - 60) / step);
    const int d = degreeRoot >= 0 ? wrap (degreeRoot) : wrap (s);
    // r is the step where degree 0 sits, counted from key 60: a fixed root key wins, then the
    // wrapped root of a key-relative tuning, else key 60. With no degreeRoot, a key-relative key
    // becomes its own degree 0.
    const long r = t.rootKey >= 0 ? std::lround ((t.rootKey - 60) / step) : (t.keyRelative ? d : 0);
    const long k = s - r;
    // Plain division truncates toward zero, which would leave g negative below the root. With n =
    // 19 and k = -1, o is -1 and g is 18, a valid index.
    const long o = (k >= 0 ? k : k - (n - 1)) / n; // floor division
    const int g = (int) (k - o * n);
    const double pitch = 60.0 + step * (double) r + 12.0 * (double) o + t.degreeCents[(size_t) g] / 100.0 + t.referenceOffsetSemitones;
    const double offset = pitch - noteNumber;
    if (!std::isfinite (offset))
        return 8192;
    return std::clamp ((int) std::lround (8192.0 + offset * unitsPerSemitone), 0, 16383);
}
} // namespace quillotone
