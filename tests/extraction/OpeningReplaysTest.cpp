// A key played again opens as it opened the first time; a held note cut in two by a swing of its
// own level opens its second piece mid-course. The first pair stays two notes, the second joins,
// unless the level falls through the cut as a release does. A neighbouring key swelling in under
// the last one's ring, read at the last key, is a note of its own at its key, as is a soft stroke
// that clicks under a struck ring. A sustained voice played again under its long release, its
// level hardly dipping, is cut where it opens again, at both of the troughs where a key played
// three times opens again; a held note breathing or swelling into its troughs stays whole.

#include "extraction/OpeningReplays.h"

#include "NotePieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat
    constexpr double kHz = 220.0;

    // One sample of a voice at kHz sounding for tau seconds: a 10 ms rise, and an opening whose
    // upper partials stand 20 dB over the body's and fall to it within about 0.15 s.
    double voice (double tau, double hz = kHz)
    {
        if (tau < 0.0)
            return 0.0;
        const double rise = std::min (1.0, tau / 0.01);
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
        {
            const double bright = h >= 4 ? 1.0 + 9.0 * std::exp (-tau / 0.05) : 1.0;
            v += bright / h * std::sin (2.0 * M_PI * h * hz * tau + 0.3 * h);
        }
        return 0.05 * rise * v;
    }

    // A gain (dB) dipping by depthDb around atSec, over about widthSec.
    double dipDb (double t, double atSec, double depthDb, double widthSec)
    {
        const double x = (t - atSec) / widthSec;
        return -depthDb * std::exp (-x * x);
    }

    double gain (double db) { return std::pow (10.0, db / 20.0); }

    // White noise, and noise between about 4 and 12 kHz: the difference of two one-pole low
    // passes of it. next() moves both on by one sample.
    struct HighNoise
    {
        explicit HighNoise (uint32_t seed) : seed (seed) {}
        void next()
        {
            seed = seed * 1664525u + 1013904223u;
            white = (double)(seed >> 8) / (double)(1u << 24) * 2.0 - 1.0;
            lowA = (1.0 - aA) * white + aA * lowA;
            lowB = (1.0 - aB) * white + aB * lowB;
        }
        double band() const { return lowA - lowB; }

        uint32_t seed;
        double white = 0.0, lowA = 0.0, lowB = 0.0;
        const double aA = std::exp (-2.0 * M_PI * 12000.0 / kRate), aB = std::exp (-2.0 * M_PI * 4000.0 / kRate);
    };

    // A voice's steady body at hz, without the opening's bright partials.
    double body (double tau, double hz)
    {
        if (tau < 0.0)
            return 0.0;
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
            v += 1.0 / h * std::sin (2.0 * M_PI * h * hz * tau + 0.3 * h);
        return 0.05 * v;
    }

    ExtractedNote piece (double fromSec, double toSec, int midi) { return testpieces::piece (fromSec, toSec, midi, kTempo); }

    // A pluck of kHz at 0.1 s, its opening far brighter than its ring, ringing away by e every
    // 0.3 s to 1.2 s. At 0.6 s the ring swells by swellDb over 10 ms, a new stroke of the ring's
    // partials comes in at strike times the ring's amplitude there (its partials' phases
    // strokePhase * h), and a tick of noise between about 4 and 12 kHz sounds for tickSec.
    std::vector<float> pluckWithASecondStroke (double strike, double strokePhase, double tick, double tickSec,
                                               double swellDb)
    {
        std::vector<float> samples ((size_t)(1.3 * kRate), 0.0f);
        HighNoise noise (12345);
        const double ringAt06 = std::exp (-0.5 / 0.3);
        // Partials up to about 9 kHz, so that the bands the comparison reads hold the voice.
        constexpr int kPartials = 40;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double t = (double)i / kRate;
            noise.next();
            // A faint floor of noise under it all, as a recording has.
            double v = 1e-4 * noise.white;
            for (int h = 1; t >= 0.1 && h <= kPartials; ++h)
            {
                // A hard stroke, its opening far brighter than its ring.
                const double tau = t - 0.1;
                const double bright = h >= 4 ? 1.0 + 30.0 * std::exp (-tau / 0.05) : 1.0;
                v += 0.05 * std::min (1.0, tau / 0.003) * bright * std::exp (-tau / 0.3) / h
                     * std::sin (2.0 * M_PI * h * kHz * tau + 0.3 * h);
            }
            if (t >= 0.6)
            {
                const double tau = t - 0.6;
                v *= gain (swellDb * std::min (1.0, tau / 0.01));
                for (int h = 1; h <= kPartials; ++h)
                    v += strike * ringAt06 * 0.05 * std::min (1.0, tau / 0.003) * std::exp (-tau / 0.3) / h
                         * std::sin (2.0 * M_PI * h * kHz * tau + strokePhase * h);
                if (tau < tickSec)
                    v += tick * noise.band() * 4.0;
            }
            if (t > 1.2)
                v = 0.0;
            samples[i] = (float)v;
        }
        return samples;
    }

    // The pluck's two pieces (0.1-0.59 s and 0.6-1.2 s) through the join: expected of them are
    // left, each keeping its own times.
    void expectThePluckInPieces (const std::vector<float>& samples, int expected)
    {
        std::vector<ExtractedNote> notes{piece (0.1, 0.59, 57), piece (0.6, 1.2, 57)};
        joinPiecesThatDoNotReplayTheirOpening (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ ((int)notes.size(), expected);
        EXPECT_NEAR (notes[0].startBeat * 60.0 / kTempo, 0.1, 1e-9);
        EXPECT_NEAR ((notes.back().startBeat + notes.back().lengthBeats) * 60.0 / kTempo, 1.2, 1e-9);
        if (expected == 2)
        {
            EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 0.59, 1e-9);
            EXPECT_NEAR (notes[1].startBeat * 60.0 / kTempo, 0.6, 1e-9);
        }
    }
} // namespace

