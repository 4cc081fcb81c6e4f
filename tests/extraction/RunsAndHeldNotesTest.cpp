// Fast runs, held notes and weak fundamentals: where one note turns into the next, where a note
// holds through a tremolo, and which octave a tone with a faint fundamental is read in.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/ExtractJob.h"
#include "extraction/NotePitchSteps.h"
#include "extraction/PitchChangeRefine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;

    synth::Tone harmonicTone (double midi, double onset, double duration, double ramp = 0.005)
    {
        synth::Tone t;
        t.midi = midi;
        t.onset = onset;
        t.duration = duration;
        t.amplitude = 0.3;
        t.harmonics = {0.5, 0.3, 0.2};
        t.ramp = ramp;
        return t;
    }
} // namespace

// Runs of ten notes a second through the whole job at its default band (whose long window spans
// well over one note): every note comes back with its own pitch and its onset.
TEST (ExtractionRuns, EveryNoteOfAFastRunComesBackWithItsPitchAndOnset)
{
    struct Run
    {
        const char* what;
        double gap; // seconds of silence between notes (0: a crossfade, legato)
        std::vector<int> pitches;
    };
    const std::vector<Run> runs{
        {"detached run up and down", 0.012, {60, 62, 64, 65, 67, 65, 64, 62, 60, 59, 57}},
        {"legato run with leaps and steps", 0.0, {67, 69, 71, 72, 74, 71, 67, 64, 65, 62}},
    };
    constexpr double kIoi = 0.1, kFirst = 0.3;
    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.what);
        std::vector<synth::Tone> tones;
        for (size_t k = 0; k < run.pitches.size(); ++k)
        {
            const double onset = kFirst + (double)k * kIoi;
            // Legato notes overlap by a 10 ms crossfade centred on the change.
            if (run.gap > 0.0)
            {
                // Each detached note slides into its pitch from the one before (a singer's or a
                // horn's scoop), so its pitch settles well after its attack.
                auto t = harmonicTone (k > 0 ? run.pitches[k - 1] : run.pitches[k], onset, kIoi - run.gap);
                t.endMidi = run.pitches[k];
                t.glideTime = 0.035;
                tones.push_back (t);
            }
            else
                tones.push_back (harmonicTone (run.pitches[k], onset - (k > 0 ? 0.005 : 0.0), kIoi + 0.01, 0.01));
        }
        const auto notes = extractSamples (synth::render (tones, kFirst + kIoi * (double)run.pitches.size() + 0.4, kRate));
        ASSERT_EQ (notes.size(), run.pitches.size()) << describe (notes);
        for (size_t k = 0; k < notes.size(); ++k)
        {
            SCOPED_TRACE (k);
            EXPECT_NEAR (pitchOf (notes[k]), run.pitches[k], 0.3) << describe (notes);
            EXPECT_NEAR (startSec (notes[k]), kFirst + (double)k * kIoi, 0.012) << describe (notes);
        }
    }
}

// A held note whose level swells by 8 dB five times a second (a sung vowel's or a bowed tremolo)
// stays one note; the same swings with a note played again between them still give two notes.
TEST (ExtractionHeldNotes, ATremoloHoldsOneNoteWhileAPlayedAgainNoteSplits)
{
    auto heldSamples = [] (double seconds)
    {
        auto samples = synth::render ({harmonicTone (62, 0.2, seconds, 0.06)}, seconds + 0.6, kRate);
        // Each swell rises 8 dB in 40 ms and sinks back over the rest of its 200 ms.
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double phase = std::fmod ((double)i / kRate, 0.2);
            const double db = phase < 0.04 ? -8.0 + 8.0 * phase / 0.04 : -8.0 * (phase - 0.04) / 0.16;
            samples[i] *= (float)std::pow (10.0, db / 20.0);
        }
        return samples;
    };
    {
        SCOPED_TRACE ("held three seconds");
        const auto notes = extractSamples (heldSamples (3.0));
        ASSERT_EQ (notes.size(), 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 62);
        EXPECT_NEAR (endSec (notes[0]), 3.2, 0.08);
    }
    {
        SCOPED_TRACE ("played again after a 40 ms rest");
        auto samples = heldSamples (3.0);
        const auto from = (size_t)(1.5 * kRate), to = (size_t)(1.54 * kRate);
        for (size_t i = from; i < to; ++i)
            samples[i] = 0.0f;
        const auto notes = extractSamples (std::move (samples));
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), 1.54, 0.02);
    }
}

