// A held key whose level swells at a steady rate, cut at every trough into pieces of one length,
// joins back into one note; the key struck afresh in the same steady rhythm stays in its strokes,
// whether each stroke falls silent before the next or rings on into its attack, and so does a
// steady key tongued again, whose level holds between the cuts. A slow pad's swell that climbs
// out of each trough faster than it fell in joins too, but only over a long run of cuts.

#include "extraction/RegularCutJoins.h"

#include "NotePieces.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0;
    constexpr int kKey = 57;
    constexpr double kFirstSec = 0.1;
    constexpr double kPeriodSec = 0.5;
    constexpr int kPieces = 5;

    synth::Tone stroke (double onset, double seconds, double releaseSec)
    {
        auto t = synth::toneOf (kKey, onset, seconds, 0.2, 0.01, {0.5, 0.3, 0.2});
        t.releaseRamp = releaseSec;
        return t;
    }

    // The pieces as the tracker leaves them: each ends gapSec before the next starts.
    constexpr double kGapSec = 0.05;

    // The swell's gain at t: 18 dB down to a trough in the middle of each gap.
    double swellAt (double t)
    {
        return synth::steadySwellGain (t - kFirstSec + kPeriodSec / 2.0 + kGapSec / 2.0, kPeriodSec, 18.0);
    }

    // A held key's gain at t: steady, but for an even dip 15 dB deep and 120 ms wide in the middle
    // of each gap (a reed tongued again while it sounds on).
    double tonguedAt (double t)
    {
        constexpr double halfWidthSec = 0.06;
        const double inPeriod = std::fmod (t - kFirstSec + kGapSec / 2.0 + kPeriodSec, kPeriodSec);
        const double fromTrough = std::min (inPeriod, kPeriodSec - inPeriod);
        if (fromTrough >= halfWidthSec)
            return 1.0;
        return synth::steadySwellGain (fromTrough + halfWidthSec, 2.0 * halfWidthSec, 15.0);
    }

    // A slow pad's gain at t: a trough 18 dB deep in the middle of each gap, falling into it over
    // four fifths of the period and climbing out over the last fifth, in straight lines (dB).
    double lopsidedAt (double t)
    {
        constexpr double depthDb = 18.0, fallShare = 0.8;
        const double inPeriod = std::fmod (t - kFirstSec + kGapSec / 2.0 + kPeriodSec, kPeriodSec) / kPeriodSec;
        const double downDb = inPeriod < 1.0 - fallShare ? depthDb * (1.0 - inPeriod / (1.0 - fallShare))
                                                         : depthDb * (inPeriod - (1.0 - fallShare)) / fallShare;
        return std::pow (10.0, -downDb / 20.0);
    }

    std::vector<float> shaped (std::vector<float> samples, double (*gain) (double))
    {
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] *= (float)gain ((double)i / kRate);
        return samples;
    }

    // One tone held over every piece.
    std::vector<float> held()
    {
        const double end = kFirstSec + kPieces * kPeriodSec;
        return synth::render ({stroke (kFirstSec, end - kFirstSec, 0.01)}, end + 0.2, kRate);
    }

    // The key struck anew at every piece's start, each stroke lasting `seconds`, its release
    // taking releaseSec.
    std::vector<float> strokes (double seconds, double releaseSec)
    {
        std::vector<synth::Tone> tones;
        for (int p = 0; p < kPieces; ++p)
            tones.push_back (stroke (kFirstSec + p * kPeriodSec, seconds, releaseSec));
        return synth::render (tones, kFirstSec + kPieces * kPeriodSec + 0.3, kRate);
    }

    std::vector<ExtractedNote> pieces (int count = kPieces, double gapSec = kGapSec)
    {
        std::vector<ExtractedNote> notes;
        for (int p = 0; p < count; ++p)
        {
            const double from = kFirstSec + p * kPeriodSec;
            notes.push_back (testpieces::piece (from, from + kPeriodSec - gapSec, kKey, kTempo));
        }
        return notes;
    }
} // namespace

TEST (RegularCutJoins, ASwellCutAtEveryTroughJoinsButTheKeyPlayedAgainStaysApart)
{
    struct Case
    {
        const char* what;
        std::vector<float> samples;
        int notesLeft;
    };
    // The strokes swell as the held key does: only how each one starts tells them from it.
    const std::vector<Case> cases{
        {"a held key swelling steadily", shaped (held(), swellAt), 1},
        {"swelling strokes falling silent before the next", shaped (strokes (kPeriodSec - 0.04, 0.01), swellAt),
         kPieces},
        {"swelling strokes ringing on into the next attack", shaped (strokes (kPeriodSec + 0.08, 0.12), swellAt),
         kPieces},
        {"a steady key tongued again in a steady rhythm", shaped (held(), tonguedAt), kPieces},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto notes = pieces();
        joinPiecesCutAtARegularSpacing (notes, c.samples.data(), (int64_t)c.samples.size(), kRate, kTempo, 0.0);
        EXPECT_EQ ((int)notes.size(), c.notesLeft);
        if ((int)notes.size() != c.notesLeft)
            continue;
        EXPECT_NEAR (notes.front().startBeat * 60.0 / kTempo, kFirstSec, 1e-9);
        EXPECT_NEAR ((notes.back().startBeat + notes.back().lengthBeats) * 60.0 / kTempo,
                     kFirstSec + kPieces * kPeriodSec - kGapSec, 1e-9);
    }
}

TEST (RegularCutJoins, TwoCutsInARowShowNoSpacingAndStay)
{
    // One piece at a neighbouring key leaves two cuts of the key either side of it, none of them
    // three in a row: no steady spacing shows, and every piece stays.
    const auto samples = shaped (held(), swellAt);
    auto notes = pieces();
    notes[2].midiNote = kKey + 1;
    joinPiecesCutAtARegularSpacing (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
    EXPECT_EQ ((int)notes.size(), kPieces);
}

TEST (RegularCutJoins, ALopsidedSwellJoinsOnlyOverALongRunOfCuts)
{
    struct Case
    {
        const char* what;
        std::vector<float> samples;
        int pieces;
        double gapSec;
        int notesLeft;
    };
    const std::vector<Case> cases{
        {"four cuts of a held key", shaped (held(), lopsidedAt), kPieces, kGapSec, 1},
        {"four cuts, each trough read as a long gap", shaped (held(), lopsidedAt), kPieces, 0.13, 1},
        {"three cuts of a held key", shaped (held(), lopsidedAt), 4, kGapSec, 4},
        {"four strokes falling silent before the next", shaped (strokes (kPeriodSec - 0.04, 0.01), lopsidedAt), kPieces,
         kGapSec, kPieces},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto notes = pieces (c.pieces, c.gapSec);
        joinPiecesCutAtARegularSpacing (notes, c.samples.data(), (int64_t)c.samples.size(), kRate, kTempo, 0.0);
        EXPECT_EQ ((int)notes.size(), c.notesLeft);
    }
}
