// A plucked note played again, or a new pluck at another key, while the last one still rings is
// cut where the new stroke breaks the ringing partials, and the part after takes the key the new
// partials name, also in a quick run where each stroke lands on the ring of the last; a note that
// rings alone, or holds with a vibrato, a tremolo or a chorus of detuned voices, or whose attack
// comes in two bumps, stays whole. The parts then take the whole-note pitch rules.

#include "JobOnSamples.h"
#include "extraction/NoteRestrikes.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;

    double hzOf (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }

    // A pluck at onset: four harmonics falling away over decaySec.
    void addPluck (std::vector<float>& samples, double key, double onset, double decaySec, double amplitude = 0.3)
    {
        const double f = hzOf (key);
        for (auto i = (size_t)(onset * kRate); i < samples.size(); ++i)
        {
            const double t = (double)i / kRate - onset;
            const double envelope = amplitude * std::exp (-t / decaySec) * std::min (1.0, t / 0.002);
            double v = 0.0;
            for (int h = 1; h <= 4; ++h)
                v += std::sin (kTwoPi * f * h * t) / h;
            samples[i] += (float)(envelope * v);
        }
    }

    // A held voice from onset for seconds: harmonics as in addPluck, its pitch wavering by
    // vibratoCents at 5.5 Hz, its level by tremoloDepth at 6 Hz, sung by voices detuned by
    // spreadCents from one another.
    void addHeld (std::vector<float>& samples, double key, double onset, double seconds, double vibratoCents,
                  double tremoloDepth, int voices, double spreadCents)
    {
        for (int v = 0; v < voices; ++v)
        {
            const double detune = (v - 0.5 * (voices - 1)) * spreadCents;
            double phase = 0.7 * v;
            for (auto i = (size_t)(onset * kRate); i < (size_t)((onset + seconds) * kRate) && i < samples.size(); ++i)
            {
                const double t = (double)i / kRate - onset;
                const double midi = key + (detune + vibratoCents * std::sin (kTwoPi * 5.5 * t)) / 100.0;
                phase += kTwoPi * hzOf (midi) / kRate;
                const double envelope = 0.3 / voices * std::min ({1.0, t / 0.03, (seconds - t) / 0.03})
                                        * (1.0 - tremoloDepth * 0.5 * (1.0 - std::cos (kTwoPi * 6.0 * t)));
                double s = 0.0;
                for (int h = 1; h <= 4; ++h)
                    s += std::sin (phase * h) / h;
                samples[i] += (float)(envelope * s);
            }
        }
    }

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, ExtractedNote note)
    {
        std::vector<ExtractedNote> notes{std::move (note)};
        splitNotesAtRestrikes (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0, 0.04);
        return notes;
    }
} // namespace

TEST (NoteRestrikes, APluckUnderTheRingOfTheLastStartsANoteAtItsOwnKey)
{
    struct Case
    {
        const char* what;
        double first, second; // keys
        double strikeAt;      // seconds
    };
    const Case cases[] = {
        {"the same key again", 57.0, 57.0, 0.55},
        {"a step up", 57.0, 59.0, 0.55},
        {"a step down", 64.0, 62.0, 0.5},
        {"a third up, high", 76.0, 79.0, 0.45},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        addPluck (samples, c.first, 0.1, 0.6);
        addPluck (samples, c.second, c.strikeAt, 0.6);
        const auto notes = afterThePass (samples, noteAt ((int)c.first, 0.1, 1.0));
        if (notes.size() != 2u)
        {
            ADD_FAILURE() << "not cut in two: " << jobtest::describe (notes);
            continue;
        }
        EXPECT_EQ (notes[0].midiNote, (int)c.first);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-9);
        EXPECT_EQ (notes[1].midiNote, (int)c.second) << jobtest::describe (notes);
        EXPECT_NEAR (startSec (notes[1]), c.strikeAt, 0.012) << jobtest::describe (notes);
        EXPECT_NEAR (endSec (notes[0]), startSec (notes[1]), 1e-9);
        EXPECT_NEAR (endSec (notes[1]), 1.0, 1e-9);
    }
}

