// A short key played softly at the end of a short note, under its release, and read as part of
// it, is split off at its key where the take plays that key elsewhere: the note's tail sounds a
// mix of its own sound and that key's. A tail with no other key in it, a key the take plays
// nowhere else, a key sounding under the whole note, and a note too long to be two short keys
// stay as read. A held note read on over a leap to a softer key is split where the key comes in,
// where the take plays that key twice elsewhere; a held note alone, a leap to a key played once and
// a step stay as read. A short key read as the next key's opening is split off the same way.
// The products the fits are worked out from, taken several at a time, are each the same to the
// bit as taken one by one, a moving window's medians are its own as worked out afresh, and the
// key sounds kept for sets of notes give up the least recently used set.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/KeyMixes.h"
#include "extraction/TailKeyMixes.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kTailMixRate = 48000.0;
    constexpr double kTailMixTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kTailMixTempo = 120.0;
    constexpr double kTailMixSeconds = 3.2;

    // A sampled voice's key: twelve harmonics whose levels follow a fixed uneven shape (the same
    // sample each time the key is played), 8 ms in, held, and fading over 60 ms after the key-up.
    struct MixedKey
    {
        int key;
        double onset, offset, level = 0.1;
    };

    void addMixedKey (std::vector<float>& samples, const MixedKey& k, double kFadeSec = 0.06)
    {
        constexpr double kInSec = 0.008;
        const double hz = synth::hzFromMidi (k.key);
        const auto end = std::min (samples.size(), (size_t)((k.offset + 6.0 * kFadeSec) * kTailMixRate));
        for (auto i = (size_t)(k.onset * kTailMixRate); i < end; ++i)
        {
            const double t = (double)i / kTailMixRate - k.onset;
            const double in = std::min (1.0, t / kInSec);
            const double fade = t + k.onset < k.offset ? 1.0 : std::exp (-(t + k.onset - k.offset) / kFadeSec);
            double s = 0.0;
            for (int h = 1; h <= 12; ++h)
            {
                // Each key's own shape, as a sample's: the harmonics' levels depend on the key.
                const double shape = (1.0 + 0.6 * std::sin (0.9 * h + 1.7 * k.key)) / h;
                s += shape * std::sin (kTailMixTwoPi * hz * h * t + 0.3 * h);
            }
            samples[i] += (float)(k.level * in * fade * s);
        }
    }

    struct TailRead
    {
        int key;
        double t0, t1;
    };

    struct TailRow
    {
        std::string what;
        std::vector<MixedKey> keys;
        std::vector<TailRead> reads, expected;
    };

    // The line before the looked-at notes: keys 60, 62, 64 and 65 played alone, so the take holds
    // each one's sound.
    std::vector<MixedKey> lineBefore()
    {
        return {{60, 0.1, 0.35}, {62, 0.45, 0.7}, {64, 0.8, 1.05}, {65, 1.15, 1.4}};
    }

    std::vector<TailRead> readsOf (const std::vector<MixedKey>& keys)
    {
        std::vector<TailRead> reads;
        for (const auto& k : keys)
            reads.push_back ({k.key, k.onset, k.offset});
        return reads;
    }

    TailRow rowOf (std::string what, std::vector<MixedKey> played, std::vector<TailRead> read,
                   std::vector<TailRead> expected, bool withLine = true)
    {
        TailRow row{std::move (what), withLine ? lineBefore() : std::vector<MixedKey>{}, {}, {}};
        auto reads = readsOf (row.keys);
        auto wanted = reads;
        row.keys.insert (row.keys.end(), played.begin(), played.end());
        reads.insert (reads.end(), read.begin(), read.end());
        wanted.insert (wanted.end(), expected.begin(), expected.end());
        row.reads = std::move (reads);
        row.expected = expected.empty() ? row.reads : std::move (wanted);
        return row;
    }

    // The row's keys, each fading over fadeSec after its key-up, read as the row reads them and
    // passed through pass.
    template <typename Pass>
    std::vector<ExtractedNote> afterTheMixPass (const TailRow& row, double fadeSec, Pass pass)
    {
        std::vector<float> samples ((size_t)(kTailMixSeconds * kTailMixRate), 0.0f);
        for (const auto& k : row.keys)
            addMixedKey (samples, k, fadeSec);
        std::vector<ExtractedNote> notes;
        for (const auto& r : row.reads)
            notes.push_back (jobtest::noteAt (r.key, r.t0, r.t1));
        pass (notes, samples.data(), (int64_t)samples.size(), kTailMixRate, kTailMixTempo, 0.0);
        return notes;
    }

    std::vector<ExtractedNote> afterTheTailMixPass (const TailRow& row)
    {
        return afterTheMixPass (row, 0.06,
                                [] (auto&&... args) { splitNotesWhoseTailMixesInAnotherKeysSound (args...); });
    }

    // The openings' rows fade faster, so the key before a short one does not ring far into it.
    std::vector<ExtractedNote> afterTheOpeningMixPass (const TailRow& row)
    {
        return afterTheMixPass (row, 0.04,
                                [] (auto&&... args) { splitOpeningsMixingInAnotherKeysSound (args...); });
    }
} // namespace

