// Notes split where the audio's period steps to another semitone and holds there: a slurred run
// that reached the pass as one note comes apart into its notes, each at its own pitch, while a
// held note with vibrato and a note whose attack scoops up to its pitch stay whole.

#include "JobOnSamples.h"
#include "StruckStrokes.h"
#include "extraction/NotePeriodSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;

    // One phase-continuous voice (no break of level anywhere) sounding the pitches in turn, each for
    // its seconds, with vibrato of vibratoCents at 5.5 Hz throughout.
    std::vector<float> slurred (const std::vector<std::pair<double, double>>& pitchesAndSeconds, double vibratoCents = 0.0)
    {
        std::vector<float> out;
        double phase = 0.0, t = 0.0;
        for (const auto& [midi, seconds] : pitchesAndSeconds)
            for (int64_t i = 0, count = std::llround (seconds * kRate); i < count; ++i, t += 1.0 / kRate)
            {
                const double m = midi + vibratoCents / 100.0 * std::sin (2.0 * M_PI * 5.5 * t);
                phase += 2.0 * M_PI * 440.0 * std::pow (2.0, (m - 69.0) / 12.0) / kRate;
                out.push_back ((float)(0.3 * (std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.3 * std::sin (3.0 * phase))));
            }
        return out;
    }
} // namespace

TEST (NotePeriodSteps, ASlurredRunComesApartAtItsStepsAndAHeldOrScoopedNoteStaysWhole)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> line; // pitch, seconds
        double vibratoCents;
        int noteMidi;                                // the one note the pass is given
        std::vector<int> expected;                   // the pitches it must come out as
        std::vector<double> starts;                  // ... starting at these seconds
    };
    const Case cases[] = {
        {"a run of ten notes a second", {{62, 0.1}, {64, 0.1}, {65, 0.1}, {67, 0.1}, {65, 0.1}, {64, 0.1}}, 0.0, 64,
         {62, 64, 65, 67, 65, 64}, {0.0, 0.1, 0.2, 0.3, 0.4, 0.5}},
        {"a run of twelve a second", {{57, 0.083}, {59, 0.083}, {60, 0.083}, {59, 0.083}, {57, 0.083}}, 0.0, 57,
         {57, 59, 60, 59, 57}, {0.0, 0.083, 0.166, 0.249, 0.332}},
        // A wide vibrato: its crests pass the semitone's midpoint, briefly.
        {"a held note with a wide vibrato", {{60, 1.5}}, 70.0, 60, {60}, {0.0}},
        {"an attack that scoops a semitone up", {{59, 0.05}, {60, 0.6}}, 0.0, 60, {60}, {0.0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = slurred (c.line, c.vibratoCents);
        double total = 0.0;
        for (const auto& step : c.line)
            total += step.second;
        std::vector<ExtractedNote> notes{noteAt (c.noteMidi, 0.0, total)};
        splitNotesAtPeriodSteps (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.expected.size()) << jobtest::describe (notes);
        for (size_t k = 0; k < notes.size(); ++k)
        {
            EXPECT_EQ (notes[k].midiNote, c.expected[k]) << jobtest::describe (notes);
            // A legato change lies inside a window of mixture: within a few milliseconds of it.
            EXPECT_NEAR (startSec (notes[k]), c.starts[k], 0.008) << jobtest::describe (notes);
        }
        EXPECT_NEAR (endSec (notes.back()), total, 1e-6);
        for (size_t k = 1; k < notes.size(); ++k)
            EXPECT_NEAR (startSec (notes[k]), endSec (notes[k - 1]), 1e-6) << "the parts touch";
    }
}

// Two strokes of a bar in a fast run, read as one note at the second's key: the bar's strong modes
// 5.3 and 8.6 times its key repeat best over a period a semitone shorter than its own, yet each
// note cut from it keeps the key its fundamental sounds.
TEST (NotePeriodSteps, AStruckBarsNotesKeepTheKeysTheirFundamentalsSound)
{
    const std::vector<std::pair<double, double>> bar{{1.0, 1.0}, {5.3, 0.5}, {8.6, 0.6}};
    for (const auto& [first, second] : {std::pair{74, 72}, std::pair{79, 77}, std::pair{69, 67}})
    {
        SCOPED_TRACE (std::to_string (first) + " then " + std::to_string (second));
        std::vector<float> samples ((size_t)(0.3 * struck::kRate), 0.0f);
        struck::addStroke (samples, first, 0.0, bar, 0.15);
        struck::addStroke (samples, second, 0.1, bar, 0.15);
        std::vector<ExtractedNote> notes{struck::noteAt (0.0, 0.2, second)};
        splitNotesAtPeriodSteps (notes, samples.data(), (int64_t)samples.size(), struck::kRate, struck::kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), 2u) << jobtest::describe (notes);
        EXPECT_EQ (notes[0].midiNote, first) << jobtest::describe (notes);
        EXPECT_EQ (notes[1].midiNote, second) << jobtest::describe (notes);
        EXPECT_NEAR (startSec (notes[1]), 0.1, 0.02) << jobtest::describe (notes);
    }
}
