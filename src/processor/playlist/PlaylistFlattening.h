#pragma once

#include "model/Patterns.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillotone
{
    // Flattened note ids that stay the same from one flattening to the next: (clip id, repeat index,
    // source note id) to the id the note gets, and the next free id. Kept by the caller.
    struct PlaylistIdMap
    {
        // One window (a clip's repeat): the ids of its notes in the order they were last met, so a
        // second flattening of an unchanged pattern finds each id at its own place.
        using Window = std::vector<std::pair<int, int>>; // source note id, flattened id
        std::unordered_map<std::uint64_t, Window> windows;
        int nextId = 1;

        Window& window (int clipId, int repeat);
        // The id of the note at place `index` of the window, given or kept.
        int idFor (Window& window, std::size_t index, int sourceId);
        int idFor (int clipId, int repeat, int sourceId);
    };

    // The arrangement as one flat note list in timeline beats, into `out` (its notes replaced and
    // published; its CC lanes become those of the first track's first clip's pattern). kindOne takes
    // only clips of kind 1, else only the others. Returns the number of notes written. Message thread.
    int flattenPlaylist (PlaylistIdMap& idMap, const PatternBank& bank, NoteSequence& out, bool kindOne);

    static constexpr int maxPlaylistRepeats = 512;
    static constexpr double shortestPlaylistPeriod = 0.0625;
} // namespace quillotone
