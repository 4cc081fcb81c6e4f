// A note read an octave under a drum's lowest mode, where nothing sounds, takes that mode's key; a
// tone whose fundamental is merely missing, a drum read at its mode and a drum whose partials a
// tone an octave under the read would also explain keep their read.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/DrumModes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

TEST (DrumModes, ANoteReadUnderADrumsLowestModeTakesItsKeyAndHarmonicTonesKeepTheirRead)
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kOnset = 0.3;
    auto semitones = [] (double ratio) { return 12.0 * std::log2 (ratio); };
    struct Case
    {
        const char* what;
        int mode;          // the drum's lowest mode, or the harmonic tone's key
        int read;          // the key the note was read at
        bool drum;         // modes at 1, 1.5, 1.75 and 2 times the lowest; otherwise a harmonic tone
        double fiveHalves; // a partial at 1.25 times the lowest mode (five halves of its octave under)
        int expected;
    };
    const Case cases[] = {
        {"a drum read an octave low", 55, 43, true, 0.0, 55},
        {"a high drum read an octave low", 64, 52, true, 0.0, 64},
        {"a low drum read an octave low", 45, 33, true, 0.0, 45},
        // The limits: a harmonic tone without its fundamental; a drum read at its mode; a drum with
        // a partial at five halves of the read.
        {"a tone with its fundamental missing", 43, 43, false, 0.0, 43},
        {"a drum read at its mode", 55, 55, true, 0.0, 55},
        {"a partial at five halves of the read", 55, 43, true, 0.7, 43},
    };
    for (const auto& c : cases)
    {
        std::vector<synth::Tone> tones;
        const double seconds = 0.4;
        if (c.drum)
        {
            tones.push_back (synth::toneOf (c.mode, kOnset, seconds, 0.3, 0.003, {0.6}));
            tones.push_back (synth::toneOf (c.mode + semitones (1.5), kOnset, seconds, 0.25, 0.003, {}));
            tones.push_back (synth::toneOf (c.mode + semitones (1.75), kOnset, seconds, 0.2, 0.003, {}));
            if (c.fiveHalves > 0.0)
                tones.push_back (synth::toneOf (c.mode + semitones (1.25), kOnset, seconds, 0.3 * c.fiveHalves, 0.003, {}));
        }
        else
        {
            // Partials 2 to 6 of the key, its own nearly silent.
            tones.push_back (synth::toneOf (c.mode, kOnset, seconds, 0.005, 0.003, {60.0, 50.0, 40.0, 30.0, 20.0}));
        }
        const auto samples = synth::render (tones, kOnset + seconds + 0.3, kRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (c.read, kOnset, kOnset + seconds)};
        raiseDrumNotesReadUnderTheirLowestMode (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), 1u) << c.what;
        EXPECT_EQ (notes[0].midiNote, c.expected) << c.what;
        EXPECT_NEAR (notes[0].startBeat, kOnset * 2.0, 1e-9) << c.what;
        EXPECT_NEAR (notes[0].lengthBeats, seconds * 2.0, 1e-9) << c.what;
    }
}
