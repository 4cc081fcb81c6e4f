// A lead whose key sounds with a second voice a fourth under it, the two as loud, read at the lower
// voice, takes the key; a lone tone, a low tone whose third and fourth harmonics make the same pair,
// a note under an earlier one still ringing a fourth up and a faint read under a loud tone a fourth
// up keep their read. A run's note too short to have a body past its chiff, the key a fourth under
// the note before (whose lower voice lay on it) and a layer whose upper octave is weak take the key;
// an upper voice with hardly any octave does not. A read an octave under the lower voice takes the
// key too; a lone tone read an octave under keeps its read.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/LayeredFourths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

TEST (LayeredFourths, ANoteReadAtTheLowerVoiceOfALayeredFourthTakesTheUpperOne)
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kOnset = 0.3;
    const double fourthUnder = 12.0 * std::log2 (3.0 / 4.0);
    enum class Voice
    {
        Layered,    // the key with a voice a fourth under it, each with its octave
        Repeated,   // the same layered key sounding just before, struck again
        Lone,       // the read's own harmonic tone
        LowTone,    // one tone whose third and fourth harmonics lie at the read and a fourth up
        UnderARing, // the lower voice alone under an earlier note a fourth up still ringing
        FaintRead,  // the read's partial faint under a loud tone a fourth up: no even layer
        RunNote,    // layered, the run's next layered note (two semitones up) straight after it
        AfterAFourthUp, // layered, after a softer layered note a fourth up, whose lower voice is this key
        UpperOctave,    // layered, the upper voice's octave at the share given
    };
    struct Case
    {
        const char* what;
        Voice voice;
        int key;        // the upper voice's key (the low tone's fourth harmonic)
        double seconds; // the note's length
        int expected;
        double octave = 0.45; // the upper voice's octave, against its fundamental
        int read = -5;        // where the note is read, from the key
    };
    const Case cases[] = {
        {"layered, middle", Voice::Layered, 69, 0.3, 69},
        {"layered, low", Voice::Layered, 55, 0.4, 55},
        {"layered, a run's short note", Voice::Layered, 74, 0.1, 74},
        {"layered, struck again", Voice::Repeated, 67, 0.3, 67},
        {"lone tone", Voice::Lone, 64, 0.3, 64 - 5},
        {"low tone's third and fourth harmonics", Voice::LowTone, 69, 0.3, 69 - 5},
        {"under a ring a fourth up", Voice::UnderARing, 69, 0.3, 69 - 5},
        {"faint read under a tone a fourth up", Voice::FaintRead, 62, 0.3, 62 - 5},
        {"layered, too short to measure", Voice::Layered, 69, 0.05, 69 - 5},
        {"layered, a run's note too short for a body", Voice::RunNote, 69, 0.07, 69},
        {"layered, a low run's note too short for a body", Voice::RunNote, 57, 0.065, 57},
        {"lone tone, a run's short note", Voice::Lone, 64, 0.07, 64 - 5},
        {"layered, a fourth under the note before", Voice::AfterAFourthUp, 67, 0.3, 67},
        {"layered, the upper octave weak", Voice::UpperOctave, 69, 0.3, 69, 0.17},
        {"layered, the upper octave hardly sounding", Voice::UpperOctave, 69, 0.3, 69 - 5, 0.08},
        {"layered, read an octave under its lower voice", Voice::Layered, 69, 0.3, 69, 0.45, -17},
        {"lone tone, read an octave under", Voice::Lone, 64, 0.3, 64 - 17, 0.45, -17},
    };
    for (const auto& c : cases)
    {
        const double lower = c.key + fourthUnder;
        std::vector<synth::Tone> tones;
        switch (c.voice)
        {
            case Voice::Layered:
                tones.push_back (synth::toneOf (c.key, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                break;
            case Voice::Repeated:
                for (const double onset : {0.0, kOnset})
                {
                    const double seconds = onset < kOnset ? kOnset - 0.01 : c.seconds;
                    tones.push_back (synth::toneOf (c.key, onset, seconds, 0.2, 0.005, {0.45}));
                    tones.push_back (synth::toneOf (lower, onset, seconds, 0.2, 0.005, {0.45}));
                }
                break;
            case Voice::Lone:
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.2, 0.005, {0.5, 0.3, 0.2}));
                break;
            case Voice::LowTone:
                // Its fundamental and second harmonic sound, more weakly, under the pair.
                tones.push_back (synth::toneOf (c.key - 24.0, kOnset, c.seconds, 0.05, 0.005,
                                                {1.0, 4.0, 4.0, 0.5, 1.6, 0.3, 1.6}));
                break;
            case Voice::UnderARing:
                tones.push_back (synth::toneOf (c.key, 0.0, kOnset + c.seconds, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                break;
            case Voice::FaintRead:
                tones.push_back (synth::toneOf (c.key, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.06, 0.005, {0.45}));
                break;
            case Voice::RunNote:
                tones.push_back (synth::toneOf (c.key, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (c.key + 2.0, kOnset + c.seconds, 0.1, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (lower + 2.0, kOnset + c.seconds, 0.1, 0.2, 0.005, {0.45}));
                break;
            case Voice::AfterAFourthUp:
                // The note before sounds this key as its lower voice, at 0.6 of the new attack.
                tones.push_back (synth::toneOf (c.key - fourthUnder, 0.0, kOnset - 0.01, 0.12, 0.005, {0.45}));
                tones.push_back (synth::toneOf (c.key, 0.0, kOnset - 0.01, 0.12, 0.005, {0.45}));
                tones.push_back (synth::toneOf (c.key, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                break;
            case Voice::UpperOctave:
                tones.push_back (synth::toneOf (c.key, kOnset, c.seconds, 0.2, 0.005, {c.octave}));
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                break;
        }
        const auto samples = synth::render (tones, kOnset + c.seconds + 0.3, kRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (c.key + c.read, kOnset, kOnset + c.seconds)};
        raiseNotesReadUnderALayeredFourth (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), 1u) << c.what;
        EXPECT_EQ (notes[0].midiNote, c.expected) << c.what;
        EXPECT_NEAR (notes[0].startBeat, kOnset * 2.0, 1e-9) << c.what;
        EXPECT_NEAR (notes[0].lengthBeats, c.seconds * 2.0, 1e-9) << c.what;
    }
}