TEST (OpeningReplays, PiecesThatDoNotOpenAgainJoinAndANoteOpenedAgainStays)
{
    struct Case
    {
        const char* what;
        bool playedAgain;   // the voice starts over at 0.6 s (3 dB softer)
        double cutDipDb;    // how far the level falls at 0.6 s
        int secondKey;
        int expected;
    };
    const Case cases[] = {
        {"a held note whose level swings down at the cut", false, 6.0, 57, 1},
        {"the key played again, legato, its opening repeated", true, 6.0, 57, 2},
        {"a held note the level falls through as a release does", false, 25.0, 57, 2},
        {"the second piece at another key", false, 6.0, 59, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.3 * kRate), 0.0f);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double t = (double)i / kRate;
            double v = c.playedAgain && t >= 0.6 ? gain (-3.0) * voice (t - 0.6) : voice (t - 0.1);
            if (t > 1.2)
                v = 0.0;
            samples[i] = (float)(v * gain (dipDb (t, 0.6, c.cutDipDb, 0.015)));
        }
        std::vector<ExtractedNote> notes{piece (0.1, 0.59, 57), piece (0.61, 1.2, c.secondKey)};
        joinPiecesThatDoNotReplayTheirOpening (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ ((int)notes.size(), c.expected);
        if (c.expected == 1)
        {
            EXPECT_NEAR (notes[0].startBeat * 60.0 / kTempo, 0.1, 1e-9);
            EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 1.2, 1e-9);
            EXPECT_EQ (notes[0].midiNote, 57);
        }
    }
}

TEST (OpeningReplays, TheSameOpeningLouderOrSofterIsAlikeAndTheCourseIsNot)
{
    std::vector<float> samples ((size_t)(1.3 * kRate), 0.0f);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double t = (double)i / kRate;
        // Played, let go at 0.55 s, and played again 6 dB softer at 0.6 s.
        samples[i] = (float)(t < 0.55 ? voice (t - 0.1) : gain (-6.0) * voice (t - 0.6));
    }
    const auto count = (int64_t)samples.size();
    // The opening again, 6 dB softer: only the overall level differs, and that is taken out.
    const double again = openingUnlikenessDb (samples.data(), count, kRate, 0.1, 0.6, 0.15);
    // The opening against the course before the voice was let go.
    const double course = openingUnlikenessDb (samples.data(), count, kRate, 0.1, 0.38, 0.15);
    EXPECT_GE (again, 0.0);
    EXPECT_LT (again, 1.0);
    EXPECT_GT (course, 3.0);
    // Past the audio's end there is nothing to compare.
    EXPECT_LT (openingUnlikenessDb (samples.data(), count, kRate, 0.1, 1.25, 0.15), 0.0);
}

