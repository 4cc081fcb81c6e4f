/*
 * Works out the pitch curves that stamp notes get from the active tuning, without touching the
 * sketch. conformStampNotes hashes the stamp, the root and the settings into a key and returns the
 * list kept in the roll's chord state while that key holds. Otherwise it tunes flat tones in a
 * scratch sequence beside their neighbours and shifts bent ones by their difference to the root.
 * buildStampPreviewNotes copies that list and adds the root, tuned the same way, unless an
 * arpeggio takes its place.
 */
#include "pianoroll/tuning/StampConform.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/chords/ChordBuilding.h"
#include "pianoroll/core/GridSnap.h"
#include "pianoroll/tuning/TuningSnap.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
    constexpr std::uint64_t seed = 0x14650fb0739d0383ull;

    std::uint64_t combineNote (std::uint64_t h, const NoteData& n)
    {
        h = hashCombine (h, n.noteNumber);
        h = hashCombine (h, n.microPitch);
        h = hashCombine (h, n.startBeat);
        h = hashCombine (h, n.lengthBeats);
        h = hashCombine (h, (int) n.pitchLfos.size());
        for (const auto& p : n.pitchPoints)
        {
            h = hashCombine (h, p.time);
            h = hashCombine (h, p.value);
        }
        return h;
    }

    bool snapApplies (PianoRollEditor& roll)
    {
        return roll.getState().tuningSnapOn && isTuningSnapUsable (roll);
    }

    // A scratch sequence holding the context notes (ids kept, counters raised above them) and
    // copies of the stamp notes, whose new ids come back in stamp order.
    std::vector<int> fillScratch (NoteSequence& scratch, const std::vector<NoteData>& context, const std::vector<NoteData>& stamp)
    {
        scratch.setNotes (context);
        std::vector<int> ids;
        for (const auto& n : stamp)
            ids.push_back (scratch.insertNote (n)); // the empty expression lanes take their defaults
        return ids;
    }

    // Both comparisons are strict, so notes that only touch the span are left out: for 4..8, a
    // note ending at 4 or starting at 8 does not count. Callers pass -1 to leave no note out.
    std::vector<NoteData> overlapping (PianoRollEditor& roll, double from, double to, int leaveOut)
    {
        std::vector<NoteData> notes;
        for (const auto& n : roll.getModel().localNotes)
            if (n.id != leaveOut && n.endBeat() > from && n.startBeat < to)
                notes.push_back (n);
        return notes;
    }

    // Only widens the span it is given, so the caller chooses the start: an inverted span for the
    // stamp alone, or the root's own span to include the root.
    void spanOf (const std::vector<NoteData>& notes, double& from, double& to)
    {
        for (const auto& n : notes)
        {
            from = std::min (from, n.startBeat);
            to = std::max (to, n.endBeat());
        }
    }

    const NoteData* findIn (const std::vector<NoteData>& notes, int id)
    {
        for (const auto& n : notes)
            if (n.id == id)
                return &n;
        return nullptr;
    }

} // namespace

// One constant is added throughout, so the differences between values, and with them the shape,
// stay the same.
void shiftStampBend (NoteData& n, double d) noexcept
{
    for (auto& p : n.pitchPoints)
        p.value += d;
    for (auto& l : n.pitchLfos)
    {
        l.startValue += d;
        l.endValue += d;
        for (auto& p : l.generatedPoints)
            p.value += d;
    }
}

bool isNoteFlatAndUnmodulated (const NoteData& n) noexcept
{
    return n.pitchLfos.empty() && isFlatNote (n);
}

// Matches against the stamp and then reads the conformed list at the same index, so both must be
// in the same order. Of duplicates the first one wins.
double stampNoteGridOffset (const std::vector<NoteData>& conformed, const std::vector<NoteData>& stamp, int noteNumber,
                            double startBeat) noexcept
{
    for (size_t i = 0; i < stamp.size(); ++i)
        if (stamp[i].noteNumber == noteNumber && std::abs (stamp[i].startBeat - startBeat) <= 1e-9)
        {
            if (i >= conformed.size() || conformed[i].pitchPoints.empty())
                return 0.0;
            return conformed[i].pitchPoints.front().value;
        }
    return 0.0;
}

// Subtracts the root's own deviation from the note's: -14 cents against +2 gives -0.16 semitones.
// A shift common to both cancels out.
double stampNoteTuningOffset (PianoRollEditor& roll, const NoteData& root, const NoteData& note)
{
    const auto& state = roll.getState();
    const auto& view = roll.getView();
    if (!state.tuningSnapOn || !state.hasActiveTuning || !isTuningSnapUsable (roll))
        return 0.0;
    const auto& tuning = state.activeTuning;
    const int rootClass = state.tuningRootSource == 1 && state.scaleRoot >= 0 ? state.scaleRoot % 12
                                                                              : ((roll.snapNoteToScale (root.noteNumber) % 12) + 12) % 12;
    if (!view.isEdoMode())
    {
        const auto cents = [&] (const NoteData& x) { return tuningCentsForNote (tuning, x.noteNumber, rootClass, state.tuningReferenceHz); };
        return (cents (note) - cents (root)) / 100.0;
    }
    const int n = view.edoDivisions;
    const double step = 12.0 / n;
    const auto steps = tuningStepCents (tuning, n);
    const PitchGrid grid { n, 60.0 };
    int r = 0;
    // r is the step that degree 0 sits on, counted from 60. A keyboard map's key comes before a
    // followed root: key 62 with 24 divisions has a step of 0.5 and gives r = 4. With neither, r
    // stays 0.
    if (tuning.kbmMiddleNote >= 0)
        r = (int) std::llround ((tuning.kbmMiddleNote - 60) / step);
    else if (tuning.rootDependent)
    {
        // The second branch wraps the root's step into 0..n-1: key 59 with 19 divisions rounds to
        // step -2, which becomes 17.
        if (state.tuningRootSource == 1 && state.scaleRoot >= 0)
            r = edoDegreeOfPitchClass (grid, state.scaleRoot);
        else
            r = (int) ((std::llround ((root.noteNumber + root.microPitch - 60.0) / step) % n + n) % n);
    }
    // The distance from the tone's actual pitch to the pitch of its nearest step. The last
    // argument, the reference shift, can be 0 because the subtraction below would cancel it.
    const auto cents = [&] (const NoteData& x)
    {
        const double pitch = x.noteNumber + x.microPitch;
        const int k = (int) std::llround ((pitch - 60.0) / step);
        return (edoDegreePitch (steps, grid, k, r, 0.0) - pitch) * 100.0;
    };
    return (cents (note) - cents (root)) / 100.0;
}

