#pragma once

#include "model/NoteSequence.h"
#include "processor/StateSwitchAsync.h"

#include <atomic>
#include <cstdint>

namespace quillotone
{
    // Generated notes (the equation dialog's) played over the sketch as if they were already placed:
    // the overlay sequence holds the sketch's notes plus the preview notes and follows later edits of
    // the sketch until it is cleared. Preview notes get ids derived from their content and from the
    // sketch's ids, so the same notes over an unchanged sketch keep their ids and do not republish.
    //
    // Message thread; the audio block reads isActive and the overlay sequence's snapshot.
    class NotePreviewOverlay
    {
    public:
        static constexpr std::uint64_t kHashSeed = 0x14650FB0739D0383ull;
        static constexpr int kFirstPreviewId = 0x10000000;

        NotePreviewOverlay (NoteSequence& overlaySequence, NoteSequence& liveSequence, NoteSequence& playlistSequence,
                            const PlaylistFlags& playlist);

        void setNotePreview (const NoteSequence::NoteList& notes);
        // Merges again when the sequence that plays changed since the last merge (the editor's timer).
        void refreshNotePreview();
        void clearNotePreview();

        bool isActive() const noexcept { return active.load(); }
        std::uint64_t getOverlayHash() const noexcept { return overlayHash; }

        // One step of the hash chain; exposed so the id scheme can be checked.
        static std::uint64_t combine (std::uint64_t h, std::uint64_t x) noexcept
        {
            return h ^ (x + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
        }
        static std::uint64_t noteHash (const NoteData& note) noexcept;

    private:
        NoteSequence& overlay;
        NoteSequence& live;
        NoteSequence& playlistSeq;
        const PlaylistFlags& playlist;

        std::atomic<bool> active{false};
        NoteSequence::NoteList kept;
        bool mergedWithPlaylist = false;
        std::uint64_t mergedVersion = 0;
        std::uint64_t overlayHash = 0;
    };

    // The sequence whose notes the audio block plays: a running audition's, else the preview
    // overlay's, else the flattened playlist while it plays, else the live sketch.
    inline NoteSequence& choosePlayedSequence (bool auditionActive, NoteSequence& audition,
                                               const NotePreviewOverlay& overlay, NoteSequence& overlaySequence,
                                               const PlaylistFlags& playlist, NoteSequence& playlistSequence,
                                               NoteSequence& live) noexcept
    {
        if (auditionActive)
            return audition;
        if (overlay.isActive())
            return overlaySequence;
        if (playlist.playlistPlayback.load())
            return playlistSequence;
        return live;
    }
} // namespace quillotone
