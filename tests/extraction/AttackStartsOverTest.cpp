// A held voice whose attack has a course of its own (upper partials flaring and settling each at
// its own pace, a breath at its start) played again at its key after a short rest, or under its
// own release (with a bow's scrape under its partials where the high band stays down), is cut where
// the second attack starts; a held note swelling in a tremolo, one whose
// looped course comes round again with no fresh breath, and one with a breath burst but no new
// attack stay whole. A second attack that the release beats against, so that its course is only
// partly the first's, is still cut where its level climbs far out of the dip, and further than the
// note's own swells climb.

#include "JobOnSamples.h"
#include "extraction/AttackStartsOver.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kKey = 57.0;

    double hzOf (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }

    // Partial h's level t seconds into an attack: a 20 ms climb from floor (0: silence), then the
    // upper partials flare over their held level and settle, each at its own pace.
    double attackCourseFrom (int h, double t, double floor)
    {
        static const double flare[] = {0.0, 1.0, 2.0, 1.5, 3.0, 2.0};
        static const double settleSec[] = {1.0, 0.05, 0.08, 0.12, 0.06, 0.1};
        return std::min (1.0, floor + (1.0 - floor) * t / 0.02) * (1.0 + flare[h - 1] * std::exp (-t / settleSec[h - 1])) / h;
    }

    double attackCourse (int h, double t) { return attackCourseFrom (h, t, 0.0); }

    // The voice from `from`, released at `to` (falling 60 dB over releaseSec); course(h, t) gives
    // partial h's level t seconds after `from`. Each partial starts at its own phase (phaseSeed).
    template <typename Course>
    void addVoice (std::vector<float>& samples, double from, double to, double releaseSec, double amplitude,
                   Course course, int phaseSeed)
    {
        juce::Random random (phaseSeed);
        double phase[6];
        for (auto& p : phase)
            p = kTwoPi * random.nextDouble();
        const double f = hzOf (kKey);
        for (auto i = (size_t)(from * kRate); i < samples.size(); ++i)
        {
            const double t = (double)i / kRate - from;
            const double after = (double)i / kRate - to;
            if (after > releaseSec)
                break;
            const double release = after > 0.0 ? std::pow (10.0, -3.0 * after / releaseSec) : 1.0;
            double v = 0.0;
            for (int h = 1; h <= 6; ++h)
                v += course (h, t) * std::sin (kTwoPi * f * h * t + phase[h - 1]);
            samples[i] += (float)(amplitude * release * v);
        }
    }

    // White noise over [from, from + seconds) at amplitude: a breath or a bow's scrape.
    void addNoise (std::vector<float>& samples, double from, double seconds, double amplitude, int seed)
    {
        juce::Random random (seed);
        for (auto i = (size_t)(from * kRate); i < (size_t)((from + seconds) * kRate) && i < samples.size(); ++i)
            samples[i] += (float)(amplitude * (2.0 * random.nextDouble() - 1.0));
    }

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, ExtractedNote note)
    {
        std::vector<ExtractedNote> notes{std::move (note)};
        splitNotesWhereTheirAttackStartsOver (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0, 0.04);
        return notes;
    }

    constexpr double kFirst = 0.1, kAgain = 0.8, kEnd = 1.5;
} // namespace

TEST (AttackStartsOver, AHeldVoicePlayedAgainAtItsKeyIsCutWhereItsAttackStartsOver)
{
    struct Case
    {
        const char* what;
        double firstEnd;   // the first note's key-up
        double releaseSec; // its release, sounding on under the second's attack
        bool endsInTheRest; // the release falls away before the second attack, or still sounds there
    };
    const Case cases[] = {{"after a 40 ms rest", kAgain - 0.04, 0.15, true},
                          {"under its own release", kAgain - 0.03, 0.25, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        addVoice (samples, kFirst, c.firstEnd, c.releaseSec, 0.2, attackCourse, 1);
        addVoice (samples, kAgain, kEnd, 0.1, 0.2, attackCourse, 2);
        for (const double start : {kFirst, kAgain})
            addNoise (samples, start, 0.03, 0.03, start > kFirst ? 4 : 3);
        addNoise (samples, kFirst, kEnd - kFirst, 0.0005, 5);
        const auto notes = afterThePass (samples, noteAt ((int)kKey, kFirst, kEnd));
        if (notes.size() != 2u)
        {
            ADD_FAILURE() << "not cut in two: " << describe (notes);
            continue;
        }
        EXPECT_EQ (notes[0].midiNote, (int)kKey);
        EXPECT_EQ (notes[1].midiNote, (int)kKey);
        EXPECT_NEAR (startSec (notes[0]), kFirst, 1e-9);
        EXPECT_NEAR (startSec (notes[1]), kAgain, 0.02) << describe (notes);
        // The first ends in its own release where that falls away in the rest, else at the second.
        EXPECT_NEAR (endSec (notes[0]), c.endsInTheRest ? c.firstEnd : startSec (notes[1]), c.endsInTheRest ? 0.03 : 1e-9)
            << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), kEnd, 1e-9);
    }
}

