// Touching pieces of one pitch join unless the level climbs at the join as an attack does, and
// two pieces each as long as a held note stay apart; a sliver too short for a note goes to the
// note it touches, unless it is a soft run key a step from the note before whose own partials climb;
// no join takes in a note that a fresh attack's breath opens.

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

    // Adds a fresh attack's breath from fromSec for 60 ms (rising over 10 ms): seeded white noise
    // high-passed by a first difference, so that it sits above a voice's partials, at `amplitude`.
    void addBreath (std::vector<float>& samples, double fromSec, double amplitude)
    {
        uint32_t seed = 12345u;
        double last = 0.0;
        for (size_t i = (size_t)(fromSec * kRate); i < std::min (samples.size(), (size_t)((fromSec + 0.06) * kRate)); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const double white = (double)(seed >> 8) / (double)(1u << 24) - 0.5;
            const double t = (double)i / kRate - fromSec;
            samples[i] += (float)(amplitude * std::min (1.0, t / 0.01) * (white - last));
            last = white;
        }
    }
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

namespace
{
    // A voice at A4 of two layers (three odd partials each, as a square lead's) from 0.1 s to
    // 1.0 s. detuneCents apart the layers beat: they start in phase and cancel every
    // 1 / (440 (2^(detune/1200) - 1)) s, the first time half that after the start (0.297 s at
    // 10 cents). silentFrom..silentTo the voice stops (5 ms fades). From struckAt the voice is released (its level
    // decaying by releaseDbPerMs) and played again: fresh layers starting in phase, entering over
    // attackSec.
    struct LayeredVoice
    {
        double detuneCents = 10.0;
        double silentFrom = 0.0, silentTo = 0.0;
        double struckAt = 0.0, releaseDbPerMs = 0.4, attackSec = 0.003;
    };

    std::vector<float> layeredVoice (const LayeredVoice& v)
    {
        std::vector<float> out ((size_t)(1.1 * kRate), 0.0f);
        const double f1 = 440.0, f2 = 440.0 * std::pow (2.0, v.detuneCents / 1200.0);
        auto layers = [&] (double t)
        {
            double s = 0.0;
            for (int h = 1; h <= 5; h += 2)
                s += (std::sin (2.0 * M_PI * f1 * h * t) + std::sin (2.0 * M_PI * f2 * h * t)) / h;
            return s;
        };
        for (size_t i = (size_t)(0.1 * kRate); i < (size_t)(1.0 * kRate); ++i)
        {
            const double t = (double)i / kRate;
            double s;
            if (v.struckAt > 0.0 && t >= v.struckAt)
                s = layers (t - 0.1) * std::pow (10.0, -v.releaseDbPerMs * (t - v.struckAt) * 1000.0 / 20.0)
                    + layers (t - v.struckAt) * std::clamp ((t - v.struckAt) / v.attackSec, 0.0, 1.0);
            else
                s = layers (t - 0.1);
            if (v.silentTo > v.silentFrom)
                s *= std::clamp (std::max (v.silentFrom - t, t - v.silentTo) / 0.005, 0.0, 1.0);
            out[i] = (float)(0.05 * s);
        }
        return out;
    }
} // namespace

