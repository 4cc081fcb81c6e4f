// A short legato note read past half a semitone from the key it sounds, on its neighbour's side,
// takes the key its body sounds; a note sounding where it is read, a note whose body sounds both
// keys about it alike, and a whole line tuned off A440 stay as read. Two run keys read as one at
// the shorter's key take the key their body sounds; a soft key under the ring of the note before
// keeps its own.

#include "JobOnSamples.h"
#include "extraction/MidiPitch.h"
#include "extraction/TunedKeyReads.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kNoteSec = 0.12; // a fast run's notes, end to end
    constexpr double kRingSec = 0.04; // each key's release, ringing on under the next

    // Legato tones at the sounding pitches (each a list of pitches sounding together, as a chorus
    // would), kNoteSec apart, four harmonics each, each key ringing on after its end; the notes read
    // over them at the read pitches.
    std::vector<ExtractedNote> readRun (const std::vector<std::vector<double>>& sounding, const std::vector<double>& read)
    {
        const double length = kNoteSec * (double)sounding.size() + 0.3;
        std::vector<float> samples ((size_t)(length * kRate), 0.0f);
        const double partials[] = {1.0, 0.6, 0.4, 0.25};
        for (size_t k = 0; k < sounding.size(); ++k)
        {
            const double from = 0.1 + kNoteSec * (double)k, to = from + kNoteSec;
            for (const double pitch : sounding[k])
                for (auto i = (size_t)(from * kRate); i < samples.size(); ++i)
                {
                    const double t = (double)i / kRate;
                    const double level = std::min (1.0, (t - from) / 0.01) * (t < to ? 1.0 : std::exp (-(t - to) / kRingSec));
                    if (t >= to && level < 1e-4)
                        break;
                    double x = 0.0;
                    for (int h = 1; h <= 4; ++h)
                        x += partials[h - 1] * std::sin (2.0 * M_PI * h * hzOfMidi (pitch) * (t - from) + 0.3 * h);
                    samples[i] += (float)(0.1 * level * x);
                }
        }
        std::vector<ExtractedNote> notes;
        for (size_t k = 0; k < read.size(); ++k)
        {
            const double from = 0.1 + kNoteSec * (double)k;
            auto n = jobtest::noteAt ((int)std::lround (read[k]), from, from + kNoteSec);
            n.centsOffset = (read[k] - n.midiNote) * 100.0;
            notes.push_back (n);
        }
        keyNotesReadBetweenTwoKeysByTheirBody (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        return notes;
    }
} // namespace

TEST (TunedKeyReads, ANoteReadPastHalfwayToItsNeighbourTakesTheKeyItsBodySounds)
{
    const std::vector<std::vector<double>> run{{60}, {62}, {64}, {65}, {67}, {65}, {64}, {62}};
    // Pulled towards the key before (62) and the key after (65), across the half semitone.
    for (const double misread : {63.4, 63.3, 64.6, 64.7})
    {
        SCOPED_TRACE (misread);
        const auto notes = readRun (run, {60, 62, misread, 65, 67, 65, 64, 62});
        ASSERT_EQ (notes.size(), run.size());
        EXPECT_EQ (notes[2].midiNote, 64) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::pitchOf (notes[2]), 64.0, 0.1) << jobtest::describe (notes);
        for (size_t k = 0; k < run.size(); ++k)
        {
            if (k == 2)
                continue;
            EXPECT_NEAR (jobtest::pitchOf (notes[k]), run[k][0], 1e-9) << jobtest::describe (notes);
        }
    }
    {
        SCOPED_TRACE ("in a line tuned 30 cents flat");
        std::vector<std::vector<double>> flat;
        std::vector<double> read;
        for (const auto& keys : run)
        {
            flat.push_back ({keys[0] - 0.3});
            read.push_back (keys[0] - 0.3);
        }
        read[2] = 63.1; // 63.7 sounding, read 60 cents under it
        const auto notes = readRun (flat, read);
        EXPECT_NEAR (jobtest::pitchOf (notes[2]), 63.7, 0.1) << jobtest::describe (notes);
    }
}

TEST (TunedKeyReads, NotesSoundingWhereTheyAreReadAndNotesSoundingBothKeysStay)
{
    {
        SCOPED_TRACE ("a note sounding off the line's tuning, read there");
        const auto notes = readRun ({{60}, {62}, {63.4}, {65}, {67}, {65}}, {60, 62, 63.4, 65, 67, 65});
        EXPECT_NEAR (jobtest::pitchOf (notes[2]), 63.4, 1e-9) << jobtest::describe (notes);
    }
    {
        SCOPED_TRACE ("a note sounding the nearer key, read off it");
        const auto notes = readRun ({{60}, {62}, {63}, {65}, {67}, {65}}, {60, 62, 63.4, 65, 67, 65});
        EXPECT_NEAR (jobtest::pitchOf (notes[2]), 63.4, 1e-9) << jobtest::describe (notes);
    }
    {
        SCOPED_TRACE ("a note whose body sounds both keys about its read alike");
        const auto notes = readRun ({{60}, {62}, {63, 64}, {65}, {67}, {65}}, {60, 62, 63.4, 65, 67, 65});
        EXPECT_NEAR (jobtest::pitchOf (notes[2]), 63.4, 1e-9) << jobtest::describe (notes);
    }
    {
        SCOPED_TRACE ("a whole line 45 cents sharp");
        const std::vector<double> line{60.45, 62.45, 64.45, 65.45, 67.45, 65.45};
        std::vector<std::vector<double>> sounding;
        for (const double p : line)
            sounding.push_back ({p});
        const auto notes = readRun (sounding, line);
        for (size_t k = 0; k < line.size(); ++k)
            EXPECT_NEAR (jobtest::pitchOf (notes[k]), line[k], 1e-9) << jobtest::describe (notes);
    }
}

