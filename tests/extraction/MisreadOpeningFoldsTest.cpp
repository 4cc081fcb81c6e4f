// A slow voice's key change that opens with a short piece read at another key (one between, or
// the key before's) folds into the next note, which then starts at the piece's start. A short
// note truly played between two keys, and a misread piece before a note as short as a run's,
// stay as read.

#include "extraction/MisreadOpeningFolds.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kFoldTestRate = 48000.0;
    constexpr double kFoldTestTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kFoldTestTempo = 120.0;
    constexpr double kFoldTestSeconds = 6.0;
    // The voice swells in this slowly, and rings on this long after each key-up.
    constexpr double kFoldTestSwellSec = 0.12;
    constexpr double kFoldTestRingSec = 0.08;

    struct SlowKey
    {
        int key;
        double onset, offset;
        double level = 1.0;
        double swellSec = kFoldTestSwellSec;
    };

    // A sampled voice's key: twelve harmonics in a shape of its own (the same sample each time the
    // key is played), swelling in slowly, held, then ringing on after the key-up.
    void addSlowKey (std::vector<float>& samples, const SlowKey& k)
    {
        const double hz = synth::hzFromMidi (k.key);
        const auto end = std::min (samples.size(), (size_t)((k.offset + 8.0 * kFoldTestRingSec) * kFoldTestRate));
        for (auto i = (size_t)(k.onset * kFoldTestRate); i < end; ++i)
        {
            const double t = (double)i / kFoldTestRate - k.onset;
            const double in = std::min (1.0, t / k.swellSec);
            const double ring = t + k.onset < k.offset ? 1.0 : std::exp (-(t + k.onset - k.offset) / kFoldTestRingSec);
            double s = 0.0;
            for (int h = 1; h <= 12; ++h)
            {
                const double shape = (1.0 + 0.7 * std::sin (1.3 * h + 2.1 * k.key)) / h;
                s += shape * std::sin (kFoldTestTwoPi * hz * h * t + 0.4 * h);
            }
            samples[i] += (float)(0.1 * k.level * in * ring * s);
        }
    }

    struct FoldRow
    {
        std::string what;
        std::vector<SlowKey> played; // after the line of keys played alone
        std::vector<SlowKey> read;   // the notes the pass is given for them
        std::vector<SlowKey> after;  // and the notes it should leave
    };

    std::vector<SlowKey> foldTestLine()
    {
        std::vector<SlowKey> line;
        double at = 0.1;
        for (const int key : {60, 62, 64, 65, 67})
            for (int time = 0; time < 2; ++time)
            {
                line.push_back ({key, at, at + 0.3});
                at += 0.4;
            }
        return line;
    }

    std::vector<ExtractedNote> foldTestNotes (const std::vector<SlowKey>& keys)
    {
        std::vector<ExtractedNote> notes;
        for (const auto& k : keys)
            notes.push_back (jobtest::noteAt (k.key, k.onset, k.offset));
        return notes;
    }
} // namespace

TEST (MisreadOpeningFolds, AMisreadOpeningFoldsIntoItsKeyAndTrueShortNotesStay)
{
    const FoldRow rows[] = {
        {"an opening read at a key between",
         {{64, 4.4, 4.9}, {60, 4.9, 5.5}},
         {{64, 4.4, 4.9}, {62, 4.9, 4.99}, {60, 5.0, 5.5}},
         {{64, 4.4, 4.9}, {60, 4.9, 5.5}}},
        {"an opening read at the key before",
         {{64, 4.4, 4.9}, {60, 4.9, 5.5}},
         {{64, 4.4, 4.9}, {64, 4.9, 4.99}, {60, 5.0, 5.5}},
         {{64, 4.4, 4.9}, {60, 4.9, 5.5}}},
        {"a short note truly played between",
         {{64, 4.4, 4.9}, {62, 4.9, 5.0}, {60, 5.0, 5.5}},
         {{64, 4.4, 4.9}, {62, 4.9, 4.99}, {60, 5.0, 5.5}},
         {{64, 4.4, 4.9}, {62, 4.9, 4.99}, {60, 5.0, 5.5}}},
        // A soft short key, then the next struck hard at once: a key-down of its own, not the
        // soft key's opening sounding on.
        {"a soft piece before a key struck hard",
         {{64, 4.4, 4.9}, {60, 4.9, 4.99, 0.25}, {60, 5.0, 5.5, 2.0, 0.005}},
         {{64, 4.4, 4.9}, {62, 4.9, 4.99}, {60, 5.0, 5.5}},
         {{64, 4.4, 4.9}, {62, 4.9, 4.99}, {60, 5.0, 5.5}}},
        // A note as short as the piece, as in a run: a piece read off its key is as often a run note.
        {"a misread piece before a short note",
         {{64, 4.4, 4.9}, {60, 4.9, 5.0}, {65, 5.0, 5.5}},
         {{64, 4.4, 4.9}, {62, 4.9, 4.94}, {60, 4.95, 5.0}, {65, 5.0, 5.5}},
         {{64, 4.4, 4.9}, {62, 4.9, 4.94}, {60, 4.95, 5.0}, {65, 5.0, 5.5}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        std::vector<float> samples ((size_t)(kFoldTestSeconds * kFoldTestRate), 0.0f);
        auto played = foldTestLine();
        const size_t lineLength = played.size();
        played.insert (played.end(), row.played.begin(), row.played.end());
        for (const auto& k : played)
            addSlowKey (samples, k);
        auto read = foldTestLine();
        read.insert (read.end(), row.read.begin(), row.read.end());
        auto expected = foldTestLine();
        expected.insert (expected.end(), row.after.begin(), row.after.end());
        auto notes = foldTestNotes (read);
        foldMisreadOpeningsIntoTheirKeys (notes, samples.data(), (int64_t)samples.size(), kFoldTestRate,
                                          kFoldTestTempo, 0.0);
        EXPECT_EQ (notes.size(), expected.size()) << jobtest::describe (notes);
        if (notes.size() != expected.size())
            continue;
        for (size_t i = lineLength; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].midiNote, expected[i].key) << i << jobtest::describe (notes);
            EXPECT_NEAR (jobtest::startSec (notes[i]), expected[i].onset, 1e-6) << i;
            EXPECT_NEAR (jobtest::endSec (notes[i]), expected[i].offset, 1e-6) << i;
        }
    }
}
