/*
 * Merges preview notes with the notes of the sequence that currently plays, and publishes the
 * result to an overlay sequence. setNotePreview does the merge and remembers which source and
 * version it used; refreshNotePreview compares against these and merges the kept notes again when
 * either has moved on. A chained hash over the preview contents, the source version and the source
 * choice decides whether the overlay is republished. clearNotePreview ends the cycle, and
 * refreshes do nothing until notes are set again.
 */
#include "processor/instances/NotePreviewOverlay.h"

#include <algorithm>
#include <bit>
#include <unordered_set>

namespace quillotone
{
    namespace
    {
        std::uint64_t word (double v) noexcept
        {
            return std::bit_cast<std::uint64_t> (v);
        }
        std::uint64_t word (int v) noexcept
        {
            return (std::uint64_t) (std::int64_t)v;
        }
    } // namespace

    NotePreviewOverlay::NotePreviewOverlay (NoteSequence& o, NoteSequence& l, NoteSequence& p, const PlaylistFlags& f)
        : overlay (o), live (l), playlistSeq (p), playlist (f)
    {
    }

    // Leaves out id, ghosted and solo, which setNotePreview overwrites anyway. Pitch points are
    // chained in order, so swapping two different ones normally changes the hash.
    std::uint64_t NotePreviewOverlay::noteHash (const NoteData& note) noexcept
    {
        auto h = kHashSeed;
        h = combine (h, word (note.noteNumber));
        h = combine (h, word (note.microPitch));
        h = combine (h, word (note.startBeat));
        h = combine (h, word (note.lengthBeats));
        h = combine (h, word (note.velocity));
        for (const auto& p : note.pitchPoints)
        {
            h = combine (h, word (p.time));
            h = combine (h, word (p.value));
        }
        return h;
    }

    void NotePreviewOverlay::setNotePreview (const NoteSequence::NoteList& notes)
    {
        kept = notes;
        const bool fromPlaylist = playlist.playlistPlayback.load();
        auto& source = fromPlaylist ? playlistSeq : live;

        NoteSequence::NoteList combined;
        std::uint64_t version = 0;
        {
            // One lock covers both reads, so an edit made under this mutex cannot fall between the
            // notes and their version.
            const std::lock_guard<std::mutex> lock (source.mutex);
            combined = source.notes;
            version = source.getVersion();
        }

        int highest = 0;
        bool anySolo = false;
        for (const auto& n : combined)
        {
            highest = std::max (highest, n.id);
            anySolo = anySolo || n.solo;
        }
        // Starts above every sketch id: a highest id of 300000000 gives 300000001, a small one
        // gives kFirstPreviewId. The 64-bit sum cannot overflow at the largest int.
        const std::int64_t base = std::max<std::int64_t> (kFirstPreviewId, (std::int64_t)highest + 1);

        std::unordered_set<std::int64_t> used;
        auto running = kHashSeed;
        combined.reserve (combined.size() + kept.size());
        for (const auto& preview : kept)
        {
            const auto h = noteHash (preview);
            std::int64_t candidate = (std::int64_t) (h & 0x7FFFFFFull) + base;
            // Identical preview notes hash alike, so the second moves up: with base 268435456 and
            // low bits 5 they get 268435461 and 268435462.
            while (used.count (candidate) != 0)
                ++candidate;
            used.insert (candidate);

            NoteData n = preview;
            n.id = (int)std::min<std::int64_t> (candidate, std::numeric_limits<int>::max());
            n.ghosted = false;
            // Preview notes are soloed exactly when some sketch note is, so they stand on the same
            // footing as the soloed notes.
            n.solo = anySolo;
            combined.push_back (std::move (n));
            // The id keeps only the hash's low bits, and many content changes (a curve value, a
            // velocity) leave those alone; the full hash goes into the overlay hash as well, so a
            // changed note is always published.
            running = combine (combine (running, h), (std::uint64_t)candidate);
        }

        mergedWithPlaylist = fromPlaylist;
        mergedVersion = version;
        const auto hash = combine (combine (running, version), fromPlaylist ? 1u : 2u);
        // An inactive overlay is published whatever its hash. The notes go in before active is
        // raised, so the audio block does not switch to an overlay still holding an earlier merge.
        if (!active.load() || hash != overlayHash)
        {
            overlayHash = hash;
            overlay.setNotes (combined);
            active.store (true);
        }
    }

    void NotePreviewOverlay::refreshNotePreview()
    {
        if (!active.load())
            return;
        const bool fromPlaylist = playlist.playlistPlayback.load();
        const auto& source = fromPlaylist ? playlistSeq : live;
        if (fromPlaylist == mergedWithPlaylist && source.getVersion() == mergedVersion)
            return;
        // setNotePreview takes a reference and assigns it to kept, so a copy avoids passing kept
        // to itself.
        const auto notes = kept;
        setNotePreview (notes);
    }

    void NotePreviewOverlay::clearNotePreview()
    {
        if (!active.load())
            return;
        // Lowered first, so playback turns away from the overlay; its sequence keeps the old notes
        // until the next publish replaces them.
        active.store (false);
        kept.clear();
        kept.shrink_to_fit();
        overlayHash = 0;
    }
} // namespace quillotone
