// A low note read a step or two from the key its body sounds takes that key; a note read right
// beside a softer neighbour, a note whose neighbour's key is that of the note touching it (its
// ring or its swell), a note just above middle C whose neighbour is only a few times louder, and a
// note well above middle C stay as read.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/LowKeyBodies.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    // A low voice of several partials, its second the strongest, as a bass's or a low piano's.
    synth::Tone low (double midi, double from, double to, double amplitude = 0.3)
    {
        return synth::toneOf (midi, from, to - from, amplitude, 0.005, {0.5, 0.7, 0.45, 0.3, 0.2, 0.12, 0.08});
    }
} // namespace

TEST (LowKeyBodies, ALowNoteTakesTheKeyItsBodySounds)
{
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> sound;
        int readKey, expectedKey;
    };
    const Case cases[] = {
        {"read a semitone sharp", {low (48, 0.1, 0.5)}, 49, 48},
        {"read a semitone flat", {low (45, 0.1, 0.5)}, 44, 45},
        {"read a tone sharp", {low (43, 0.1, 0.5)}, 45, 43},
        {"a short note read a semitone flat", {low (47, 0.1, 0.2)}, 46, 47},
        {"read right beside a softer neighbour", {low (48, 0.1, 0.5), low (49, 0.1, 0.5, 0.1)}, 48, 48},
        {"read a semitone sharp just above middle C", {low (64, 0.1, 0.5)}, 65, 64},
        {"read a semitone flat just above middle C", {low (67, 0.1, 0.5)}, 66, 67},
        {"read beside a neighbour a few times louder, below middle C", {low (48, 0.1, 0.5), low (49, 0.1, 0.5, 0.09)}, 49, 48},
        {"read beside a neighbour a few times louder, above middle C", {low (64, 0.1, 0.5), low (65, 0.1, 0.5, 0.09)}, 65, 65},
        {"read a semitone sharp well above middle C", {low (69, 0.1, 0.5)}, 70, 70},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render (c.sound, 1.0, kRate);
        const double end = c.sound.front().onset + c.sound.front().duration;
        std::vector<ExtractedNote> notes{noteAt (c.readKey, 0.1, end)};
        keyLowNotesByTheKeyTheirBodySounds (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].midiNote, c.expectedKey) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-9);
        EXPECT_NEAR (endSec (notes[0]), end, 1e-9);
    }
}

TEST (LowKeyBodies, ATouchingNotesKeyIsNeverTaken)
{
    // Key 48 sounds from 0.1 to 0.9 s; the read split it at 0.5 s, the second part a semitone
    // sharp. That part's body sounds the key of the note ending where it starts, which is that
    // note's ring as often as its own key: it stays as read. With a rest between them, it moves.
    for (const bool touching : {true, false})
    {
        SCOPED_TRACE (touching ? "touching" : "after a rest");
        const auto samples = synth::render ({low (48, 0.1, 0.9)}, 1.2, kRate);
        std::vector<ExtractedNote> notes{noteAt (48, 0.1, touching ? 0.5 : 0.4), noteAt (49, 0.5, 0.9)};
        keyLowNotesByTheKeyTheirBodySounds (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[0].midiNote, 48) << describe (notes);
        EXPECT_EQ (notes[1].midiNote, touching ? 49 : 48) << describe (notes);
    }
}

TEST (LowKeyBodies, AReadLeaningTowardALouderNeighbourTakesItByANarrowerMargin)
{
    // Key 48 sounds about twice as loud as key 49 beside it: too little for a read right on 49 to
    // move, enough for a read leaning a fifth of a semitone toward 48. An octave lower the same
    // lean does not count.
    struct Case
    {
        const char* what;
        int sounded, readKey;
        double readCents;
        int expectedKey;
    };
    const Case cases[] = {
        {"read on the key", 48, 49, 0.0, 49},
        {"read leaning toward the louder key", 48, 49, -20.0, 48},
        {"read leaning away from the louder key", 48, 49, 20.0, 49},
        {"read leaning toward the louder key an octave lower", 36, 37, -20.0, 37},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render ({low (c.sounded, 0.1, 0.5), low (c.sounded + 1, 0.1, 0.5, 0.14)}, 1.0, kRate);
        std::vector<ExtractedNote> notes{noteAt (c.readKey, 0.1, 0.5)};
        notes[0].centsOffset = c.readCents;
        keyLowNotesByTheKeyTheirBodySounds (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].midiNote, c.expectedKey) << describe (notes);
    }
}
