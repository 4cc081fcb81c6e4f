// A legato run on a slow ensemble voice (detuned voices, each key swelling in under the last one's
// fading sound, no attack) read as one short note is split where the next key's harmonics take
// the lead, and the part after takes that key; a note held with a vibrato or a chorus, and a note
// that begins under the last one's ring, even after a short rest, stay whole. A change between two
// such keys that the frames saw late moves back to the new key's swell, also across a short gap
// where the frames lost the pitch, though never into the note before.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/NoteSalienceSteps.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kTempo = 120.0; // half a second a beat

    // A key of an ensemble from onset to offset: three voices detuned by 12 cents, six harmonics
    // at 1/h (or eight, those over the fundamental at upperLevel), swelling in over swellSec and
    // fading over fadeSec after the key-up, its pitch wavering by vibratoCents at 5.5 Hz.
    void addKey (std::vector<float>& samples, double key, double onset, double offset, double swellSec,
                 double fadeSec, double vibratoCents = 0.0, double level = 1.0, double upperLevel = 0.0)
    {
        const int harmonics = upperLevel > 0.0 ? 8 : 6;
        for (int v = 0; v < 3; ++v)
        {
            double phase = 1.3 * v;
            const auto end = std::min (samples.size(), (size_t)((offset + 4.0 * fadeSec) * kRate));
            for (auto i = (size_t)(onset * kRate); i < end; ++i)
            {
                const double t = (double)i / kRate;
                const double midi = key + ((v - 1) * 12.0 + vibratoCents * std::sin (kTwoPi * 5.5 * (t - onset))) / 100.0;
                phase += kTwoPi * synth::hzFromMidi (midi) / kRate;
                const double swell = std::min (1.0, (t - onset) / swellSec);
                const double fade = t < offset ? 1.0 : std::exp (-(t - offset) / fadeSec);
                double s = 0.0;
                for (int h = 1; h <= harmonics; ++h)
                    s += std::sin (phase * h + 0.4 * h * v) * (upperLevel > 0.0 && h > 1 ? upperLevel : 1.0 / h);
                samples[i] += (float)(0.1 * level * swell * fade * s);
            }
        }
    }

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        splitNotesAtSalienceSteps (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        return notes;
    }

    std::vector<ExtractedNote> afterTheChanges (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        startKeyChangesWhereTheNewKeyRises (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        return notes;
    }
} // namespace

