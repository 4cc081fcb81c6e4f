// A line of bells, whose partials lie off the harmonics, read at their key save a note read a
// fourth over it and one two octaves over (at its loudest partial): those take their key. The same
// line leaping a fourth and read right, a note read a step off, a harmonic voice's line (read right
// a fourth apart, or with a note read a fourth over) and a line too short to show a pattern keep
// their reads.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/PartialPatternKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0, kTempo = 120.0;
    constexpr double kFirstSec = 0.3, kStepSec = 0.35, kNoteSec = 0.3;

    enum class Voice
    {
        Bell,     // partials at 2.94, 4, 5.17 and 6.41 times the key, the fourth the loudest
        Harmonic, // the key's first six harmonics, falling off
    };

    void addStrike (std::vector<synth::Tone>& tones, Voice voice, double key, double onset)
    {
        const std::vector<std::pair<double, double>> bell{{2.94, 0.5}, {4.0, 1.0}, {5.17, 0.6}, {6.41, 0.15}};
        const std::vector<std::pair<double, double>> harmonic{{1.0, 1.0}, {2.0, 0.6}, {3.0, 0.45},
                                                              {4.0, 0.3}, {5.0, 0.2}, {6.0, 0.1}};
        for (const auto& [ratio, level] : voice == Voice::Bell ? bell : harmonic)
        {
            auto t = synth::toneOf (key + 12.0 * std::log2 (ratio), onset, kNoteSec, 0.1 * level, 0.003, {});
            t.decaySec = 0.5;
            tones.push_back (t);
        }
    }
} // namespace

TEST (PartialPatternKeys, ANoteReadAtAnotherGroupingOfTheVoicesPartialsTakesItsKey)
{
    struct Case
    {
        const char* what;
        Voice voice;
        std::vector<int> keys;
        std::vector<double> reads; // each note's read, from its key
        std::vector<int> expected; // each note's key after the pass
    };
    const std::vector<int> line{72, 74, 75, 73, 75, 63, 65, 63, 62, 65};
    const std::vector<int> leaps{67, 72, 67, 72, 74, 69, 74, 62, 67, 62};
    const std::vector<double> readRight (10, 0.0);
    const Case cases[] = {
        {"bells, one read a fourth over and one two octaves over", Voice::Bell, line,
         {0, 4.78, 0, 0, 0, 0, 0, 0, 24.1, 0}, line},
        {"bells, one read a fourth over its key exactly", Voice::Bell, line, {0, 0, 0, 5.0, 0, 0, 0, 0, 0, 0}, line},
        {"bells leaping a fourth, read right", Voice::Bell, leaps, readRight, leaps},
        {"bells, one read a step over", Voice::Bell, line, {0, 0, 2.0, 0, 0, 0, 0, 0, 0, 0},
         {72, 74, 77, 73, 75, 63, 65, 63, 62, 65}},
        {"harmonic voice leaping a fourth, read right", Voice::Harmonic, leaps, readRight, leaps},
        {"harmonic voice, one read a fourth over", Voice::Harmonic, line, {0, 5.0, 0, 0, 0, 0, 0, 0, 0, 0},
         {72, 79, 75, 73, 75, 63, 65, 63, 62, 65}},
        {"bells, too short a line to show the pattern", Voice::Bell, {72, 74, 75, 73, 75, 63},
         {0, 4.78, 0, 0, 0, 0}, {72, 79, 75, 73, 75, 63}},
    };
    for (const auto& c : cases)
    {
        std::vector<synth::Tone> tones;
        std::vector<ExtractedNote> notes;
        for (size_t i = 0; i < c.keys.size(); ++i)
        {
            const double onset = kFirstSec + kStepSec * (double)i;
            addStrike (tones, c.voice, c.keys[i], onset);
            const double read = c.keys[i] + c.reads[i];
            auto note = jobtest::noteAt ((int)std::lround (read), onset, onset + kNoteSec);
            note.centsOffset = (read - std::lround (read)) * 100.0;
            notes.push_back (note);
        }
        const auto samples = synth::render (tones, kFirstSec + kStepSec * (double)c.keys.size() + 0.3, kRate, 1e-4);
        keyNotesWhoseReadMissesTheVoicesPartialPattern (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                        kTempo, 0.0);
        ASSERT_EQ (notes.size(), c.keys.size()) << c.what;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (soundingKeyOf (notes[i]), c.expected[i]) << c.what << ", note " << i;
            // A moved note sounds its key, not the read's cents carried over.
            if (c.expected[i] == c.keys[i] && c.reads[i] != 0.0)
            {
                EXPECT_NEAR (pitchOf (notes[i]), c.keys[i], 0.2) << c.what << ", note " << i;
            }
            EXPECT_NEAR (notes[i].startBeat, (kFirstSec + kStepSec * (double)i) * 2.0, 1e-9) << c.what;
        }
    }
}
