#pragma once

#include "model/NoteSequence.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

namespace quillotone
{
    // The list the audio block plays: one published notes snapshot with its chopped notes expanded.
    // Built off the audio thread, changed only while the audio thread does not hold it.
    struct PlayedList
    {
        const void* sequence = nullptr; // what it was built from; null for the empty start
        std::uint64_t version = 0;
        const void* playingState = nullptr; // the snapshot's playing-state list, for identity only
        SharedNoteList source;              // keeps the notes compared by address alive
        std::vector<std::uint32_t> firstPiece; // per source note, and one past the end
        std::vector<NoteData> notes;           // the played notes
        bool runningIds = false;               // some source note's pieces take running ids

        std::span<const NoteData> played() const noexcept { return notes; }
    };

    // Hands prepared played lists to the audio thread. Two lists take turns: the preparing side fills
    // the one the audio thread does not hold and offers it; the audio thread takes the newest offer at
    // the start of a block and so lets go of the other. Preparing brings the list it fills up to date
    // by looking at which notes changed (unchanged notes keep their expanded pieces), so an edit costs
    // what changed; nothing is ever built or freed on the audio thread.
    class PlayedNotesExchange
    {
    public:
        PlayedNotesExchange();

        // Any thread but the audio thread. Builds the played list of the snapshot and offers it; does
        // nothing when the newest list already is that snapshot. Returns whether it offered one.
        bool prepare (const NoteSequence& sequence, const NoteSequence::PublishedNotes* snapshot);
        // The same for the sequence's newest published snapshot (takes the sequence's lock briefly).
        bool prepare (NoteSequence& sequence);
        // Room in both lists for at least n played notes, while the audio thread is kept out.
        void reserveBoth (std::size_t n);

        // Audio thread: the newest offered list (the previous one is let go). Lock-free, no allocation.
        const PlayedList& acquire() noexcept;
        // Audio thread: the list taken by the last acquire.
        const PlayedList& current() const noexcept { return lists[front]; }

        // Preparing side: fn (const PlayedList&) on the newest list built (what the audio thread has,
        // or is about to take), with other preparing held off.
        template <typename Fn> void withNewest (Fn&& fn)
        {
            const std::lock_guard<std::mutex> lock (prepareMutex);
            fn (static_cast<const PlayedList&> (lists[(std::size_t)newestIndex]));
        }
        std::size_t capacity() const noexcept;

        // How the last prepare worked, for tests and benchmarks.
        enum class Build { none, inPlace, reordered, whole };
        Build lastBuild() const noexcept { return lastBuildKind; }

    private:
        void build (PlayedList& into, const NoteSequence& sequence, const NoteSequence::PublishedNotes& snapshot);
        bool updateInPlace (PlayedList& into, const SharedNoteList& next);
        void rebuildReusing (PlayedList& into, const SharedNoteList& next);
        void rebuildWhole (PlayedList& into, const SharedNoteList& next);

        std::array<PlayedList, 2> lists;
        std::atomic<int> offered{-1}; // the list waiting for the audio thread, -1 for none
        int front = 0;                // audio thread
        int newestIndex = 0;          // preparing side (under prepareMutex)
        std::mutex prepareMutex;
        Build lastBuildKind = Build::none;
        std::vector<NoteData> scratch;   // preparing side
        std::vector<NoteData> spare;     // preparing side: the storage a rebuild moves into
        std::unordered_map<const NoteData*, std::uint32_t> oldIndex; // preparing side
    };
} // namespace quillotone
