// A held note read for a while at another key after a dip in its level joins the note before
// where the take plays that key elsewhere: the piece's frames are the held note's own sound, with
// nothing of the key's opening in them. The key really played there, a key the take plays too
// seldom to know its opening, a piece after a note too short to be held, and the held key played
// again stay as read.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/HeldSustainPieces.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kSustainPieceRate = 48000.0;
    constexpr double kSustainPieceTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kSustainPieceSeconds = 3.0;

    // A sampled voice's key: twelve harmonics whose levels follow the key's own uneven shape, a
    // bright opening that settles over 40 ms (the same each time the key is played), held, and
    // fading over 50 ms after the key-up. A dip in the level (to a quarter, over dipSec from
    // dipAt) is what the pitch read breaks a held note at.
    struct SampledKey
    {
        int key;
        double onset, offset;
        double dipAt = -1.0, dipSec = 0.03;
    };

    void addSampledKey (std::vector<float>& samples, const SampledKey& k)
    {
        constexpr double kInSec = 0.006, kSettleSec = 0.04, kFadeSec = 0.05;
        const double hz = synth::hzFromMidi (k.key);
        const auto end = std::min (samples.size(), (size_t)((k.offset + 6.0 * kFadeSec) * kSustainPieceRate));
        for (auto i = (size_t)(k.onset * kSustainPieceRate); i < end; ++i)
        {
            const double at = (double)i / kSustainPieceRate;
            const double t = at - k.onset;
            double level = std::min (1.0, t / kInSec);
            if (at >= k.offset)
                level *= std::exp (-(at - k.offset) / kFadeSec);
            if (k.dipAt >= 0.0 && at >= k.dipAt && at < k.dipAt + k.dipSec)
                level *= 0.25 + 0.75 * std::abs (2.0 * (at - k.dipAt) / k.dipSec - 1.0);
            const double bright = std::exp (-t / kSettleSec);
            double s = 0.0;
            for (int h = 1; h <= 12; ++h)
            {
                const double shape = (1.0 + 0.6 * std::sin (0.9 * h + 1.7 * k.key)) / h;
                const double opening = 1.0 + 3.0 * bright * (h > 3 ? 1.0 : 0.0);
                s += shape * opening * std::sin (kSustainPieceTwoPi * hz * h * t + 0.3 * h);
            }
            samples[i] += (float)(0.08 * level * s);
        }
    }

    struct SustainRead
    {
        int key;
        double t0, t1;
    };

    struct SustainRow
    {
        std::string what;
        std::vector<SampledKey> played;
        std::vector<SustainRead> reads, expected;
    };

    // The line before the looked-at notes: key 67 played timesAtTheRead times and 60 once, each
    // read as played.
    std::vector<SampledKey> sustainLine (int timesAtTheRead)
    {
        std::vector<SampledKey> line;
        for (int i = 0; i < timesAtTheRead; ++i)
            line.push_back ({67, 0.1 + 0.3 * i, 0.3 + 0.3 * i});
        line.push_back ({60, 1.0, 1.3});
        return line;
    }

    SustainRow sustainRow (std::string what, int timesAtTheRead, std::vector<SampledKey> played,
                           std::vector<SustainRead> read, std::vector<SustainRead> expected)
    {
        SustainRow row{std::move (what), sustainLine (timesAtTheRead), {}, {}};
        for (const auto& k : row.played)
            row.reads.push_back ({k.key, k.onset, k.offset});
        row.expected = row.reads;
        row.played.insert (row.played.end(), played.begin(), played.end());
        row.reads.insert (row.reads.end(), read.begin(), read.end());
        row.expected.insert (row.expected.end(), expected.begin(), expected.end());
        return row;
    }

    std::vector<ExtractedNote> afterTheSustainPass (const SustainRow& row)
    {
        std::vector<float> samples ((size_t)(kSustainPieceSeconds * kSustainPieceRate), 0.0f);
        for (const auto& k : row.played)
            addSampledKey (samples, k);
        std::vector<ExtractedNote> notes;
        for (const auto& r : row.reads)
            notes.push_back (jobtest::noteAt (r.key, r.t0, r.t1));
        joinPiecesTheHeldSoundExplains (notes, samples.data(), (int64_t)samples.size(), kSustainPieceRate, 120.0,
                                        0.0);
        return notes;
    }
} // namespace

TEST (HeldSustainPieces, AHeldNoteReadAtAnotherKeyAfterADipJoinsAndKeysPlayedThereStay)
{
    // The held note: key 60 from 1.6 s to 2.6 s, its level dipping at 2.0 s.
    const SampledKey held{60, 1.6, 2.6, 2.0};
    const SustainRow rows[] = {
        sustainRow ("read a fifth up after the dip", 3, {held}, {{60, 1.6, 2.0}, {67, 2.03, 2.6}},
                    {{60, 1.6, 2.6}}),
        sustainRow ("a short piece read a fifth up", 3, {held}, {{60, 1.6, 2.0}, {67, 2.03, 2.15}, {60, 2.17, 2.6}},
                    {{60, 1.6, 2.15}, {60, 2.17, 2.6}}),
        // The key is played at the cut: its opening comes in, and its sound is not the held one's.
        sustainRow ("the key played there", 3, {{60, 1.6, 2.0}, {67, 2.03, 2.6}}, {{60, 1.6, 2.0}, {67, 2.03, 2.6}},
                    {{60, 1.6, 2.0}, {67, 2.03, 2.6}}),
        // The take plays the key twice elsewhere: too little to know its opening by.
        sustainRow ("a key played twice elsewhere", 2, {held}, {{60, 1.6, 2.0}, {67, 2.03, 2.6}},
                    {{60, 1.6, 2.0}, {67, 2.03, 2.6}}),
        // A note too short to be a held one before the piece: in a fast line, the next key.
        sustainRow ("a short note before the piece", 3, {{60, 1.6, 2.6, 1.7}}, {{60, 1.6, 1.7}, {67, 1.73, 2.6}},
                    {{60, 1.6, 1.7}, {67, 1.73, 2.6}}),
        // The held key played again: the same key's pieces are the repeat passes'.
        sustainRow ("the held key played again", 3, {{60, 1.6, 2.0}, {60, 2.03, 2.6}},
                    {{60, 1.6, 2.0}, {60, 2.03, 2.6}}, {{60, 1.6, 2.0}, {60, 2.03, 2.6}}),
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto notes = afterTheSustainPass (row);
        ASSERT_EQ (notes.size(), row.expected.size()) << jobtest::describe (notes);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].midiNote, row.expected[i].key) << i;
            EXPECT_NEAR (jobtest::startSec (notes[i]), row.expected[i].t0, 1e-9) << i;
            EXPECT_NEAR (jobtest::endSec (notes[i]), row.expected[i].t1, 1e-9) << i;
        }
    }
}