// A tone whose second harmonic stands 15 dB over its fundamental is read at its fundamental.
TEST (ExtractionOctaves, AWeakFundamentalUnderAStrongSecondHarmonicNamesTheNote)
{
    for (const double midi : {64.0, 73.0, 79.0})
    {
        SCOPED_TRACE (midi);
        synth::Tone t = harmonicTone (midi, 0.2, 0.6);
        t.amplitude = 0.05;
        t.harmonics = {5.6, 1.5, 1.0};
        const auto notes = extractSamples (synth::render ({t}, 1.2, kRate));
        ASSERT_EQ (notes.size(), 1u) << describe (notes);
        EXPECT_NEAR (pitchOf (notes[0]), midi, 0.3);
    }
}

// The boundary between touching notes moves to where the audio's period changes: the old note
// sounds on for a moment under the new note's slow attack, and the pitch frames place the change
// late. Audio that holds one period throughout has no switch, so a boundary there stays.
TEST (PitchChangeRefine, ABoundaryMovesToWhereTheOldPeriodStopsFitting)
{
    struct Change
    {
        int from, to;
        double placedLateBy;
        bool moves;
        int sounding = -1; // what the second part of the audio holds, when not `to`
    };
    const std::vector<Change> changes{{60, 61, 0.045, true}, {67, 62, 0.04, true}, {55, 58, -0.03, true},
                                      {60, 72, 0.04, true}, {72, 60, 0.03, true}, {60, 62, 0.04, false, 60}};
    constexpr double kChange = 0.5;
    for (const auto& c : changes)
    {
        SCOPED_TRACE (std::to_string (c.from) + " to " + std::to_string (c.to));
        // The old note rings on 15 ms past the change; the new one swells in over 40 ms.
        const auto samples = synth::render ({harmonicTone (c.from, 0.1, kChange - 0.1 + 0.015, 0.015),
                                             harmonicTone (c.sounding >= 0 ? c.sounding : c.to, kChange, 0.4, 0.04)},
                                            1.1, kRate);
        std::vector<ExtractedNote> notes{noteAt (c.from, 0.1, kChange + c.placedLateBy),
                                         noteAt (c.to, kChange + c.placedLateBy, 0.9)};
        notes[1].pitchCurve = {{0.0, 10.0, 1.0}, {0.5, 0.0, 1.0}, {1.0, -10.0, 1.0}};
        refinePitchChangeBoundaries (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0, 0.04);
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (endSec (notes[0]), startSec (notes[1]), 1e-9);
        EXPECT_NEAR (endSec (notes[1]), 0.9, 1e-9);
        if (c.moves)
            EXPECT_NEAR (startSec (notes[1]), kChange, 0.01) << describe (notes);
        else
            EXPECT_NEAR (startSec (notes[1]), kChange + c.placedLateBy, 1e-9) << describe (notes);
        // The curve keeps its value at the moment it was drawn for (0 cents at 0.5 of the old span).
        const double middle = kChange + c.placedLateBy + 0.5 * (0.9 - kChange - c.placedLateBy);
        const auto& curve = notes[1].pitchCurve;
        const double length = 0.9 - startSec (notes[1]);
        bool found = false;
        for (const auto& p : curve)
            if (std::abs (startSec (notes[1]) + p.t * length - middle) < 1e-6)
                found = std::abs (p.cents) < 1e-9;
        EXPECT_TRUE (found);
        EXPECT_EQ (curve.front().t, 0.0);
        EXPECT_EQ (curve.back().t, 1.0);
    }
}

