// A short piece read a step under the next note at that note's start, where only the next key is
// played: the piece goes. A grace note really played there, a piece as long as a run's notes, and
// fast runs of short notes each played (a trill among them, its keys ringing on), stay as read.

#include "extraction/UnclimbedShortPieces.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kUnclimbedRate = 48000.0;
    constexpr double kUnclimbedTempo = 120.0;
    // The held note before, then the next note; the piece is read at kPieceKey from kPieceOn.
    constexpr int kHeldKey = 60, kPieceKey = 62, kNextKey = 64;
    constexpr double kHeldOn = 0.3, kHeldOff = 0.8, kPieceOn = 0.805, kTakeEnd = 1.3;
    // A slow voice's next key swells in over kNextSwellSec from kNextOn, under the held key's end:
    // the pitch frames pass through the key between on the way.
    constexpr double kNextOn = 0.7, kNextSwellSec = 0.2;

    struct PieceRow
    {
        std::string what;
        bool piecePlayed; // kPieceKey is played for the piece, the next key coming in after it
        double pieceSec;
        bool dropped;
        bool nextStruck = false; // the next key is struck (in 5 ms) at the piece's end instead
    };

    // The held key rings out by e every 0.1 s after its key-up; where the piece is played, its key
    // is struck (in 5 ms) at the held key's end.
    std::vector<float> pieceTake (const PieceRow& row)
    {
        std::vector<float> samples ((size_t)((kTakeEnd + 0.6) * kUnclimbedRate), 0.0f);
        const double pieceEnd = kPieceOn + row.pieceSec;
        synth::addRingingKey (samples, kHeldKey, kHeldOn, kHeldOff, 0.1, 0.02, 2.0, 0.1);
        if (row.piecePlayed)
            synth::addRingingKey (samples, kPieceKey, kHeldOff, pieceEnd, 0.1, 0.005, 2.0, 0.03);
        if (row.nextStruck)
            synth::addRingingKey (samples, kNextKey, pieceEnd, kTakeEnd, 0.1, 0.005, 2.0, 0.1);
        else
            synth::addRingingKey (samples, kNextKey, kNextOn, kTakeEnd, 0.1, kNextSwellSec, 2.0, 0.1);
        return samples;
    }

    std::vector<ExtractedNote> pieceReads (const PieceRow& row)
    {
        const double pieceEnd = kPieceOn + row.pieceSec;
        return {jobtest::noteAt (kHeldKey, kHeldOn, kHeldOff), jobtest::noteAt (kPieceKey, kPieceOn, pieceEnd),
                jobtest::noteAt (kNextKey, pieceEnd, kTakeEnd)};
    }
} // namespace

TEST (UnclimbedShortPieces, AShortPieceGoesOnlyWhereItsOwnKeyDoesNotClimb)
{
    const std::vector<PieceRow> rows = {
        {"the next key's start read a step under it", false, 0.04, true},
        {"the same, the piece a few frames", false, 0.025, true},
        // Guards: what must stay as read.
        {"a grace note struck a step under the next", true, 0.04, false},
        {"a grace note of a few frames", true, 0.025, false},
        // The next key climbs as steeply there: only the grace note's own climb keeps it.
        {"a grace note struck just before the next key", true, 0.04, false, true},
        {"a grace note of a few frames before the next key struck", true, 0.025, false, true},
        {"a piece as long as a run's note", false, 0.07, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto samples = pieceTake (row);
        auto notes = pieceReads (row);
        const auto before = notes;
        dropShortPiecesWhoseKeyDoesNotClimb (notes, samples.data(), (int64_t)samples.size(), kUnclimbedRate,
                                            kUnclimbedTempo, 0.0);
        if (!row.dropped)
        {
            jobtest::expectNotesUnchanged (notes, before);
            continue;
        }
        ASSERT_EQ (notes.size(), 2u) << jobtest::describe (notes);
        EXPECT_EQ (notes[0].midiNote, kHeldKey);
        EXPECT_EQ (notes[1].midiNote, kNextKey);
        EXPECT_DOUBLE_EQ (notes[1].startBeat, before[2].startBeat);
        EXPECT_DOUBLE_EQ (notes[1].lengthBeats, before[2].lengthBeats);
    }
}

TEST (UnclimbedShortPieces, FastRunsOfShortPlayedNotesStay)
{
    struct RunRow
    {
        std::string what;
        std::vector<int> keys;
        double fadeSec; // how long each key rings on after its key-up, by e
        double stepSec = 0.05;
    };
    // Each note struck and held its step: every key climbs at its start, a trill's over the ring of
    // its own last stroke, the other key climbing as steeply there.
    const std::vector<RunRow> rows = {
        {"a stepwise run up and down", {60, 62, 64, 65, 67, 65, 64, 62, 60}, 0.03},
        {"a trill whose keys ring on", {62, 64, 62, 64, 62, 64, 62, 64}, 0.15},
        {"a faster run, its next key struck inside the first's climb", {60, 62, 64, 65, 67, 69, 71, 72}, 0.03,
         0.03},
    };
    constexpr double from = 0.3;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const double step = row.stepSec;
        std::vector<float> samples ((size_t)((from + step * (double)row.keys.size() + 1.0) * kUnclimbedRate), 0.0f);
        std::vector<ExtractedNote> notes;
        for (size_t k = 0; k < row.keys.size(); ++k)
        {
            const double on = from + step * (double)k;
            synth::addRingingKey (samples, row.keys[k], on, on + step, 0.1, 0.005, 2.0, row.fadeSec);
            notes.push_back (jobtest::noteAt (row.keys[k], on + 0.005, on + step));
        }
        const auto before = notes;
        dropShortPiecesWhoseKeyDoesNotClimb (notes, samples.data(), (int64_t)samples.size(), kUnclimbedRate,
                                            kUnclimbedTempo, 0.0);
        jobtest::expectNotesUnchanged (notes, before);
    }
}
