// A short note in a fast legato run (each key swelling in under the last one's fading sound and
// cresting inside its own span) read at a neighbour's key takes the key whose harmonics crest
// inside it; a note read at its own key, and a repeated key read as played, stay.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/RunNoteKeys.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat
} // namespace

TEST (RunNoteKeys, AShortRunNoteReadAtANeighboursKeyTakesTheKeyThatSwellsInsideIt)
{
    struct Case
    {
        const char* what;
        int keys[5]; // the run as played
        int readMiddle; // the middle key as read
        int expected;
    };
    const Case cases[] = {
        {"rising run, read at the key before", {57, 59, 60, 62, 64}, 59, 60},
        {"rising run, read at the key after", {57, 59, 60, 62, 64}, 62, 60},
        {"falling run, read at the key before", {69, 67, 66, 64, 62}, 67, 66},
        {"falling run, read at the key after", {69, 67, 65, 63, 61}, 63, 65},
        {"read at its own key", {57, 59, 60, 62, 64}, 60, 60},
        {"a repeated key read as played", {64, 62, 62, 60, 59}, 62, 62},
    };
    // Five keys of 100 ms from 0.2 s, each swelling in over 30 ms under the last one's fade and
    // cresting inside its own span.
    constexpr double kFirst = 0.2, kKeySec = 0.1;
    for (const auto& c : cases)
    {
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        std::vector<ExtractedNote> notes;
        for (int k = 0; k < 5; ++k)
        {
            const double from = kFirst + k * kKeySec, to = from + kKeySec;
            synth::addRingingKey (samples, c.keys[k], from, to, 0.1, 0.03, 0.05, 0.04);
            notes.push_back (jobtest::noteAt (k == 2 ? c.readMiddle : c.keys[k], from, to));
        }
        keyShortRunNotesByWhatPeaksInThem (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), 5u) << c.what;
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ (notes[(size_t)k].midiNote, k == 2 ? c.expected : c.keys[k]) << c.what << ", key " << k;
            EXPECT_NEAR (notes[(size_t)k].startBeat, (kFirst + k * kKeySec) / 0.5, 1e-9) << c.what;
            EXPECT_NEAR (notes[(size_t)k].lengthBeats, kKeySec / 0.5, 1e-9) << c.what;
        }
    }
}