TEST (RepeatJoins, PiecesOfOneKeyCutAtTheBeatOfItsLayersAreOneNote)
{
    // Beating at 10 cents the layers cancel at 0.297 s: the pitch is lost there and a held note
    // comes out as pieces to 0.28 s and from 0.315 s.
    struct Row
    {
        const char* what;
        LayeredVoice voice;
        double firstEnd, secondStart; // seconds; the first piece starts at 0.1 s, the second ends at 0.95 s
        int secondMidi;
        int expected;
    };
    const Row rows[] = {
        {"a held note cut where its layers cancel", {}, 0.28, 0.315, 69, 1},
        {"the key released and struck again", {.struckAt = 0.29}, 0.28, 0.30, 69, 2},
        {"one voice released and played again entering slowly",
         {.detuneCents = 0.0, .struckAt = 0.27, .releaseDbPerMs = 0.8, .attackSec = 0.06}, 0.27, 0.30, 69, 2},
        {"a beating voice released softly and played again slowly",
         {.struckAt = 0.2, .releaseDbPerMs = 0.1, .attackSec = 0.04}, 0.19, 0.215, 69, 2},
        {"the voice stops between the pieces", {.silentFrom = 0.285, .silentTo = 0.31}, 0.28, 0.315, 69, 2},
        {"the pieces are two keys", {}, 0.28, 0.315, 70, 2},
        {"the pieces lie further apart than a beat's dip", {}, 0.25, 0.36, 69, 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto samples = layeredVoice (row.voice);
        std::vector<ExtractedNote> notes{piece (0.1, row.firstEnd, 69), piece (row.secondStart, 0.95, row.secondMidi)};
        joinPiecesSplitAtABeat (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ ((int)notes.size(), row.expected);
        EXPECT_NEAR (notes[0].startBeat * 60.0 / kTempo, 0.1, 1e-9);
        EXPECT_EQ (notes[0].midiNote, 69);
        if (row.expected == 1)
        {
            EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 0.95, 1e-9);
        }
    }
}

TEST (RepeatJoins, NotesOfOneKeyStayApartWhereAFreshAttackClimbsOutOfTheBeat)
{
    // The held note cut where its layers cancel (as above), once more with the breath of a fresh
    // attack rising from 0.3 s in the band its partials leave empty: the key was played again,
    // and the dip's beat-like shape does not make it one note. Without the breath it is one.
    for (const bool breath : {false, true})
    {
        SCOPED_TRACE (breath ? "with a fresh attack's breath" : "the beat alone");
        auto samples = layeredVoice ({});
        if (breath)
            addBreath (samples, 0.3, 0.01);
        std::vector<ExtractedNote> notes{piece (0.1, 0.28, 69), piece (0.315, 0.95, 69)};
        joinPiecesSplitAtABeat (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ ((int)notes.size(), breath ? 2 : 1);
        if (breath)
        {
            EXPECT_NEAR (notes[1].startBeat * 60.0 / kTempo, 0.315, 1e-9);
        }
    }
}

namespace
{
    double hzOfKey (double key) { return 440.0 * std::pow (2.0, (key - 69.0) / 12.0); }

    // A fast run: a loud key 60 from 0.1 s to 0.4 s, then released (falling 40 dB over 0.3 s),
    // and a loud key 64 from 0.49 s. Between them, where softKey > 0, a key played softer (its
    // amplitude softAmplitude against the loud keys' 0.3) from 0.4 s to 0.49 s. Each voice has five partials falling off as 1/h.
    std::vector<float> runAfterALoudKey (double softKey, double softAmplitude)
    {
        std::vector<float> out ((size_t)(1.0 * kRate), 0.0f);
        auto add = [&] (double key, double from, double to, double amplitude, double releaseSec, double attackSec)
        {
            const double f = hzOfKey (key);
            for (size_t i = (size_t)(from * kRate); i < out.size(); ++i)
            {
                const double t = (double)i / kRate;
                double level = amplitude * std::min (1.0, (t - from) / attackSec);
                if (t > to)
                    level *= std::pow (10.0, -2.0 * (t - to) / releaseSec);
                double v = 0.0;
                for (int h = 1; h <= 5; ++h)
                    v += std::sin (2.0 * M_PI * f * h * (t - from)) / h;
                out[i] += (float)(level * v);
            }
        };
        add (60.0, 0.1, 0.4, 0.3, 0.3, 0.005);
        if (softKey > 0.0)
            add (softKey, 0.4, 0.49, softAmplitude, 0.05, 0.005);
        add (64.0, 0.49, 0.9, 0.3, 0.05, 0.005);
        return out;
    }
} // namespace

TEST (RepeatJoins, ASoftRunKeyAfterALoudOneStaysWhereItsPartialsClimb)
{
    struct Row
    {
        const char* what;
        double softKey;   // the key played softly after the loud one (0: none)
        double softAmplitude; // 0.04 is 18 dB under the loud keys, 0.02 24 dB, 0.015 26.5 dB
        int sliverKey;    // the key the sliver after the loud note is read at
        double sliverEnd; // the next piece starts there, at nextKey
        int nextKey;
        bool kept;
    };
    const Row rows[] = {
        {"a soft key a whole tone up, its partials climbing out of the release", 62.0, 0.04, 62, 0.44, 64, true},
        {"a soft key a minor third up", 63.0, 0.04, 63, 0.44, 64, true},
        {"a softer key a whole tone up, climbing only 4-5 dB out of the release", 62.0, 0.02, 62, 0.44, 64, true},
        {"softer still, hardly over the release's own sway", 62.0, 0.015, 62, 0.44, 64, false},
        {"the loud note's release read at a whole tone: nothing climbs", 0.0, 0.04, 62, 0.44, 64, false},
        {"a leap of a tritone, though its key climbs", 66.0, 0.04, 66, 0.44, 64, false},
        {"the head of the next piece, at that piece's key", 62.0, 0.04, 62, 0.44, 62, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto samples = runAfterALoudKey (row.softKey, row.softAmplitude);
        std::vector<ExtractedNote> notes{piece (0.1, 0.4, 60), piece (0.4, row.sliverEnd, row.sliverKey),
                                         piece (row.sliverEnd, 0.9, row.nextKey)};
        joinSliversToTheirNeighbours (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), row.kept ? 3u : 2u);
        EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 0.4, 1e-9);
        if (row.kept)
        {
            EXPECT_EQ (notes[1].midiNote, row.sliverKey);
            EXPECT_NEAR (notes[1].startBeat * 60.0 / kTempo, 0.4, 1e-9);
            EXPECT_NEAR ((notes[1].startBeat + notes[1].lengthBeats) * 60.0 / kTempo, row.sliverEnd, 1e-9);
        }
        EXPECT_EQ (notes.back().midiNote, row.nextKey);
        EXPECT_NEAR (notes.back().startBeat * 60.0 / kTempo, row.sliverEnd, 1e-9);
    }

    // Without the audio a sliver after a note is its ring, as before.
    std::vector<ExtractedNote> notes{piece (0.1, 0.4, 60), piece (0.4, 0.44, 62), piece (0.44, 0.9, 64)};
    joinSliversToTheirNeighbours (notes, kTempo, 0.0);
    EXPECT_EQ (notes.size(), 2u);
}

TEST (RepeatJoins, ANoteWithAFreshAttacksBreathIsNotJoinedAsASwellOrARunOn)
{
    // The swell and the held pad voice the joins above take for one note, once more with the
    // breath of a fresh attack at the join in the band their partials leave empty: the key was
    // played again, and the notes stay apart. Without the breath they join.
    auto swell = [] (double t) { return 2.0 * (std::cos (2.0 * M_PI * 5.0 * t) - 1.0); };
    for (const bool breath : {false, true})
    {
        SCOPED_TRACE (breath ? "with a fresh attack's breath" : "without");
        {
            auto samples = tone (swell);
            if (breath)
                addBreath (samples, 0.33, 0.05);
            std::vector<ExtractedNote> notes{piece (0.1, 0.33, 57), piece (0.33, 0.95, 57)};
            joinRepeatsWithoutAnAttack (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
            EXPECT_EQ ((int)notes.size(), breath ? 2 : 1) << "a swell cutting a short note off";
        }
        {
            auto samples = padVoice (false, 0.0, false);
            if (breath)
                addBreath (samples, 0.5, 0.02);
            std::vector<ExtractedNote> notes{piece (0.1, 0.5, 57), piece (0.5, 0.95, 57)};
            joinPiecesWhoseWaveRunsOn (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
            EXPECT_EQ ((int)notes.size(), breath ? 2 : 1) << "a held pad voice swelling at the cut";
        }
    }
}

TEST (RepeatJoins, AStruckVoicesRingStaysJoinedThoughABreathOpensItsSecondNote)
{
    // A struck key at 220 Hz ringing from 0.1 s, its partials dying the faster the higher (it
    // darkens as it rings), cut at 0.33 s where a breath rises in the band above it: a struck
    // voice's strike brings its partials and its noise back as a held voice's fresh attack does,
    // and the struck-voice passes, not this join, tell a stroke from the fragments of its ring.
    std::vector<float> samples ((size_t)(1.1 * kRate), 0.0f);
    for (size_t i = (size_t)(0.1 * kRate); i < (size_t)(1.0 * kRate); ++i)
    {
        const double t = (double)i / kRate - 0.1;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += std::exp (-(2.0 + 1.5 * h) * t) * std::sin (2.0 * M_PI * 220.0 * h * t) / h;
        samples[i] = (float)(0.3 * v);
    }
    addBreath (samples, 0.33, 0.05);
    std::vector<ExtractedNote> notes{piece (0.1, 0.33, 57), piece (0.33, 0.95, 57)};
    joinRepeatsWithoutAnAttack (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
    ASSERT_EQ ((int)notes.size(), 1);
    EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 0.95, 1e-9);
}

