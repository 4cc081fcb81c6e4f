// A pad's slow release swelling with its LFO just after its key-up, read as a short second note of
// its key or, after a short rest, as a long one, is dropped; a soft repeat of the key after a short
// rest, a long one after a longer rest, and a run of short repeats each struck anew, keep every note.
// The same release read an octave up, where it shares the key's partials, or a major sixth up is
// dropped too; an octave leap played anew is kept, and so is a reading a whole tone off, which this
// pass cannot tell from a legato step that barely rises. Once ends are trimmed back, a leap trimmed
// under the first run's reach, its start read past its climb, is kept; a short tail piece is not.
// A soft repeat struck under its own key's ring, climbing only a few dB over it, is kept where its
// stroke clicks; the same climb without a click, or a click whose key does not climb, is dropped.

#include "JobOnSamples.h"
#include "extraction/UnrisenRepeatPieces.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kKey = 60.0;
    constexpr int kPartials = 6;

    double hzOf (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }

    // A voice of partials 1/h from `from`, with a 20 ms attack to `level`, released at `to` and
    // falling 60 dB over releaseSec, its level swung by swingDb at swingHz (a pad's LFO).
    void addVoice (std::vector<float>& samples, double from, double to, double level, double releaseSec,
                   double swingDb, double swingHz, int phaseSeed, double key = kKey)
    {
        juce::Random random (phaseSeed);
        double phase[kPartials];
        for (auto& p : phase)
            p = kTwoPi * random.nextDouble();
        const double f = hzOf (key);
        for (auto i = (size_t)(from * kRate); i < samples.size(); ++i)
        {
            const double t = (double)i / kRate - from;
            const double after = (double)i / kRate - to;
            if (after > releaseSec)
                break;
            const double swing = std::pow (10.0, swingDb / 20.0 * std::sin (kTwoPi * swingHz * t));
            const double envelope = std::min (1.0, t / 0.02) * (after > 0.0 ? std::pow (10.0, -3.0 * after / releaseSec) : 1.0);
            double v = 0.0;
            for (int h = 1; h <= kPartials; ++h)
                v += std::sin (kTwoPi * f * h * t + phase[h - 1]) / h;
            samples[i] += (float)(level * envelope * swing * v);
        }
    }

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, std::vector<ExtractedNote> notes,
                                             UnrisenRepeatRun run = UnrisenRepeatRun::first)
    {
        dropShortRepeatsWhoseKeyDoesNotRise (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0, run);
        return notes;
    }
} // namespace

TEST (UnrisenRepeatPieces, AReleaseSwellReadAsAShortNoteOfTheSameKeyIsDropped)
{
    std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
    // Released at 0.6 s, falling slowly and swinging 3 dB at 4 Hz as it does.
    addVoice (samples, 0.1, 0.6, 0.2, 1.2, 3.0, 4.0, 1);
    const auto notes = afterThePass (samples, {noteAt ((int)kKey, 0.1, 0.6), noteAt ((int)kKey, 0.68, 0.79)});
    ASSERT_EQ (notes.size(), 1u) << describe (notes);
    EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-9);
    EXPECT_NEAR (endSec (notes[0]), 0.6, 1e-9);
}

TEST (UnrisenRepeatPieces, ASoftRepeatAfterAShortRestIsKept)
{
    std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
    // Released at 0.6 s into a short release, swinging as above.
    addVoice (samples, 0.1, 0.6, 0.2, 0.06, 3.0, 4.0, 1);
    // 12 dB under the first note, a new attack after a short rest.
    addVoice (samples, 0.68, 0.79, 0.05, 0.1, 0.0, 1.0, 2);
    const auto notes = afterThePass (samples, {noteAt ((int)kKey, 0.1, 0.6), noteAt ((int)kKey, 0.68, 0.79)});
    ASSERT_EQ (notes.size(), 2u) << describe (notes);
    EXPECT_NEAR (startSec (notes[1]), 0.68, 1e-9);
    EXPECT_NEAR (endSec (notes[1]), 0.79, 1e-9);
}

