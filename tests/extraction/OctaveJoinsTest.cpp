// Touching pieces a whole number of octaves apart are one held note when the sound goes on
// unchanged across the join: no level climb, the same partials on both sides. The note takes the
// octave it was read at for most of its time (or the octave under it, where a weak fundamental of
// its own sounds there with its third, or where it sounds as an organ key's three octave ranks),
// and its curve stays at that octave.

#include "extraction/OctaveJoins.h"

#include "NotePieces.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat
    constexpr double kEnd = 2.0;

    // A tone of six harmonics (1/h) from 0.1 s to kEnd: at 220 Hz until switchSec, then at
    // switchHz (phase kept, same level), with its level falling by dipDb over the 40 ms before
    // switchSec and back at once (a note played again).
    std::vector<float> tone (double switchSec, double switchHz, double dipDb)
    {
        std::vector<float> out ((size_t)((kEnd + 0.1) * kRate), 0.0f);
        std::vector<double> phase (6, 0.0);
        for (size_t i = (size_t)(0.1 * kRate); i < (size_t)(kEnd * kRate); ++i)
        {
            const double t = (double)i / kRate;
            const double hz = t < switchSec ? 220.0 : switchHz;
            const double dip = t < switchSec && t > switchSec - 0.04 ? -dipDb * (t - (switchSec - 0.04)) / 0.04 : 0.0;
            double x = 0.0;
            for (int h = 1; h <= 6; ++h)
            {
                phase[(size_t)h - 1] += 2.0 * M_PI * hz * h / kRate;
                x += std::sin (phase[(size_t)h - 1]) / h;
            }
            out[i] = (float)(0.2 * std::pow (10.0, dip / 20.0) * x);
        }
        return out;
    }

    ExtractedNote piece (double fromSec, double toSec, int midi) { return testpieces::piece (fromSec, toSec, midi, kTempo); }

    struct Piece
    {
        double from, to;
        int midi;
    };
} // namespace

TEST (OctaveJoins, PiecesOctavesApartJoinWhenTheSoundGoesOnUnchanged)
{
    struct Row
    {
        const char* what;
        double switchSec, switchHz, dipDb;
        std::vector<Piece> pieces;
        std::vector<int> expected; // the notes' pitches after the pass
    };
    const Row rows[] = {
        {"an octave up and back inside one held tone", 9.0, 220.0, 0.0, {{0.1, 0.7, 57}, {0.7, 1.3, 69}, {1.3, 2.0, 57}}, {57}},
        {"the octave read for most of the time wins", 9.0, 220.0, 0.0, {{0.1, 0.5, 57}, {0.5, 2.0, 45}}, {45}},
        {"... whether it is the higher", 9.0, 220.0, 0.0, {{0.1, 0.5, 57}, {0.5, 2.0, 69}}, {69}},
        {"two octaves apart", 9.0, 220.0, 0.0, {{0.1, 1.5, 57}, {1.5, 2.0, 81}}, {57}},
        {"a legato leap an octave down at the same level", 1.0, 110.0, 0.0, {{0.1, 1.0, 57}, {1.0, 2.0, 45}}, {57, 45}},
        {"a legato leap an octave up at the same level", 1.0, 440.0, 0.0, {{0.1, 1.0, 57}, {1.0, 2.0, 69}}, {57, 69}},
        {"the tone played again with an attack", 1.0, 220.0, 30.0, {{0.1, 1.0, 57}, {1.0, 2.0, 69}}, {57, 69}},
        {"a fifth is no octave", 9.0, 220.0, 0.0, {{0.1, 1.0, 57}, {1.0, 2.0, 64}}, {57, 64}},
        {"pieces apart do not touch", 9.0, 220.0, 0.0, {{0.1, 0.9, 57}, {0.95, 2.0, 69}}, {57, 69}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto audio = tone (row.switchSec, row.switchHz, row.dipDb);
        std::vector<ExtractedNote> notes;
        for (const auto& p : row.pieces)
            notes.push_back (piece (p.from, p.to, p.midi));
        joinOctaveSwingsWithoutAnAttack (notes, audio.data(), (int64_t)audio.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), row.expected.size());
        for (size_t k = 0; k < notes.size(); ++k)
            EXPECT_EQ (notes[k].midiNote, row.expected[k]) << "note " << k;
        if (row.expected.size() == 1)
        {
            // One note over the pieces' whole span, its curve at the chosen octave throughout.
            EXPECT_NEAR (notes[0].startBeat, row.pieces.front().from * kTempo / 60.0, 1e-9);
            EXPECT_NEAR (notes[0].startBeat + notes[0].lengthBeats, row.pieces.back().to * kTempo / 60.0, 1e-9);
            for (const auto& point : notes[0].pitchCurve)
                EXPECT_NEAR (point.cents, 0.0, 1.0) << "at " << point.t;
        }
    }
}

TEST (OctaveJoins, AChainReadMostlyOverItsWeakFundamentalTakesTheOctaveItSounds)
{
    // Held from 0.1 s to kEnd; the frames read its first 0.4 s at its key and the rest an octave up.
    struct Row
    {
        const char* what;
        std::vector<double> keyHarmonics; // partials 2, 3, ... against the fundamental
        double keyLevel;                  // the fundamental
        double stopLevel;                 // a pure tone an octave under the key, none at 0
        double lowStopLevel;              // a pure tone an octave under that, none at 0
        int key;                          // the key the pieces are read at first
        int expected;
    };
    const Row rows[] = {
        // A reed's high register: the fundamental 18 dB under its octave, its third nearly as strong.
        {"a weak fundamental of its own", {8.0, 0.7, 0.5, 0.3}, 0.025, 0.0, 0.0, 64, 64},
        // Its fundamental gone to a pure stop: the pieces keep the octave read for most of the time.
        {"a stop under a tone", {0.6, 0.3, 0.2}, 0.0, 0.15, 0.0, 64, 76},
        // A low organ key: its 4-foot octave rank the strongest, over its 8-foot key and a 16-foot
        // rank, none with a third; read at the key first, the chain is that key.
        {"an organ's three octave ranks", {0.15}, 0.0, 0.07, 0.07, 50, 50},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        std::vector<synth::Tone> tones;
        if (row.keyLevel > 0.0)
            tones.push_back (synth::toneOf (row.key, 0.1, kEnd - 0.1, row.keyLevel, 0.01, row.keyHarmonics));
        else
            tones.push_back (synth::toneOf (row.key + 12, 0.1, kEnd - 0.1, 0.2, 0.01, row.keyHarmonics));
        if (row.stopLevel > 0.0)
            tones.push_back (synth::toneOf (row.key, 0.1, kEnd - 0.1, row.stopLevel, 0.01, {}));
        if (row.lowStopLevel > 0.0)
            tones.push_back (synth::toneOf (row.key - 12, 0.1, kEnd - 0.1, row.lowStopLevel, 0.01, {}));
        const auto audio = synth::render (tones, kEnd + 0.1, kRate, 1e-4);
        std::vector<ExtractedNote> notes{piece (0.1, 0.5, row.key), piece (0.5, kEnd, row.key + 12)};
        joinOctaveSwingsWithoutAnAttack (notes, audio.data(), (int64_t)audio.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].midiNote, row.expected);
    }
}
