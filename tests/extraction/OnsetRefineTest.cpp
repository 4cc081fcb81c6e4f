// Note starts placed, on a hop of half a millisecond, within a period of where the sound rises: a
// sharp attack off the analysis grid, a slow one whose start came late, and a note struck against
// the ring of the one before (whose end moves with it); a change of note at one level keeps its
// start.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/OnsetRefine.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;

    synth::Tone toneAt (double midi, double onset, double seconds, double amplitude, double ramp)
    {
        return synth::toneOf (midi, onset, seconds, amplitude, ramp, {0.5, 0.3});
    }
} // namespace

TEST (OnsetRefine, AStartMovesToWhereItsSoundRises)
{
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        std::vector<std::pair<double, double>> given; // the notes the pass is given (seconds)
        double rise;      // where the last note's sound rises
        double lateBy;    // how late its start may lie
    };
    const double onset = 0.30371; // off any block grid
    const Case cases[] = {
        {"a sharp attack placed a block early", {toneAt (60, onset, 0.5, 0.3, 0.002)}, {{onset - 0.0053, onset + 0.5}}, onset, 0.0005},
        {"a sharp attack placed late", {toneAt (48, onset, 0.5, 0.3, 0.002)}, {{onset + 0.008, onset + 0.5}}, onset, 0.0005},
        // A 60 ms swell: its start had been placed where it rises fastest.
        {"a slow attack placed late", {toneAt (67, onset, 0.6, 0.3, 0.06)}, {{onset + 0.02, onset + 0.6}}, onset, 0.004},
        {"a note struck over the ring of the one before",
         {toneAt (60, 0.05, onset - 0.05 + 0.1, 0.05, 0.005), toneAt (64, onset, 0.4, 0.3, 0.002)},
         {{0.05, onset + 0.006}, {onset + 0.006, onset + 0.4}}, onset, 0.0005},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render (c.tones, 1.2, kRate);
        std::vector<ExtractedNote> notes;
        for (size_t k = 0; k < c.given.size(); ++k)
            notes.push_back (noteAt ((int)c.tones[k].midi, c.given[k].first, c.given[k].second));
        refineNoteOnsets (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.given.size());
        // The start is that of the first period-long span to show the rise: up to a period early
        // (the longer of this note's and the ring's before it).
        double lean = 1.0 / synth::hzFromMidi (c.tones.back().midi);
        if (c.tones.size() > 1)
            lean = std::max (lean, 1.0 / synth::hzFromMidi (c.tones[c.tones.size() - 2].midi));
        EXPECT_GE (startSec (notes.back()), c.rise - lean - 0.0005) << jobtest::describe (notes);
        EXPECT_LE (startSec (notes.back()), c.rise + c.lateBy) << jobtest::describe (notes);
        EXPECT_NEAR (endSec (notes.back()), c.given.back().second, 1e-6) << "the end stays";
        if (notes.size() > 1)
        {
            EXPECT_NEAR (endSec (notes[0]), startSec (notes[1]), 1e-6) << "the note before still touches it";
        }
    }
}

// A legato change of note at one level brings no rise: the start its pitch change gave stays.
TEST (OnsetRefine, AChangeOfNoteAtOneLevelKeepsItsStart)
{
    // One continuous voice: 60 for 0.4 s, then 62, without any break or swell.
    std::vector<float> samples;
    double phase = 0.0;
    for (int i = 0; i < (int)(0.9 * kRate); ++i)
    {
        const double t = i / kRate;
        const double m = t < 0.4 ? 60.0 : 62.0;
        phase += 2.0 * M_PI * 440.0 * std::pow (2.0, (m - 69.0) / 12.0) / kRate;
        samples.push_back ((float)(0.3 * (t < 0.005 ? t / 0.005 : 1.0) * (std::sin (phase) + 0.5 * std::sin (2.0 * phase))));
    }
    std::vector<ExtractedNote> notes{noteAt (60, 0.0, 0.4), noteAt (62, 0.4, 0.9)};
    refineNoteOnsets (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0, 0.04);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_NEAR (startSec (notes[1]), 0.4, 1e-6) << jobtest::describe (notes);
    EXPECT_NEAR (endSec (notes[0]), 0.4, 1e-6) << jobtest::describe (notes);
}
