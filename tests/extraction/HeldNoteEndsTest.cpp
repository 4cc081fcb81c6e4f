// Where a held note ends: a trough of a held voice's own level swing, which the note's pieces
// meet across, is no end; a release and an attack, a decay, a voice started afresh, a fresh
// attack's breath, another key or a rest are.

#include "JobOnSamples.h"
#include "extraction/HeldNoteEnds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kNever = std::numeric_limits<double>::infinity();

    // The voice itself: three partials of key 62 under levelAt's level (dB) for durationSec, the
    // second turned over from restartAt on, as in a voice started afresh, which no shift in time
    // undoes.
    template <typename Level>
    std::vector<float> voiceOfKey62 (double durationSec, Level levelAt, double restartAt = kNever)
    {
        std::vector<float> samples ((size_t)(durationSec * kRate), 0.0f);
        const double hz = 440.0 * std::pow (2.0, (62.0 - 69.0) / 12.0);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double t = (double)i / kRate;
            const double shift = t >= restartAt ? 1.0 : 0.0;
            const double v = std::sin (2.0 * M_PI * hz * t) + 0.6 * std::sin (4.0 * M_PI * hz * t + M_PI * shift)
                             + 0.4 * std::sin (6.0 * M_PI * hz * t);
            samples[i] = (float)(0.5 * std::pow (10.0, levelAt (t) / 20.0) * v);
        }
        return samples;
    }

    // A fresh attack's breath over 60 ms from atSec: seeded white noise, high-passed by a first
    // difference, rising over 10 ms to the given amplitude.
    void addBreath (std::vector<float>& samples, double atSec, double amplitude)
    {
        uint32_t seed = 12345u;
        double last = 0.0;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double t = (double)i / kRate;
            if (t < atSec || t >= atSec + 0.06)
                continue;
            seed = seed * 1664525u + 1013904223u;
            const double white = (double)(seed >> 8) / (double)(1u << 24) - 0.5;
            samples[i] += (float)(amplitude * std::min (1.0, (t - atSec) / 0.01) * (white - last));
            last = white;
        }
    }
} // namespace

