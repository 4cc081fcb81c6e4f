// A note read an octave off its key, whose sound taken at the other octave has the shape of the
// take's notes there and nothing like theirs at the read, moves to its key, up or down. The same
// note read right, a low key read right among the voice's low notes, a low key of a voice that
// sounds there much as it does an octave over, keys of other voices read an octave off, and a read
// with too few of the take's notes near it to learn the voice from stay.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/VoiceOctaveShapes.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kShapeRate = 48000.0;
    // A clarinet-like voice: strong odd harmonics over faint even ones, the same at every key.
    const std::vector<double> kReedPartials {0.04, 0.5, 0.04, 0.3, 0.03};
    // Other voices' keys: a bare fundamental with a faint second harmonic, and a bright tone
    // whose even harmonics stand over its odd ones.
    const std::vector<double> kFlutePartials {0.1};
    const std::vector<double> kBrightPartials {0.5, 0.1, 0.3, 0.05, 0.2};

    // A key of about the same loudness whatever its partials: fundamentalAmplitude is the
    // fundamental's peak, the partials relative to it.
    synth::Tone shapedKey (double midi, std::vector<double> partials = kReedPartials, double fundamentalAmplitude = 0.3)
    {
        return synth::toneOf (midi, 0.0, 0.3, fundamentalAmplitude, 0.01, std::move (partials));
    }
    // A low organ key whose octave rank drowns its unison: its even harmonics sound the reed's
    // shape an octave over, its own partial and odd harmonics faint.
    synth::Tone octaveRankKey (double midi)
    {
        return shapedKey (midi,
                          synth::sparseHarmonics ({{2, 20.0}, {3, 0.5}, {4, 0.8}, {6, 10.0}, {8, 0.8}, {10, 6.0},
                                                   {12, 0.6}}),
                          0.015);
    }

    struct ShapeCase
    {
        const char* what;
        std::vector<int> lowLine, highLine; // the voice's notes before and after the tested one
        synth::Tone tested;
        int testedRead;
        int expectedKey;
        bool lowLineOnOctaveRank = false;
    };

    template <size_t N>
    void expectTestedKeys (const ShapeCase (&cases)[N])
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            std::vector<synth::Tone> sound;
            std::vector<ExtractedNote> notes;
            double at = 0.1;
            const auto add = [&] (const synth::Tone& tone, int read)
            {
                sound.push_back (tone);
                sound.back().onset = at;
                notes.push_back (noteAt (read, at, at + tone.duration));
                at += tone.duration + 0.05;
            };
            for (int key : c.lowLine)
                add (c.lowLineOnOctaveRank ? octaveRankKey (key) : shapedKey (key), key);
            const size_t tested = notes.size();
            add (c.tested, c.testedRead);
            for (int key : c.highLine)
                add (shapedKey (key), key);
            const auto samples = synth::render (sound, at + 0.2, kShapeRate);
            const auto before = notes;
            moveNotesToTheOctaveTheirVoicesShapeSounds (notes, samples.data(), (int64_t)samples.size(), kShapeRate,
                                                        120.0, 0.0);
            ASSERT_EQ (notes.size(), before.size());
            EXPECT_EQ (notes[tested].midiNote, c.expectedKey) << describe (notes);
            for (size_t n = 0; n < notes.size(); ++n)
            {
                EXPECT_NEAR (startSec (notes[n]), startSec (before[n]), 1e-9);
                EXPECT_NEAR (endSec (notes[n]), endSec (before[n]), 1e-9);
                if (n != tested)
                {
                    EXPECT_EQ (notes[n].midiNote, before[n].midiNote) << describe (notes);
                }
            }
        }
    }
} // namespace

TEST (VoiceOctaveShapes, ANoteReadAnOctaveOffItsVoicesShapeMovesToItsKey)
{
    const std::vector<int> low {48, 50, 52, 53}, high {60, 62, 64, 65};
    const ShapeCase cases[] = {
        {"a high key read an octave under", low, high, shapedKey (62), 50, 62},
        {"a low key read an octave over", low, high, shapedKey (50), 62, 50},
        {"the high key read right", low, high, shapedKey (62), 62, 62},
        {"a low key read right", low, high, shapedKey (50), 50, 50},
        {"a low key read right, its voice sounding there much as an octave over", low, high, octaveRankKey (50), 50,
         50, true},
        {"a flute-like key read an octave under", low, high, shapedKey (62, kFlutePartials), 50, 50},
        {"a bright key read an octave under", low, high, shapedKey (62, kBrightPartials), 50, 50},
    };
    expectTestedKeys (cases);
}

TEST (VoiceOctaveShapes, AVoiceIsLearntOnlyWhereTheTakeHoldsEnoughNotes)
{
    const std::vector<int> high {60, 62, 64, 65};
    const ShapeCase cases[] = {
        {"no other note near the read", {}, high, shapedKey (62), 50, 50},
        {"two other notes near the read", {48, 52}, high, shapedKey (62), 50, 50},
        {"three other notes near the read", {48, 50, 52}, high, shapedKey (62), 50, 62},
        {"no note near the key an octave under", {}, high, shapedKey (50), 62, 62},
    };
    expectTestedKeys (cases);
}