TEST (AttackStartsOver, AHeldNoteWhoseLevelOrCourseOnlySwingsStaysWhole)
{
    struct Case
    {
        const char* what;
        int kind;
    };
    // 0: the whole voice swelling 8 dB four times a second, its breath with it; 1: a looped voice
    // with no breath at its attack whose attack course comes round every half second from 14 dB
    // down, over a steady breath;
    // 2: a burst of breath at 0.8 s over a steady note; 3: a voice with no breath at all swelling
    // 8 dB in 40 ms five times a second (its high band only the swells' splatter far under hearing).
    const Case cases[] = {{"a tremolo", 0}, {"a loop coming round", 1}, {"a burst of breath alone", 2},
                          {"a pure voice's tremolo", 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        if (c.kind == 0)
        {
            addVoice (samples, kFirst, kEnd, 0.1, 0.2, attackCourse, 1);
            addNoise (samples, kFirst, 0.03, 0.03, 3);
            addNoise (samples, kFirst, kEnd - kFirst, 0.002, 5);
            for (auto i = (size_t)((kFirst + 0.3) * kRate); i < samples.size(); ++i)
            {
                const double t = (double)i / kRate - kFirst - 0.3;
                samples[i] *= (float)std::pow (10.0, -0.2 * (1.0 - std::cos (kTwoPi * 4.0 * t)));
            }
        }
        else if (c.kind == 1)
        {
            addVoice (samples, kFirst, kEnd, 0.1, 0.2,
                      [] (int h, double t) {
                          if (t < 0.5)
                              return attackCourse (h, t);
                          return attackCourseFrom (h, std::max (0.0, std::fmod (t - 0.5, 0.5) - 0.04), 0.2);
                      },
                      1);
            addNoise (samples, kFirst, kEnd - kFirst, 0.002, 5);
        }
        else if (c.kind == 2)
        {
            addVoice (samples, kFirst, kEnd, 0.1, 0.2, attackCourse, 1);
            addNoise (samples, kFirst, 0.03, 0.03, 3);
            addNoise (samples, kAgain, 0.03, 0.03, 4);
            addNoise (samples, kFirst, kEnd - kFirst, 0.0005, 5);
        }
        else
        {
            addVoice (samples, kFirst, kEnd, 0.1, 0.2, attackCourse, 1);
            for (size_t i = 0; i < samples.size(); ++i)
            {
                const double phase = std::fmod ((double)i / kRate, 0.2);
                const double db = phase < 0.04 ? -8.0 + 8.0 * phase / 0.04 : -8.0 * (phase - 0.04) / 0.16;
                samples[i] *= (float)std::pow (10.0, db / 20.0);
            }
        }
        const auto notes = afterThePass (samples, noteAt ((int)kKey, kFirst, kEnd));
        ASSERT_EQ (notes.size(), 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, (int)kKey);
        EXPECT_NEAR (endSec (notes[0]), kEnd, 1e-9);
    }
}

namespace
{
    // Noise under `cutoffHz` over [from, from + seconds), fading out at `fadeSec`: a bow's scrape,
    // which sounds among the voice's partials and leaves the high band as it was.
    void addLowNoise (std::vector<float>& samples, double from, double seconds, double fadeSec, double amplitude,
                      double cutoffHz, int seed)
    {
        juce::Random random (seed);
        const double a = std::exp (-kTwoPi * cutoffHz / kRate);
        double stages[6]{};
        for (auto i = (size_t)(from * kRate); i < (size_t)((from + seconds) * kRate) && i < samples.size(); ++i)
        {
            double v = 2.0 * random.nextDouble() - 1.0;
            for (auto& s : stages)
                v = s = (1.0 - a) * v + a * s;
            samples[i] += (float)(amplitude * std::exp (-((double)i / kRate - from) / fadeSec) * v);
        }
    }
} // namespace

TEST (AttackStartsOver, ABowStartingAgainUnderItsReleaseIsCutThoughTheHighBandStaysDown)
{
    // The first note released 30 ms before the second starts; the second's attack, with a scrape of
    // its own under the partials, rises under the release. A steady floor of noise keeps the high
    // band heard, and neither attack lifts it.
    std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
    addVoice (samples, kFirst, kAgain - 0.03, 0.25, 0.2, attackCourse, 1);
    addVoice (samples, kAgain, kEnd, 0.1, 0.2, attackCourse, 2);
    for (const double start : {kFirst, kAgain})
        addLowNoise (samples, start, 0.1, 0.03, 1.5, 1500.0, start > kFirst ? 7 : 6);
    addNoise (samples, kFirst, kEnd - kFirst, 0.001, 5);
    const auto notes = afterThePass (samples, noteAt ((int)kKey, kFirst, kEnd));
    ASSERT_EQ (notes.size(), 2u) << describe (notes);
    EXPECT_EQ (notes[0].midiNote, (int)kKey);
    EXPECT_EQ (notes[1].midiNote, (int)kKey);
    EXPECT_NEAR (startSec (notes[0]), kFirst, 1e-9);
    EXPECT_NEAR (startSec (notes[1]), kAgain, 0.02) << describe (notes);
    EXPECT_NEAR (endSec (notes[1]), kEnd, 1e-9);
}

namespace
{
    // The attack's course with every partial beating 20 times a second, each at its own phase: the
    // release of the note before and the new attack, two voices of one key, sounding together
    // (the release at first outsounding the attack at each beat's trough), the beat fading over
    // 0.2 s as the release dies away.
    double beatenAttackCourse (int h, double t)
    {
        return attackCourse (h, t) * (1.0 + 1.5 * std::exp (-t / 0.2) * std::sin (kTwoPi * 20.0 * t + 1.7 * h));
    }
} // namespace

TEST (AttackStartsOver, AnAttackBeatenByTheReleaseUnderItIsCutWhereItsLevelClimbsWellOutOfTheDip)
{
    struct Case
    {
        const char* what;
        double level;   // the second note's, the first's being 0.2
        bool tremolo;   // swelling 14 dB four times a second from a quarter second into each note
        bool breath;    // a fresh breath at the second attack
        bool cut;
    };
    // The beating leaves the second attack's course only partly like the first's. Where the level
    // climbs well out of the rest's dip with a fresh breath, and further than it climbs elsewhere
    // in the note, the new attack stands plainly over the release. A climb of under 4 dB is a held
    // note's swell, as is one no further than a tremolo climbs at every swing; and without the
    // breath there is no new attack.
    const Case cases[] = {{"as loud as the first", 0.2, false, true, true},
                          {"softer, climbing 7 dB", 0.05, false, true, true},
                          {"climbing under 4 dB", 0.03, false, true, false},
                          {"softer, in a tremolo climbing as far", 0.05, true, true, false},
                          {"as loud, without a breath", 0.2, false, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        addVoice (samples, kFirst, kAgain - 0.04, 0.15, 0.2, attackCourse, 1);
        addVoice (samples, kAgain, kEnd, 0.1, c.level, beatenAttackCourse, 2);
        addNoise (samples, kFirst, 0.03, 0.03, 3);
        if (c.breath)
            addNoise (samples, kAgain, 0.03, 0.03, 4);
        addNoise (samples, kFirst, kEnd - kFirst, 0.0005, 5);
        if (c.tremolo)
            for (size_t i = 0; i < samples.size(); ++i)
            {
                const double t = (double)i / kRate;
                const double into = t - (t < kAgain ? kFirst : kAgain) - 0.25;
                if (into > 0.0)
                    samples[i] *= (float)std::pow (10.0, -0.35 * (1.0 - std::cos (kTwoPi * 4.0 * into)));
            }
        const auto notes = afterThePass (samples, noteAt ((int)kKey, kFirst, kEnd));
        if (notes.size() != (c.cut ? 2u : 1u))
        {
            ADD_FAILURE() << (c.cut ? "not cut in two: " : "not left whole: ") << describe (notes);
            continue;
        }
        if (!c.cut)
        {
            EXPECT_NEAR (endSec (notes[0]), kEnd, 1e-9);
            continue;
        }
        EXPECT_EQ (notes[0].midiNote, (int)kKey);
        EXPECT_EQ (notes[1].midiNote, (int)kKey);
        EXPECT_NEAR (startSec (notes[0]), kFirst, 1e-9);
        EXPECT_NEAR (startSec (notes[1]), kAgain, 0.02) << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), kEnd, 1e-9);
    }
}
