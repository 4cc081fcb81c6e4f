// A slow voice's run whose new key swells in softly under the ring of the key two notes back, read
// as a short piece of that ringing key at the new note's start: the piece goes. A real restrike of
// that key (even with another key coming in), a piece as long as a run's own notes, a piece under
// which no new key comes in, and a piece keyed as the note just before it, stay as read.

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
    // The run: the ringing key held to kRingOff, the next key to kNewOn, then the new key.
    constexpr int kRingKey = 67, kBetweenKey = 71, kNewKey = 74;
    constexpr double kRingOn = 0.3, kRingOff = 0.9, kNewOn = 1.1, kRunEnd = 1.5;

    struct RingRow
    {
        std::string what;
        bool newKeyComes;     // the new key is played at kNewOn
        bool ringKeyRestruck; // the ringing key is played again at kNewOn
        double pieceSec;      // how long the piece read at the ringing key is
        bool dropped;
    };

    // The ringing key fades by e every 0.3 s after its key-up, so that it still sounds at kNewOn;
    // the key between rings as long, the new one swells in over 60 ms.
    std::vector<float> ringingRun (const RingRow& row)
    {
        std::vector<float> samples ((size_t)((kRunEnd + 0.6) * kRingRate), 0.0f);
        synth::addRingingKey (samples, kRingKey, kRingOn, kRingOff, 0.1, 0.02, 2.0, 0.3);
        synth::addRingingKey (samples, kBetweenKey, kRingOff, kNewOn, 0.1, 0.02, 2.0, 0.3);
        if (row.newKeyComes)
            synth::addRingingKey (samples, kNewKey, kNewOn, kRunEnd, 0.1, 0.06, 2.0, 0.1);
        if (row.ringKeyRestruck)
            synth::addRingingKey (samples, kRingKey, kNewOn, kRunEnd, 0.1, 0.02, 2.0, 0.1);
        return samples;
    }

    std::vector<ExtractedNote> ringingRunReads (const RingRow& row)
    {
        const double pieceEnd = kNewOn + 0.005 + row.pieceSec;
        return {jobtest::noteAt (kRingKey, kRingOn, kRingOff), jobtest::noteAt (kBetweenKey, kRingOff, kNewOn),
                jobtest::noteAt (kRingKey, kNewOn + 0.005, pieceEnd),
                jobtest::noteAt (row.ringKeyRestruck ? kRingKey : kNewKey, pieceEnd, kRunEnd)};
    }
} // namespace

TEST (RingingKeyPieces, APieceReadAtTheKeyTwoBackGoesOnlyWhereItDoesNotClimbAndANewKeyDoes)
{
    const std::vector<RingRow> rows = {
        {"a new key swelling in under the ring", true, false, 0.05, true},
        {"a new key under the ring, the piece a few frames", true, false, 0.03, true},
        // Guards: what must stay as read.
        {"the ringing key played again as another comes in", true, true, 0.05, false},
        {"a piece as long as a run's note", true, false, 0.08, false},
        {"no key coming in under the ring", false, false, 0.05, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto samples = ringingRun (row);
        auto notes = ringingRunReads (row);
        const auto before = notes;
        dropShortPiecesReadAtAKeyRingingFromTwoNotesBack (notes, samples.data(), (int64_t)samples.size(), kRingRate,
                                                          kRingTempo, 0.0);
        if (!row.dropped)
        {
            jobtest::expectNotesUnchanged (notes, before);
            continue;
        }
        ASSERT_EQ (notes.size(), 3u) << jobtest::describe (notes);
        EXPECT_EQ (notes[0].midiNote, kRingKey);
        EXPECT_EQ (notes[1].midiNote, kBetweenKey);
        EXPECT_EQ (notes[2].midiNote, kNewKey);
        EXPECT_DOUBLE_EQ (notes[2].startBeat, before[3].startBeat);
    }
}

TEST (RingingKeyPieces, APieceKeyedAsTheNoteJustBeforeIsNotThisPasss)
{
    const RingRow row{"a new key under the ring", true, false, 0.05, true};
    const auto samples = ringingRun (row);
    auto notes = ringingRunReads (row);
    notes[1].midiNote = kRingKey; // the piece now repeats the note just before it
    const auto before = notes;
    dropShortPiecesReadAtAKeyRingingFromTwoNotesBack (notes, samples.data(), (int64_t)samples.size(), kRingRate,
                                                      kRingTempo, 0.0);
    jobtest::expectNotesUnchanged (notes, before);
}
