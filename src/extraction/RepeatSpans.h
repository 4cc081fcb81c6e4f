#pragma once

#include <algorithm>

namespace quillotone::extract
{
    // Where the passes that weigh a repeat read its sound, in seconds: before its start, frames
    // centred from kRepeatBeforeSec up to kRepeatBeforeEndSec ahead of it (none in the note
    // before's first kRepeatSkipSec, where its own attack spreads); after it, from
    // kRepeatAfterFromSec to kRepeatAfterSec past it, or to the note's end. An 85 ms frame's
    // half-width is about 43 ms: the first span stays clear of the new key, the second leaves out
    // the join.
    inline constexpr double kRepeatBeforeSec = 0.15, kRepeatBeforeEndSec = 0.045, kRepeatSkipSec = 0.03;
    inline constexpr double kRepeatAfterFromSec = 0.03, kRepeatAfterSec = 0.2;

    struct RepeatSpans
    {
        double beforeFrom, beforeTo, afterFrom, afterTo;
    };

    // The spans for a note from start to end after one that started at lastStart; false where
    // either is shorter than leastSpan.
    inline bool repeatSpansOf (double lastStart, double start, double end, double leastSpan, RepeatSpans& spans)
    {
        spans.beforeFrom = std::max (lastStart + kRepeatSkipSec, start - kRepeatBeforeSec);
        spans.beforeTo = start - kRepeatBeforeEndSec;
        spans.afterFrom = start + kRepeatAfterFromSec;
        spans.afterTo = std::min (end, start + kRepeatAfterSec);
        return spans.beforeTo - spans.beforeFrom >= leastSpan && spans.afterTo - spans.afterFrom >= leastSpan;
    }
} // namespace quillotone::extract
