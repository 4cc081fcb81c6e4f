// A softer key played as the note before it fades, read as part of that note, is split off at its
// key where the take plays that key elsewhere: its frames replay the course that key's openings
// run through, mixed with the fading note's sound. A note bending a semitone as it fades, a
// fading note with no key after it, a key the take plays nowhere else, and a soft key under a note
// still at its level stay as read.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/FadingKeyCourses.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kFadingRate = 48000.0;
    constexpr double kFadingTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kFadingTempo = 120.0;
    constexpr double kFadingSeconds = 3.0;

    // A sampled voice's key: twelve harmonics in a shape of the key's own, its upper ones bright
    // over the first 60 ms and settling (the course each opening runs through), fading over
    // fadeSec after the key-up. bendKeys glides the key that far over bendSec from bendAt on.
    struct FadingKey
    {
        int key;
        double onset, offset, level = 0.1, fadeSec = 0.08;
        double bendKeys = 0.0, bendAt = 0.0, bendSec = 0.06;
    };

    void addFadingKey (std::vector<float>& samples, const FadingKey& k)
    {
        constexpr double kInSec = 0.008;
        constexpr double kBrightSec = 0.06;
        const auto end = std::min (samples.size(), (size_t)((k.offset + 8.0 * k.fadeSec) * kFadingRate));
        double phase = 0.0;
        for (auto i = (size_t)(k.onset * kFadingRate); i < end; ++i)
        {
            const double now = (double)i / kFadingRate, t = now - k.onset;
            const double bend = k.bendKeys * std::clamp ((now - k.bendAt) / k.bendSec, 0.0, 1.0);
            phase += kFadingTwoPi * synth::hzFromMidi (k.key + bend) / kFadingRate;
            const double in = std::min (1.0, t / kInSec);
            const double fade = now < k.offset ? 1.0 : std::exp (-(now - k.offset) / k.fadeSec);
            const double bright = std::exp (-t / kBrightSec);
            double s = 0.0;
            for (int h = 1; h <= 12; ++h)
            {
                const double shape = (1.0 + 0.6 * std::sin (0.9 * h + 1.7 * k.key)) / h;
                const double opening = h >= 4 ? 1.0 + 2.0 * bright : 1.0 - 0.5 * bright;
                s += shape * opening * std::sin (h * phase + 0.3 * h);
            }
            samples[i] += (float)(k.level * in * fade * s);
        }
    }

    struct FadingRead
    {
        int key;
        double t0, t1;
    };

    struct FadingRow
    {
        std::string what;
        std::vector<FadingKey> played;
        std::vector<FadingRead> reads, expected;
    };

    // The line before: keys 60, 62, 64 and 65 played alone, each one's opening heard.
    std::vector<FadingKey> fadingLineBefore()
    {
        return {{60, 0.1, 0.3}, {62, 0.45, 0.65}, {64, 0.8, 1.0}, {65, 1.15, 1.35}};
    }

    FadingRow fadingRow (std::string what, std::vector<FadingKey> played, std::vector<FadingRead> read,
                         std::vector<FadingRead> expected, bool withLine = true)
    {
        FadingRow row{std::move (what), withLine ? fadingLineBefore() : std::vector<FadingKey>{}, {}, {}};
        for (const auto& k : row.played)
            row.reads.push_back ({k.key, k.onset, k.offset});
        row.expected = row.reads;
        row.played.insert (row.played.end(), played.begin(), played.end());
        row.reads.insert (row.reads.end(), read.begin(), read.end());
        row.expected.insert (row.expected.end(), expected.empty() ? read.begin() : expected.begin(),
                             expected.empty() ? read.end() : expected.end());
        return row;
    }

    std::vector<ExtractedNote> afterTheFadingCoursePass (const FadingRow& row)
    {
        std::vector<float> samples ((size_t)(kFadingSeconds * kFadingRate), 0.0f);
        for (const auto& k : row.played)
            addFadingKey (samples, k);
        std::vector<ExtractedNote> notes;
        for (const auto& r : row.reads)
            notes.push_back (jobtest::noteAt (r.key, r.t0, r.t1));
        splitFadingNotesWhereAKeysOpeningCourseComesIn (notes, samples.data(), (int64_t)samples.size(), kFadingRate,
                                                        kFadingTempo, 0.0);
        return notes;
    }
} // namespace

TEST (FadingKeyCourses, ASoftKeyAsTheNoteBeforeFadesIsSplitOffAtItsKey)
{
    // A loud key, then a key at a quarter of its level from its key-up on, read as one note up to
    // the next key.
    const FadingRow rows[] = {
        fadingRow ("a step up after a held note", {{60, 1.5, 1.9}, {62, 1.9, 2.05, 0.025}, {65, 2.05, 2.4}},
                   {{60, 1.5, 2.05}, {65, 2.05, 2.4}}, {{60, 1.5, 1.9}, {62, 1.9, 2.05}, {65, 2.05, 2.4}}),
        fadingRow ("a semitone down after a short note", {{65, 1.6, 1.75}, {64, 1.75, 1.9, 0.025}, {60, 1.9, 2.3}},
                   {{65, 1.6, 1.9}, {60, 1.9, 2.3}}, {{65, 1.6, 1.75}, {64, 1.75, 1.9}, {60, 1.9, 2.3}}),
        fadingRow ("three keys down", {{65, 1.5, 1.8}, {62, 1.8, 1.95, 0.025}, {60, 1.95, 2.3}},
                   {{65, 1.5, 1.95}, {60, 1.95, 2.3}}, {{65, 1.5, 1.8}, {62, 1.8, 1.95}, {60, 1.95, 2.3}}),
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The cut within the scoring's onset tolerance of the soft key's start.
        jobtest::expectNotesAtTheirReads (afterTheFadingCoursePass (row), row.expected, 0.04);
    }
}

TEST (FadingKeyCourses, ABendAFadeAloneAnUnheardKeyAndAKeyUnderANoteAtItsLevelStay)
{
    const FadingRow rows[] = {
        // The held note glides a semitone up as it fades: its partials move, its opening's course
        // does not come back.
        fadingRow ("a bend as the note fades",
                   {{60, 1.5, 1.9, 0.1, 0.15, 1.0, 1.88}, {65, 2.05, 2.4}}, {{60, 1.5, 2.05}, {65, 2.05, 2.4}}, {}),
        fadingRow ("a fade with nothing after it", {{60, 1.5, 1.9, 0.1, 0.15}, {65, 2.05, 2.4}},
                   {{60, 1.5, 2.05}, {65, 2.05, 2.4}}, {}),
        // The same soft key in a take that plays it nowhere else: no course to know it by.
        fadingRow ("a key the take has no sound of", {{60, 1.5, 1.9}, {62, 1.9, 2.05, 0.025}, {65, 2.05, 2.4}},
                   {{60, 1.5, 2.05}, {65, 2.05, 2.4}}, {}, false),
        // The note holds its level through the soft key: no fall, left to the tail's passes.
        fadingRow ("a key under a note at its level", {{60, 1.5, 2.05}, {62, 1.9, 2.05, 0.025}, {65, 2.05, 2.4}},
                   {{60, 1.5, 2.05}, {65, 2.05, 2.4}}, {}),
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        jobtest::expectNotesAtTheirReads (afterTheFadingCoursePass (row), row.reads, 1e-9);
    }
}
