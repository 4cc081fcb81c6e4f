// A tuned drum whose principal dies within tens of milliseconds of each stroke while an upper mode
// some 19 semitones up rings on: the frames read each stroke as a short note at its key and the
// ring as a note of its own at the mode. Those pieces go back into their strokes once the melody's
// strokes show them at one step again and again; a note struck at that step, a ring over a
// principal that still sounds, a piece the voice shows only once, a key an octave up and pieces at
// steps that do not agree stay notes of their own.

#include "extraction/UpperModeRings.h"

#include "StruckStrokes.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = struck::kRate;
    constexpr double kTempo = struck::kTempo;
    // The drum's upper mode over its key (a ratio of about 2.97).
    constexpr double kModeStep = 18.85;
    // How fast its principal dies.
    constexpr double kPrincipalSec = 0.012;
    double sec (double beats) { return beats * 60.0 / kTempo; }

    // A stroke at key: its principal dying over principalSec (a tenth of it ringing on over 0.6 s
    // where it lingers), its mode at modeStep over 0.6 s.
    void addDrumStroke (std::vector<float>& samples, double key, double onset, double principalSec, double modeStep,
                        bool principalLingers = false)
    {
        struck::addStroke (samples, key, onset, {{1.0, 1.0}}, principalSec);
        if (principalLingers)
            struck::addStroke (samples, key, onset, {{1.0, 0.1}}, 0.6);
        struck::addStroke (samples, key, onset, {{std::pow (2.0, modeStep / 12.0), 0.25}}, 0.6);
    }
} // namespace

TEST (UpperModeRings, ADrumsRingReadAtItsUpperModeGoesBackIntoItsStroke)
{
    struct Case
    {
        const char* what;
        bool lingers;        // a tenth of the key's own partial rings on under the mode
        double modeStep;     // where the voice's mode lies over the key (semitones)
        bool struckAtMode;   // each piece is a stroke of its own at the mode's step
        int pieces;          // how many of the three strokes are read with a piece after them
        double secondStep;   // the second piece's step, where it is read at another one
        bool joins;
    };
    const Case cases[] = {
        {"a drum's ring read at its mode after every stroke", false, kModeStep, false, 3, kModeStep, true},
        {"a note struck at the mode's step after every stroke", false, kModeStep, true, 3, kModeStep, false},
        {"the principal ringing on under the pieces", true, kModeStep, false, 3, kModeStep, false},
        {"a piece at the mode's step after one stroke only", false, kModeStep, false, 1, kModeStep, false},
        {"a voice whose partial over the key is its octave", false, 12.0, false, 3, 12.0, false},
        {"pieces read at steps that do not agree", false, kModeStep, false, 2, kModeStep - 2.0, false},
    };
    const double keys[] = {50.0, 53.0, 48.0};
    const double strokeSec = 0.09, pieceFrom = 0.105, pieceTo = 0.5, spacing = 0.6;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
        std::vector<ExtractedNote> notes;
        for (int s = 0; s < 3; ++s)
        {
            const double onset = 0.1 + s * spacing;
            const double step = s == 1 ? c.secondStep : c.modeStep;
            addDrumStroke (samples, keys[s], onset, kPrincipalSec, step, c.lingers);
            if (c.struckAtMode)
                struck::addStroke (samples, keys[s] + step, onset + pieceFrom, {{1.0, 0.6}}, 0.3);
            notes.push_back (struck::noteAt (onset, onset + strokeSec, (int)keys[s]));
            if (s < c.pieces)
            {
                auto piece = struck::noteAt (onset + pieceFrom, onset + pieceTo, (int)std::lround (keys[s] + step));
                piece.centsOffset = (keys[s] + step - piece.midiNote) * 100.0;
                notes.push_back (piece);
            }
        }
        const auto before = notes.size();
        joinRingsReadAtTheVoicesUpperModeToTheirStroke (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), c.joins ? 3u : before);
        if (!c.joins)
            continue;
        for (int s = 0; s < 3; ++s)
        {
            const double onset = 0.1 + s * spacing;
            EXPECT_EQ (notes[(size_t)s].midiNote, (int)keys[s]);
            EXPECT_NEAR (sec (notes[(size_t)s].startBeat), onset, 1e-9);
            EXPECT_NEAR (sec (notes[(size_t)s].startBeat + notes[(size_t)s].lengthBeats), onset + pieceTo, 1e-9);
        }
    }
}

TEST (UpperModeRings, ARingWaveringBetweenTwoReadsGoesWholeButTheNextStrokeStays)
{
    // Each ring read as two pieces a semitone apart; a stroke at the second piece's key follows
    // the last ring straight after it, with an attack of its own.
    for (const bool wavers : {true, false})
    {
        SCOPED_TRACE (wavers ? "the ring read a semitone lower for its second piece" : "the ring read whole");
        std::vector<float> samples ((size_t)(2.6 * kRate), 0.0f);
        std::vector<ExtractedNote> notes;
        const double keys[] = {50.0, 53.0, 48.0};
        for (int s = 0; s < 3; ++s)
        {
            const double onset = 0.1 + s * 0.6;
            addDrumStroke (samples, keys[s], onset, kPrincipalSec, kModeStep);
            notes.push_back (struck::noteAt (onset, onset + 0.09, (int)keys[s]));
            const int mode = (int)std::lround (keys[s] + kModeStep);
            if (wavers)
            {
                notes.push_back (struck::noteAt (onset + 0.105, onset + 0.3, mode));
                notes.push_back (struck::noteAt (onset + 0.31, onset + 0.5, mode - 1));
            }
            else
                notes.push_back (struck::noteAt (onset + 0.105, onset + 0.5, mode));
        }
        const double nextAt = 1.3 + 0.51;
        struck::addStroke (samples, 66.0, nextAt, {{1.0, 0.6}}, 0.3);
        notes.push_back (struck::noteAt (nextAt, 2.4, 66));
        joinRingsReadAtTheVoicesUpperModeToTheirStroke (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), 4u);
        for (int s = 0; s < 3; ++s)
        {
            EXPECT_EQ (notes[(size_t)s].midiNote, (int)keys[s]);
            EXPECT_NEAR (sec (notes[(size_t)s].startBeat + notes[(size_t)s].lengthBeats), 0.1 + s * 0.6 + 0.5, 1e-9);
        }
        EXPECT_EQ (notes[3].midiNote, 66);
        EXPECT_NEAR (sec (notes[3].startBeat), nextAt, 1e-9);
    }
}