TEST (OpeningReplays, ANeighbouringKeySwellingInUnderTheLastOnesRingStaysANoteAtItsKey)
{
    struct Case
    {
        const char* what;
        int secondKey; // the key that swells in at 0.6 s as the first one rings away
        int expected;
    };
    const Case cases[] = {
        {"a whole step up", 71, 2},
        {"a half step down", 68, 2},
        {"the same key, its level swinging", 69, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // In the middle of the range, where the window parts neighbouring semitones' partials.
        const double firstHz = 440.0, hz = firstHz * std::pow (2.0, (c.secondKey - 69) / 12.0);
        std::vector<float> samples ((size_t)(1.3 * kRate), 0.0f);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double t = (double)i / kRate;
            double v = voice (t - 0.1, firstHz);
            if (t >= 0.6)
            {
                // The first key rings away over about 0.1 s while the next one swells in over 60 ms.
                const double swell = std::min (1.0, (t - 0.6) / 0.06);
                v = v * std::exp (-(t - 0.6) / 0.1) + swell * body (t - 0.6, hz);
            }
            if (t > 1.2)
                v = 0.0;
            samples[i] = (float)(v * gain (dipDb (t, 0.6, 6.0, 0.015)));
        }
        // The pitch read of the mixture stayed at the first key.
        std::vector<ExtractedNote> notes{piece (0.1, 0.59, 69), piece (0.61, 1.2, 69)};
        joinPiecesThatDoNotReplayTheirOpening (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ ((int)notes.size(), c.expected);
        EXPECT_EQ (notes[0].midiNote, 69);
        EXPECT_EQ (notes.back().midiNote, c.secondKey);
        EXPECT_NEAR ((notes.back().startBeat + notes.back().lengthBeats) * 60.0 / kTempo, 1.2, 1e-9);
    }
}

TEST (OpeningReplays, ANoteWhoseSoundStartsOverAtTheCutStaysApart)
{
    // A note, and a second piece at its key that opens like the first's course and unlike its
    // bright opening. Only the cut tells a key let go and struck again (the level climbs out of
    // a release whose upper partials died first into a new, brighter sound) from a note held on
    // through a swing of its level (the same sound on both sides).
    struct Case
    {
        const char* what;
        bool struckAgain; // let go at 0.52 s, struck again at 0.56 s
        int expected;
    };
    const Case cases[] = {
        {"let go and struck again", true, 2},
        {"held on through a dip", false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.0 * kRate), 0.0f);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double t = (double)i / kRate;
            double v = 0.0;
            if (c.struckAgain)
            {
                // A hard first stroke, whose opening is far brighter than its course.
                const double tau = t - 0.1;
                for (int h = 1; tau >= 0.0 && h <= 12; ++h)
                {
                    const double bright = h >= 4 ? 1.0 + 30.0 * std::exp (-tau / 0.05) : 1.0;
                    const double release = t > 0.52 ? std::exp (-(t - 0.52) / (h >= 4 ? 0.008 : 0.08)) : 1.0;
                    v += 0.05 * std::min (1.0, tau / 0.01) * bright * release / h
                         * std::sin (2.0 * M_PI * h * kHz * tau + 0.3 * h);
                }
                if (t >= 0.56)
                    v += 1.2 * std::min (1.0, (t - 0.56) / 0.01) * body (t - 0.56, kHz);
            }
            else
            {
                v = voice (t - 0.1) * gain (dipDb (t, 0.54, 6.0, 0.015));
            }
            if (t > 0.9)
                v = 0.0;
            samples[i] = (float)v;
        }
        std::vector<ExtractedNote> notes{piece (0.1, 0.52, 57), piece (0.56, 0.9, 57)};
        joinPiecesThatDoNotReplayTheirOpening (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ ((int)notes.size(), c.expected);
        EXPECT_NEAR (notes[0].startBeat * 60.0 / kTempo, 0.1, 1e-9);
        EXPECT_NEAR ((notes.back().startBeat + notes.back().lengthBeats) * 60.0 / kTempo, 0.9, 1e-9);
        if (c.expected == 2)
        {
            EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 0.52, 1e-9);
        }
    }
}

