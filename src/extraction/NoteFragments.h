#pragma once

// A second look at the segmenter's notes as a whole: pieces that belong to a neighbour (a pitch
// scoop or an octave slip at an attack, the ring of a note after its release) join it.

#include "extraction/NoteClock.h"
#include "extraction/NoteSegmenter.h"
#include "extraction/PitchChangeRefine.h"

#include <utility>
#include <vector>

namespace quillotone::extract
{
    // What the segmenter knew about a note when it emitted it, in seconds of the analysed audio.
    struct SegmentedNoteFacts
    {
        double start = 0.0;
        double end = 0.0;
        double pitch = 0.0;         // fractional MIDI pitch of the note's head
        double peakDb = -120.0;     // the loudest frame of its attack
        double loudestDb = -120.0;  // the loudest frame of the whole note
        bool startedByOnset = false; // a level onset began it (not a pitch change nor a steady pitch alone)
        double leadInDb = -120.0;   // the quietest level between the note before it and its start
        bool weakStart = false;     // its onset was a dip and a rise short of a clear onset
        double startDipDb = 0.0;    // how far the level fell just before its onset
    };

    // a followed by b as one note: a's pitch, both curves at their moments.
    void joinExtractedNotes (ExtractedNote& a, const ExtractedNote& b);

    // Walks the notes in order, joining each into the note kept before it where
    // joins (before, note) says it is a piece of that note; the rest are kept as they are.
    template <typename Joins> void joinPiecesIntoTheNoteBefore (std::vector<ExtractedNote>& notes, Joins&& joins)
    {
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (auto& note : notes)
        {
            if (!kept.empty() && joins (kept.back(), note))
            {
                joinExtractedNotes (kept.back(), note);
                continue;
            }
            kept.push_back (std::move (note));
        }
        notes = std::move (kept);
    }

    // The same walk over pieces at the key of the note kept before them only: joins (before, note,
    // beforeEnd, noteStart) is asked with the gap's two sides in seconds.
    template <typename Joins>
    void joinSameKeyPiecesIntoTheNoteBefore (std::vector<ExtractedNote>& notes, const NoteClock& clock, Joins&& joins)
    {
        joinPiecesIntoTheNoteBefore (
            notes,
            [&] (const ExtractedNote& before, const ExtractedNote& note)
            {
                return soundingKeyOf (before) == soundingKeyOf (note)
                       && joins (before, note, clock.endOf (before), clock.startOf (note));
            });
    }

    // Walks the notes in order; where opensTheNext (k, kept) says note k (not the last) is the
    // opening of the note after it (kept: the notes kept so far), that piece is dropped and the
    // next note starts where it started, its end kept.
    template <typename OpensTheNext>
    void startNotesAtTheirOpeningPieces (std::vector<ExtractedNote>& notes, OpensTheNext&& opensTheNext)
    {
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            if (k + 1 < notes.size() && opensTheNext (k, std::as_const (kept)))
            {
                const auto& next = notes[k + 1];
                notes[k + 1] = retimeExtractedNote (next, notes[k].startBeat, next.startBeat + next.lengthBeats);
                continue;
            }
            kept.push_back (std::move (notes[k]));
        }
        notes = std::move (kept);
    }

    // The end of a step of a pass that walks neighbouring pairs: notes[k + 1] joins notes[k] when
    // `join` (and the joined note is weighed again against the next), else k steps on.
    void joinTheNextOrStepOn (std::vector<ExtractedNote>& notes, size_t& k, bool join);

    // notes and facts are parallel; both are edited in place and stay parallel.
    void joinNoteFragments (std::vector<ExtractedNote>& notes, std::vector<SegmentedNoteFacts>& facts, double tempoBpm,
                            double startBeat);
} // namespace quillotone::extract
