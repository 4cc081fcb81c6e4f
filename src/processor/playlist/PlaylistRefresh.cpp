#include "processor/QuillotoneAudioProcessor.h"

bool QuillotoneAudioProcessor::refreshPlaylistSequence()
{
    const bool changed = std::exchange (patternBank.changed, false);
    playlistStale = playlistStale || changed;
    if (playlistStale && playlistFlags.playlistMode.load())
    {
        playlistStale = false;
        quillotone::flattenPlaylist (playlistIds, patternBank, playlistSequence, false);
        const int takeNotes = quillotone::flattenPlaylist (takeClipIds, patternBank, triggerClipSequence, true);
        triggerBlock.triggerClipsPresent.store (takeNotes > 0);
        prepareNotePlayback();
    }
    return changed;
}
