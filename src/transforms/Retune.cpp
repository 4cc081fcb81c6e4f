/*
 * Moves the pitch points of notes onto the keys of a tuning preset, or describes that move in
 * text. Point values are semitones relative to the note's own number, so a new value is the
 * distance to the nearest key plus that key's tuning offset. For presets that depend on a root,
 * the root comes from a fixed setting or from the bass among the surrounding notes.
 * retuneSequenceNotes handles a selection and retuneNoteToTuning one note, optionally just some of
 * its points; both edit the sequence inside a batch.
 */
#include "transforms/Retune.h"

#include "transforms/NoteRoots.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
// The second step lifts negative remainders: key -1 leaves -1 and becomes 11.
int pitchClassOf (int key) noexcept { return ((key % 12) + 12) % 12; }

// The whole retune publishes once, when it ends.
struct ScopedBatch
{
    explicit ScopedBatch (NoteSequence& s) : sequence (s) { sequence.beginBatch(); }
    // Ending the batch in the destructor covers each return path of the functions below.
    ~ScopedBatch() { sequence.endBatch(); }
    // A copy would end the same batch twice.
    ScopedBatch (const ScopedBatch&) = delete;
    ScopedBatch& operator= (const ScopedBatch&) = delete;
    NoteSequence& sequence;
};

// Tells the root lookup that a point sits on the note's end, a beat where the next note may
// already start. The small margin absorbs rounding in start + time * length, and a note without
// length has no such end.
bool isAtNoteEnd (const NoteData& n, double beat) noexcept
{
    return n.lengthBeats > 0.0 && beat >= n.startBeat + n.lengthBeats - 1e-9;
}

// Compares with the first point, so slow drift cannot add up unnoticed. An empty list counts as
// flat.
bool pointsAreFlat (const std::vector<PitchPoint>& points) noexcept
{
    for (const auto& p : points)
        if (std::abs (p.value - points.front().value) > 1e-6)
            return false;
    return true;
}

int roundToKey (double pitch) noexcept
{
    // The clamp keeps the cast to int in range, and a pitch that is not finite becomes key 0.
    return std::isfinite (pitch) ? (int) std::round (std::clamp (pitch, -1.0e6, 1.0e6)) : 0;
}
} // namespace

void retuneSequenceNotes (NoteSequence& sequence, const std::set<int>& noteIds, const TuningPreset& preset,
                          bool useFixedRoot, int fixedRootPc, double referenceHz)
{
    // This list is filled before the edits and also serves the root lookup, so roots come from the
    // pitches before the retune, and only selected notes can supply them.
    std::vector<NoteData> selected;
    for (auto& n : sequence.getNotes())
        if (noteIds.count (n.id) > 0)
            selected.push_back (std::move (n));
    if (selected.empty())
        return;

    const double r = tuningReferenceOffsetSemitones (preset, referenceHz);
    const bool rootFromNotes = !useFixedRoot && preset.rootDependent;
    ScopedBatch batch (sequence);
    for (const auto& note : selected)
    {
        if (note.pitchPoints.empty())
        {
            const int root = rootFromNotes ? findBassPitchClassAt (selected, note.startBeat, note.id, 0.0, false)
                                           : fixedRootPc;
            const double s = tuningCentsForNote (preset, note.noteNumber, root, referenceHz) / 100.0;
            if (std::abs (s) > 1e-4)
            {
                // Two equal points hold the offset over the whole note. An offset of 0.0001
                // semitone or less leaves the lane empty.
                sequence.insertPitchPoint (note.id, 0.0, s);
                sequence.insertPitchPoint (note.id, 1.0, s);
            }
            continue;
        }
        for (size_t i = 0; i < note.pitchPoints.size(); ++i)
        {
            const auto& p = note.pitchPoints[i];
            const double beat = note.startBeat + p.time * note.lengthBeats;
            const int root = rootFromNotes ? findBassPitchClassAt (selected, beat, note.id, 0.0, isAtNoteEnd (note, beat))
                                           : fixedRootPc;
            // The reference shift comes off before rounding, so a shifted pitch still finds its
            // key: note 60 with value 0.6 and r = 0.2 gives 60.4 and key 60, not 61.
            const int k = roundToKey (note.noteNumber + p.value - r);
            // For note 60, key 62 at +10 cents gives 2 + 0.1 = 2.1.
            const double value = (k - note.noteNumber) + tuningCentsForNote (preset, k, root, referenceHz) / 100.0;
            if (std::abs (value - p.value) > 1e-4)
                sequence.movePitchPointInPlace (note.id, (int) i, p.time, value);
        }
    }
}