TEST (UnrisenRepeatPieces, ARunOfShortRepeatsStruckAnewKeepsEveryNote)
{
    std::vector<float> samples ((size_t)(1.5 * kRate), 0.0f);
    std::vector<ExtractedNote> notes;
    for (int k = 0; k < 6; ++k)
    {
        const double from = 0.1 + 0.125 * k;
        // Each key-up falls 60 dB in 60 ms, as a lead's short release does, the next key 20 ms on.
        addVoice (samples, from, from + 0.085, 0.15, 0.06, 0.0, 1.0, 10 + k);
        notes.push_back (noteAt ((int)kKey, from, from + 0.1));
    }
    const auto kept = afterThePass (samples, notes);
    ASSERT_EQ (kept.size(), notes.size()) << describe (kept);
    for (size_t k = 0; k < kept.size(); ++k)
        EXPECT_NEAR (startSec (kept[k]), startSec (notes[k]), 1e-9);
}

TEST (UnrisenRepeatPieces, AReleaseReadAgainAsALongNoteAfterAShortRestIsDroppedButALongRepeatIsKept)
{
    for (const bool played : {false, true})
    {
        SCOPED_TRACE (played ? "a long repeat after a rest" : "the release read again");
        std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
        // The release falls slowly, swinging 3 dB, where nothing is played again; a short one
        // leaves the rest before the repeat quiet.
        addVoice (samples, 0.1, 0.6, 0.2, played ? 0.06 : 1.5, 3.0, 4.0, 1);
        if (played)
            addVoice (samples, 0.85, 1.3, 0.1, 0.1, 0.0, 1.0, 2);
        const auto notes = afterThePass (samples, {noteAt ((int)kKey, 0.1, 0.6), noteAt ((int)kKey, 0.85, 1.3)});
        ASSERT_EQ (notes.size(), played ? 2u : 1u) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), 0.6, 1e-9);
        if (played)
        {
            EXPECT_NEAR (startSec (notes[1]), 0.85, 1e-9);
        }
    }
}

TEST (UnrisenRepeatPieces, AReleaseReadAnOctaveUpIsDroppedButAnOctaveLeapPlayedAnewIsKept)
{
    for (const bool played : {false, true})
    {
        SCOPED_TRACE (played ? "an octave leap played anew" : "the release read an octave up");
        std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
        addVoice (samples, 0.1, 0.6, 0.2, played ? 0.06 : 1.2, 3.0, 4.0, 1, kKey - 12.0);
        if (played)
            addVoice (samples, 0.68, 0.84, 0.1, 0.06, 0.0, 1.0, 2);
        const auto notes =
            afterThePass (samples, {noteAt ((int)kKey - 12, 0.1, 0.6), noteAt ((int)kKey, 0.68, 0.84)});
        ASSERT_EQ (notes.size(), played ? 2u : 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, (int)kKey - 12);
        if (played)
        {
            EXPECT_EQ (notes[1].midiNote, (int)kKey);
            EXPECT_NEAR (startSec (notes[1]), 0.68, 1e-9);
        }
    }
}

TEST (UnrisenRepeatPieces, AReleaseReadALeapAwayIsDroppedButAStepAwayIsLeftToThePassesBefore)
{
    std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
    addVoice (samples, 0.1, 0.6, 0.2, 1.2, 3.0, 4.0, 1);
    for (const int off : {9, 2})
    {
        SCOPED_TRACE (off);
        const auto notes =
            afterThePass (samples, {noteAt ((int)kKey, 0.1, 0.6), noteAt ((int)kKey + off, 0.66, 0.8)});
        ASSERT_EQ (notes.size(), off == 2 ? 2u : 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, (int)kKey);
    }
}

