// A note read well off its line's tuning (cut from a note that held several keys, given the
// whole's cents) moves to the pitch its attack's partials sound; a note sounding off the
// tuning where it is read, a held note whose attack scoops onto its key, and a whole line tuned
// off A440, stay as read.

#include "JobOnSamples.h"
#include "StruckStrokes.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteFinePitch.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    const std::vector<std::pair<double, double>> kTone{{1.0, 1.0}, {2.0, 0.5}, {3.0, 0.3}, {4.0, 0.2}};
    constexpr double kStep = 0.3; // seconds from one stroke to the next

    // Strokes at the sounding pitches, kStep apart; the notes read over them at the read pitches.
    std::vector<ExtractedNote> readLine (const std::vector<double>& sounding, const std::vector<double>& read)
    {
        std::vector<float> samples ((size_t)((kStep * (double)sounding.size() + 0.5) * struck::kRate), 0.0f);
        for (size_t k = 0; k < sounding.size(); ++k)
            struck::addStroke (samples, sounding[k], kStep * (double)k, kTone, 0.3);
        std::vector<ExtractedNote> notes;
        for (size_t k = 0; k < read.size(); ++k)
        {
            auto n = struck::noteAt (kStep * (double)k, kStep * (double)(k + 1), (int)std::lround (read[k]));
            n.centsOffset = (read[k] - n.midiNote) * 100.0;
            notes.push_back (n);
        }
        settleNotePitchesOnTheirRisenPartials (notes, samples.data(), (int64_t)samples.size(), struck::kRate,
                                               struck::kTempo, 0.0);
        return notes;
    }
} // namespace

TEST (NoteFinePitch, ANoteReadOffItsLinesTuningMovesToThePitchItsAttackSounds)
{
    for (const double read : {63.55, 64.45, 63.4})
    {
        SCOPED_TRACE (read);
        const auto notes = readLine ({60, 62, 64, 65, 67}, {60, 62, read, 65, 67});
        ASSERT_EQ (notes.size(), 5u);
        EXPECT_NEAR (jobtest::pitchOf (notes[2]), 64.0, 0.15) << jobtest::describe (notes);
        const double keys[] = {60, 62, 64, 65, 67};
        for (size_t k : {0u, 1u, 3u, 4u})
            EXPECT_NEAR (jobtest::pitchOf (notes[k]), keys[k], 1e-9) << jobtest::describe (notes);
    }
}

TEST (NoteFinePitch, ANoteSoundingWhereItIsReadAndALineTunedOffTheKeysStay)
{
    {
        SCOPED_TRACE ("one note sounding off the line's tuning, read there");
        const auto notes = readLine ({60, 62, 63.55, 65, 67}, {60, 62, 63.55, 65, 67});
        EXPECT_NEAR (jobtest::pitchOf (notes[2]), 63.55, 1e-9) << jobtest::describe (notes);
    }
    {
        SCOPED_TRACE ("a whole line 45 cents sharp");
        const std::vector<double> line{60.45, 62.45, 64.45, 65.45, 67.45};
        const auto notes = readLine (line, line);
        for (size_t k = 0; k < line.size(); ++k)
            EXPECT_NEAR (jobtest::pitchOf (notes[k]), line[k], 1e-9) << jobtest::describe (notes);
    }
}

namespace
{
    // A held voice that scoops onto its key: its first scoopSec sound at key + scoop (phase kept
    // continuous), then key to the end. It follows a line of strokes read where they sound.
    std::vector<ExtractedNote> scoopAfterALine (const std::vector<double>& line, double key, double scoop,
                                                double scoopSec)
    {
        constexpr double kHeldSec = 0.6;
        const double voiceAt = kStep * (double)line.size();
        std::vector<float> samples ((size_t)((voiceAt + kHeldSec + 0.1) * struck::kRate), 0.0f);
        for (size_t k = 0; k < line.size(); ++k)
            struck::addStroke (samples, line[k], kStep * (double)k, kTone, 0.3);
        double phase = 0.0;
        for (auto i = (size_t)(voiceAt * struck::kRate); i < samples.size(); ++i)
        {
            const double t = (double)i / struck::kRate - voiceAt;
            const double hz = hzOfMidi (t < scoopSec ? key + scoop : key);
            phase += 2.0 * M_PI * hz / struck::kRate;
            double v = 0.0;
            for (const auto& [ratio, amplitude] : kTone)
                v += amplitude * std::sin (ratio * phase);
            samples[i] += (float)(0.5 * std::min (1.0, t / 0.01) * v);
        }
        std::vector<ExtractedNote> notes;
        for (size_t k = 0; k < line.size(); ++k)
        {
            auto n = struck::noteAt (kStep * (double)k, kStep * (double)(k + 1), (int)std::lround (line[k]));
            n.centsOffset = (line[k] - n.midiNote) * 100.0;
            notes.push_back (n);
        }
        notes.push_back (struck::noteAt (voiceAt, voiceAt + kHeldSec, (int)std::lround (key)));
        notes.back().centsOffset = (key - notes.back().midiNote) * 100.0;
        settleNotePitchesOnTheirRisenPartials (notes, samples.data(), (int64_t)samples.size(), struck::kRate,
                                               struck::kTempo, 0.0);
        return notes;
    }
} // namespace

