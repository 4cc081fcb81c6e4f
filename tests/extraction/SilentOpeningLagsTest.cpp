// A slow swell climbing out of silence that the job took up well into its climb shows how late
// every start of that voice lies: all of them move back by that lag, the note before each cut
// where the next one now starts. A first note placed at its foot (a frame's blur), one after a
// note the job did not find, and audio that opens inside a sound leave every start where it is.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/SilentOpeningLags.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    const auto voice = synth::voiceOf;

    using Spans = std::vector<std::pair<double, double>>; // seconds

    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        std::vector<int> pitches;
        Spans placed;   // the notes as the job placed them
        Spans expected; // and after the pass
    };
} // namespace

TEST (SilentOpeningLags, EveryStartMovesBackByTheLagTheFirstSwellOutOfSilenceShows)
{
    // Two notes whose amplitude climbs for 0.3 s, from 0.3 s and 0.9 s.
    const auto first = voice (60, 0.3, 0.6, 0.3, 0.3);
    const auto second = voice (64, 0.9, 0.6, 0.3, 0.3);
    // The same swell from the audio's first sample: no silence before it.
    const auto opening = voice (60, 0.0, 0.9, 0.3, 0.3);
    const Case cases[] = {
        {"a slow swell taken up 40 ms late", {first, second}, {60, 64}, {{0.34, 0.9}, {0.94, 1.5}},
         {{0.30, 0.9}, {0.90, 1.5}}},
        {"a slow swell taken up 60 ms late, the first note run on over the second's start",
         {first, second},
         {60, 64},
         {{0.36, 0.98}, {0.96, 1.5}},
         {{0.30, 0.90}, {0.90, 1.5}}},
        // Guards: nothing moves.
        {"a first note placed at its foot", {first, second}, {60, 64}, {{0.31, 0.9}, {0.94, 1.5}},
         {{0.31, 0.9}, {0.94, 1.5}}},
        {"a first note after one the job did not find", {first, second}, {64}, {{0.94, 1.5}}, {{0.94, 1.5}}},
        {"audio opening inside a sound", {opening, second}, {60, 64}, {{0.04, 0.9}, {0.94, 1.5}},
         {{0.04, 0.9}, {0.94, 1.5}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render (c.tones, 1.6, kRate);
        std::vector<ExtractedNote> notes;
        for (size_t i = 0; i < c.placed.size(); ++i)
            notes.push_back (noteAt (c.pitches[i], c.placed[i].first, c.placed[i].second));
        moveStartsBackByTheLagOfTheFirstSwellOutOfSilence (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                           120.0, 0.0);
        ASSERT_EQ (notes.size(), c.expected.size()) << describe (notes);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_NEAR (startSec (notes[i]), c.expected[i].first, 0.003) << describe (notes);
            EXPECT_NEAR (endSec (notes[i]), c.expected[i].second, 0.003) << describe (notes);
            EXPECT_EQ (notes[i].midiNote, c.pitches[i]);
        }
    }
}