TEST (OpeningReplays, APluckStruckAgainOverItsOwnRingStaysApart)
{
    // A pluck with a bright opening rings away; at 0.6 s the key is plucked again, softly, its new
    // stroke sounding the partials of the ring (so its band shape hardly changes) some 17 dB over it.
    // The second piece opens like the ring and unlike the bright first opening, as a held note cut
    // in two would; only the stroke's climb tells. A ring with a soft tick of noise between 4 and
    // 12 kHz in it, no louder, is one note, as is a ring whose whole sound swells by 6 dB there.
    struct Case
    {
        const char* what;
        double strike; // the new stroke's amplitude against the ring's at 0.6 s
        double tick;   // the noise tick's amplitude
        double swellDb; // how far the ring swells over 10 ms from 0.6 s
        int expected;
    };
    const Case cases[] = {
        {"plucked again", 7.0, 0.0, 0.0, 2},
        {"a tick in the ring", 0.0, 0.002, 0.0, 1},
        {"a swell of the ring", 0.0, 0.0, 6.0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = pluckWithASecondStroke (c.strike, 0.7, c.tick, 0.015, c.swellDb);
        expectThePluckInPieces (samples, c.expected);
    }
}

TEST (OpeningReplays, ASoftStrokeThatClicksUnderARingStaysApart)
{
    // The pluck of the test above rings away; at 0.6 s a soft stroke of the ring's own partials
    // lifts the level by a few dB only, too little for a stroke played again, as a quick run's
    // next key read at the last one's key does. Its mallet's click (a 3 ms tick between 4 and
    // 12 kHz) keeps it apart. The same soft stroke without the click, or the click over a ring that
    // does not climb, is one note.
    struct Case
    {
        const char* what;
        double strike, tick;
        int expected;
    };
    const Case cases[] = {
        {"a soft stroke that clicks", 0.35, 0.02, 2},
        {"a soft stroke without a click", 0.35, 0.0, 1},
        {"a click over a ring that does not climb", 0.0, 0.02, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = pluckWithASecondStroke (c.strike, 0.3, c.tick, 0.003, 0.0);
        expectThePluckInPieces (samples, c.expected);
    }
}

TEST (OpeningReplays, ASustainedVoicePlayedAgainUnderItsLongReleaseIsCutWhereItOpensAgain)
{
    // The voice keyed at 0.1 s and, for the repeat, up at 0.66 s and again at 0.7 s: its release
    // falls 60 dB over 0.6 s, so the level dips only a few dB before the new opening lifts it.
    // Held, the same voice's level swings down by 5 dB at 0.7 s, once, or at every 0.3 s with its
    // upper partials flaring back each time as a tremolo that brightens does.
    struct Case
    {
        const char* what;
        bool playedAgain;
        std::vector<double> swells; // where a held note's level swings down
        bool flares;                // and its upper partials flare back after each swing
        int expected;
    };
    const Case cases[] = {
        {"the key played again under the first one's release", true, {}, false, 2},
        {"a held note whose level swings down once", false, {0.7}, false, 1},
        {"a held note whose colour flares back after every swing", false, {0.4, 0.7, 1.0}, true, 1},
    };
    const auto release = [] (double t) { return t < 0.66 ? 1.0 : gain (-100.0 * (t - 0.66)); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.5 * kRate), 0.0f);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double t = (double)i / kRate;
            double v = voice (t - 0.1);
            if (c.playedAgain)
                v = v * release (t) + (t >= 0.7 ? voice (t - 0.7) : 0.0);
            double db = 0.0;
            for (const double at : c.swells)
            {
                db += dipDb (t, at, 5.0, 0.03);
                if (c.flares && t >= at)
                    v += voice (t - at) - body (t - at, kHz);
            }
            samples[i] = (float)(t > 1.3 ? 0.0 : v * gain (db));
        }
        std::vector<ExtractedNote> notes{piece (0.1, 1.3, 57)};
        splitNotesWhereTheirOpeningReplays (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ ((int)notes.size(), c.expected);
        EXPECT_NEAR (notes.front().startBeat * 60.0 / kTempo, 0.1, 1e-9);
        EXPECT_NEAR ((notes.back().startBeat + notes.back().lengthBeats) * 60.0 / kTempo, 1.3, 1e-9);
        for (const auto& n : notes)
            EXPECT_EQ (n.midiNote, 57);
        if (c.expected == 2)
        {
            EXPECT_NEAR (notes[1].startBeat * 60.0 / kTempo, 0.7, 0.03);
        }
    }
}