TEST (NoteSalienceSteps, TheNextKeyOfASlowLegatoRunStartsANoteAtItsOwnKeyNearItsKeyDown)
{
    struct Case
    {
        const char* what;
        int first, second;
        double firstFadeSec = 0.05;
        double upperLevel = 0.0; // the harmonics over the fundamental (0: 1/h)
        double secondSwellSec = 0.06;
        double changeSec = 0.35; // the second key's key-down
    };
    const Case cases[] = {
        {"a step up", 64, 66},
        {"a step down", 67, 64},
        {"a semitone up", 60, 61},
        // A low key whose fundamental stands over its other harmonics rings on under the next,
        // which comes in quickly: the two keys' fundamentals lie within one window lobe of each
        // other, and only the upper harmonics tell which leads.
        {"a semitone up under a low key's long ring", 55, 56, 0.4, 0.3, 0.01},
        // A fast run's 40 ms key at the head of the note: its part comes out shorter than the
        // 60 ms a held note's steps would need.
        {"a short first key", 64, 66, 0.05, 0.0, 0.005, 0.24},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The first key from 0.2 s, the second from 0.35 s (unless told), each swelling in (over
        // 60 ms unless told) while the first fades under it; the segmenter read both as one note
        // of the first key.
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        addKey (samples, c.first, 0.2, c.changeSec, 0.06, c.firstFadeSec, 0.0, 1.0, c.upperLevel);
        addKey (samples, c.second, c.changeSec, 0.6, c.secondSwellSec, 0.05, 0.0, 1.0, c.upperLevel);
        const auto notes = afterThePass (samples, {jobtest::noteAt (c.first, 0.2, 0.6)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[0].midiNote, c.first);
        EXPECT_EQ (notes[1].midiNote, c.second);
        EXPECT_NEAR (notes[1].startBeat * 0.5, c.changeSec, 0.05); // within the onset tolerance of the scoring
        EXPECT_NEAR ((notes[1].startBeat + notes[1].lengthBeats) * 0.5, 0.6, 1e-9);
    }
}

TEST (NoteSalienceSteps, AHeldVoiceAndANoteUnderTheLastOnesRingStayWhole)
{
    {
        SCOPED_TRACE ("a wide vibrato");
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        addKey (samples, 64, 0.2, 0.6, 0.06, 0.05, 80.0);
        const auto notes = afterThePass (samples, {jobtest::noteAt (64, 0.2, 0.6)});
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].midiNote, 64);
    }
    {
        SCOPED_TRACE ("a note beginning under the last one's ring");
        // The last note (62) fades slowly under this one, which swells in late: its head reads
        // as the last note's key.
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        addKey (samples, 62, 0.1, 0.3, 0.03, 0.12);
        addKey (samples, 65, 0.3, 0.75, 0.15, 0.05);
        const auto notes = afterThePass (samples, {jobtest::noteAt (62, 0.1, 0.3), jobtest::noteAt (65, 0.3, 0.75)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[1].midiNote, 65);
        EXPECT_NEAR (notes[1].startBeat * 0.5, 0.3, 1e-9);
    }
    {
        SCOPED_TRACE ("a note after a short rest, beginning under the last one's long ring");
        // A slow voice's release rings on through a rest of 100 ms: the next key swells in under
        // it, and its head still reads as the last note's key.
        std::vector<float> samples ((size_t)(1.4 * kRate), 0.0f);
        addKey (samples, 62, 0.1, 0.3, 0.03, 0.2);
        addKey (samples, 65, 0.4, 0.85, 0.2, 0.05);
        const auto notes = afterThePass (samples, {jobtest::noteAt (62, 0.1, 0.3), jobtest::noteAt (65, 0.4, 0.85)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[1].midiNote, 65);
        EXPECT_NEAR (notes[1].startBeat * 0.5, 0.4, 1e-9);
    }
}

TEST (NoteSalienceSteps, AChangeTheFramesSawLateStartsWhereTheNewKeySwellsIn)
{
    struct Case
    {
        const char* what;
        int first, second;
        double swellSec;   // of the second key, down at 0.35 s
        double heldLevel;  // the second key sounding under the first from 0.1 s at this level (0: not)
        double firstUpSec; // the first key's key-up (it fades over 50 ms, or 2 ms before a rest)
        double placedSec;  // where the frames put the change
        double expectedSec, toleranceSec;
    };
    const Case cases[] = {
        // A swell the frames saw 70 ms late (the first key fading under it): the change moves back
        // within the scoring's onset tolerance of the key-down.
        {"a step up", 64, 67, 0.03, 0.0, 0.35, 0.42, 0.35, 0.045},
        {"a step down", 67, 63, 0.03, 0.0, 0.35, 0.42, 0.35, 0.045},
        // An instant attack where the frames put it: it stays there, not back to where the
        // new key's sound is nothing yet.
        {"a change placed right", 64, 67, 0.002, 0.0, 0.35, 0.35, 0.35, 0.015},
        // The same after a 12 ms rest: the attack after the silence is the change, exactly.
        {"a detached key after a rest", 64, 67, 0.002, 0.0, 0.338, 0.35, 0.35, 1e-9},
        // The second key sounding under the first all along hardly rises at its key-down: the
        // change stays where the frames put it.
        {"a key sounding already", 64, 66, 0.06, 0.5, 0.35, 0.42, 0.42, 1e-9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        addKey (samples, c.first, 0.1, c.firstUpSec, 0.03, c.firstUpSec < 0.35 ? 0.002 : 0.05);
        addKey (samples, c.second, 0.35, 0.8, c.swellSec, 0.05);
        if (c.heldLevel > 0.0)
            addKey (samples, c.second, 0.1, 0.35, 0.03, 0.05, 0.0, c.heldLevel);
        const auto notes = afterTheChanges (samples, {jobtest::noteAt (c.first, 0.1, c.placedSec), jobtest::noteAt (c.second, c.placedSec, 0.8)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (notes[1].startBeat * 0.5, c.expectedSec, c.toleranceSec);
        EXPECT_NEAR (notes[0].startBeat + notes[0].lengthBeats, notes[1].startBeat, 1e-9); // the first ends there
        EXPECT_NEAR ((notes[1].startBeat + notes[1].lengthBeats) * 0.5, 0.8, 1e-9);
        EXPECT_EQ (notes[0].midiNote, c.first);
        EXPECT_EQ (notes[1].midiNote, c.second);
    }
}

TEST (NoteSalienceSteps, AKeyTheFramesTookUpAfterAShortGapStartsWhereItSwellsInButNotInsideTheNoteBefore)
{
    struct Case
    {
        const char* what;
        double firstEndSec;  // where the frames ended the first key (its key-up is at 0.35 s)
        double placedSec;    // where they started the second (down at 0.35 s, swelling over 30 ms)
        double swellSec;
        double expectedSec, toleranceSec;
    };
    const Case cases[] = {
        // The frames lost the pitch from 0.34 s to 0.42 s: the second key's swell lies in the gap.
        {"a gap over the swell", 0.34, 0.42, 0.03, 0.35, 0.045},
        // The swell began before the first note's end as the frames placed it: the second note
        // starts where the first ends, and the first keeps its span.
        {"a gap after the swell began", 0.40, 0.45, 0.03, 0.40, 1e-9},
        // An instant attack after a silence, placed on it: it stays.
        {"an attack after a silence", 0.30, 0.35, 0.002, 0.35, 1e-9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        const bool silence = c.swellSec < 0.01;
        addKey (samples, 64, 0.1, silence ? 0.30 : 0.35, 0.03, silence ? 0.002 : 0.05);
        addKey (samples, 67, 0.35, 0.8, c.swellSec, 0.05);
        const auto notes = afterTheChanges (samples, {jobtest::noteAt (64, 0.1, c.firstEndSec), jobtest::noteAt (67, c.placedSec, 0.8)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (notes[1].startBeat * 0.5, c.expectedSec, c.toleranceSec);
        EXPECT_GE (notes[1].startBeat * 0.5, c.firstEndSec - 1e-9);
        EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 0.5, c.firstEndSec, 1e-9); // the first keeps its end
        EXPECT_NEAR ((notes[1].startBeat + notes[1].lengthBeats) * 0.5, 0.8, 1e-9);
        EXPECT_EQ (notes[0].midiNote, 64);
        EXPECT_EQ (notes[1].midiNote, 67);
    }
}
