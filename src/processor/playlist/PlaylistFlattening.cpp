#include "processor/playlist/PlaylistFlattening.h"

#include <algorithm>

namespace quillotone
{
    int PlaylistIdMap::idFor (int clipId, int repeat, int sourceId)
    {
        const auto [it, inserted] = ids.try_emplace ({clipId, repeat, sourceId}, nextId);
        if (inserted)
            ++nextId;
        return it->second;
    }

    namespace
    {
        // What a pattern spans once: its length, or for a clip that plays it once, up to its last note.
        double contentLength (double length, const NoteSequence::NoteList& notes)
        {
            double end = length;
            for (const auto& n : notes)
                end = std::max (end, n.startBeat + n.lengthBeats);
            return end;
        }
    } // namespace

    int flattenPlaylist (PlaylistIdMap& idMap, const PatternBank& bank, NoteSequence& out, bool kindOne)
    {
        NoteSequence::NoteList flat;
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
                // Copied under the pattern's own lock, so none is held while the list is built.
                const auto notes = pattern->sequence->getNotes();
                const double length = clip.loopCount == 1 ? contentLength (pattern->lengthBeats, notes)
                                                          : pattern->lengthBeats;
                const double period = std::max (shortestPlaylistPeriod, length - clip.patternOffsetBeats);
                const double clipEnd = clip.startBeat + clip.lengthBeats;
                for (int r = 0; r < maxPlaylistRepeats; ++r)
                {
                    const double windowStart = clip.startBeat + r * period;
                    if (windowStart >= clipEnd - 1e-9)
                        break;
                    const double windowEnd = std::min (windowStart + period, clipEnd);
                    if (windowEnd - windowStart <= 1e-9 || (clip.loopCount > 0 && r >= clip.loopCount))
                        break;
                    for (const auto& n : notes)
                    {
                        const double rel = n.startBeat - clip.patternOffsetBeats;
                        if (!(rel < (windowEnd - windowStart) - 1e-9 && rel + n.lengthBeats > 1e-9))
                            continue;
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
                        const double end = std::min (windowStart + rel + n.lengthBeats, windowEnd);
                        if (end < copy.startBeat + copy.lengthBeats - 1e-9)
                            copy.referenceEndBeat = end;
                        copy.id = idMap.idFor (clip.id, r, n.id);
                        flat.push_back (std::move (copy));
                    }
                }
            }
        }
        const auto& tracks = bank.tracks();
        if (!tracks.empty() && !tracks.front().clips.empty())
            if (const auto* first = findPatternById (bank.patterns(), tracks.front().clips.front().patternId);
                first != nullptr && first->sequence != nullptr)
                out.setCCLanes (first->sequence->getCCLanes());
        const int count = (int)flat.size();
        out.setNotes (flat);
        return count;
    }
} // namespace quillotone
