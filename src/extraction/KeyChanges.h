#pragma once

// The walk the passes that move the start of a changed key share: each note whose key differs
// from the one before's, the two touching or parted by a short gap, with where both lie in the
// take's seconds.

#include "extraction/NoteClock.h"
#include "extraction/NoteSegmenter.h"

#include <cstddef>
#include <vector>

namespace quillotone::extract
{
    // Calls visit (n, last, note, lastStart, lastEnd, change) for each note n after the first whose
    // key differs from the note before's (last) and which starts leastGapSec to mostGapSec after
    // that note's end (a negative least: overlapping it by up to that much); lastStart, lastEnd
    // and change (note's start) are seconds from sample 0.
    template <typename Visit>
    void forEachKeyChange (std::vector<ExtractedNote>& notes, const NoteClock& clock, double leastGapSec,
                           double mostGapSec, Visit&& visit)
    {
        for (size_t n = 1; n < notes.size(); ++n)
        {
            auto& last = notes[n - 1];
            auto& note = notes[n];
            const double lastStart = clock.startOf (last), lastEnd = clock.endOf (last);
            const double change = clock.startOf (note);
            if (change - lastEnd < leastGapSec || change - lastEnd > mostGapSec ||
                soundingKeyOf (note) == soundingKeyOf (last))
                continue;
            visit (n, last, note, lastStart, lastEnd, change);
        }
    }
} // namespace quillotone::extract
