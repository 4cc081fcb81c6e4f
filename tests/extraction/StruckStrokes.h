#pragma once

// Struck voices made to order for the struck-voice tests: a stroke's partials at ratios of its
// key's frequency, ringing down from a 2 ms attack, optionally beating, optionally growing darker
// as they ring (each partial dying faster the higher it lies, as a bar's or a bell's do).

#include "extraction/NoteSegmenter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace struck
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // two beats a second

    inline double hzOf (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }

    // A stroke at onset: partials (ratio, amplitude) decaying over decaySec (the lowest; a partial
    // r times as high over decaySec / r where darkens), their level beating by beatDepth at beatHz.
    inline void addStroke (std::vector<float>& samples, double key, double onset, const std::vector<std::pair<double, double>>& partials,
                           double decaySec, double beatHz = 0.0, double beatDepth = 0.0, bool darkens = false)
    {
        const double f = hzOf (key), twoPi = 2.0 * juce::MathConstants<double>::pi;
        double lowest = 1e300;
        for (const auto& p : partials)
            lowest = std::min (lowest, p.first);
        for (auto i = (size_t)(onset * kRate); i < samples.size(); ++i)
        {
            const double t = (double)i / kRate - onset;
            const double envelope = std::min (1.0, t / 0.002) * (1.0 - beatDepth * 0.5 * (1.0 - std::cos (twoPi * beatHz * t)));
            double v = 0.0;
            for (const auto& [ratio, amplitude] : partials)
                v += amplitude * std::exp (-t / (darkens ? decaySec * lowest / ratio : decaySec)) * std::sin (twoPi * f * ratio * t);
            samples[i] += (float)(envelope * v);
        }
    }

    // A tone entering at onset over attackSec (a raised cosine), then dying over a second: a key
    // struck or swelling in under a ringing note.
    inline void addEnteringTone (std::vector<float>& samples, double key, double onset,
                                 const std::vector<std::pair<double, double>>& partials, double attackSec)
    {
        const double f = hzOf (key), pi = juce::MathConstants<double>::pi;
        for (auto i = (size_t)(onset * kRate); i < samples.size(); ++i)
        {
            const double t = (double)i / kRate - onset;
            const double rise = t < attackSec ? 0.5 * (1.0 - std::cos (pi * t / attackSec)) : 1.0;
            double v = 0.0;
            for (const auto& [ratio, amplitude] : partials)
                v += amplitude * std::sin (2.0 * pi * f * ratio * t);
            samples[i] += (float)(rise * std::exp (-t / 1.0) * v);
        }
    }

    // That a note from t0 to t1 at key 72 was split at strike, the part after at secondKey, or was
    // left whole.
    inline void expectSplitAtTheStroke (const std::vector<quillotone::extract::ExtractedNote>& notes, bool splits,
                                        double t0, double strike, double t1, int secondKey)
    {
        const auto sec = [] (double beats) { return beats * 60.0 / kTempo; };
        if (!splits)
        {
            ASSERT_EQ (notes.size(), 1u);
            EXPECT_EQ (notes[0].midiNote, 72);
            EXPECT_NEAR (sec (notes[0].lengthBeats), t1 - t0, 1e-9);
            return;
        }
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[0].midiNote, 72);
        EXPECT_NEAR (sec (notes[0].startBeat), t0, 1e-9);
        EXPECT_NEAR (sec (notes[0].startBeat + notes[0].lengthBeats), strike, 0.02);
        EXPECT_EQ (notes[1].midiNote, secondKey);
        EXPECT_NEAR (sec (notes[1].startBeat), strike, 0.02);
        EXPECT_NEAR (sec (notes[1].startBeat + notes[1].lengthBeats), t1, 1e-6);
    }

    inline quillotone::extract::ExtractedNote noteAt (double t0, double t1, int midi)
    {
        quillotone::extract::ExtractedNote n;
        n.midiNote = midi;
        n.startBeat = t0 * kTempo / 60.0;
        n.lengthBeats = (t1 - t0) * kTempo / 60.0;
        return n;
    }

    struct Line
    {
        std::vector<float> samples;
        std::vector<quillotone::extract::ExtractedNote> notes;
    };

    // The keys struck stepSec apart from 0.1 s with the partials given (over decaySec, growing
    // darker where darkens), each note read at its key plus the shift given for it: a line some of
    // whose strokes were read off their key.
    template <size_t N>
    Line lineOf (const int (&keys)[N], double stepSec, const std::vector<std::pair<double, double>>& partials,
                 const std::vector<double>& shifts, double decaySec, bool darkens)
    {
        Line line;
        line.samples.assign ((size_t)((0.1 + stepSec * (double)N + 0.5) * kRate), 0.0f);
        for (size_t i = 0; i < N; ++i)
        {
            const double onset = 0.1 + stepSec * (double)i;
            addStroke (line.samples, keys[i], onset, partials, decaySec, 0.0, 0.0, darkens);
            auto note = noteAt (onset, onset + stepSec, (int)std::lround (keys[i] + shifts[i]));
            note.centsOffset = 100.0 * (keys[i] + shifts[i] - note.midiNote);
            line.notes.push_back (note);
        }
        return line;
    }

    // That every stroke of such a line was keyed at its own key, its timing kept.
    template <size_t N>
    void expectEveryStrokeAtItsKey (const std::vector<quillotone::extract::ExtractedNote>& notes, const int (&keys)[N],
                                    double stepSec)
    {
        ASSERT_EQ (notes.size(), N);
        for (size_t i = 0; i < N; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (notes[i].midiNote, keys[i]);
            EXPECT_LT (std::abs (notes[i].centsOffset), 50.0);
            EXPECT_NEAR (notes[i].startBeat * 60.0 / kTempo, 0.1 + stepSec * (double)i, 1e-9);
            EXPECT_NEAR (notes[i].lengthBeats * 60.0 / kTempo, stepSec, 1e-9);
        }
    }
} // namespace struck
