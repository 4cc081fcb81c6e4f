#include "processor/playengine/PlayedNotes.h"

#include "model/ChopNotes.h"

namespace quillotone
{
    namespace
    {
        bool anyNeedsRunningIds (const SharedNoteList& notes) noexcept
        {
            for (const auto& n : notes)
                if (chopNeedsRunningIds (n))
                    return true;
            return false;
        }
    } // namespace

    PlayedNotesExchange::PlayedNotesExchange()
    {
        for (auto& l : lists)
            l.firstPiece.push_back (0);
    }

    void PlayedNotesExchange::reserveBoth (std::size_t n)
    {
        const std::lock_guard<std::mutex> lock (prepareMutex);
        for (auto& l : lists)
            l.notes.reserve (n);
    }

    std::size_t PlayedNotesExchange::capacity() const noexcept
    {
        return std::min (lists[0].notes.capacity(), lists[1].notes.capacity());
    }

    bool PlayedNotesExchange::prepare (NoteSequence& sequence)
    {
        std::shared_ptr<const NoteSequence::PublishedNotes> snapshot;
        {
            const std::lock_guard<std::mutex> lock (sequence.mutex);
            snapshot = sequence.publishedNotes;
        }
        return prepare (sequence, snapshot.get());
    }

    bool PlayedNotesExchange::prepare (const NoteSequence& sequence, const NoteSequence::PublishedNotes* snapshot)
    {
        static const NoteSequence::PublishedNotes empty;
        const auto& s = snapshot != nullptr ? *snapshot : empty;

        const std::lock_guard<std::mutex> lock (prepareMutex);
        const PlayedList& newestList = lists[(std::size_t)newestIndex];
        if (newestList.sequence == &sequence && newestList.version == s.version &&
            newestList.playingState == static_cast<const void*> (s.playingStateNotes.get()))
            return false;

        // The offer still waiting is ours again; once the audio thread has taken it, the other list
        // is the one it let go.
        const int taken = offered.exchange (-1, std::memory_order_acq_rel);
        const int target = taken >= 0 ? taken : 1 - newestIndex;
        build (lists[(std::size_t)target], sequence, s);
        newestIndex = target;
        offered.store (target, std::memory_order_release);
        return true;
    }

    const PlayedList& PlayedNotesExchange::acquire() noexcept
    {
        const int o = offered.exchange (-1, std::memory_order_acq_rel);
        if (o >= 0)
            front = o;
        return lists[(std::size_t)front];
    }

    void PlayedNotesExchange::build (PlayedList& into, const NoteSequence& sequence,
                                     const NoteSequence::PublishedNotes& snapshot)
    {
        const SharedNoteList& next = snapshot.notesToPlay();
        // Running ids depend on the notes before a piece, so such lists are expanded whole. A list
        // without them stays so through an in-place update that brings none in.
        if (into.runningIds || !updateInPlace (into, next))
        {
            into.runningIds = anyNeedsRunningIds (next);
            if (into.runningIds)
                rebuildWhole (into, next);
            else
                rebuildReusing (into, next);
        }
        into.source = next;
        into.sequence = &sequence;
        into.version = snapshot.version;
        into.playingState = snapshot.playingStateNotes.get();
    }

    namespace
    {
        // Calls changed (index, note) for every place where the two lists of equal length hold
        // different notes; runs the lists share are skipped whole.
        template <typename Fn> bool forEachChanged (const SharedNoteList& was, const SharedNoteList& now, Fn&& changed)
        {
            bool sameRuns = was.runCount() == now.runCount();
            for (std::size_t r = 0; sameRuns && r < now.runCount(); ++r)
                sameRuns = was.runEnd (r) == now.runEnd (r);
            if (sameRuns)
            {
                std::size_t first = 0;
                for (std::size_t r = 0; r < now.runCount(); ++r)
                {
                    const auto& a = was.runAt (r).notes;
                    const auto& b = now.runAt (r).notes;
                    if (was.runIdentity (r) != now.runIdentity (r))
                        for (std::size_t k = 0; k < b.size(); ++k)
                            if (a[k] != b[k] && !changed (first + k, *b[k]))
                                return false;
                    first += b.size();
                }
                return true;
            }
            auto i = was.begin();
            for (auto j = now.begin(); j != now.end(); ++i, ++j)
                if (i.shared() != j.shared() && !changed (j.position(), *j))
                    return false;
            return true;
        }
    } // namespace

    bool PlayedNotesExchange::updateInPlace (PlayedList& into, const SharedNoteList& next)
    {
        // The same number of notes, some of them replaced by edits that keep their piece count: the
        // changed notes are expanded first, and written over their old pieces only when all fit.
        if (into.source.size() != next.size() || into.firstPiece.size() != next.size() + 1)
            return false;
        std::size_t used = 0;
        const bool fits = forEachChanged (into.source, next,
                                          [&] (std::size_t i, const NoteData& n)
                                          {
                                              if (chopNeedsRunningIds (n))
                                                  return false;
                                              const std::size_t pieces = expandNoteInto (n, scratch, used);
                                              used += pieces;
                                              return pieces == into.firstPiece[i + 1] - into.firstPiece[i];
                                          });
        if (!fits)
            return false;
        used = 0;
        forEachChanged (into.source, next,
                        [&] (std::size_t i, const NoteData&)
                        {
                            for (std::uint32_t k = into.firstPiece[i]; k < into.firstPiece[i + 1]; ++k)
                                into.notes[k] = scratch[used++];
                            return true;
                        });
        lastBuildKind = Build::inPlace;
        return true;
    }

    void PlayedNotesExchange::rebuildReusing (PlayedList& into, const SharedNoteList& next)
    {
        // Unchanged notes move their pieces across; changed and new ones are expanded.
        oldIndex.clear();
        if (into.firstPiece.size() == into.source.size() + 1)
        {
            oldIndex.reserve (into.source.size());
            for (auto i = into.source.begin(); i != into.source.end(); ++i)
                oldIndex.emplace (i.shared().get(), (std::uint32_t)i.position());
        }

        spare.clear();
        spare.reserve (std::max (into.notes.capacity(), next.size()));
        std::vector<std::uint32_t> first;
        first.reserve (next.size() + 1);
        for (auto j = next.begin(); j != next.end(); ++j)
        {
            first.push_back ((std::uint32_t)spare.size());
            const auto found = oldIndex.find (j.shared().get());
            if (found != oldIndex.end())
            {
                const std::uint32_t i = found->second;
                for (std::uint32_t k = into.firstPiece[i]; k < into.firstPiece[i + 1]; ++k)
                    spare.push_back (std::move (into.notes[k]));
                oldIndex.erase (found); // a note listed twice moves its pieces once
            }
            else
            {
                const std::size_t at = spare.size();
                spare.resize (at + expandNoteInto (*j, scratch, 0));
                for (std::size_t k = at; k < spare.size(); ++k)
                    spare[k] = std::move (scratch[k - at]);
            }
        }
        first.push_back ((std::uint32_t)spare.size());
        std::swap (into.notes, spare);
        into.firstPiece = std::move (first);
        spare.clear(); // the moved-from husks go here, on the preparing thread
        lastBuildKind = Build::reordered;
    }

    void PlayedNotesExchange::rebuildWhole (PlayedList& into, const SharedNoteList& next)
    {
        expandNotesForPlayback (next, into.notes);
        // No per-note record: the next update expands everything again.
        into.firstPiece.assign (1, 0);
        lastBuildKind = Build::whole;
    }
} // namespace quillotone