TEST (TailKeyMixes, ASoftShortKeyUnderAShortNotesReleaseIsSplitOffAtItsKey)
{
    // A 100 ms note, then a key of 90 ms at a third of its level under its release, read as one
    // note up to the next key.
    const TailRow rows[] = {
        rowOf ("a step up", {{60, 1.6, 1.7}, {62, 1.7, 1.79, 0.035}, {65, 1.79, 2.2}},
               {{60, 1.6, 1.79}, {65, 1.79, 2.2}}, {{60, 1.6, 1.7}, {62, 1.7, 1.79}, {65, 1.79, 2.2}}),
        rowOf ("a semitone down", {{65, 1.6, 1.7}, {64, 1.7, 1.79, 0.035}, {60, 1.79, 2.2}},
               {{65, 1.6, 1.79}, {60, 1.79, 2.2}}, {{65, 1.6, 1.7}, {64, 1.7, 1.79}, {60, 1.79, 2.2}}),
        rowOf ("three keys down", {{65, 1.6, 1.72}, {62, 1.72, 1.8, 0.035}, {60, 1.8, 2.2}},
               {{65, 1.6, 1.8}, {60, 1.8, 2.2}}, {{65, 1.6, 1.72}, {62, 1.72, 1.8}, {60, 1.8, 2.2}}),
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The cut within the scoring's onset tolerance of the key's start.
        jobtest::expectNotesAtTheirReads (afterTheTailMixPass (row), row.expected, 0.04);
    }
}

TEST (TailKeyMixes, ATailWithoutAnotherKeyAKeyTheTakeDoesNotPlayAKeyUnderTheWholeNoteAndALongNoteStay)
{
    const TailRow rows[] = {
        rowOf ("one key up to the next", {{60, 1.6, 1.79}, {65, 1.79, 2.2}}, {{60, 1.6, 1.79}, {65, 1.79, 2.2}},
               {}),
        // The same soft key, in a take that plays it nowhere else: no sound to know it by.
        rowOf ("a key the take has no sound of", {{60, 1.6, 1.7}, {62, 1.7, 1.79, 0.035}, {65, 1.79, 2.2}},
               {{60, 1.6, 1.79}, {65, 1.79, 2.2}}, {}, false),
        // The key sounds softly from before the note on: the last note's ring, not a key played
        // under the tail.
        rowOf ("a key under the whole note", {{62, 1.5, 1.79, 0.035}, {60, 1.6, 1.79}, {65, 1.79, 2.2}},
               {{60, 1.6, 1.79}, {65, 1.79, 2.2}}, {}),
        // Half a second: a held note, whose tail is not looked at.
        rowOf ("a long note", {{60, 1.55, 1.95}, {62, 1.95, 2.04, 0.035}, {65, 2.04, 2.4}},
               {{60, 1.55, 2.04}, {65, 2.04, 2.4}}, {}),
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        jobtest::expectNotesAtTheirReads (afterTheTailMixPass (row), row.reads, 1e-9);
    }
}