TEST (NoteRestrikes, ANoteThatRingsOrHoldsAloneStaysWhole)
{
    struct Case
    {
        const char* what;
        double vibratoCents, tremoloDepth, spreadCents;
        int voices; // 0: a pluck ringing alone
    };
    const Case cases[] = {
        {"a pluck ringing alone", 0.0, 0.0, 0.0, 0},
        {"a wide vibrato", 60.0, 0.0, 0.0, 1},
        {"a deep tremolo", 0.0, 0.8, 0.0, 1},
        {"a chorus of detuned voices", 15.0, 0.2, 12.0, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        if (c.voices == 0)
            addPluck (samples, 69.0, 0.1, 0.8);
        else
            addHeld (samples, 69.0, 0.1, 1.4, c.vibratoCents, c.tremoloDepth, c.voices, c.spreadCents);
        const auto notes = afterThePass (samples, noteAt (69, 0.1, 1.5));
        if (notes.size() != 1u)
        {
            ADD_FAILURE() << "cut: " << jobtest::describe (notes);
            continue;
        }
        EXPECT_EQ (notes[0].midiNote, 69);
        EXPECT_NEAR (endSec (notes[0]), 1.5, 1e-9);
    }
}

TEST (NoteRestrikes, AQuickRunOfStrokesOnEachOthersRingIsCutAtEveryStroke)
{
    // Strokes 100 ms apart: each one's departure is as high as the last's, 100 ms before.
    const double keys[] = {57.0, 59.0, 60.0, 62.0, 64.0, 65.0};
    constexpr double kApart = 0.1, kFirst = 0.1;
    std::vector<float> samples ((size_t)(1.4 * kRate), 0.0f);
    for (size_t k = 0; k < std::size (keys); ++k)
        addPluck (samples, keys[k], kFirst + (double)k * kApart, 0.15);
    const double end = kFirst + (double)std::size (keys) * kApart;
    const auto notes = afterThePass (samples, noteAt ((int)keys[0], kFirst, end));
    ASSERT_EQ (notes.size(), std::size (keys)) << jobtest::describe (notes);
    for (size_t k = 0; k < std::size (keys); ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (notes[k].midiNote, (int)keys[k]) << jobtest::describe (notes);
        EXPECT_NEAR (startSec (notes[k]), kFirst + (double)k * kApart, 0.012) << jobtest::describe (notes);
    }
    EXPECT_NEAR (endSec (notes.back()), end, 1e-9);
}

TEST (NoteRestrikes, AnAttackInTwoBumpsStaysOneNote)
{
    // The second bump comes 65 ms after the first, while the first's level still stands: one
    // stroke of a voice whose attack swells twice, not a run.
    std::vector<float> samples ((size_t)(1.0 * kRate), 0.0f);
    const double f = hzOf (69.0);
    for (auto i = (size_t)(0.1 * kRate); i < samples.size(); ++i)
    {
        const double t = (double)i / kRate - 0.1;
        const double second = t < 0.065 ? 0.0 : std::min (1.0, (t - 0.065) / 0.002);
        const double envelope = 0.15 * std::min (1.0, t / 0.002) * (1.0 + 1.5 * second) * std::exp (-std::max (0.0, t - 0.065) / 0.6);
        double v = 0.0;
        for (int h = 1; h <= 4; ++h)
            v += std::sin (kTwoPi * f * h * t + (t < 0.065 ? 0.0 : 1.3 * h)) / h;
        samples[i] += (float)(envelope * v);
    }
    const auto notes = afterThePass (samples, noteAt (69, 0.1, 0.9));
    ASSERT_EQ (notes.size(), 1u) << jobtest::describe (notes);
    EXPECT_EQ (notes[0].midiNote, 69);
}

TEST (NoteRestrikes, ThePartsOfACutNoteTakeTheWholeNotePitchRules)
{
    // The second stroke sounds a tone an octave above the first key with a lone partial at that
    // key under it (an organ's stop an octave below): the risen partials, looked for near the
    // old key, name the lone partial; the whole-note rules name the tone.
    std::vector<float> samples ((size_t)(1.3 * kRate), 0.0f);
    addPluck (samples, 57.0, 0.1, 0.06);
    const double f = hzOf (57.0);
    const std::pair<double, double> partials[] = {{1.0, 0.5}, {2.0, 0.3}, {4.0, 1.0}, {8.0, 0.3}};
    for (auto i = (size_t)(0.5 * kRate); i < samples.size(); ++i)
    {
        const double t = (double)i / kRate - 0.5;
        double v = 0.0;
        for (const auto& [ratio, amplitude] : partials)
            v += amplitude * std::sin (kTwoPi * f * ratio * t);
        samples[i] += (float)(0.15 * std::exp (-t / 0.8) * std::min (1.0, t / 0.002) * v);
    }
    const auto notes = afterThePass (samples, noteAt (57, 0.1, 1.2));
    ASSERT_EQ (notes.size(), 2u) << jobtest::describe (notes);
    EXPECT_EQ (notes[0].midiNote, 57) << jobtest::describe (notes);
    EXPECT_EQ (notes[1].midiNote, 69) << jobtest::describe (notes);
    EXPECT_NEAR (startSec (notes[1]), 0.5, 0.012) << jobtest::describe (notes);
}
