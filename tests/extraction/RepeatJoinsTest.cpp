// Touching pieces of one pitch join unless the level climbs at the join as an attack does, and
// two pieces each as long as a held note stay apart; a sliver too short for a note goes to the
// note it touches.

#include "extraction/RepeatJoins.h"

#include "NotePieces.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat

    // A 220 Hz tone from 0.1 s to 1.0 s whose level (dB) at t seconds is levelDb (t).
    template <typename Level> std::vector<float> tone (Level levelDb)
    {
        std::vector<float> out ((size_t)(1.1 * kRate), 0.0f);
        for (size_t i = (size_t)(0.1 * kRate); i < (size_t)(1.0 * kRate); ++i)
        {
            const double t = (double)i / kRate;
            out[i] = (float)(0.3 * std::pow (10.0, levelDb (t) / 20.0) * std::sin (2.0 * M_PI * 220.0 * t));
        }
        return out;
    }

    ExtractedNote piece (double fromSec, double toSec, int midi) { return testpieces::piece (fromSec, toSec, midi, kTempo); }
} // namespace

TEST (RepeatJoins, TouchingPiecesOfOnePitchJoinUnlessTheLevelClimbsAtTheJoin)
{
    // A swell: the level wavers by 4 dB at 5 Hz, as a held vowel's does.
    auto swell = [] (double t) { return 2.0 * (std::cos (2.0 * M_PI * 5.0 * t) - 1.0); };
    // Played again: the first note falls 20 dB into the join at 0.33 s, the second climbs back
    // within 5 ms.
    auto attack = [] (double t)
    {
        if (t < 0.33)
            return -20.0 * std::clamp ((t - 0.25) / 0.08, 0.0, 1.0);
        return -20.0 + 20.0 * std::clamp ((t - 0.33) / 0.005, 0.0, 1.0);
    };
    struct Row
    {
        const char* what;
        bool attackAtJoin;
        double firstEnd, secondStart, secondEnd; // seconds; the first piece starts at 0.1 s
        int secondMidi;
        int expected;
    };
    const Row rows[] = {
        {"a swell cuts a short piece off a held note", false, 0.33, 0.33, 0.95, 57, 1},
        {"the same note played again with an attack", true, 0.33, 0.33, 0.95, 57, 2},
        {"two pieces each as long as a held note", false, 0.45, 0.45, 0.95, 57, 2},
        {"the pieces hold two pitches", false, 0.33, 0.33, 0.95, 59, 2},
        {"a rest lies between the pieces", false, 0.32, 0.34, 0.95, 57, 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto samples = row.attackAtJoin ? tone (attack) : tone (swell);
        std::vector<ExtractedNote> notes{piece (0.1, row.firstEnd, 57),
                                         piece (row.secondStart, row.secondEnd, row.secondMidi)};
        joinRepeatsWithoutAnAttack (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ ((int)notes.size(), row.expected);
        if (row.expected == 1)
        {
            // One note over both pieces, at the first's pitch.
            EXPECT_NEAR (notes[0].startBeat * 60.0 / kTempo, 0.1, 1e-9);
            EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, row.secondEnd, 1e-9);
            EXPECT_EQ (notes[0].midiNote, 57);
        }
    }
}

TEST (RepeatJoins, ASliverTooShortForANoteGoesToTheNoteItTouches)
{
    struct Row
    {
        const char* what;
        std::vector<ExtractedNote> notes;
        // The notes left: start, end (seconds), pitch, and the cents their curve starts at (what
        // a sliver taken in sounded, against the note's pitch).
        std::vector<std::array<double, 4>> expected;
    };
    const Row rows[] = {
        {"a sliver after a note, the note keeps its end",
         {piece (0.1, 0.4, 60), piece (0.4, 0.44, 63), piece (0.6, 0.9, 62)},
         {{0.1, 0.4, 60, 0}, {0.6, 0.9, 62, 0}}},
        {"a sliver before a note starts that note, at its pitch",
         {piece (0.1, 0.4, 60), piece (0.5, 0.54, 65), piece (0.54, 0.9, 62)},
         {{0.1, 0.4, 60, 0}, {0.5, 0.9, 62, 300}}},
        {"a short note standing alone stays",
         {piece (0.1, 0.4, 60), piece (0.5, 0.54, 65)},
         {{0.1, 0.4, 60, 0}, {0.5, 0.54, 65, 0}}},
        {"a piece long enough for a run's note stays",
         {piece (0.1, 0.4, 60), piece (0.4, 0.46, 63), piece (0.46, 0.9, 62)},
         {{0.1, 0.4, 60, 0}, {0.4, 0.46, 63, 0}, {0.46, 0.9, 62, 0}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto notes = row.notes;
        joinSliversToTheirNeighbours (notes, kTempo, 0.0);
        ASSERT_EQ (notes.size(), row.expected.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            EXPECT_NEAR (notes[k].startBeat * 60.0 / kTempo, row.expected[k][0], 1e-9);
            EXPECT_NEAR ((notes[k].startBeat + notes[k].lengthBeats) * 60.0 / kTempo, row.expected[k][1], 1e-9);
            EXPECT_EQ (notes[k].midiNote, (int)row.expected[k][2]);
            ASSERT_FALSE (notes[k].pitchCurve.empty());
            EXPECT_NEAR (notes[k].pitchCurve.front().cents, row.expected[k][3], 1e-9);
            EXPECT_NEAR (notes[k].pitchCurve.back().cents, 0.0, 1e-9);
        }
    }
}

namespace
{
    // A pad-like voice at 220 Hz (five partials), 0.1 s to 1.0 s, whose level climbs 6 dB over
    // 20 ms at 0.5 s. Held: the one voice swells. Struck again: the first voice releases from
    // 0.5 s (30 ms decay) while a fresh one, its wave starting at another point of its period,
    // enters over attackSec at twice the level: the level climbs alike, but the wave starts
    // afresh: a sample started again (its wave from another point of its period), or a voice whose
    // partials start at other phases to one another. Entering slowly, the new voice changes the
    // wave too little from one period to the next to show; its partials' phases still differ.
    std::vector<float> padVoice (bool struckAgain, double attackSec, bool otherPhases)
    {
        std::vector<float> out ((size_t)(1.1 * kRate), 0.0f);
        auto wave = [] (double t)
        {
            double v = 0.0;
            for (int h = 1; h <= 5; ++h)
                v += std::sin (2.0 * M_PI * 220.0 * h * t + 0.7 * h * h) / h;
            return v;
        };
        auto wave2 = [] (double t)
        {
            double v = 0.0;
            for (int h = 1; h <= 5; ++h)
                v += std::sin (2.0 * M_PI * 220.0 * h * t + 2.1 * h) / h;
            return v;
        };
        for (size_t i = (size_t)(0.1 * kRate); i < (size_t)(1.0 * kRate); ++i)
        {
            const double t = (double)i / kRate;
            double v;
            if (!struckAgain)
                v = std::pow (10.0, 6.0 * std::clamp ((t - 0.5) / 0.02, 0.0, 1.0) / 20.0) * wave (t);
            else if (t < 0.5)
                v = wave (t);
            else
                v = std::exp (-(t - 0.5) / 0.03) * wave (t)
                    + 2.0 * std::clamp ((t - 0.5) / attackSec, 0.0, 1.0) * (otherPhases ? wave2 (t - 0.5) : wave (t - 0.5 + 0.37 / 220.0));
            out[i] = (float)(0.1 * v);
        }
        return out;
    }
} // namespace

TEST (RepeatJoins, PiecesOfOneKeyWhoseWaveRunsOnAcrossTheJoinAreOneNote)
{
    struct Row
    {
        const char* what;
        bool struckAgain;
        double attackSec;
        bool otherPhases;
        double secondStart; // seconds; the first piece runs from 0.1 s to 0.5 s
        int secondMidi;
        int expected;
    };
    const Row rows[] = {
        {"a held voice swells at the cut", false, 0.0, false, 0.5, 57, 1},
        {"the key's sample started again under the first one's release", true, 0.003, false, 0.5, 57, 2},
        {"the key struck again, its voice entering slowly", true, 0.04, true, 0.5, 57, 2},
        {"the pieces are keys an octave apart", false, 0.0, false, 0.5, 45, 2},
        {"a rest lies between the pieces", false, 0.0, false, 0.6, 57, 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto samples = padVoice (row.struckAgain, row.attackSec, row.otherPhases);
        std::vector<ExtractedNote> notes{piece (0.1, 0.5, 57), piece (row.secondStart, 0.95, row.secondMidi)};
        joinPiecesWhoseWaveRunsOn (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ ((int)notes.size(), row.expected);
        EXPECT_NEAR (notes[0].startBeat * 60.0 / kTempo, 0.1, 1e-9);
        EXPECT_EQ (notes[0].midiNote, 57);
        if (row.expected == 1)
        {
            EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 0.95, 1e-9);
        }
    }
}
