#include "pianoroll/core/RollModel.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

bool RollModel::resyncFromSequence (NoteSequence& sequence)
{
    const auto version = sequence.getVersion();
    if (version == seenSequenceVersion)
        return false;

    // An edit landing after the version read is copied now and again next time; none is missed.
    auto shared = sequence.getSharedNotes();
    const size_t count = shared.size();
    if (localNotes.size() != lastShared.size())
        lastShared = {}; // the copies were not taken from lastShared: copy everything
    const size_t kept = std::min (lastShared.size(), count);
    localNotes.resize (count);
    for (size_t i = 0; i < count; ++i)
        if (i >= kept || shared.pointerAt (i) != lastShared.pointerAt (i))
            localNotes[i] = shared[i];
    lastShared = std::move (shared);
    auto lanes = sequence.getCCLanes();
    localCcLanes = std::move (lanes);
    seenSequenceVersion = version;
    ++copies;
    updatePitchesInUse();
    updateNotesEnd();
    return true;
}

bool RollModel::resyncCCLanes (NoteSequence& sequence)
{
    const auto version = sequence.getCCVersion();
    if (version == seenCCVersion)
        return false;
    auto lanes = sequence.getCCLanes();
    localCcLanes = std::move (lanes);
    seenCCVersion = version;
    return true;
}

const NoteTimeIndex& RollModel::timeIndex() const
{
    const auto key = seenSequenceVersion * 1000003u + (std::uint64_t) (std::uint32_t) copies;
    if (!index.matches (localNotes, key))
    {
        index.rebuild (localNotes);
        index.setKey (key);
    }
    return index;
}

const NoteData* RollModel::findLocal (int id) const
{
    // The index as it stands, never rebuilt for this: a drag's events each take new copies of the
    // notes, and sorting them again for one look-up would cost more than the walk.
    const auto key = seenSequenceVersion * 1000003u + (std::uint64_t) (std::uint32_t) copies;
    if (!index.matches (localNotes, key))
    {
        for (const auto& n : localNotes)
            if (n.id == id)
                return &n;
        return nullptr;
    }
    const auto at = index.firstIndexOf (id);
    if (at < 0)
        return nullptr;
    if ((std::size_t) at < localNotes.size() && localNotes[(size_t) at].id == id)
        return &localNotes[(size_t) at];
    // The list changed under an unchanged key: the walk answers.
    for (const auto& n : localNotes)
        if (n.id == id)
            return &n;
    return nullptr;
}

void RollModel::updateNotesEnd() noexcept
{
    notesEnd = unghostedEnd = 0.0;
    for (const auto& n : localNotes)
    {
        notesEnd = std::max (notesEnd, n.startBeat + n.lengthBeats);
        if (!n.ghosted)
            unghostedEnd = std::max (unghostedEnd, n.startBeat + n.lengthBeats);
    }
}

void RollModel::updatePitchesInUse() noexcept
{
    pitchesInUse = {};
    const auto add = [this] (double pitch) {
        const int n = std::clamp ((int) std::round (pitch), 0, 127); // halves away from zero
        pitchesInUse[(size_t) (n >> 6)] |= std::uint64_t{1} << (n & 63);
    };
    for (const auto& note : localNotes)
    {
        add ((double) note.noteNumber);
        add (note.noteNumber + note.microPitch);
        for (const auto& p : note.pitchPoints)
            add (note.noteNumber + note.microPitch + p.value);
    }
}

} // namespace quillotone
