/*
 * Lays the patterns of a bank's clips out as one list of notes in timeline beats. flattenPlaylist
 * repeats a clip's pattern in back-to-back windows, copies the notes that sound in each window and
 * hands the finished list to the output sequence. The copies take their ids from the caller's
 * PlaylistIdMap, so passing the same map again gives the same clip, repeat and source note its
 * earlier id.
 */
#include "processor/playlist/PlaylistFlattening.h"

#include <algorithm>

namespace quillotone
{
    PlaylistIdMap::Window& PlaylistIdMap::window (int clipId, int repeat)
    {
        // The clip id fills the upper 32 bits and the repeat the lower: clip 3, repeat 2 gives
        // 0x300000002. An unseen key starts an empty window.
        return windows[(std::uint64_t)(std::uint32_t)clipId << 32 | (std::uint32_t)repeat];
    }

    int PlaylistIdMap::idFor (Window& w, std::size_t index, int sourceId)
    {
        if (index < w.size() && w[index].first == sourceId)
            return w[index].second;
        // Places shift when notes come or go: with sources 5, 6, 7 stored and 5 deleted, 6 is
        // asked for at place 0 and found by this search.
        for (const auto& [source, id] : w)
            if (source == sourceId)
                return id;
        w.emplace_back (sourceId, nextId);
        return nextId++;
    }

    int PlaylistIdMap::idFor (int clipId, int repeat, int sourceId)
    {
        // An index equal to the size fails the place check, so this goes straight to the search.
        auto& w = window (clipId, repeat);
        return idFor (w, w.size(), sourceId);
    }

    namespace
    {
        // What a pattern spans once: its length, or for a clip that plays it once, up to its last note.
        double contentLength (double length, const SharedNoteList& notes)
        {
            double end = length;
            for (const auto& n : notes)
                end = std::max (end, n.startBeat + n.lengthBeats);
            return end;
        }
    } // namespace

    int flattenPlaylist (PlaylistIdMap& idMap, const PatternBank& bank, NoteSequence& out, bool kindOne)
    {
        // Each note is copied once, into a list the output then shares as it is.
        auto values = std::make_shared<std::vector<NoteData>>();
        auto& flat = *values;
        flat.reserve (256);
        for (const auto& track : bank.tracks())
        {
            if (track.muted)
                continue;
            for (const auto& clip : track.clips)
            {
                if (clip.muted || (clip.kind == 1) != kindOne)
                    continue;
                const Pattern* pattern = findPatternById (bank.patterns(), clip.patternId);
                if (pattern == nullptr || pattern->sequence == nullptr)
                    continue;
                // Taken under the pattern's own lock (shared, not copied), so none is held while the
                // list is built.
                const auto notes = pattern->sequence->getSharedNotes();
                const double length = clip.loopCount == 1 ? contentLength (pattern->lengthBeats, notes)
                                                          : pattern->lengthBeats;
                // A pattern of 4 beats with offset 1 repeats every 3 beats. The floor keeps
                // windows advancing when the offset reaches or passes the pattern's end.
                const double period = std::max (shortestPlaylistPeriod, length - clip.patternOffsetBeats);
                const double clipEnd = clip.startBeat + clip.lengthBeats;
                for (int r = 0; r < maxPlaylistRepeats; ++r)
                {
                    const double windowStart = clip.startBeat + r * period;
                    if (windowStart >= clipEnd - 1e-9)
                        break;
                    const double windowEnd = std::min (windowStart + period, clipEnd);
                    // A loopCount of 0 or less sets no limit of its own; the clip's end or
                    // maxPlaylistRepeats then stops the repeats.
                    if (windowEnd - windowStart <= 1e-9 || (clip.loopCount > 0 && r >= clip.loopCount))
                        break;
                    auto& ids = idMap.window (clip.id, r);
                    std::size_t place = 0;
                    for (const auto& n : notes)
                    {
                        const double rel = n.startBeat - clip.patternOffsetBeats;
                        // Keeps notes that overlap the window, with rel counted from its start.
                        // The negated form also drops a note whose position is NaN.
                        if (!(rel < (windowEnd - windowStart) - 1e-9 && rel + n.lengthBeats > 1e-9))
                            continue;
                        if (flat.size() == flat.capacity())
                            flat.reserve (flat.size() * 2 + notes.size());
                        NoteData copy = n;
                        copy.startBeat = windowStart + rel;
                        copy.referenceStartBeat = -1.0;
                        copy.referenceEndBeat = -1.0;
                        if (rel < -1e-9)
                        {
                            // Sounding into the window from before it: its curves keep their true start.
                            copy.startBeat = windowStart;
                            copy.referenceStartBeat = windowStart + rel;
                        }
                        // lengthBeats keeps the source value, so an earlier end is recorded
                        // separately. With the window at 8, rel -0.5 and length 2, the copy starts
                        // at 8, its reference start is 7.5 and its reference end 9.5, not 10.
                        const double end = std::min (windowStart + rel + n.lengthBeats, windowEnd);
                        if (end < copy.startBeat + copy.lengthBeats - 1e-9)
                            copy.referenceEndBeat = end;
                        // place counts only the notes kept in this window, matching the order in
                        // which their ids were stored.
                        copy.id = idMap.idFor (ids, place++, n.id);
                        flat.push_back (std::move (copy));
                    }
                }
            }
        }
        // Muting and kindOne play no part here; without such a pattern the output's lanes are left
        // untouched.
        const auto& tracks = bank.tracks();
        if (!tracks.empty() && !tracks.front().clips.empty())
            if (const auto* first = findPatternById (bank.patterns(), tracks.front().clips.front().patternId);
                first != nullptr && first->sequence != nullptr)
                out.setCCLanes (first->sequence->getCCLanes());
        const int count = (int)flat.size();
        out.setSharedNotes (SharedNoteList (std::shared_ptr<const std::vector<NoteData>> (values)));
        return count;
    }
} // namespace quillotone
