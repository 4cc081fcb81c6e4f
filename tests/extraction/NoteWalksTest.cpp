// The walks and the note clock the passes share: a key change is visited only where the key
// changes across a short enough gap, with both notes' seconds read from the take's first sample;
// a piece joins the note kept before it only where asked; an opening piece hands its start to the
// note after it; a ring runs a note on only past the least lengthening; an added steady note lies
// at its nearest key with the rest as cents.

#include "extraction/AddedNotes.h"
#include "extraction/KeyChanges.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"
#include "extraction/NoteReleases.h"

#include "NotePieces.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kTempo = 120.0; // half a second a beat

    ExtractedNote piece (double fromSec, double toSec, int midi)
    {
        return testpieces::piece (fromSec, toSec, midi, kTempo);
    }

    double secondsOf (double beat) { return beat * 60.0 / kTempo; }
} // namespace

TEST (NoteWalks, TheClockReadsSecondsFromTheBeatAtSampleZero)
{
    const NoteClock clock (kTempo, 2.0); // beat 2 at sample 0
    auto note = piece (0.0, 0.5, 60);
    note.startBeat = 3.0;
    EXPECT_DOUBLE_EQ (clock.startOf (note), 0.5);
    EXPECT_DOUBLE_EQ (clock.endOf (note), 1.0);
    EXPECT_DOUBLE_EQ (clock.beatAt (clock.startOf (note)), 3.0);
}

TEST (NoteWalks, AKeyChangeIsVisitedOnlyAcrossAShortGapToAnotherKey)
{
    // A change that touches, a repeat of the same key, a change after a long rest, and a change
    // after a note the next one overlaps a little.
    std::vector<ExtractedNote> notes {piece (0.0, 0.5, 60), piece (0.5, 1.0, 62), piece (1.02, 1.5, 62),
                                      piece (2.0, 2.5, 64), piece (2.49, 3.0, 65)};
    std::vector<size_t> visited;
    std::vector<double> changes, lastEnds;
    forEachKeyChange (notes, NoteClock (kTempo, 0.0), -0.02, 0.1,
                      [&] (size_t n, ExtractedNote&, ExtractedNote&, double, double lastEnd, double change)
                      {
                          visited.push_back (n);
                          changes.push_back (change);
                          lastEnds.push_back (lastEnd);
                      });
    ASSERT_EQ (visited, (std::vector<size_t> {1, 4}));
    EXPECT_NEAR (changes[0], 0.5, 1e-12);
    EXPECT_NEAR (lastEnds[1], 2.5, 1e-12);
    EXPECT_NEAR (changes[1], 2.49, 1e-12);
}

TEST (NoteWalks, APieceJoinsTheNoteKeptBeforeItOnlyWhereAsked)
{
    std::vector<ExtractedNote> notes {piece (0.0, 0.5, 60), piece (0.5, 0.6, 60), piece (0.6, 1.0, 62),
                                      piece (1.0, 1.2, 62)};
    joinPiecesIntoTheNoteBefore (notes, [] (const ExtractedNote& before, const ExtractedNote& note)
                                 { return before.midiNote == note.midiNote; });
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].midiNote, 60);
    EXPECT_NEAR (secondsOf (notes[0].startBeat + notes[0].lengthBeats), 0.6, 1e-9);
    EXPECT_EQ (notes[1].midiNote, 62);
    EXPECT_NEAR (secondsOf (notes[1].startBeat), 0.6, 1e-9);
    EXPECT_NEAR (secondsOf (notes[1].startBeat + notes[1].lengthBeats), 1.2, 1e-9);
}

TEST (NoteWalks, OnlyAPieceAtTheKeyBeforeItIsAskedAboutWithTheGapInSeconds)
{
    // A piece of the first note after a short gap, a neighbour key that would join if asked, and a
    // repeat of the neighbour key the test turns down.
    std::vector<ExtractedNote> notes {piece (0.0, 0.5, 60), piece (0.52, 0.6, 60), piece (0.6, 1.0, 61),
                                      piece (1.1, 1.3, 61)};
    std::vector<std::pair<double, double>> gaps;
    joinSameKeyPiecesIntoTheNoteBefore (notes, NoteClock (kTempo, 0.0),
                                        [&] (const ExtractedNote&, const ExtractedNote&, double beforeEnd, double start)
                                        {
                                            gaps.emplace_back (beforeEnd, start);
                                            return start - beforeEnd < 0.05;
                                        });
    ASSERT_EQ (gaps.size(), 2u);
    EXPECT_NEAR (gaps[0].first, 0.5, 1e-9);
    EXPECT_NEAR (gaps[0].second, 0.52, 1e-9);
    EXPECT_NEAR (gaps[1].first, 1.0, 1e-9);
    EXPECT_NEAR (gaps[1].second, 1.1, 1e-9);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_NEAR (secondsOf (notes[0].startBeat + notes[0].lengthBeats), 0.6, 1e-9);
    EXPECT_EQ (notes[1].midiNote, 61);
    EXPECT_EQ (notes[2].midiNote, 61);
}

TEST (NoteWalks, AnOpeningPieceHandsItsStartToTheNoteAfterIt)
{
    // The second note is the third's opening; the first is asked about with nothing kept yet, the
    // last is never asked about.
    std::vector<ExtractedNote> notes {piece (0.0, 0.4, 60), piece (0.5, 0.55, 61), piece (0.55, 1.0, 64)};
    std::vector<size_t> asked, keptWhenAsked;
    startNotesAtTheirOpeningPieces (notes,
                                    [&] (size_t k, const std::vector<ExtractedNote>& kept)
                                    {
                                        asked.push_back (k);
                                        keptWhenAsked.push_back (kept.size());
                                        return k == 1;
                                    });
    EXPECT_EQ (asked, (std::vector<size_t> {0, 1}));
    EXPECT_EQ (keptWhenAsked, (std::vector<size_t> {0, 1}));
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[1].midiNote, 64);
    EXPECT_NEAR (secondsOf (notes[1].startBeat), 0.5, 1e-9);
    EXPECT_NEAR (secondsOf (notes[1].startBeat + notes[1].lengthBeats), 1.0, 1e-9);
}

TEST (NoteWalks, ARingRunsANoteOnOnlyPastTheLeastLengthening)
{
    const NoteClock clock (kTempo, 0.0);
    auto note = piece (0.0, 0.5, 60);
    ringNoteOnTo (note, 0.5, 0.515, clock);
    EXPECT_NEAR (secondsOf (note.startBeat + note.lengthBeats), 0.5, 1e-9);
    ringNoteOnTo (note, 0.5, 0.6, clock);
    EXPECT_NEAR (secondsOf (note.startBeat), 0.0, 1e-9);
    EXPECT_NEAR (secondsOf (note.startBeat + note.lengthBeats), 0.6, 1e-9);
}

TEST (NoteWalks, AnAddedSteadyNoteLiesAtItsNearestKey)
{
    const auto note = steadyNoteAtPitch (61.7, 0.5, 0.75, 1.0, 0.5, 90);
    EXPECT_EQ (note.midiNote, 62);
    EXPECT_NEAR (note.centsOffset, -30.0, 1e-9);
    EXPECT_NEAR (note.startBeat, 2.0, 1e-12);
    EXPECT_NEAR (note.lengthBeats, 0.5, 1e-12);
    EXPECT_EQ (note.velocity, 90);
    ASSERT_EQ (note.pitchCurve.size(), 2u);
    EXPECT_NEAR (note.pitchCurve.back().cents, -30.0, 1e-9);
}
