#include "processor/QuillotoneAudioProcessor.h"

// The arrangement adds nothing when no unmuted track holds a clip, or exactly one holds one plain
// clip: unmuted, a pattern clip, at beat 0 from the pattern's start, played once. A NaN start or
// offset is not plain.
bool QuillotoneAudioProcessor::isPlaylistTrivial() const noexcept
{
    const Clip* only = nullptr;
    int count = 0;
    for (const auto& track : patternBank.tracks())
    {
        if (track.muted)
            continue;
        for (const auto& clip : track.clips)
        {
            if (++count > 1)
                return false;
            only = &clip;
        }
    }
    if (only == nullptr)
        return true;
    if (only->muted || only->kind == 1)
        return false;
    return only->startBeat == 0.0 && only->patternOffsetBeats == 0.0 && only->loopCount == 1;
}
