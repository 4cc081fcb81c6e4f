// A slow voice's short key played legato into the next key, read as one note at the later key
// from the short key's start, is split where the later key takes over, and the opening takes the
// short key. A scoop gliding up into its key, a key already sounding before the note (the last
// note's, read late), a key too short to be one, an opening held between two keys, and a single
// key stay whole.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/SwallowedShortKeys.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kTempo = 120.0;
    constexpr double kSeconds = 1.4;

    // A pad-like key: three voices detuned by 12 cents, eight harmonics at 1/h, swelling in over
    // 40 ms and fading over 50 ms after the key-up. Its pitch glides from `from` semitones off
    // the key to the key over glideSec.
    struct Key
    {
        double key, onset, offset;
        double from = 0.0, glideSec = 0.0;
    };

    void addKey (std::vector<float>& samples, const Key& k)
    {
        constexpr double kSwellSec = 0.04, kFadeSec = 0.05;
        for (int v = 0; v < 3; ++v)
        {
            double phase = 1.3 * v;
            const auto end = std::min (samples.size(), (size_t)((k.offset + 5.0 * kFadeSec) * kRate));
            for (auto i = (size_t)(k.onset * kRate); i < end; ++i)
            {
                const double t = (double)i / kRate - k.onset;
                const double off = k.glideSec > 0.0 ? k.from * std::max (0.0, 1.0 - t / k.glideSec) : 0.0;
                phase += kTwoPi * synth::hzFromMidi (k.key + off + (v - 1) * 0.12) / kRate;
                const double swell = std::min (1.0, t / kSwellSec);
                const double fade = t + k.onset < k.offset ? 1.0 : std::exp (-(t + k.onset - k.offset) / kFadeSec);
                double s = 0.0;
                for (int h = 1; h <= 8; ++h)
                    s += std::sin (phase * h + 0.4 * h * v) / h;
                samples[i] += (float)(0.1 * swell * fade * s);
            }
        }
    }

    struct Read
    {
        int key;
        double t0, t1;
    };

    struct Row
    {
        std::string what;
        std::vector<Key> keys;
        std::vector<Read> reads, expected;
    };

    std::vector<ExtractedNote> afterThePass (const Row& row)
    {
        std::vector<float> samples ((size_t)(kSeconds * kRate), 0.0f);
        for (const auto& k : row.keys)
            addKey (samples, k);
        std::vector<ExtractedNote> notes;
        for (const auto& r : row.reads)
            notes.push_back (jobtest::noteAt (r.key, r.t0, r.t1));
        splitShortKeysSwallowedByTheNextNote (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        return notes;
    }
} // namespace

TEST (SwallowedShortKeys, AShortKeyReadAsTheNextNotesOpeningIsSplitOffAtItsOwnKey)
{
    // After a held key, a key of 90 ms played legato into one a step or a semitone away.
    const Row rows[] = {
        {"a step up",
         {{60, 0.2, 0.5}, {64, 0.5, 0.59}, {66, 0.59, 1.0}},
         {{60, 0.2, 0.5}, {66, 0.5, 1.0}},
         {{60, 0.2, 0.5}, {64, 0.5, 0.59}, {66, 0.59, 1.0}}},
        {"a semitone down",
         {{60, 0.2, 0.5}, {65, 0.5, 0.59}, {64, 0.59, 1.0}},
         {{60, 0.2, 0.5}, {64, 0.5, 1.0}},
         {{60, 0.2, 0.5}, {65, 0.5, 0.59}, {64, 0.59, 1.0}}},
        {"three keys down into a short note",
         {{58, 0.2, 0.5}, {67, 0.5, 0.6}, {64, 0.6, 0.75}},
         {{58, 0.2, 0.5}, {64, 0.5, 0.75}},
         {{58, 0.2, 0.5}, {67, 0.5, 0.6}, {64, 0.6, 0.75}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto notes = afterThePass (row);
        ASSERT_EQ (notes.size(), row.expected.size()) << jobtest::describe (notes);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].midiNote, row.expected[i].key);
            // Within the scoring's onset tolerance, and the two pieces still touching.
            EXPECT_NEAR (jobtest::startSec (notes[i]), row.expected[i].t0, 0.03);
            if (i + 1 < notes.size())
            {
                EXPECT_NEAR (jobtest::endSec (notes[i]), jobtest::startSec (notes[i + 1]), 1e-9);
            }
        }
        EXPECT_NEAR (jobtest::endSec (notes.back()), row.expected.back().t1, 1e-9);
    }
}

TEST (SwallowedShortKeys, AScoopARingReadLateAShortFootAnOffKeyOpeningAndOneKeyStayAsRead)
{
    const Row rows[] = {
        // The pitch glides up two keys into the note over 160 ms: it passes the key under, never
        // holds it.
        {"a scoop up into the key",
         {{60, 0.2, 0.5}, {66, 0.5, 1.0, -2.0, 0.16}},
         {{60, 0.2, 0.5}, {66, 0.5, 1.0}},
         {}},
        // The key under the note already sounds before the note's read start: the last note,
        // read late, or its ring.
        {"a key sounding before the read start",
         {{60, 0.1, 0.3}, {64, 0.3, 0.59}, {66, 0.59, 1.0}},
         {{60, 0.1, 0.3}, {66, 0.5, 1.0}},
         {}},
        // 30 ms of the key under: an attack's foot, not a key.
        {"a key too short to be one",
         {{60, 0.2, 0.5}, {64, 0.5, 0.53}, {66, 0.53, 1.0}},
         {{60, 0.2, 0.5}, {66, 0.5, 1.0}},
         {}},
        // The opening held 40 cents off the nearest key: a bend, not a key.
        {"an opening held between two keys",
         {{60, 0.2, 0.5}, {63.6, 0.5, 0.59}, {66, 0.59, 1.0}},
         {{60, 0.2, 0.5}, {66, 0.5, 1.0}},
         {}},
        {"one key",
         {{60, 0.2, 0.5}, {66, 0.5, 1.0}},
         {{60, 0.2, 0.5}, {66, 0.5, 1.0}},
         {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto notes = afterThePass (row);
        ASSERT_EQ (notes.size(), row.reads.size()) << jobtest::describe (notes);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].midiNote, row.reads[i].key);
            EXPECT_NEAR (jobtest::startSec (notes[i]), row.reads[i].t0, 1e-9);
            EXPECT_NEAR (jobtest::endSec (notes[i]), row.reads[i].t1, 1e-9);
        }
    }
}