TEST (UnrisenRepeatPieces, OnTrimmedEndsALeapIsLookedAtOnlyWhileAsShortAsARepeat)
{
    // A fifth up, played anew at 0.62 s after a short release but read from 0.72 s, past its climb,
    // and trimmed back to 0.17 s; or the first note's slow release read a sixth up as a 0.12 s piece.
    struct Case
    {
        const char* what;
        bool played;
        double from, to;
        UnrisenRepeatRun run;
        bool kept;
    };
    const Case cases[] = {
        {"a trimmed leap, first run", true, 0.72, 0.89, UnrisenRepeatRun::first, false},
        {"a trimmed leap, ends trimmed", true, 0.72, 0.89, UnrisenRepeatRun::afterTrimmedEnds, true},
        {"a short tail piece, first run", false, 0.66, 0.78, UnrisenRepeatRun::first, false},
        {"a short tail piece, ends trimmed", false, 0.66, 0.78, UnrisenRepeatRun::afterTrimmedEnds, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
        addVoice (samples, 0.1, 0.6, 0.2, c.played ? 0.06 : 1.2, 3.0, 4.0, 1);
        const int off = c.played ? 7 : 9;
        if (c.played)
            addVoice (samples, 0.62, 0.95, 0.1, 0.06, 0.0, 1.0, 2, kKey + off);
        const auto notes =
            afterThePass (samples, {noteAt ((int)kKey, 0.1, 0.6), noteAt ((int)kKey + off, c.from, c.to)}, c.run);
        ASSERT_EQ (notes.size(), c.kept ? 2u : 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, (int)kKey);
        if (c.kept)
        {
            EXPECT_EQ (notes[1].midiNote, (int)kKey + off);
            EXPECT_NEAR (startSec (notes[1]), c.from, 1e-9);
        }
    }
}

namespace
{
    // A struck key's partials 1/h, a 2 ms attack to `level`, ringing down 60 dB over decaySec.
    void addRingingStrike (std::vector<float>& samples, double from, double level, double decaySec, int phaseSeed)
    {
        juce::Random random (phaseSeed);
        double phase[kPartials];
        for (auto& p : phase)
            p = kTwoPi * random.nextDouble();
        const double f = hzOf (kKey);
        for (auto i = (size_t)(from * kRate); i < samples.size(); ++i)
        {
            const double t = (double)i / kRate - from;
            const double envelope = std::min (1.0, t / 0.002) * std::pow (10.0, -3.0 * t / decaySec);
            double v = 0.0;
            for (int h = 1; h <= kPartials; ++h)
                v += std::sin (kTwoPi * f * h * t + phase[h - 1]) / h;
            samples[i] += (float)(level * envelope * v);
        }
    }

    // A mallet's or a pick's click: 3 ms of white noise at `level`.
    void addStrokeNoise (std::vector<float>& samples, double at, double level, int seed)
    {
        juce::Random random (seed);
        for (auto i = (size_t)(at * kRate); i < (size_t)((at + 0.003) * kRate) && i < samples.size(); ++i)
            samples[i] += (float)(level * (2.0 * random.nextDouble() - 1.0));
    }
} // namespace

TEST (UnrisenRepeatPieces, ASoftRepeatStruckUnderItsOwnRingIsKeptWhereItsStrokeClicks)
{
    // A bar struck loud at 0.1 s rings on through 0.5 s, where the key is struck again softly: its
    // partials climb only a few dB over the ring. Without the click the same climb is a swell of
    // the ring; a click whose key does not climb is noise over the ring.
    struct Case
    {
        const char* what;
        double repeatLevel;
        bool clicks;
        bool kept;
    };
    const Case cases[] = {
        {"a soft stroke under the ring", 0.2, true, true},
        {"the same climb without a stroke", 0.2, false, false},
        {"a click whose key does not climb", 0.0, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.5 * kRate), 0.0f);
        addRingingStrike (samples, 0.1, 0.4, 2.0, 1);
        if (c.repeatLevel > 0.0)
            addVoice (samples, 0.5, 0.62, c.repeatLevel, 1.0, 0.0, 1.0, 2);
        if (c.clicks)
            addStrokeNoise (samples, 0.5, 0.1, 3);
        const auto notes = afterThePass (samples, {noteAt ((int)kKey, 0.1, 0.5), noteAt ((int)kKey, 0.5, 0.62)});
        ASSERT_EQ (notes.size(), c.kept ? 2u : 1u) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), 0.5, 1e-9);
        if (c.kept)
        {
            EXPECT_NEAR (startSec (notes[1]), 0.5, 1e-9);
        }
    }
}