// A null pointFilter means the whole note, and an empty one means no points at all. Returns
// whether an edit was made, so an unknown id or a note already in tune gives false.
bool retuneNoteToTuning (NoteSequence& sequence, int noteId, const TuningPreset& preset,
                         const std::vector<NoteData>& context, double referenceHz, int fixedRoot,
                         const std::set<int>* pointFilter)
{
    if (pointFilter != nullptr && pointFilter->empty())
        return false;
    const auto found = sequence.findNote (noteId);
    if (!found)
        return false;
    const NoteData& note = *found;
    const int key = note.noteNumber;
    const double r = tuningReferenceOffsetSemitones (preset, referenceHz);
    const auto& points = note.pitchPoints;

    // The root the whole note is tuned against: the bass under its start when another note sounds
    // there, else its own class.
    int noteRoot = 0;
    if (preset.rootDependent)
    {
        // A negative fixedRoot means the root follows the notes; otherwise any key will do, as 62
        // reduces to class 2.
        if (fixedRoot >= 0)
            noteRoot = fixedRoot % 12;
        else
        {
            bool overlapped = false;
            // The end is exclusive, so a note that stops exactly where this one starts does not
            // count as overlapping.
            for (const auto& o : context)
                if (o.id != note.id && o.startBeat <= note.startBeat && note.startBeat < o.startBeat + o.lengthBeats)
                    overlapped = true;
            noteRoot = overlapped ? findBassPitchClassAt (context, note.startBeat, note.id, r, false) : pitchClassOf (key);
        }
    }
    // The root key takes only the reference shift.
    auto tunedOffset = [&] (int k, int root) {
        if (preset.rootDependent && pitchClassOf (k) == root)
            return r;
        return tuningCentsForNote (preset, k, root, referenceHz) / 100.0;
    };

    ScopedBatch batch (sequence);
    if (points.empty())
    {
        const double s = tunedOffset (key, noteRoot);
        // A filter picks existing points, so there is nothing to do for it in an empty lane. The
        // negated comparison also stops a NaN offset from being written.
        if (pointFilter != nullptr || !(std::abs (s) > 1e-4))
            return false;
        sequence.insertPitchPoint (note.id, 0.0, s);
        sequence.insertPitchPoint (note.id, 1.0, s);
        return true;
    }

    bool changed = false;
    if (pointFilter == nullptr && pointsAreFlat (points))
    {
        // A flat note moves as a whole, to the key its points make it sound at.
        const int k = effectiveNoteNumber (note, r);
        // Each point gets the same target, so the note stays flat: key 60 sounding at 61 with an
        // offset of 0.05 moves to 1.05.
        const double target = (k - key) + tunedOffset (k, noteRoot);
        for (size_t i = 0; i < points.size(); ++i)
            if (std::abs (points[i].value - target) > 1e-4)
            {
                sequence.movePitchPointInPlace (note.id, (int) i, points[i].time, target);
                changed = true;
            }
        return changed;
    }

    // Bent notes and filtered edits go point by point, each with its own nearest key and, without
    // a fixed root, its own root at its own beat. A glide can therefore change root midway.
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (pointFilter != nullptr && pointFilter->count ((int) i) == 0)
            continue;
        const auto& p = points[i];
        const int k = roundToKey (key + p.value - r);
        int root = 0;
        if (preset.rootDependent)
        {
            const double beat = note.startBeat + p.time * note.lengthBeats;
            if (fixedRoot >= 0)
                root = fixedRoot % 12;
            else if (overlapsOtherNoteAt (context, beat, note))
                root = findBassPitchClassAt (context, beat, note.id, r, isAtNoteEnd (note, beat));
            else
                root = pitchClassOf (k);
        }
        // A point on the root's class, in whichever octave, gets the plain key plus the reference
        // shift: key 60, k = 62 and r = 0.1 give 2.1.
        const double value = preset.rootDependent && root == pitchClassOf (k)
                                 ? (k - key) + r
                                 : snapPitchToTuning (preset, key, key + p.value, root, referenceHz);
        if (std::abs (value - p.value) > 1e-4)
        {
            sequence.movePitchPointInPlace (note.id, (int) i, p.time, value);
            changed = true;
        }
    }
    return changed;
}

// Only builds text and edits nothing. A keyOverride of 0 or more replaces the note's own number,
// for a note that sounds at another key.
juce::String describeNoteRetune (const NoteData& note, const TuningPreset& preset, int root, double referenceHz,
                                 int keyOverride)
{
    const int key = keyOverride >= 0 ? keyOverride : note.noteNumber;
    const double c = tuningCentsForNote (preset, key, root, referenceHz);
    juce::String text = noteNameWithOctave (key);
    if (!(std::abs (c) >= 0.01))
        return text + "   no change";
    // Negative numbers bring their own sign, so only the plus is added. The cent sign goes through
    // CharPointer_UTF8 because juce::String expects plain ASCII from a bare char literal.
    text << "   " << (c > 0.0 ? "+" : "") << juce::String (c, 1) << juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"))
         << "  (" << (c > 0.0 ? "sharper" : "flatter") << ")";
    return text;
}

} // namespace quillotone
