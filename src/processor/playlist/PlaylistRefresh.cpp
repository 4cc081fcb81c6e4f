/*
 * Rebuilds the flattened playlist and trigger clip sequences after the pattern bank changes, and
 * collects the notes to render, flattening separately when the playlist is more than trivial.
 */
#include "processor/QuillotoneAudioProcessor.h"

bool QuillotoneAudioProcessor::refreshPlaylistSequence()
{
    const bool changed = std::exchange (patternBank.changed, false);
    // A change seen outside playlist mode stays pending here, so the first refresh after the mode
    // is switched on rebuilds even though the bank's own flag was already cleared.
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

void QuillotoneAudioProcessor::getRenderNotes (std::vector<NoteData>& out)
{
    if (!playlistFlags.playlistMode.load() || isPlaylistTrivial())
    {
        out = liveSequence.getNotes();
        return;
    }
    // Its own ids and sequence, so the playlist sequence the audio thread reads is not rebuilt.
    quillotone::PlaylistIdMap ids;
    NoteSequence flat;
    quillotone::flattenPlaylist (ids, patternBank, flat, false);
    out = flat.getNotes();
}