// Each case: a voice sounding from 0.1 s to 1.6 s whose level swings 8 dB at 3 Hz (a trough at
// 0.833 s), found as a note of key 62 up to 0.8 s and a second note from secondAt. The level is
// shaped around the gap as the case says.
TEST (HeldNoteEnds, PiecesOfAHeldVoiceMetAcrossItsOwnTroughAreOneNote)
{
    struct Case
    {
        const char* what;
        double secondAt;        // where the second note starts
        int secondKey;
        double gapExtraDipDb;   // the level in the gap, under the voice's swing
        double comeBackDb;      // added over the second note's first 80 ms (an attack)
        double decayDbPerSec;   // the voice's level falling throughout (a struck note)
        bool restartsWave;      // the second note's partials start afresh at other phases
        bool oneNote;
    };
    const Case cases[] = {
        {"a trough of the swing", 0.86, 62, 0.0, 0.0, 0.0, false, true},
        {"a trough of the swing, the pieces touching", 0.8, 62, 0.0, 0.0, 0.0, false, true},
        {"a release deeper than the troughs", 0.86, 62, 12.0, 0.0, 0.0, false, false},
        {"a key played again, climbing on its attack", 0.86, 62, 0.0, 8.0, 0.0, false, false},
        {"a decaying note's soft repeat", 0.86, 62, 0.0, 0.0, 25.0, false, false},
        {"a sampled voice started again at its released level", 0.86, 62, 0.0, 0.0, 0.0, true, false},
        {"another key", 0.86, 64, 0.0, 0.0, 0.0, false, false},
        {"a rest longer than a trough", 1.1, 62, 0.0, 0.0, 0.0, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto levelAt = [&] (double t)
        {
            if (t < 0.1 || t >= 1.6)
                return -90.0;
            double db = -24.0 + 4.0 * std::cos (2.0 * M_PI * 3.0 * t) - c.decayDbPerSec * (t - 0.1);
            if (t >= 0.8 && t < c.secondAt)
                db -= c.gapExtraDipDb;
            if (t >= c.secondAt && t < c.secondAt + 0.08)
                db += c.comeBackDb;
            return db;
        };
        const auto ev = evidenceOfLevels (2.2, levelAt);
        const auto samples = voiceOfKey62 (2.2, levelAt, c.restartsWave ? c.secondAt : kNever);
        std::vector<ExtractedNote> notes{noteAt (62, 0.1, 0.8), noteAt (c.secondKey, c.secondAt, 1.6)};
        joinHeldNotesAcrossTheirOwnDips (notes, ev, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        if (c.oneNote)
        {
            ASSERT_EQ (notes.size(), 1u) << describe (notes);
            EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
            EXPECT_NEAR (endSec (notes[0]), 1.6, 1e-6);
            EXPECT_EQ (notes[0].midiNote, 62);
        }
        else
        {
            ASSERT_EQ (notes.size(), 2u) << describe (notes);
            EXPECT_NEAR (endSec (notes[0]), 0.8, 1e-6);
            EXPECT_NEAR (startSec (notes[1]), c.secondAt, 1e-6);
            EXPECT_NEAR (endSec (notes[1]), 1.6, 1e-6);
        }
    }
}

// The trough of the swing above, once more with the breath of a fresh attack rising at the second
// note's start in the band the voice's partials leave empty: the key was played again, and the
// notes stay apart. Without the breath they are one note.
TEST (HeldNoteEnds, NotesMetAcrossATroughStayApartWhereAFreshAttacksBreathOpensTheSecond)
{
    for (const bool breath : {false, true})
    {
        SCOPED_TRACE (breath ? "with a fresh attack's breath" : "the trough alone");
        auto levelAt = [] (double t)
        { return t < 0.1 || t >= 1.6 ? -90.0 : -24.0 + 4.0 * std::cos (2.0 * M_PI * 3.0 * t); };
        const auto ev = evidenceOfLevels (2.2, levelAt);
        auto samples = voiceOfKey62 (2.2, levelAt);
        if (breath)
            addBreath (samples, 0.86, 0.005);
        std::vector<ExtractedNote> notes{noteAt (62, 0.1, 0.8), noteAt (62, 0.86, 1.6)};
        joinHeldNotesAcrossTheirOwnDips (notes, ev, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), breath ? 2u : 1u) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
        if (breath)
        {
            EXPECT_NEAR (startSec (notes[1]), 0.86, 1e-6);
        }
    }
}

// Each case: a voice sounding from 0.1 s to 2.0 s whose level swings 8 dB at 3 Hz, found as a
// note of key 62 up to 0.8 s and a second from 0.86 s, with the gap dipping dipDb further under the
// swing (as a deep tremolo's trough does, where the frames lose the pitch) and the second note's
// level over its first 80 ms (where it comes back to) offset by backDb, or held flat at softAtDb.
TEST (HeldNoteEnds, PiecesOfADeepTremoloMetAcrossItsTroughAreOneNote)
{
    struct Case
    {
        const char* what;
        double dipDb;
        double backDb;
        double softAtDb; // used where below 0
        bool restartsWave;
        bool oneNote;
    };
    const Case cases[] = {
        {"a deep trough, the voice coming back under where it left", 5.0, -5.0, 0.0, false, true},
        {"a deep dip, the voice coming back as loud as it left", 5.0, 0.0, 0.0, false, false},
        {"a deep dip, the key played again far softer", 5.0, 0.0, -33.0, false, false},
        {"a deep dip, a sampled voice started again", 5.0, -5.0, 0.0, true, false},
        {"a dip deeper than any trough of the swing", 9.0, -5.0, 0.0, false, false},
    };
    constexpr double kSecond = 0.86;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto levelAt = [&] (double t)
        {
            if (t < 0.1 || t >= 2.0)
                return -90.0;
            double db = -24.0 + 4.0 * std::cos (2.0 * M_PI * 3.0 * t);
            if (t >= 0.8 && t < kSecond)
                db -= c.dipDb;
            if (t >= kSecond && t < kSecond + 0.08)
                db = c.softAtDb < 0.0 ? c.softAtDb : db + c.backDb;
            return db;
        };
        const auto ev = evidenceOfLevels (2.4, levelAt);
        const auto samples = voiceOfKey62 (2.4, levelAt, c.restartsWave ? kSecond : kNever);
        std::vector<ExtractedNote> notes{noteAt (62, 0.1, 0.8), noteAt (62, kSecond, 2.0)};
        joinHeldNotesAcrossTheirOwnDips (notes, ev, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        if (c.oneNote)
        {
            ASSERT_EQ (notes.size(), 1u) << describe (notes);
            EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
            EXPECT_NEAR (endSec (notes[0]), 2.0, 1e-6);
        }
        else
        {
            ASSERT_EQ (notes.size(), 2u) << describe (notes);
            EXPECT_NEAR (endSec (notes[0]), 0.8, 1e-6);
            EXPECT_NEAR (startSec (notes[1]), kSecond, 1e-6);
        }
    }
}

// Each case: a voice of key 62 from 0.1 s to 1.6 s whose layers beat: its level sinks fallDbPerSec
// through the first note (to 0.8 s) into a dip down to gapDb, and the second note, from 0.86 s,
// comes back backDb from where the first left off, flat from there. Its wave may start afresh, or a
// fresh attack's breath open it.
TEST (HeldNoteEnds, PiecesOfABeatingVoiceMetAcrossItsDeepBeatAreOneNote)
{
    struct Case
    {
        const char* what;
        double fallDbPerSec;
        double gapDb;
        double backDb;
        bool restartsWave;
        bool breath;
        bool oneNote;
    };
    const Case cases[] = {
        {"a beat: the course sinks into the dip, the voice back a little under", 17.0, -45.0, -1.8, false, false, true},
        {"the voice coming back as loud as it left", 17.0, -43.0, 0.5, false, false, false},
        {"the voice coming back far under", 17.0, -45.0, -4.5, false, false, false},
        {"a course sinking faster, as a decaying note's", 30.0, -50.0, -1.8, false, false, false},
        {"a dip deeper than a beat's", 17.0, -47.5, -1.8, false, false, false},
        {"a sampled voice started again", 17.0, -45.0, -1.8, true, false, false},
        {"a fresh attack's breath", 17.0, -45.0, -1.8, false, true, false},
    };
    constexpr double kSecond = 0.86;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double left = -24.0 - c.fallDbPerSec * (0.8 - 0.1);
        auto levelAt = [&] (double t)
        {
            if (t < 0.1 || t >= 1.6)
                return -90.0;
            if (t < 0.8)
                return -24.0 - c.fallDbPerSec * (t - 0.1);
            // Into the dip and out of it over 30 ms each, as layers cancel and part again.
            if (t < 0.83)
                return left + (c.gapDb - left) * (t - 0.8) / 0.03;
            if (t < kSecond)
                return c.gapDb + (left + c.backDb - c.gapDb) * (t - 0.83) / 0.03;
            return left + c.backDb;
        };
        const auto ev = evidenceOfLevels (2.2, levelAt);
        auto samples = voiceOfKey62 (2.2, levelAt, c.restartsWave ? kSecond : kNever);
        if (c.breath)
            addBreath (samples, kSecond, 0.002);
        std::vector<ExtractedNote> notes{noteAt (62, 0.1, 0.8), noteAt (62, kSecond, 1.6)};
        joinHeldNotesAcrossTheirOwnDips (notes, ev, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        if (c.oneNote)
        {
            ASSERT_EQ (notes.size(), 1u) << describe (notes);
            EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
            EXPECT_NEAR (endSec (notes[0]), 1.6, 1e-6);
        }
        else
        {
            ASSERT_EQ (notes.size(), 2u) << describe (notes);
            EXPECT_NEAR (endSec (notes[0]), 0.8, 1e-6);
            EXPECT_NEAR (startSec (notes[1]), kSecond, 1e-6);
        }
    }
}