// Returns a reference into the cache, which a later call with other input overwrites; a caller
// that keeps the list has to copy it. Without a root, bent tones go through the tuning worker as
// well.
const std::vector<NoteData>& conformStampNotes (PianoRollEditor& roll, const std::vector<NoteData>& stamp, const NoteData* root)
{
    auto& cache = roll.getChords().conform;
    const auto& state = roll.getState();
    const auto& view = roll.getView();
    const bool arp = root != nullptr && roll.isChordStampArpeggio();
    const int rootOverride = roll.tuningRootOverride();

    // A setting that changes the result has to be folded into the key, or a stale list would be
    // returned.
    auto key = seed;
    for (const auto& n : stamp)
        key = combineNote (key, n);
    key = hashCombine (key, (int) stamp.size());
    if (root != nullptr)
        key = combineNote (hashCombine (key, root->id), *root);
    // The small number pairs, here and below, only tell the two states of a flag apart.
    key = hashCombine (key, arp ? 2 : 3);
    key = hashCombine (key, (std::uint64_t) roll.getModel().seenSequenceVersion);
    key = hashCombine (key, state.tuningSnapOn ? 5 : 7);
    key = hashCombine (key, state.hasActiveTuning ? 11 : 13);
    key = hashCombine (key, state.tuningId);
    key = hashCombine (key, state.tuningReferenceHz);
    key = hashCombine (key, view.edoDivisions);
    key = hashCombine (key, view.isEdoMode() ? 17 : 19);
    key = hashCombine (key, rootOverride);
    // Zero is the key of a cache that has not been filled, so a computed key must not equal it.
    if (key == 0)
        key = 1;
    if (key == cache.key && cache.notes.size() == stamp.size())
        return cache.notes;
    // Stored before the early return, so a stamp left as it is gets cached too.
    cache.key = key;
    cache.notes = stamp;
    if (stamp.empty() || !snapApplies (roll))
        return cache.notes;

    // The inverted span lets the first note set both ends; the stamp is known not to be empty
    // here.
    double from = 1e300, to = -1e300;
    spanOf (stamp, from, to);
    NoteSequence scratch;
    ++cache.builds;
    // An arpeggio replaces its root, so the root must not take part as a neighbour.
    const auto ids = fillScratch (scratch, overlapping (roll, from, to, arp ? root->id : -1), stamp);
    // Taken once the stamp is in the scratch sequence, so the chord tones count as context for
    // each other, all at their pitch before tuning.
    const auto context = scratch.getNotes();
    std::vector<bool> worked (stamp.size(), false);
    for (size_t i = 0; i < stamp.size(); ++i)
    {
        if (root != nullptr && !isNoteFlatAndUnmodulated (stamp[i]))
            shiftStampBend (cache.notes[i], stampNoteTuningOffset (roll, *root, stamp[i]));
        else
        {
            applyTuningToNote (roll, scratch, ids[i], context, rootOverride);
            worked[i] = true;
        }
    }
    const auto after = scratch.getNotes();
    // Only the curves are copied back, found by scratch id, so the stamp notes keep their own ids
    // and timing.
    for (size_t i = 0; i < stamp.size(); ++i)
        if (worked[i])
            if (const auto* tuned = findIn (after, ids[i]))
                cache.notes[i].pitchPoints = tuned->pitchPoints;
    return cache.notes;
}

void buildStampPreviewNotes (PianoRollEditor& roll, const NoteData& root, const std::vector<NoteData>& stamp, std::vector<NoteData>& out)
{
    out = conformStampNotes (roll, stamp, &root);
    if (roll.isChordStampArpeggio())
        return; // the arpeggio replaces the root
    NoteData copy = root;
    if (!stamp.empty() && snapApplies (roll) && isNoteFlatAndUnmodulated (root))
    {
        double from = root.startBeat, to = root.endBeat();
        spanOf (stamp, from, to);
        NoteSequence scratch;
        // Nothing is left out this time: the worker below looks the root up by its own id. If it
        // returns false, the copy keeps the curve it had.
        fillScratch (scratch, overlapping (roll, from, to, -1), stamp);
        if (applyTuningToNote (roll, scratch, root.id, scratch.getNotes(), roll.tuningRootOverride()))
            if (const auto tuned = scratch.findNote (root.id))
                copy.pitchPoints = tuned->pitchPoints;
    }
    copy.id = -1;
    copy.stackGroup = 0;
    out.push_back (std::move (copy));
}
} // namespace quillotone