TEST (NoteFinePitch, ANoteWhoseAttackScoopsOntoItsKeyKeepsTheKeyItsBodySounds)
{
    // The line sits a third of a semitone sharp of the keys, so the held key reads off its tuning
    // and the scoop's pitch on it; the body, long past the scoop, sounds only the key.
    const std::vector<double> line{60.3, 62.3, 64.3, 65.3};
    for (const double key : {72.0, 73.0, 75.0, 77.0})
    {
        SCOPED_TRACE (key);
        const auto notes = scoopAfterALine (line, key, 0.5, 0.08);
        ASSERT_EQ (notes.size(), 5u);
        EXPECT_NEAR (jobtest::pitchOf (notes[4]), key, 1e-9) << jobtest::describe (notes);
        for (size_t k = 0; k < line.size(); ++k)
            EXPECT_NEAR (jobtest::pitchOf (notes[k]), line[k], 1e-9) << jobtest::describe (notes);
    }
}

namespace
{
    constexpr double kSwellAt = 0.6; // seconds: where the second key swells in under the first's release

    // A slow voice: the first key held to kSwellAt, then fading (50 ms time constant) while the
    // second key, when given, swells in over 40 ms and holds to the end; no attack anywhere.
    std::vector<float> swellUnderARelease (double firstKey, double secondKey, bool firstFades)
    {
        constexpr double kRate = 48000.0, kLength = 1.2;
        std::vector<float> samples ((size_t)(kLength * kRate), 0.0f);
        const double partials[] = {1.0, 0.5, 0.3, 0.2};
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double t = (double)i / kRate;
            const double first = t < kSwellAt || !firstFades ? 1.0 : std::exp (-(t - kSwellAt) / 0.05);
            const double second = secondKey > 0.0 && t >= kSwellAt ? std::min (1.0, (t - kSwellAt) / 0.04) : 0.0;
            double x = 0.0;
            for (int h = 1; h <= 4; ++h)
            {
                x += first * partials[h - 1] * std::sin (2.0 * M_PI * h * hzOfMidi (firstKey) * t);
                if (second > 0.0)
                    x += second * partials[h - 1] * std::sin (2.0 * M_PI * h * hzOfMidi (secondKey) * t + 0.7 * h);
            }
            samples[i] = (float)(0.15 * x);
        }
        return samples;
    }

    std::vector<ExtractedNote> keyedByWhatRose (const std::vector<float>& samples, int firstRead, int secondRead)
    {
        std::vector<ExtractedNote> notes{jobtest::noteAt (firstRead, 0.0, kSwellAt),
                                         jobtest::noteAt (secondRead, kSwellAt, 1.2)};
        keyNotesByThePartialsThatRoseAtTheirStart (notes, samples.data(), (int64_t)samples.size(), 48000.0, 120.0, 0.0);
        return notes;
    }
} // namespace

TEST (NoteFinePitch, ANoteReadAtTheKeyRingingBeforeItMovesToTheKeyThatRoseAtItsStart)
{
    for (const int second : {69, 65, 70})
    {
        SCOPED_TRACE (second);
        const auto notes = keyedByWhatRose (swellUnderARelease (67, second, true), 67, 67);
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (jobtest::pitchOf (notes[0]), 67.0, 1e-9) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::pitchOf (notes[1]), (double)second, 1e-9) << jobtest::describe (notes);
    }
}

TEST (NoteFinePitch, ANoteReadAtTheKeyThatRoseAndAHeldKeyCutInTwoKeepTheirKeys)
{
    {
        SCOPED_TRACE ("the swelling key read right");
        const auto notes = keyedByWhatRose (swellUnderARelease (67, 69, true), 67, 69);
        EXPECT_NEAR (jobtest::pitchOf (notes[1]), 69.0, 1e-9) << jobtest::describe (notes);
    }
    {
        SCOPED_TRACE ("one key held across the cut, nothing rising");
        const auto notes = keyedByWhatRose (swellUnderARelease (67, 0.0, false), 67, 67);
        EXPECT_NEAR (jobtest::pitchOf (notes[1]), 67.0, 1e-9) << jobtest::describe (notes);
    }
}
