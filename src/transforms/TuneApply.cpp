/*
 * Moves notes and pitch points onto a chosen tuning, and does the smaller jobs around that:
 * reading a typed reference pitch, remembering a tuning and importing a Scala scale. Applying a
 * choice runs inside one sequence batch, whole notes first and then points, which are looked up
 * one by one in the sequence as it then stands. No state is kept here between calls.
 */
#include "transforms/TuneApply.h"

#include "settings/SafeFiles.h"
#include "transforms/NoteRoots.h"
#include "transforms/Retune.h"
#include "transforms/Scala.h"
#include "transforms/TuningFiles.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
// Pairs beginBatch with endBatch through the destructor, so the early return in applyTuneChoice
// closes the batch too. Copying is disabled because a copy would end the same batch a second time.
struct ScopedBatch
{
    explicit ScopedBatch (NoteSequence& s) : sequence (s) { sequence.beginBatch(); }
    ~ScopedBatch() { sequence.endBatch(); }
    ScopedBatch (const ScopedBatch&) = delete;
    ScopedBatch& operator= (const ScopedBatch&) = delete;
    NoteSequence& sequence;
};

int roundToKey (double pitch) noexcept
{
    // The clamp comes before the cast because converting a double outside int's range is undefined
    // behaviour. NaN and infinities become key 0.
    return std::isfinite (pitch) ? (int) std::round (std::clamp (pitch, -1.0e6, 1.0e6)) : 0;
}
} // namespace

double tunedPointValue (const NoteData& owner, double pointValue, const TuningPreset& tuning, int root, double referenceHz) noexcept
{
    const int k = roundToKey (owner.noteNumber + pointValue);
    // For note number 60 and point value 3.8, 63.8 rounds to key 64; with an offset of -13.7 cents
    // the result is 4 - 0.137 = 3.863.
    return (k - owner.noteNumber) + tuningCentsForNote (tuning, k, root, referenceHz) / 100.0;
}

void applyTuneChoice (NoteSequence& sequence, const std::set<int>& noteIds, const std::vector<PitchPointRef>& points,
                      const std::vector<NoteData>& rootContext, const TuneChoice& choice, bool pointRootsFromNotes)
{
    ScopedBatch batch (sequence);
    if (!noteIds.empty())
        retuneSequenceNotes (sequence, noteIds, choice.tuning, !choice.autoRoot, choice.rootPc, choice.referenceHz);
    if (points.empty())
        return;

    // The points are read after the whole notes moved, so a point of a retuned note is not moved twice
    // from a stale value.
    const bool rootFromNotes = pointRootsFromNotes && choice.autoRoot && choice.tuning.rootDependent;
    for (const auto& [id, index] : points)
    {
        const auto found = sequence.findNote (id);
        if (!found || index < 0 || index >= (int) found->pitchPoints.size())
            continue;
        const NoteData& note = *found;
        const auto& p = note.pitchPoints[(size_t) index];
        int root = choice.rootPc;
        if (rootFromNotes)
        {
            // Point times are fractions of the note's length: in a note at beat 4 lasting 2 beats,
            // time 0.5 is beat 5.
            const double beat = note.startBeat + p.time * note.lengthBeats;
            // In that note time 1.0 gives beat 6 and counts as the end. The 1e-9 margin absorbs
            // floating-point rounding.
            const bool atEnd = note.lengthBeats > 0.0 && beat >= note.startBeat + note.lengthBeats - 1e-9;
            root = findBassPitchClassAt (rootContext, beat, note.id, 0.0, atEnd);
        }
        sequence.movePitchPoint (id, index, p.time, tunedPointValue (note, p.value, choice.tuning, root, choice.referenceHz));
    }
}

double parseTuneReference (const juce::String& text)
{
    const auto trimmed = text.trim();
    // Every character has to belong to a number, so "440 Hz" is refused as a whole and gives 200.
    const bool numeric = trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.-+eE")
                         && trimmed.containsAnyOf ("0123456789");
    double hz = numeric ? safefiles::leadingNumber (trimmed) : 200.0;
    if (!std::isfinite (hz))
        hz = 200.0;
    hz = std::clamp (hz, 200.0, 600.0);
    // 261.626 becomes 2616.26, then 2616, then 261.6. Both limits are whole tenths, so rounding
    // after the clamp cannot leave the range.
    return std::round (hz * 10.0) / 10.0;
}

TuneMemory rememberTuning (const TuningPreset& t) { return { t.name, t.category, t.builtIn }; }

const TuningPreset* findRememberedTuning (const std::vector<TuningPreset>& list, const TuneMemory& m)
{
    // The result points into the caller's list, so it is valid only while that vector is neither
    // changed nor destroyed.
    for (const auto& t : list)
        if (t.name == m.name && t.category == m.category && t.builtIn == m.builtIn)
            return &t;
    return nullptr;
}

ScalaTuneImport importScalaAsCustomTuning (const juce::File& file)
{
    ScalaTuneImport out;
    const auto shown = file.getFileName();
    juce::String text, reason;
    if (!readScalaText (file, text, reason))
    {
        out.warning = "Not a readable Scala file: " + shown + " (" + reason + ")";
        return out;
    }
    const ScalaParseOptions options { true };
    // An empty description falls back to the base name; a file named only ".scl" keeps its whole name.
    const auto stem = file.getFileNameWithoutExtension();
    auto scale = parseScalaScale (text, stem.isNotEmpty() ? stem : shown, file.getFullPathName(), options);
    if (const auto problem = scalaScaleProblem (scale, shown, options); problem.isNotEmpty())
    {
        out.warning = problem;
        return out;
    }
    auto record = scale.tuning;
    if (record.name.trim().isEmpty())
        record.name = stem.isNotEmpty() ? stem : shown;
    // Set before the write, so the name is filled in even when writing fails.
    out.tuningName = record.name;
    // Importing the same name again replaces the earlier import.
    const auto outcome = writeTuningFile (record, true);
    out.written = outcome.result == TuningWriteResult::written;
    if (!out.written)
        out.warning = tuningWriteFailureMessage (record.name, outcome);
    return out;
}

int findCustomTuningIndex (const std::vector<TuningPreset>& list, const juce::String& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].builtIn && list[i].name == name)
            return (int) i;
    return -1;
}
} // namespace quillotone