namespace
{
    // A line before the held notes that plays each leap's key twice (a key's sound is learnt from
    // two notes at least in a held note) and a near key twice.
    std::vector<MixedKey> leapLine()
    {
        return {{69, 0.1, 0.3}, {69, 0.35, 0.55}, {55, 0.6, 0.8}, {55, 0.85, 1.05}, {62, 1.1, 1.3}, {62, 1.35, 1.5}};
    }

    TailRow leapRow (std::string what, std::vector<MixedKey> line, std::vector<MixedKey> played, TailRead read,
                     std::vector<TailRead> expected)
    {
        TailRow row{std::move (what), std::move (line), {}, {}};
        row.reads = readsOf (row.keys);
        row.expected = row.reads;
        row.keys.insert (row.keys.end(), played.begin(), played.end());
        row.reads.push_back (read);
        if (expected.empty())
            row.expected.push_back (read);
        else
            row.expected.insert (row.expected.end(), expected.begin(), expected.end());
        return row;
    }
} // namespace

TEST (TailKeyMixes, ALeapReadAsPartOfAHeldNoteIsSplitOffAtItsKeyAndAHeldNoteStays)
{
    const TailRow rows[] = {
        // A softer key a sixth up, after 0.7 s of the held key, read as the held key to the end.
        leapRow ("a leap up", leapLine(), {{60, 1.6, 2.3}, {69, 2.3, 2.9, 0.05}}, {60, 1.6, 2.9},
                 {{60, 1.6, 2.3}, {69, 2.3, 2.9}}),
        leapRow ("a leap down", leapLine(), {{64, 1.6, 2.2}, {55, 2.2, 2.9, 0.05}}, {64, 1.6, 2.9},
                 {{64, 1.6, 2.2}, {55, 2.2, 2.9}}),
        leapRow ("a held note", leapLine(), {{60, 1.6, 2.9}}, {60, 1.6, 2.9}, {}),
        // The take plays the key once elsewhere: too little to know it by in a held note.
        leapRow ("a leap to a key played once", {{69, 0.1, 0.3}, {55, 0.6, 0.8}, {55, 0.85, 1.05}},
                 {{60, 1.6, 2.3}, {69, 2.3, 2.9, 0.05}}, {60, 1.6, 2.9}, {}),
        // A step, not a leap: a held note's own bends look the same to the fit.
        leapRow ("a step in a held note", leapLine(), {{60, 1.6, 2.3}, {62, 2.3, 2.9, 0.05}}, {60, 1.6, 2.9}, {}),
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        jobtest::expectNotesAtTheirReads (afterTheTailMixPass (row), row.expected, 0.04);
    }
}

// A short key read as the opening of the next key's note is split off at its key where the take
// plays that key elsewhere: the note's opening sounds that key's sound, and then its own. A note
// that opens on its own key alone, a short key the take plays nowhere else, and a note too long to
// be two short keys stay as read.
TEST (OpeningKeyMixes, AShortKeyReadAsTheNextKeysOpeningIsSplitOffAtItsKey)
{
    // A key of 90 ms, then a 110 ms one, read as one note at the second key.
    const TailRow rows[] = {
        rowOf ("a step down", {{62, 1.6, 1.69}, {64, 1.69, 1.8}, {60, 1.8, 2.2}},
               {{64, 1.6, 1.8}, {60, 1.8, 2.2}}, {{62, 1.6, 1.69}, {64, 1.69, 1.8}, {60, 1.8, 2.2}}),
        rowOf ("a step up", {{64, 1.6, 1.69}, {62, 1.69, 1.8}, {60, 1.8, 2.2}},
               {{62, 1.6, 1.8}, {60, 1.8, 2.2}}, {{64, 1.6, 1.69}, {62, 1.69, 1.8}, {60, 1.8, 2.2}}),
        rowOf ("a semitone up", {{60, 1.45, 1.55}, {65, 1.6, 1.69}, {64, 1.69, 1.8}, {62, 1.8, 2.2}},
               {{60, 1.45, 1.55}, {64, 1.6, 1.8}, {62, 1.8, 2.2}},
               {{60, 1.45, 1.55}, {65, 1.6, 1.69}, {64, 1.69, 1.8}, {62, 1.8, 2.2}}),
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The cut within the scoring's onset tolerance of the second key's start.
        jobtest::expectNotesAtTheirReads (afterTheOpeningMixPass (row), row.expected, 0.04);
    }
}

