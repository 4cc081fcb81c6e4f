// A bar voice that opens every stroke loudest at an upper mode a fixed, inharmonic interval over
// its key: the line's clear notes teach the interval, and in a fast run the mode each stroke
// raises names the key the notes lost or misread. A voice whose loudest partial is a harmonic,
// a ring that only beats and a held vibrato line are left as read.

#include "extraction/UpperModeStrikes.h"

#include "StruckStrokes.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = struck::kRate;
    constexpr double kTempo = struck::kTempo;
    constexpr double kSecondsLong = 4.5;

    // A celesta-like bar: a soft fundamental, its loudest mode about an octave and a fourth over it
    // (the ratio 2.7), ringing down over decaySec.
    constexpr double kBarModeRatio = 2.7;

    std::vector<std::pair<double, double>> barPartials (double modeRatio)
    {
        return {{1.0, 0.25}, {modeRatio, 1.0}};
    }

    double sec (double beats)
    {
        return beats * 60.0 / kTempo;
    }

    struct Take
    {
        std::vector<float> samples;
        std::vector<ExtractedNote> notes;
    };

    // The clear opening the voice is learnt from: ten strokes a quarter second apart from 0.2 s,
    // each read as a note to the next.
    Take openingLine (double modeRatio, double decaySec)
    {
        Take take;
        take.samples.assign ((size_t)(kSecondsLong * kRate), 0.0f);
        const int keys[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76};
        for (size_t i = 0; i < std::size (keys); ++i)
        {
            const double onset = 0.2 + 0.25 * (double)i;
            struck::addStroke (take.samples, keys[i], onset, barPartials (modeRatio), decaySec);
            take.notes.push_back (struck::noteAt (onset, onset + 0.25, keys[i]));
        }
        return take;
    }

    struct Stroke
    {
        double onset;
        int key;
    };

    struct Read
    {
        double t0, t1, pitch;
    };

    struct Row
    {
        std::string what;
        double modeRatio;
        std::vector<Stroke> strokes; // after the opening line
        std::vector<Read> reads;     // the notes read over them
        double beatHz = 0.0, beatDepth = 0.0;
        bool changes = false;
        std::vector<Read> expected; // the notes from 3 s on once the pass has run
    };

    Take takeOf (const Row& row)
    {
        auto take = openingLine (row.modeRatio, 0.25);
        for (const auto& s : row.strokes)
            struck::addStroke (take.samples, s.key, s.onset, barPartials (row.modeRatio), 0.25, row.beatHz,
                               row.beatDepth);
        for (const auto& r : row.reads)
        {
            auto note = struck::noteAt (r.t0, r.t1, (int)std::lround (r.pitch));
            note.centsOffset = 100.0 * (r.pitch - note.midiNote);
            take.notes.push_back (note);
        }
        return take;
    }

    // A restrike of the key ringing, timed to lie in phase with its ring at the mode, as a restrike
    // that adds to the ring does (one out of phase partly cancels it, and shows no rise).
    double inPhaseRestrikeAfter (double onset, int key, double apartSec)
    {
        const double modeHz = struck::hzOf (key) * kBarModeRatio;
        return onset + std::round (apartSec * modeHz) / modeHz;
    }

    // The notes from 3 s on after the pass, against the row's; the opening line never touched.
    void expectRunAfterThePass (const Row& row)
    {
        auto take = takeOf (row);
        const auto before = take.notes;
        keyRunStrokesByTheUpperModeTheirVoiceOpensWith (take.notes, take.samples.data(), (int64_t)take.samples.size(),
                                                        kRate, kTempo, 0.0);
        // The opening line is never touched.
        ASSERT_GE (take.notes.size(), 10u);
        for (size_t i = 0; i < 10; ++i)
        {
            EXPECT_EQ (take.notes[i].midiNote, before[i].midiNote);
            EXPECT_DOUBLE_EQ (take.notes[i].startBeat, before[i].startBeat);
            EXPECT_DOUBLE_EQ (take.notes[i].lengthBeats, before[i].lengthBeats);
        }
        const std::vector<ExtractedNote> run (take.notes.begin() + 10, take.notes.end());
        if (!row.changes)
        {
            ASSERT_EQ (run.size(), row.reads.size());
            for (size_t i = 0; i < run.size(); ++i)
            {
                EXPECT_NEAR (pitchOf (run[i]), row.reads[i].pitch, 1e-9);
                EXPECT_NEAR (sec (run[i].startBeat), row.reads[i].t0, 1e-9);
                EXPECT_NEAR (sec (run[i].startBeat + run[i].lengthBeats), row.reads[i].t1, 1e-9);
            }
            return;
        }
        ASSERT_EQ (run.size(), row.expected.size());
        for (size_t i = 0; i < run.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (soundingKeyOf (run[i]), (int)row.expected[i].pitch);
            EXPECT_NEAR (pitchOf (run[i]), row.expected[i].pitch, 0.01);
            EXPECT_NEAR (sec (run[i].startBeat), row.expected[i].t0, 0.02);
            EXPECT_NEAR (sec (run[i].startBeat + run[i].lengthBeats), row.expected[i].t1, 0.02);
        }
    }
} // namespace

