// A short low note whose pitch falls from a sharp attack down to the key below its read takes
// that key; a steady note, a held note (its settled body is what it is read from), a note rising
// into its key, a note well above middle C and a note whose fall ends on the key of the note
// starting where it ends stay as read.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/LowKeyFalls.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    const std::vector<double> kPartials {0.7, 0.5, 0.4, 0.3, 0.2, 0.12, 0.08};
    // A slapped low note: two and a half semitones sharp at its attack, settled on its key 50 ms in.
    synth::Tone slap (double midi, double from, double to)
    {
        return synth::fallingToneOf (midi, from, to - from, 0.3, 2.5, 0.05, kPartials);
    }
    synth::Tone steady (double midi, double from, double to)
    {
        return synth::toneOf (midi, from, to - from, 0.3, 0.003, kPartials);
    }
} // namespace

TEST (LowKeyFalls, ALowNoteTakesTheKeyItsAttackFallsTo)
{
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> sound;
        std::vector<ExtractedNote> read;
        std::vector<int> expectedKeys;
    };
    synth::Tone rising = steady (47, 0.1, 0.19);
    rising.endMidi = 48;
    rising.glideTime = 0.05;
    const Case cases[] = {
        {"a short run note read a step sharp", {slap (47, 0.1, 0.19)}, {noteAt (48, 0.1, 0.19)}, {47}},
        {"a longer note read a step sharp", {slap (43, 0.1, 0.3)}, {noteAt (44, 0.1, 0.3)}, {43}},
        {"a held note, read from its settled body", {slap (43, 0.1, 0.6)}, {noteAt (44, 0.1, 0.6)}, {44}},
        {"a falling note read right", {slap (47, 0.1, 0.19)}, {noteAt (47, 0.1, 0.19)}, {47}},
        {"a steady note read a step sharp", {steady (47, 0.1, 0.19)}, {noteAt (48, 0.1, 0.19)}, {48}},
        {"a note rising into its key", {rising}, {noteAt (48, 0.1, 0.19)}, {48}},
        {"a falling note well above middle C", {slap (71, 0.1, 0.19)}, {noteAt (72, 0.1, 0.19)}, {72}},
        {"a falling note touching the next, at the key below",
         {slap (47, 0.1, 0.19), steady (47, 0.19, 0.4)}, {noteAt (48, 0.1, 0.19), noteAt (47, 0.19, 0.4)}, {48, 47}},
        {"a falling note before a rest and the key below",
         {slap (47, 0.1, 0.19), steady (47, 0.3, 0.5)}, {noteAt (48, 0.1, 0.19), noteAt (47, 0.3, 0.5)}, {47, 47}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render (c.sound, 1.0, kRate);
        auto notes = c.read;
        keyLowNotesByTheKeyTheirAttackFallsTo (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), c.expectedKeys.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            EXPECT_EQ (notes[n].midiNote, c.expectedKeys[n]) << describe (notes);
            EXPECT_NEAR (startSec (notes[n]), startSec (c.read[n]), 1e-9);
            EXPECT_NEAR (endSec (notes[n]), endSec (c.read[n]), 1e-9);
        }
    }
}