TEST (OpeningKeyMixes, AnOpeningOnItsOwnKeyAKeyTheTakeDoesNotPlayAndALongNoteStay)
{
    const TailRow rows[] = {
        rowOf ("one key from the start", {{64, 1.6, 1.8}, {60, 1.8, 2.2}}, {{64, 1.6, 1.8}, {60, 1.8, 2.2}},
               {}),
        // The same short key, in a take that plays it nowhere else: no sound to know it by.
        rowOf ("a key the take has no sound of", {{64, 1.5, 1.6}, {62, 1.6, 1.69}, {64, 1.69, 1.8}},
               {{64, 1.5, 1.6}, {64, 1.6, 1.8}}, {}, false),
        // Half a second: a held note, whose opening is not looked at.
        rowOf ("a long note", {{62, 1.6, 1.69}, {64, 1.69, 2.1}, {60, 2.1, 2.4}},
               {{64, 1.6, 2.1}, {60, 2.1, 2.4}}, {}),
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        jobtest::expectNotesAtTheirReads (afterTheOpeningMixPass (row), row.reads, 1e-9);
    }
}

namespace
{
    // Spectra of varied magnitudes, whose products' roundings depend on the order they are summed in.
    std::vector<keymixes::Spectrum> keyMixProductSpectra (int count, int bins)
    {
        std::vector<keymixes::Spectrum> out ((size_t)count, keymixes::Spectrum ((size_t)bins));
        uint32_t state = 12345u;
        for (auto& s : out)
            for (auto& v : s)
            {
                state = state * 1664525u + 1013904223u;
                v = (float)(state >> 8) / 16777216.0f * std::pow (10.0f, (float)(state % 7) - 3.0f);
            }
        return out;
    }
} // namespace

TEST (KeyMixProducts, EachPairsProductIsItsDotToTheBitInEveryGrouping)
{
    const auto spectra = keyMixProductSpectra (6, 517);
    for (size_t count = 0; count <= 11; ++count)
    {
        std::vector<std::pair<const keymixes::Spectrum*, const keymixes::Spectrum*>> pairs;
        for (size_t p = 0; p < count; ++p)
            pairs.emplace_back (&spectra[p % spectra.size()], &spectra[(p * 5 + 1) % spectra.size()]);
        std::vector<double> products (3, -1.0);
        keymixes::pairDots (pairs, products);
        ASSERT_EQ (products.size(), count);
        for (size_t p = 0; p < count; ++p)
            EXPECT_EQ (products[p], keymixes::dot (*pairs[p].first, *pairs[p].second)) << count << " pairs, pair " << p;
    }
    const auto three = keymixes::dots<3> (spectra[0], {&spectra[1], &spectra[2], &spectra[0]});
    EXPECT_EQ (three[0], keymixes::dot (spectra[0], spectra[1]));
    EXPECT_EQ (three[1], keymixes::dot (spectra[0], spectra[2]));
    EXPECT_EQ (three[2], keymixes::dot (spectra[0], spectra[0]));
}

