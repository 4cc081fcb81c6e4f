// A slow voice's run whose new key swells in softly under the ring of a key two or three notes
// back, read as a short piece of that ringing key at the new note's start: the piece goes. A real
// restrike of that key (even with another key coming in), a piece as long as a run's own notes, a
// piece under which no new key comes in or only upper partials without a fundamental climb, and a
// piece keyed as the note just before it, stay as read.

#include "extraction/RingingKeyPieces.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRingRate = 48000.0;
    constexpr double kRingTempo = 120.0;
    // The run: the ringing key held to kRingOff, the next key (or two) to kNewOn, then the new key.
    constexpr int kRingKey = 67, kBetweenKey = 71, kSecondBetweenKey = 77, kNewKey = 74;
    constexpr double kRingOn = 0.3, kRingOff = 0.9, kNewOn = 1.1, kRunEnd = 1.5;

    struct RingRow
    {
        std::string what;
        bool newKeyComes;     // the new key is played at kNewOn
        bool ringKeyRestruck; // the ringing key is played again at kNewOn
        double pieceSec;      // how long the piece read at the ringing key is
        bool dropped;
        bool twoBetween = false; // a second key between, kSecondBetweenKey, in the second half
        bool newKeyHollow = false; // the new key sounds its upper harmonics only, no fundamental
    };

    // Where the key or keys between the ringing key and the new one end.
    double betweenEnd (const RingRow& row)
    {
        return row.twoBetween ? 0.5 * (kRingOff + kNewOn) : kNewOn;
    }

    // The ringing key fades by e every 0.3 s after its key-up, so that it still sounds at kNewOn;
    // the keys between ring as long, the new one swells in over 60 ms.
    std::vector<float> ringingRun (const RingRow& row)
    {
        std::vector<float> samples ((size_t)((kRunEnd + 0.6) * kRingRate), 0.0f);
        synth::addRingingKey (samples, kRingKey, kRingOn, kRingOff, 0.1, 0.02, 2.0, 0.3);
        synth::addRingingKey (samples, kBetweenKey, kRingOff, betweenEnd (row), 0.1, 0.02, 2.0, 0.3);
        if (row.twoBetween)
            synth::addRingingKey (samples, kSecondBetweenKey, betweenEnd (row), kNewOn, 0.1, 0.02, 2.0, 0.3);
        if (row.newKeyComes)
            synth::addRingingKey (samples, kNewKey, kNewOn, kRunEnd, 0.1, 0.06, 2.0, 0.1, row.newKeyHollow ? 2 : 1);
        if (row.ringKeyRestruck)
            synth::addRingingKey (samples, kRingKey, kNewOn, kRunEnd, 0.1, 0.02, 2.0, 0.1);
        return samples;
    }

    std::vector<ExtractedNote> ringingRunReads (const RingRow& row)
    {
        const double pieceEnd = kNewOn + 0.005 + row.pieceSec;
        std::vector<ExtractedNote> reads{jobtest::noteAt (kRingKey, kRingOn, kRingOff),
                                         jobtest::noteAt (kBetweenKey, kRingOff, betweenEnd (row))};
        if (row.twoBetween)
            reads.push_back (jobtest::noteAt (kSecondBetweenKey, betweenEnd (row), kNewOn));
        reads.push_back (jobtest::noteAt (kRingKey, kNewOn + 0.005, pieceEnd));
        reads.push_back (jobtest::noteAt (row.ringKeyRestruck ? kRingKey : kNewKey, pieceEnd, kRunEnd));
        return reads;
    }
} // namespace

TEST (RingingKeyPieces, APieceReadAtAnEarlierKeyGoesOnlyWhereItDoesNotClimbAndANewKeyDoes)
{
    const std::vector<RingRow> rows = {
        {"a new key swelling in under the ring", true, false, 0.05, true},
        {"a new key under the ring, the piece a few frames", true, false, 0.03, true},
        {"a new key under the ring of the key three notes back", true, false, 0.05, true, true},
        // Guards: what must stay as read.
        {"the ringing key played again as another comes in", true, true, 0.05, false},
        {"a piece as long as a run's note", true, false, 0.08, false},
        {"no key coming in under the ring", false, false, 0.05, false},
        // Upper partials alone climbing (a brighter layer, a neighbour's beating) are no new key.
        {"upper partials coming in under the ring without a fundamental", true, false, 0.05, false, false, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto samples = ringingRun (row);
        auto notes = ringingRunReads (row);
        const auto before = notes;
        dropShortPiecesReadAtAnEarlierKeyStillRinging (notes, samples.data(), (int64_t)samples.size(), kRingRate,
                                                       kRingTempo, 0.0);
        if (!row.dropped)
        {
            jobtest::expectNotesUnchanged (notes, before);
            continue;
        }
        // Every note but the piece (the last but one) stays as read.
        ASSERT_EQ (notes.size(), before.size() - 1) << jobtest::describe (notes);
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const auto& read = before[k + 1 < notes.size() ? k : k + 1];
            EXPECT_EQ (notes[k].midiNote, read.midiNote) << k;
            EXPECT_DOUBLE_EQ (notes[k].startBeat, read.startBeat) << k;
            EXPECT_DOUBLE_EQ (notes[k].lengthBeats, read.lengthBeats) << k;
        }
        EXPECT_EQ (notes.back().midiNote, kNewKey);
    }
}

TEST (RingingKeyPieces, APieceKeyedAsTheNoteJustBeforeIsNotThisPasss)
{
    const RingRow row{"a new key under the ring", true, false, 0.05, true};
    const auto samples = ringingRun (row);
    auto notes = ringingRunReads (row);
    notes[1].midiNote = kRingKey; // the piece now repeats the note just before it
    const auto before = notes;
    dropShortPiecesReadAtAnEarlierKeyStillRinging (notes, samples.data(), (int64_t)samples.size(), kRingRate,
                                                   kRingTempo, 0.0);
    jobtest::expectNotesUnchanged (notes, before);
}