// A leap up to one of the old note's harmonics (the octave, the twelfth, the double octave): the old
// period repeats through the new note too, so the misfits part only where the old note's release
// dies away under it. Placed at the change, such a boundary stays while the old note rings on; a
// leap to a key beside the harmonic still moves to where the periods switch.
TEST (PitchChangeRefine, ABoundaryBeforeALeapToAHarmonicOfTheOldNoteMovesNoLater)
{
    struct Leap
    {
        int from, to;
        double ringSec; // how long the old note sounds on past the change
        bool staysPut;
    };
    const std::vector<Leap> leaps{{60, 72, 0.03, true},  {64, 76, 0.03, true},  {55, 74, 0.03, true},
                                  {48, 72, 0.04, true},  {60, 71, 0.03, false}, {60, 73, 0.03, false}};
    constexpr double kChange = 0.5;
    for (const auto& leap : leaps)
    {
        SCOPED_TRACE (std::to_string (leap.from) + " to " + std::to_string (leap.to));
        // The old note's release fades out over the ring; the new one swells in over 40 ms.
        synth::Tone old = harmonicTone (leap.from, 0.1, kChange - 0.1 + leap.ringSec, 0.015);
        old.releaseRamp = leap.ringSec;
        const auto samples = synth::render ({old, harmonicTone (leap.to, kChange, 0.4, 0.04)}, 1.1, kRate);
        std::vector<ExtractedNote> notes{noteAt (leap.from, 0.1, kChange), noteAt (leap.to, kChange, 0.9)};
        refinePitchChangeBoundaries (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0, 0.04);
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (endSec (notes[0]), startSec (notes[1]), 1e-9);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-9);
        EXPECT_NEAR (endSec (notes[1]), 0.9, 1e-9);
        if (leap.staysPut)
            EXPECT_LE (startSec (notes[1]), kChange + 1e-9) << describe (notes);
        else
            EXPECT_GT (startSec (notes[1]), kChange + 0.002) << describe (notes);
    }
}

// A note whose pitch track steps between two steady levels splits at the step, each part named by
// its level; a vibrato's turning points, an octave slip and a small wavering do not split it.
TEST (NotePitchSteps, ANoteSplitsWhereItsPitchStepsBetweenSteadyLevels)
{
    PitchEvidence ev;
    ev.sampleRate = kRate;
    ev.hop = 256;
    ev.frameSize = 8192;
    ev.centreOffset = 4096;
    ev.firstFrameSample = -4096;
    const double h = ev.hop / ev.sampleRate;
    const int n = (int)(0.6 / h);
    auto at = [&] (int i) { return frameCentreTime (ev, i); };

    struct Track
    {
        const char* what;
        std::function<double (double)> pitch; // fractional MIDI at a time (s)
        std::vector<int> expected;            // the notes' MIDI pitches after the pass
        double cut;                           // where the first part ends, when it splits
    };
    const std::vector<Track> tracks{
        {"a step of two semitones", [] (double t) { return t < 0.3 ? 60.0 : 62.0; }, {60, 62}, 0.3},
        {"a step down a fourth", [] (double t) { return t < 0.25 ? 67.0 : 62.0; }, {67, 62}, 0.25},
        {"a wide slow vibrato", [] (double t) { return 64.0 + 0.9 * std::sin (2.0 * M_PI * 4.5 * t); }, {64}, 0.0},
        {"an octave slip", [] (double t) { return t < 0.3 ? 57.0 : 69.0; }, {57}, 0.0},
        {"half a semitone of wavering", [] (double t) { return t < 0.3 ? 60.0 : 60.5; }, {60}, 0.0},
    };
    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.what);
        std::vector<double> pitch ((size_t)n, -1.0);
        for (int i = 0; i < n; ++i)
            if (at (i) >= 0.05 && at (i) <= 0.55)
                pitch[(size_t)i] = track.pitch (at (i));
        ev.frames.assign ((size_t)n, PitchEvidenceFrame{});
        std::vector<ExtractedNote> notes{noteAt (track.expected.front(), 0.05, 0.55)};
        std::vector<SegmentedNoteFacts> facts (1);
        facts[0].start = 0.05;
        facts[0].end = 0.55;
        splitNotesAtPitchSteps (notes, facts, ev, pitch, 120.0, 0.0, 0.04);
        ASSERT_EQ (notes.size(), track.expected.size()) << describe (notes);
        ASSERT_EQ (facts.size(), notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
            EXPECT_EQ (notes[k].midiNote, track.expected[k]) << k;
        if (notes.size() == 2)
        {
            EXPECT_NEAR (endSec (notes[0]), track.cut, 0.006) << describe (notes);
            EXPECT_NEAR (startSec (notes[1]), endSec (notes[0]), 1e-9);
            EXPECT_NEAR (facts[0].end, facts[1].start, 1e-9);
        }
        EXPECT_NEAR (endSec (notes.back()), 0.55, 1e-9);
    }
}