TEST (UpperModeStrikes, StrokesTheReadsLostOrMisreadTakeTheKeyTheirModeNames)
{
    const double restrike = inPhaseRestrikeAfter (3.0, 72, 0.35);
    const std::vector<Row> rows = {
        {"a run key lost under the note before",
         kBarModeRatio,
         {{3.0, 72}, {3.2, 74}},
         {{3.0, 3.4, 72.0}},
         0.0,
         0.0,
         true,
         {{3.0, 3.2, 72.0}, {3.2, 3.4, 74.0}}},
        {"the same key struck again",
         kBarModeRatio,
         {{3.0, 72}, {restrike, 72}},
         {{3.0, 3.6, 72.0}},
         0.0,
         0.0,
         true,
         {{3.0, restrike, 72.0}, {restrike, 3.6, 72.0}}},
        {"a key read a fraction off at its own stroke",
         kBarModeRatio,
         {{3.0, 72}},
         {{3.0, 3.4, 72.6}},
         0.0,
         0.0,
         true,
         {{3.0, 3.4, 72.0}}},
        {"a key struck in a gap after the last note",
         kBarModeRatio,
         {{3.0, 72}, {3.2, 74}, {3.5, 76}},
         {{3.0, 3.15, 72.0}, {3.5, 3.9, 76.0}},
         0.0,
         0.0,
         true,
         {{3.0, 3.15, 72.0}, {3.2, 3.5, 74.0}, {3.5, 3.9, 76.0}}},
        // Guards: what must stay as read.
        {"a voice whose loudest partial is its octave",
         2.0,
         {{3.0, 72}, {3.2, 74}},
         {{3.0, 3.4, 72.0}},
         0.0,
         0.0,
         false,
         {}},
        {"a held bar whose partials beat, struck once",
         kBarModeRatio,
         {{3.0, 72}},
         {{3.0, 4.2, 72.0}},
         8.0,
         0.8,
         false,
         {}},
        {"a run key a leap away from the note it falls in",
         kBarModeRatio,
         {{3.0, 60}, {3.2, 72}},
         {{3.0, 3.4, 60.0}},
         0.0,
         0.0,
         false,
         {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        expectRunAfterThePass (row);
    }
}

TEST (UpperModeStrikes, AVoiceIsLearntOnlyFromEnoughOpeningsThatAgree)
{
    // The same run under six openings only (seven with the run note's own), and under ten of which half open at another
    // interval: neither teaches the voice's mode, and the run stays as read.
    for (const int openings : {6, 10})
    {
        SCOPED_TRACE (openings);
        Take take;
        take.samples.assign ((size_t)(kSecondsLong * kRate), 0.0f);
        for (int i = 0; i < openings; ++i)
        {
            const double onset = 0.2 + 0.25 * i;
            const double ratio = openings == 10 && i % 2 == 1 ? 3.0 : kBarModeRatio;
            struck::addStroke (take.samples, 64 + i, onset, barPartials (ratio), 0.25);
            take.notes.push_back (struck::noteAt (onset, onset + 0.25, 64 + i));
        }
        struck::addStroke (take.samples, 72, 3.0, barPartials (kBarModeRatio), 0.25);
        struck::addStroke (take.samples, 74, 3.2, barPartials (kBarModeRatio), 0.25);
        take.notes.push_back (struck::noteAt (3.0, 3.4, 72));
        const auto before = take.notes;
        keyRunStrokesByTheUpperModeTheirVoiceOpensWith (take.notes, take.samples.data(), (int64_t)take.samples.size(),
                                                        kRate, kTempo, 0.0);
        ASSERT_EQ (take.notes.size(), before.size());
        EXPECT_EQ (take.notes.back().midiNote, 72);
        EXPECT_DOUBLE_EQ (take.notes.back().lengthBeats, before.back().lengthBeats);
    }
}

TEST (UpperModeStrikes, AHeldVibratoLineStaysAsRead)
{
    // A sustained harmonic voice, its vibrato swinging its partials about: it opens at its
    // fundamental, no bar's mode, and nothing is cut or keyed anew.
    std::vector<float> samples ((size_t)(kSecondsLong * kRate), 0.0f);
    std::vector<ExtractedNote> notes;
    for (int i = 0; i < 10; ++i)
    {
        const double onset = 0.2 + 0.4 * i;
        synth::addVibratoKey (samples, 62 + (i % 5), onset, onset + 0.4, 0.03, 0.02, 0.3, 6.0);
        notes.push_back (struck::noteAt (onset, onset + 0.4, 62 + (i % 5)));
    }
    const auto before = notes;
    keyRunStrokesByTheUpperModeTheirVoiceOpensWith (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
    ASSERT_EQ (notes.size(), before.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (notes[i].midiNote, before[i].midiNote);
        EXPECT_DOUBLE_EQ (notes[i].startBeat, before[i].startBeat);
        EXPECT_DOUBLE_EQ (notes[i].lengthBeats, before[i].lengthBeats);
    }
}

namespace
{
    struct SoftRow
    {
        std::string what;
        double gain; // of the soft key, against the loud one
        bool splits;
    };

    // A loud stroke of 72 at 3 s, then 74 struck at 3.2 s at the row's gain, read as one note of 72
    // to 3.4 s: split at the soft stroke, or left as read.
    void expectSoftKeyAfterThePass (const SoftRow& row)
    {
        auto take = openingLine (kBarModeRatio, 0.25);
        struck::addStroke (take.samples, 72, 3.0, barPartials (kBarModeRatio), 0.25);
        auto soft = barPartials (kBarModeRatio);
        for (auto& partial : soft)
            partial.second *= row.gain;
        struck::addStroke (take.samples, 74, 3.2, soft, 0.25);
        take.notes.push_back (struck::noteAt (3.0, 3.4, 72));
        keyRunStrokesByTheUpperModeTheirVoiceOpensWith (take.notes, take.samples.data(), (int64_t)take.samples.size(),
                                                        kRate, kTempo, 0.0);
        ASSERT_EQ (take.notes.size(), row.splits ? 12u : 11u);
        EXPECT_EQ (take.notes[10].midiNote, 72);
        EXPECT_NEAR (sec (take.notes[10].startBeat), 3.0, 1e-9);
        if (!row.splits)
        {
            EXPECT_NEAR (sec (take.notes[10].startBeat + take.notes[10].lengthBeats), 3.4, 1e-9);
            return;
        }
        EXPECT_NEAR (sec (take.notes[10].startBeat + take.notes[10].lengthBeats), 3.2, 0.02);
        EXPECT_EQ (take.notes[11].midiNote, 74);
        EXPECT_NEAR (sec (take.notes[11].startBeat), 3.2, 0.02);
        EXPECT_NEAR (sec (take.notes[11].startBeat + take.notes[11].lengthBeats), 3.4, 0.02);
    }
} // namespace

TEST (UpperModeStrikes, ASoftRunKeyUnderALoudRingIsStillStruck)
{
    // The run's next key struck softly under a loud ring still raises its mode clear of the ring
    // and names it; one far softer than any key the line plays is left to the ring.
    const std::vector<SoftRow> rows = {
        {"a key a sixth as loud", 1.0 / 6.0, true},
        {"a key a fifth as loud", 0.2, true},
        {"a key as loud", 1.0, true},
        // Guard: what must stay as read.
        {"a key a twentieth as loud", 0.05, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        expectSoftKeyAfterThePass (row);
    }
}
