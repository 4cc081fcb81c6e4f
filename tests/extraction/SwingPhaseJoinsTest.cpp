// A held note whose level swings at a steady rate, cut in two where a trough ran deep, joins: its
// cut falls on the swing's beat, which the troughs inside the pieces keep. The same voice let go and
// struck again off that beat stays two notes, and so do keys played again in a steady rhythm, whose
// cuts repeat but whose pieces hold no dip of their own.

#include "extraction/SwingPhaseJoins.h"

#include "NotePieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0;
    constexpr double kHz = 220.0;
    constexpr double kSwingSec = 0.36;
    constexpr double kSwingDb = 12.0;

    double gain (double db)
    {
        return std::pow (10.0, db / 20.0);
    }

    // A voice at kHz sounding for tau seconds: a 10 ms rise, eight partials.
    double tone (double tau)
    {
        if (tau < 0.0)
            return 0.0;
        double v = 0.0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin (2.0 * M_PI * h * kHz * tau + 0.4 * h) / h;
        return 0.05 * std::min (1.0, tau / 0.01) * v;
    }

    // The swing's gain tau seconds into a note: full at the start, a trough kSwingDb deep every
    // kSwingSec, the first half a period in.
    double swing (double tau)
    {
        return gain (-kSwingDb * 0.5 * (1.0 - std::cos (2.0 * M_PI * tau / kSwingSec)));
    }

    // A fall to silence over 60 ms from offSec.
    double letGo (double t, double offSec)
    {
        return t < offSec ? 1.0 : std::max (0.0, 1.0 - (t - offSec) / 0.06);
    }

    ExtractedNote piece (double fromSec, double toSec, int midi)
    {
        return testpieces::piece (fromSec, toSec, midi, kTempo);
    }

    std::vector<float> render (double seconds, double (*at) (double))
    {
        std::vector<float> samples ((size_t)(seconds * kRate), 0.0f);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (float)at ((double)i / kRate);
        return samples;
    }

    void run (std::vector<ExtractedNote>& notes, const std::vector<float>& samples)
    {
        joinPiecesCutOnTheirSwingsBeat (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
    }
} // namespace

TEST (SwingPhaseJoins, AHeldNoteCutAtATroughOfItsSwingJoins)
{
    // Held from 0.1 s to 2.6 s: troughs at 0.28, 0.64, 1.00, 1.36, ... s; the track lost it at 1.36.
    const auto samples = render (2.7, [] (double t) { return t < 2.6 ? tone (t - 0.1) * swing (t - 0.1) : 0.0; });
    std::vector<ExtractedNote> notes{piece (0.1, 1.31, 57), piece (1.41, 2.6, 57)};
    run (notes, samples);
    ASSERT_EQ ((int)notes.size(), 1);
    EXPECT_NEAR (notes[0].startBeat * 60.0 / kTempo, 0.1, 1e-9);
    EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 2.6, 1e-9);
    EXPECT_EQ (notes[0].midiNote, 57);

    // Cut at two troughs, three pieces: all one note.
    std::vector<ExtractedNote> three{piece (0.1, 0.95, 57), piece (1.05, 1.31, 57), piece (1.41, 2.6, 57)};
    run (three, samples);
    EXPECT_EQ ((int)three.size(), 1);

    // Another key after the cut is another note.
    std::vector<ExtractedNote> other{piece (0.1, 1.31, 57), piece (1.41, 2.6, 59)};
    run (other, samples);
    EXPECT_EQ ((int)other.size(), 2);
}

TEST (SwingPhaseJoins, TheVoiceStruckAgainOffItsSwingsBeatStaysTwoNotes)
{
    // Let go at 1.5 s and struck again at 1.55 s, half a period off the swing, which starts over.
    const auto samples = render (2.7,
                                 [] (double t)
                                 {
                                     const double first = tone (t - 0.1) * swing (t - 0.1) * letGo (t, 1.5);
                                     const double second = t < 2.6 ? tone (t - 1.55) * swing (t - 1.55) : 0.0;
                                     return first + second;
                                 });
    std::vector<ExtractedNote> notes{piece (0.1, 1.5, 57), piece (1.55, 2.6, 57)};
    run (notes, samples);
    EXPECT_EQ ((int)notes.size(), 2);
}

TEST (SwingPhaseJoins, KeysPlayedAgainInASteadyRhythmStayApart)
{
    // The key struck every kSwingSec, each stroke dying away: the cuts recur at the swing's period,
    // but no piece holds a dip of its own.
    const auto samples = render (2.7,
                                 [] (double t)
                                 {
                                     double v = 0.0;
                                     for (int s = 0; s < 6; ++s)
                                     {
                                         const double tau = t - 0.1 - s * kSwingSec;
                                         if (tau >= 0.0 && tau < kSwingSec)
                                             v += tone (tau) * std::exp (-tau / 0.12);
                                     }
                                     return v;
                                 });
    std::vector<ExtractedNote> notes;
    for (int s = 0; s < 6; ++s)
        notes.push_back (piece (0.1 + s * kSwingSec, 0.1 + s * kSwingSec + 0.3, 57));
    run (notes, samples);
    EXPECT_EQ ((int)notes.size(), 6);
}
