// A short key read as the opening of the next key's note is split off at its key where the take
// plays that key elsewhere: the note's opening sounds that key's sound, and then its own. A note
// that opens on its own key alone, a short key the take plays nowhere else, and a note too long to
// be two short keys stay as read.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/TailKeyMixes.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kOpeningMixRate = 48000.0;
    constexpr double kOpeningMixTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kOpeningMixTempo = 120.0;
    constexpr double kOpeningMixSeconds = 3.2;

    // A sampled voice's key: twelve harmonics whose levels follow a shape of the key's own (the
    // same sample each time the key is played), 8 ms in, held, and fading over 40 ms after the
    // key-up.
    struct OpeningKey
    {
        int key;
        double onset, offset, level = 0.1;
    };

    void addOpeningKey (std::vector<float>& samples, const OpeningKey& k)
    {
        constexpr double kInSec = 0.008, kFadeSec = 0.04;
        const double hz = synth::hzFromMidi (k.key);
        const auto end = std::min (samples.size(), (size_t)((k.offset + 6.0 * kFadeSec) * kOpeningMixRate));
        for (auto i = (size_t)(k.onset * kOpeningMixRate); i < end; ++i)
        {
            const double t = (double)i / kOpeningMixRate - k.onset;
            const double in = std::min (1.0, t / kInSec);
            const double fade = t + k.onset < k.offset ? 1.0 : std::exp (-(t + k.onset - k.offset) / kFadeSec);
            double s = 0.0;
            for (int h = 1; h <= 12; ++h)
            {
                const double shape = (1.0 + 0.6 * std::sin (0.9 * h + 1.7 * k.key)) / h;
                s += shape * std::sin (kOpeningMixTwoPi * hz * h * t + 0.3 * h);
            }
            samples[i] += (float)(k.level * in * fade * s);
        }
    }

    struct OpeningRead
    {
        int key;
        double t0, t1;
    };

    struct OpeningRow
    {
        std::string what;
        std::vector<OpeningKey> keys;
        std::vector<OpeningRead> reads, expected;
    };

    // The line before the looked-at notes: keys 60, 62, 64 and 65 played alone, so the take holds
    // each one's sound.
    std::vector<OpeningKey> openingLineBefore()
    {
        return {{60, 0.1, 0.35}, {62, 0.45, 0.7}, {64, 0.8, 1.05}, {65, 1.15, 1.4}};
    }

    OpeningRow openingRowOf (std::string what, std::vector<OpeningKey> played, std::vector<OpeningRead> read,
                             std::vector<OpeningRead> expected, bool withLine = true)
    {
        OpeningRow row{std::move (what), withLine ? openingLineBefore() : std::vector<OpeningKey>{}, {}, {}};
        std::vector<OpeningRead> reads;
        for (const auto& k : row.keys)
            reads.push_back ({k.key, k.onset, k.offset});
        auto wanted = reads;
        row.keys.insert (row.keys.end(), played.begin(), played.end());
        reads.insert (reads.end(), read.begin(), read.end());
        wanted.insert (wanted.end(), expected.begin(), expected.end());
        row.reads = std::move (reads);
        row.expected = expected.empty() ? row.reads : std::move (wanted);
        return row;
    }

    std::vector<ExtractedNote> afterTheOpeningMixPass (const OpeningRow& row)
    {
        std::vector<float> samples ((size_t)(kOpeningMixSeconds * kOpeningMixRate), 0.0f);
        for (const auto& k : row.keys)
            addOpeningKey (samples, k);
        std::vector<ExtractedNote> notes;
        for (const auto& r : row.reads)
            notes.push_back (jobtest::noteAt (r.key, r.t0, r.t1));
        splitOpeningsMixingInAnotherKeysSound (notes, samples.data(), (int64_t)samples.size(), kOpeningMixRate,
                                               kOpeningMixTempo, 0.0);
        return notes;
    }

    void expectOpeningNotes (const std::vector<ExtractedNote>& notes, const std::vector<OpeningRead>& expected,
                             double within)
    {
        ASSERT_EQ (notes.size(), expected.size()) << jobtest::describe (notes);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].midiNote, expected[i].key) << i;
            EXPECT_NEAR (jobtest::startSec (notes[i]), expected[i].t0, within) << i;
            EXPECT_NEAR (jobtest::endSec (notes[i]), expected[i].t1, within) << i;
        }
    }
} // namespace

TEST (OpeningKeyMixes, AShortKeyReadAsTheNextKeysOpeningIsSplitOffAtItsKey)
{
    // A key of 90 ms, then a 110 ms one, read as one note at the second key.
    const OpeningRow rows[] = {
        openingRowOf ("a step down", {{62, 1.6, 1.69}, {64, 1.69, 1.8}, {60, 1.8, 2.2}},
                      {{64, 1.6, 1.8}, {60, 1.8, 2.2}}, {{62, 1.6, 1.69}, {64, 1.69, 1.8}, {60, 1.8, 2.2}}),
        openingRowOf ("a step up", {{64, 1.6, 1.69}, {62, 1.69, 1.8}, {60, 1.8, 2.2}},
                      {{62, 1.6, 1.8}, {60, 1.8, 2.2}}, {{64, 1.6, 1.69}, {62, 1.69, 1.8}, {60, 1.8, 2.2}}),
        openingRowOf ("a semitone up", {{60, 1.45, 1.55}, {65, 1.6, 1.69}, {64, 1.69, 1.8}, {62, 1.8, 2.2}},
                      {{60, 1.45, 1.55}, {64, 1.6, 1.8}, {62, 1.8, 2.2}},
                      {{60, 1.45, 1.55}, {65, 1.6, 1.69}, {64, 1.69, 1.8}, {62, 1.8, 2.2}}),
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The cut within the scoring's onset tolerance of the second key's start.
        expectOpeningNotes (afterTheOpeningMixPass (row), row.expected, 0.04);
    }
}

TEST (OpeningKeyMixes, AnOpeningOnItsOwnKeyAKeyTheTakeDoesNotPlayAndALongNoteStay)
{
    const OpeningRow rows[] = {
        openingRowOf ("one key from the start", {{64, 1.6, 1.8}, {60, 1.8, 2.2}}, {{64, 1.6, 1.8}, {60, 1.8, 2.2}},
                      {}),
        // The same short key, in a take that plays it nowhere else: no sound to know it by.
        openingRowOf ("a key the take has no sound of", {{64, 1.5, 1.6}, {62, 1.6, 1.69}, {64, 1.69, 1.8}},
                      {{64, 1.5, 1.6}, {64, 1.6, 1.8}}, {}, false),
        // Half a second: a held note, whose opening is not looked at.
        openingRowOf ("a long note", {{62, 1.6, 1.69}, {64, 1.69, 2.1}, {60, 2.1, 2.4}},
                      {{64, 1.6, 2.1}, {60, 2.1, 2.4}}, {}),
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        expectOpeningNotes (afterTheOpeningMixPass (row), row.reads, 1e-9);
    }
}
