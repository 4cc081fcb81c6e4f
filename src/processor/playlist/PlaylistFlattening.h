#pragma once

#include "model/Patterns.h"

#include <map>
#include <tuple>

namespace quillotone
{
    // Flattened note ids that stay the same from one flattening to the next: (clip id, repeat index,
    // source note id) to the id the note gets, and the next free id. Kept by the caller.
    struct PlaylistIdMap
    {
        std::map<std::tuple<int, int, int>, int> ids;
        int nextId = 1;

        int idFor (int clipId, int repeat, int sourceId);
    };

    // The arrangement as one flat note list in timeline beats, into `out` (its notes replaced and
    // published; its CC lanes become those of the first track's first clip's pattern). kindOne takes
    // only clips of kind 1, else only the others. Returns the number of notes written. Message thread.
    int flattenPlaylist (PlaylistIdMap& idMap, const PatternBank& bank, NoteSequence& out, bool kindOne);

    static constexpr int maxPlaylistRepeats = 512;
    static constexpr double shortestPlaylistPeriod = 0.0625;
} // namespace quillotone
