// A short plucked low note read at a strong stray partial a few semitones under its key, whose
// harmonics name the key, takes that key; the same note read right, a held-level note of the same
// sound, a note struck while a louder one still sounds, a held note, a note well above middle C
// and a pure low tone stay as read. Such a note takes its key too when read a semitone under, the
// key's harmonics spilling into the read's bins, when its harmonics lie far under the stray
// partial and when it dies slowly; a note read right whose harmonics fall off steeply stays,
// alone or under the ring of a key above it.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/LowKeyHarmonics.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    // A plucked low string: its key's first four harmonics and, louder, a partial of no harmonic
    // of the key strayDown semitones under it, both dying away from the pluck (decaySec 0: held).
    std::vector<synth::Tone> pluck (double key, double strayDown, double from, double to, double decaySec = 0.12)
    {
        auto string = synth::toneOf (key, from, to - from, 0.3, 0.003, {0.8, 0.6, 0.5});
        auto stray = synth::toneOf (key - strayDown, from, to - from, 0.6, 0.003, {});
        string.decaySec = stray.decaySec = decaySec;
        return {string, stray};
    }
    synth::Tone dying (synth::Tone tone, double decaySec)
    {
        tone.decaySec = decaySec;
        return tone;
    }
    std::vector<synth::Tone> with (std::vector<synth::Tone> tones, const synth::Tone& more)
    {
        tones.push_back (more);
        return tones;
    }
    // One read note over a sound, the key the pass should leave it at; its span never moves.
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> sound;
        ExtractedNote read;
        int expectedKey;
    };
    template <size_t N>
    void expectKeys (const Case (&cases)[N])
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const auto samples = synth::render (c.sound, 1.0, kRate);
            std::vector<ExtractedNote> notes {c.read};
            keyStruckLowNotesByTheKeyTheirHarmonicsSound (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                          120.0, 0.0);
            ASSERT_EQ (notes.size(), 1u);
            EXPECT_EQ (notes[0].midiNote, c.expectedKey) << describe (notes);
            EXPECT_NEAR (startSec (notes[0]), startSec (c.read), 1e-9);
            EXPECT_NEAR (endSec (notes[0]), endSec (c.read), 1e-9);
        }
    }
} // namespace

TEST (LowKeyHarmonics, AStruckLowNoteTakesTheKeyItsHarmonicsSound)
{
    const auto loudBefore = synth::toneOf (38, 0.0, 0.2, 1.2, 0.003, {0.5, 0.3});
    const Case cases[] = {
        {"a run note read at its stray partial a third under", pluck (45, 4.0, 0.2, 0.32), noteAt (41, 0.2, 0.32), 45},
        {"a run note read at its stray partial a fifth under", pluck (47, 7.0, 0.2, 0.32), noteAt (40, 0.2, 0.32), 47},
        {"the same note read at its key", pluck (45, 4.0, 0.2, 0.32), noteAt (45, 0.2, 0.32), 45},
        {"a note of the same sound holding its level", pluck (45, 4.0, 0.2, 0.32, 0.0), noteAt (41, 0.2, 0.32), 41},
        {"a note struck while a louder one sounds", with (pluck (45, 4.0, 0.2, 0.32), loudBefore),
         noteAt (41, 0.2, 0.32), 41},
        {"a held note", pluck (45, 4.0, 0.2, 0.7, 0.4), noteAt (41, 0.2, 0.7), 41},
        {"a note well above middle C", pluck (71, 4.0, 0.2, 0.32), noteAt (67, 0.2, 0.32), 67},
        {"a pure low tone", {dying (synth::toneOf (41, 0.2, 0.12, 0.6, 0.003, {}), 0.12)}, noteAt (41, 0.2, 0.32), 41},
    };
    expectKeys (cases);
}

TEST (LowKeyHarmonics, AShortPluckTakesItsKeyDespiteSpillFaintHarmonicsOrASlowDecay)
{
    // A string whose upper harmonics lie some 20 dB under its stray partial.
    auto quietHarmonics = [] (double key, double strayDown, double from, double to)
    {
        auto string = synth::toneOf (key, from, to - from, 0.3, 0.003, {0.8, 0.6, 0.4});
        auto stray = synth::toneOf (key - strayDown, from, to - from, 1.2, 0.003, {});
        string.decaySec = stray.decaySec = 0.12;
        return std::vector<synth::Tone> {string, stray};
    };
    // A right read whose own harmonics fall off steeply, so that they lie under the spill bar.
    auto steep = [] (double key, double from, double to)
    { return dying (synth::toneOf (key, from, to - from, 0.6, 0.003, {0.25, 0.1, 0.06}), 0.12); };
    auto ringing = [] (double key) { return dying (synth::toneOf (key, 0.0, 0.35, 0.15, 0.003, {0.6, 0.4, 0.3}), 0.3); };
    const Case cases[] = {
        {"a run note read at its stray partial a semitone under", pluck (43, 1.0, 0.2, 0.29), noteAt (42, 0.2, 0.29), 43},
        {"a run note whose harmonics lie far under its stray partial", quietHarmonics (45, 4.0, 0.2, 0.32),
         noteAt (41, 0.2, 0.32), 45},
        {"a run note dying slowly", pluck (45, 4.0, 0.2, 0.32, 0.45), noteAt (41, 0.2, 0.32), 45},
        {"a steep note read at its key", {steep (43, 0.2, 0.29)}, noteAt (43, 0.2, 0.29), 43},
        {"a steep note under the ring of the key a semitone over", {steep (43, 0.2, 0.29), ringing (44)},
         noteAt (43, 0.2, 0.29), 43},
        {"a steep note under the ring of the key a third over", {steep (43, 0.2, 0.29), ringing (47)},
         noteAt (43, 0.2, 0.29), 43},
        {"a steep note under the ring of the key a fourth over", {steep (43, 0.2, 0.29), ringing (48)},
         noteAt (43, 0.2, 0.29), 43},
    };
    expectKeys (cases);
}