TEST (TunedKeyReads, ANoteWhoseWholeBodyLeansOnTheFartherKeyTakesIt)
{
    // A voice a semitone under the key sounding along at half its level (a pitch listed twice
    // sounds at twice the level): the farther key leads the nearer less than twice over in the
    // body's middle, but clearly in every window across it.
    {
        SCOPED_TRACE ("the key at twice the level of the one under it");
        const auto notes = readRun ({{60}, {62}, {64, 64, 63}, {65}, {67}, {65}}, {60, 62, 63.4, 65, 67, 65});
        EXPECT_NEAR (jobtest::pitchOf (notes[2]), 64.0, 0.1) << jobtest::describe (notes);
    }
    {
        SCOPED_TRACE ("the key at one and a half times the level of the one under it");
        const auto notes = readRun ({{60}, {62}, {64, 64, 64, 63, 63}, {65}, {67}, {65}}, {60, 62, 63.4, 65, 67, 65});
        EXPECT_NEAR (jobtest::pitchOf (notes[2]), 63.4, 1e-9) << jobtest::describe (notes);
    }
}

namespace
{
    struct Tone
    {
        double pitch, fromSec, toSec, level, ringSec;
    };

    // The tones (four harmonics each, a 10 ms rise, ringing on after their end) and notes read over
    // them, keyed by the pass that looks at what their bodies sound.
    std::vector<ExtractedNote> keyByTheBody (const std::vector<Tone>& tones, std::vector<ExtractedNote> notes)
    {
        std::vector<float> samples ((size_t)(1.5 * kRate), 0.0f);
        const double partials[] = {1.0, 0.6, 0.4, 0.25};
        for (const auto& tone : tones)
            for (auto i = (size_t)(tone.fromSec * kRate); i < samples.size(); ++i)
            {
                const double t = (double)i / kRate;
                const double ring = t < tone.toSec ? 1.0 : std::exp (-(t - tone.toSec) / tone.ringSec);
                if (ring < 1e-4)
                    break;
                double x = 0.0;
                for (int h = 1; h <= 4; ++h)
                    x += partials[h - 1] * std::sin (2.0 * M_PI * h * hzOfMidi (tone.pitch) * (t - tone.fromSec));
                samples[i] += (float)(0.1 * tone.level * std::min (1.0, (t - tone.fromSec) / 0.01) * ring * x);
            }
        keyNotesByANeighbouringKeyTheirBodySoundsFarLouder (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                            120.0, 0.0);
        return notes;
    }
} // namespace

TEST (TunedKeyReads, TwoRunKeysReadAsOneAtTheShorterTakeTheKeyTheirBodySounds)
{
    for (const int step : {2, 1, -1, -2})
    {
        SCOPED_TRACE (step);
        // The shorter key's 50 ms named the note; the later key sounds the rest of it.
        const auto notes = keyByTheBody ({{60, 0.1, 0.4, 1.0, 0.04}, {64, 0.4, 0.45, 1.0, 0.03},
                                          {64.0 + step, 0.45, 0.75, 1.0, 0.04}},
                                         {jobtest::noteAt (60, 0.1, 0.4), jobtest::noteAt (64, 0.4, 0.75)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (jobtest::pitchOf (notes[0]), 60.0, 1e-9) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::pitchOf (notes[1]), 64.0 + step, 1e-9) << jobtest::describe (notes);
    }
}

TEST (TunedKeyReads, ASoftNoteUnderTheRingOfTheNoteBeforeAndANoteSoundingItsReadStay)
{
    {
        SCOPED_TRACE ("a soft key under the loud ring of the key two above it");
        const auto notes = keyByTheBody ({{66, 0.1, 0.4, 1.0, 0.15}, {64, 0.4, 0.6, 0.05, 0.04}},
                                         {jobtest::noteAt (66, 0.1, 0.4), jobtest::noteAt (64, 0.4, 0.6)});
        EXPECT_NEAR (jobtest::pitchOf (notes[1]), 64.0, 1e-9) << jobtest::describe (notes);
    }
    {
        SCOPED_TRACE ("a run's notes each sounding their read");
        const auto notes = keyByTheBody ({{60, 0.1, 0.25, 1.0, 0.04}, {62, 0.25, 0.4, 1.0, 0.04},
                                          {64, 0.4, 0.55, 1.0, 0.04}},
                                         {jobtest::noteAt (60, 0.1, 0.25), jobtest::noteAt (62, 0.25, 0.4),
                                          jobtest::noteAt (64, 0.4, 0.55)});
        for (size_t k = 0; k < notes.size(); ++k)
            EXPECT_NEAR (jobtest::pitchOf (notes[k]), 60.0 + 2.0 * (double)k, 1e-9) << jobtest::describe (notes);
    }
}
