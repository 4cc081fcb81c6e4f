// A pitch read in a release far softer than anything the melody plays is dropped; a melody played
// softly throughout, or one soft note among loud ones, keeps every note.

#include "extraction/FaintNotes.h"

#include "NotePieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0;

    struct Tone
    {
        double fromSec, toSec;
        int midi;
        double gainDb;
    };

    // Each tone a few harmonics at its key with a 10 ms rise and fall, at its gain under overallDb.
    std::vector<float> render (const std::vector<Tone>& tones, double seconds, double overallDb)
    {
        std::vector<float> x ((size_t)(seconds * kRate), 0.0f);
        for (const auto& t : tones)
        {
            const double hz = 440.0 * std::pow (2.0, (t.midi - 69) / 12.0);
            const double g = std::pow (10.0, (t.gainDb + overallDb) / 20.0);
            for (auto i = (size_t)(t.fromSec * kRate); i < (size_t)(t.toSec * kRate) && i < x.size(); ++i)
            {
                const double tau = i / kRate - t.fromSec;
                const double edge = std::min ({1.0, tau / 0.01, (t.toSec - i / kRate) / 0.01});
                double v = 0.0;
                for (int h = 1; h <= 4; ++h)
                    v += std::sin (2.0 * M_PI * h * hz * tau) / h;
                x[i] += (float)(0.3 * g * edge * v);
            }
        }
        return x;
    }

    std::vector<ExtractedNote> notesOf (const std::vector<Tone>& tones)
    {
        std::vector<ExtractedNote> notes;
        for (const auto& t : tones)
            notes.push_back (testpieces::piece (t.fromSec, t.toSec, t.midi, kTempo));
        return notes;
    }

    std::vector<int> keys (const std::vector<ExtractedNote>& notes)
    {
        std::vector<int> k;
        for (const auto& n : notes)
            k.push_back (n.midiNote);
        return k;
    }

    // Five played notes and, in the rest after them, a tail read at another key 30 dB under them.
    std::vector<Tone> melodyWithATail (double tailDb)
    {
        return {{0.1, 0.4, 60, 0.0}, {0.5, 0.8, 62, -2.0}, {0.9, 1.2, 64, 0.0}, {1.3, 1.6, 65, -1.0},
                {1.7, 2.0, 67, 0.0}, {2.1, 2.3, 55, tailDb}};
    }
} // namespace

TEST (FaintNotes, dropsAReadFarUnderTheMelodysLevel)
{
    const auto tones = melodyWithATail (-30.0);
    const auto x = render (tones, 2.5, 0.0);
    auto notes = notesOf (tones);
    dropNotesFarBelowTheMelodysLevel (notes, x.data(), (int64_t)x.size(), kRate, kTempo, 0.0);
    EXPECT_EQ (keys (notes), (std::vector<int>{60, 62, 64, 65, 67}));
}

TEST (FaintNotes, judgesAgainstTheMelodyNotAFixedFloor)
{
    // The same melody 45 dB softer: the tail goes, every played note stays.
    const auto tones = melodyWithATail (-30.0);
    const auto x = render (tones, 2.5, -45.0);
    auto notes = notesOf (tones);
    dropNotesFarBelowTheMelodysLevel (notes, x.data(), (int64_t)x.size(), kRate, kTempo, 0.0);
    EXPECT_EQ (keys (notes), (std::vector<int>{60, 62, 64, 65, 67}));
}

TEST (FaintNotes, keepsASoftPlayedNote)
{
    const auto tones = melodyWithATail (-12.0);
    const auto x = render (tones, 2.5, 0.0);
    auto notes = notesOf (tones);
    dropNotesFarBelowTheMelodysLevel (notes, x.data(), (int64_t)x.size(), kRate, kTempo, 0.0);
    EXPECT_EQ (keys (notes), (std::vector<int>{60, 62, 64, 65, 67, 55}));
}

TEST (FaintNotes, measuresTheLoudestTenMilliseconds)
{
    // A tone at a known level: its loudest 10 ms read within a dB of its RMS, silence far under.
    const auto x = render ({{0.2, 0.6, 69, -6.0}}, 1.0, 0.0);
    double power = 0.0;
    for (auto i = (size_t)(0.3 * kRate); i < (size_t)(0.5 * kRate); ++i)
        power += (double)x[i] * x[i];
    const double rmsDb = 10.0 * std::log10 (power / (0.2 * kRate));
    EXPECT_NEAR (loudestTenMillisecondsDb (x.data(), (int64_t)x.size(), kRate, 0.2, 0.6), rmsDb, 1.0);
    EXPECT_LT (loudestTenMillisecondsDb (x.data(), (int64_t)x.size(), kRate, 0.7, 0.9), rmsDb - 60.0);
}