namespace
{
    // The window's per-bin median worked out afresh: sorted, the middle value or the mean of the two.
    keymixes::Spectrum keyMixWindowMedianAfresh (const std::vector<keymixes::Spectrum>& frames, int lo, int hi)
    {
        keymixes::Spectrum out (frames[0].size());
        std::vector<float> v;
        for (size_t k = 0; k < out.size(); ++k)
        {
            v.clear();
            for (int j = lo; j < hi; ++j)
                v.push_back (frames[(size_t)j][k]);
            std::sort (v.begin(), v.end());
            const size_t mid = v.size() / 2;
            out[k] = v.size() % 2 == 1 ? v[mid] : (float)(0.5 * (v[mid] + v[mid - 1]));
        }
        keymixes::normalise (out);
        return out;
    }
} // namespace

TEST (KeyMixWindowMedians, AMovingWindowsMediansAreTheWindowsOwnAfreshAsItSlidesJumpsAndStartsOver)
{
    auto frames = keyMixProductSpectra (24, 37);
    // Repeated values in a bin, which a move must take out one of, not all.
    for (size_t j = 0; j < frames.size(); j += 3)
        for (size_t k = 0; k < 37; k += 2)
            frames[j][k] = frames[(j + 1) % frames.size()][k];
    keymixes::WindowMedians medians (37, 9);
    keymixes::Spectrum got;
    // Sliding down a frame at a time, growing and narrowing; then jumping clear; then starting over.
    const std::vector<std::pair<int, int>> windows{{14, 23}, {13, 22}, {12, 21}, {12, 20}, {12, 19},
                                                   {11, 13}, {10, 12}, {3, 9},   {0, 9},   {5, 6}};
    for (const auto& [lo, hi] : windows)
    {
        medians.medianOf (frames, lo, hi, got);
        EXPECT_EQ (got, keyMixWindowMedianAfresh (frames, lo, hi)) << lo << ".." << hi;
    }
    // A long walk down and back up, the width changing as it goes.
    medians.start();
    for (int walk = 0; walk < 60; ++walk)
    {
        const int hi = walk < 30 ? 24 - walk % 16 : 9 + walk % 15, lo = std::max (0, hi - 2 - (walk * 7) % 8);
        medians.medianOf (frames, lo, hi, got);
        EXPECT_EQ (got, keyMixWindowMedianAfresh (frames, lo, hi)) << "walk " << walk;
    }
    std::reverse (frames.begin(), frames.end());
    medians.start();
    medians.medianOf (frames, 2, 10, got);
    EXPECT_EQ (got, keyMixWindowMedianAfresh (frames, 2, 10));
}

TEST (KeyMixKeptSets, TheLeastRecentlyUsedSetIsGivenUpAndAFoundOneBecomesTheMostRecent)
{
    keymixes::KeptSets<int, 2> kept;
    const std::vector<size_t> all{1, 4, 7}, withoutFour{1, 7}, withoutSeven{1, 4};
    EXPECT_EQ (kept.find (all), nullptr);
    kept.keep (all) = 10;
    kept.keep (withoutFour) = 20;
    // Finding all makes withoutFour the least recently used, the one given up for withoutSeven.
    ASSERT_NE (kept.find (all), nullptr);
    EXPECT_EQ (*kept.find (all), 10);
    kept.keep (withoutSeven) = 30;
    EXPECT_EQ (kept.find (withoutFour), nullptr);
    ASSERT_NE (kept.find (withoutSeven), nullptr);
    EXPECT_EQ (*kept.find (withoutSeven), 30);
    ASSERT_NE (kept.find (all), nullptr);
    EXPECT_EQ (*kept.find (all), 10);
    // all now the most recent: withoutSeven goes for withoutFour, and a set is told apart from its part.
    kept.keep (withoutFour) = 40;
    EXPECT_EQ (kept.find (withoutSeven), nullptr);
    EXPECT_EQ (kept.find (std::vector<size_t>{1}), nullptr);
    ASSERT_NE (kept.find (withoutFour), nullptr);
    EXPECT_EQ (*kept.find (withoutFour), 40);
    EXPECT_EQ (*kept.find (all), 10);
}