TEST (OpeningReplays, AKeyPlayedThreeTimesUnderItsLongReleaseIsCutWhereItOpensEachTime)
{
    // The voice keyed at 0.1 s, 0.6 s and 1.1 s, each key up 40 ms before the next goes down, its
    // release falling 60 dB over 0.6 s: the level hardly dips before each new opening lifts it.
    // Held, a near-pure voice swings down by 5 dB at 0.6 s and 1.1 s, its breath filling the
    // empty bands over its partial as each swing falls and clearing as it climbs back; or a
    // brightening tremolo flares back at three swings.
    struct Case
    {
        const char* what;
        int keys;                   // times the voice is keyed
        std::vector<double> swells; // where a held note's level swings down
        bool breathes;              // a near-pure voice breathing into each swing
        bool flares;                // upper partials flaring back after each swing
        int expected;
    };
    const Case cases[] = {
        {"the key played three times under its releases", 3, {}, false, false, 3},
        {"the key played twice under its release", 2, {}, false, false, 2},
        {"a near-pure held note breathing into two swings", 1, {0.6, 1.1}, true, false, 1},
        {"a held note whose colour flares back at three swings", 1, {0.5, 0.85, 1.2}, false, true, 1},
    };
    const auto release = [] (double t, double upSec) { return t < upSec ? 1.0 : gain (-60.0 * (t - upSec)); };
    // A voice whose opening is only a few dB brighter than its body, as a pad's or a choir's is.
    const auto mellow = [] (double tau)
    {
        if (tau < 0.0)
            return 0.0;
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
        {
            const double bright = h >= 4 ? 1.0 + 0.8 * std::exp (-tau / 0.05) : 1.0;
            v += bright / h * std::sin (2.0 * M_PI * h * kHz * tau + 0.3 * h);
        }
        return 0.05 * std::min (1.0, tau / 0.04) * v;
    };
    const auto pure = [] (double tau)
    {
        if (tau < 0.0)
            return 0.0;
        return 0.05 * std::min (1.0, tau / 0.01)
               * (std::sin (2.0 * M_PI * 4.0 * kHz * tau) + 0.03 * std::sin (2.0 * M_PI * 8.0 * kHz * tau));
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        // Breath: noise of about 4 to 12 kHz.
        HighNoise breath (777);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double t = (double)i / kRate;
            breath.next();
            double v = c.breathes ? pure (t - 0.1) : c.flares ? voice (t - 0.1) : mellow (t - 0.1);
            for (int k = 1; k < c.keys; ++k)
            {
                const double down = 0.1 + 0.5 * k;
                v = v * release (t, down - 0.04) + (t >= down ? mellow (t - down) : 0.0);
            }
            double db = 0.0;
            for (const double at : c.swells)
            {
                db += dipDb (t, at, 5.0, 0.03);
                if (c.flares && t >= at)
                    v += voice (t - at) - body (t - at, kHz);
                if (c.breathes && t > at - 0.15 && t < at)
                    v += 0.02 * (t - (at - 0.15)) / 0.15 * breath.band() * 4.0;
            }
            samples[i] = (float)(t > 1.6 ? 0.0 : v * gain (db));
        }
        std::vector<ExtractedNote> notes{piece (0.1, 1.6, 57)};
        splitNotesWhereTheirOpeningReplays (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ ((int)notes.size(), c.expected);
        EXPECT_NEAR (notes.front().startBeat * 60.0 / kTempo, 0.1, 1e-9);
        EXPECT_NEAR ((notes.back().startBeat + notes.back().lengthBeats) * 60.0 / kTempo, 1.6, 1e-9);
        for (size_t n = 0; n < notes.size(); ++n)
        {
            EXPECT_EQ (notes[n].midiNote, 57);
            if (n > 0)
            {
                EXPECT_NEAR (notes[n].startBeat * 60.0 / kTempo, 0.1 + 0.5 * (double)n, 0.03);
            }
        }
    }
}
