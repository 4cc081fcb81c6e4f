// A low note read a step off its key, or near half-way to the next, takes the key its settled wave
// repeats at, where the voice's other low notes show their settled period naming the keys they were
// read at; a note read right, a held note, a note well above middle C, a note sounding two keys at
// once, a voice whose period sits off every key read, and a melody with too few low notes to learn
// the voice from stay as read.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/LowKeyPeriods.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    const std::vector<double> kPartials {0.7, 0.5, 0.4, 0.3, 0.2, 0.12, 0.08};
    synth::Tone steady (double midi, double from, double to)
    {
        return synth::toneOf (midi, from, to - from, 0.3, 0.003, kPartials);
    }

    struct Melody
    {
        std::vector<synth::Tone> sound;
        std::vector<ExtractedNote> read;
    };

    // lineNotes short low notes of a walking line, each read readOffBy keys above the key it
    // sounds, then one more note sounding soundKeys over [from, to) and read at readKey (plus
    // readCents).
    Melody lineThen (int lineNotes, int readOffBy, std::vector<double> soundKeys, int readKey, double readCents,
                     double from, double to)
    {
        const int line[] = {40, 43, 45, 38, 41, 36};
        Melody m;
        for (int i = 0; i < lineNotes; ++i)
        {
            const double t0 = 0.1 + 0.2 * i;
            m.sound.push_back (steady (line[i], t0, t0 + 0.15));
            m.read.push_back (noteAt (line[i] + readOffBy, t0, t0 + 0.15));
        }
        for (const double key : soundKeys)
            m.sound.push_back (steady (key, from, to));
        m.read.push_back (noteAt (readKey, from, to));
        m.read.back().centsOffset = readCents;
        return m;
    }
} // namespace

TEST (LowKeyPeriods, ALowNoteTakesTheKeyItsSettledWaveRepeatsAt)
{
    struct Case
    {
        const char* what;
        Melody melody;
        int expectedKey; // of the last note: the line's notes stay at the keys read
    };
    const Case cases[] = {
        {"a run note read a step sharp", lineThen (5, 0, {47}, 48, 0.0, 1.1, 1.2), 47},
        {"a note read just past half-way up", lineThen (5, 0, {46}, 46, 52.0, 1.1, 1.25), 46},
        {"a note read a step flat", lineThen (5, 0, {50}, 49, 0.0, 1.1, 1.25), 50},
        {"a note read right", lineThen (5, 0, {47}, 47, 0.0, 1.1, 1.2), 47},
        {"a note well above middle C read a step sharp", lineThen (5, 0, {71}, 72, 0.0, 1.1, 1.2), 72},
        {"a held note read a step sharp", lineThen (5, 0, {47}, 48, 0.0, 1.1, 1.9), 48},
        {"a note sounding two keys at once", lineThen (5, 0, {47, 50}, 48, 0.0, 1.1, 1.25), 48},
        {"a voice whose period sits a step under every key read", lineThen (5, 1, {47}, 48, 0.0, 1.1, 1.2), 48,
        },
        {"too few low notes to learn the voice from", lineThen (3, 0, {47}, 48, 0.0, 1.1, 1.2), 48},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render (c.melody.sound, 2.0, kRate);
        auto notes = c.melody.read;
        keyLowNotesByThePeriodTheirSettledWaveRepeats (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0,
                                                       0.0);
        ASSERT_EQ (notes.size(), c.melody.read.size());
        EXPECT_EQ (soundingKeyOf (notes.back()), c.expectedKey) << describe (notes);
        if (c.expectedKey != soundingKeyOf (c.melody.read.back()))
        {
            EXPECT_NEAR (pitchOf (notes.back()), c.expectedKey, 0.2) << describe (notes);
        }
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (n + 1 < notes.size())
            {
                EXPECT_EQ (soundingKeyOf (notes[n]), soundingKeyOf (c.melody.read[n])) << describe (notes);
            }
            EXPECT_NEAR (startSec (notes[n]), startSec (c.melody.read[n]), 1e-9);
            EXPECT_NEAR (endSec (notes[n]), endSec (c.melody.read[n]), 1e-9);
        }
    }
}
