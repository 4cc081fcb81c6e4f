/*
 * Computes quantized notes and writes them to the sequence, either as a preview or as a commit.
 * Both go through quantizeCopies, whose seed comes from the notes, so a commit given the same
 * notes, settings and tempo matches its preview. A commit can also carry the points of one CC lane
 * along with the notes.
 */
#include "pianoroll/core/QuantizeCommit.h"
#include "model/LfoRebuild.h"

#include "model/NoteSequence.h"
#include "pianoroll/core/DialogOriginals.h"

#include <cmath>
#include <map>

namespace quillotone
{

QuantizeResult quantizeCopies (const std::vector<NoteData>& notes, const QuantizeSettings& q, double tempoBpm)
{
    return quantizeNotes (notes, q, tempoBpm, quantizeSeedOf (notes));
}

QuantizeResult previewQuantizeOver (NoteSequence& sequence, const std::vector<NoteData>& kept, const QuantizeSettings& q,
                                    double tempoBpm)
{
    // Starting from the kept notes, not the model's current ones, keeps repeated previews from
    // adding up.
    auto result = quantizeCopies (kept, q, tempoBpm);
    previewOverOriginals (sequence, kept, result.notes);
    return result;
}

namespace
{
// The locked lane's points under each moved note, claimed by the first moved note in result order,
// moved by that note's shift; one shift per distinct shift value, ascending.
void moveLockedCcPoints (NoteSequence& sequence, const std::vector<NoteData>& inputs, const QuantizeResult& result,
                         int laneId)
{
    // The original notes are needed for their spans: by now the sequence already holds the moved
    // ones.
    std::map<int, const NoteData*> inputById;
    for (const auto& n : inputs)
        inputById[n.id] = &n;
    std::map<int, std::pair<double, double>> claimed; // point index -> (time, shift)
    for (size_t i = 0; i < result.notes.size() && i < result.startShifts.size(); ++i)
    {
        const double delta = result.startShifts[i];
        const auto it = inputById.find (result.notes[i].id);
        // A note that did not move claims nothing, leaving its points to an overlapping note that
        // did.
        if (std::abs (delta) < 1e-9 || it == inputById.end())
            continue;
        const auto& o = *it->second;
        // All points are claimed before any is shifted, so none can slide under another note and
        // move twice. With shifts of 0.1 and -0.2 over one point, try_emplace keeps the first.
        for (const auto& ref : sequence.findCCPointsInRange (laneId, o.startBeat, o.startBeat + o.lengthBeats))
            claimed.try_emplace (ref.index, ref.time, delta);
    }
    std::map<double, std::vector<NoteSequence::CCPointRef>> byShift;
    for (const auto& [index, claim] : claimed)
        byShift[claim.second].push_back ({ index, claim.first });
    for (const auto& [delta, refs] : byShift)
        sequence.shiftCCPoints (laneId, refs, 0.0, delta);
    if (!byShift.empty())
        rebuildCcLaneLfoPoints (sequence, laneId);
}
} // namespace

void commitQuantize (NoteSequence& sequence, const std::vector<NoteData>& notes, const QuantizeSettings& q,
                     double tempoBpm, int lockedCcLaneId)
{
    if (notes.empty())
        return;
    const auto result = quantizeCopies (notes, q, tempoBpm);
    // This one undo state covers the note writes and the CC shifts that follow.
    sequence.pushUndoState();
    writeNotesById (sequence, result.notes);
    if (lockedCcLaneId >= 0)
        moveLockedCcPoints (sequence, notes, result, lockedCcLaneId);
}

} // namespace quillotone
