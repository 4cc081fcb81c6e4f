// After the take's last note a piece at that note's key (or its octave or twelfth), far under it,
// that never climbs out of the release it sits in, goes, and so does a second one after it; a
// piece struck again (its level climbing well out of the release), one at another key, one only a
// little under the note, one with a louder note after it and one long after the note stay. So
// does a soft last note whose level barely climbs over the release but whose pick or chiff opens it
// with a burst in the high band; a burst elsewhere in the release, or a steady hiss, keeps nothing.
// A piece read off the release's keys goes where it runs straight on from the note before, far
// under it, and its own key does not climb; a soft note played there, one the release fell away
// before, and one not far enough under stay.

#include "extraction/ReleaseTails.h"

#include "NotePieces.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat
    constexpr double kLengthSec = 4.0;

    // A tone of a fundamental at hz (t) and its octave 6 dB under, whose level (dB) at t seconds is
    // levelDb (t); silent where levelDb gives -300 or less.
    std::vector<float> tone (const std::function<double (double)>& levelDb, const std::function<double (double)>& hz)
    {
        std::vector<float> out ((size_t)(kLengthSec * kRate), 0.0f);
        double phase = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            const double t = (double)i / kRate;
            phase += 2.0 * M_PI * hz (t) / kRate;
            const double db = levelDb (t);
            if (db <= -300.0)
                continue;
            out[i] = (float)(0.3 * std::pow (10.0, db / 20.0) * (std::sin (phase) + 0.5 * std::sin (2.0 * phase)));
        }
        return out;
    }

    ExtractedNote piece (double fromSec, double toSec, int midi) { return testpieces::piece (fromSec, toSec, midi, kTempo); }

    // A pad's note held at 0 dB from 0.1 s to 1.0 s, then let go: its release falls decayDbPerSec
    // and its tremolo lifts it by up to swellDb every 0.4 s.
    std::function<double (double)> heldThenReleased (double decayDbPerSec, double swellDb)
    {
        return [=] (double t)
        {
            if (t < 0.1)
                return -300.0;
            if (t < 1.0)
                return 0.0;
            const double s = std::sin (M_PI * (t - 1.0) / 0.4);
            return -decayDbPerSec * (t - 1.0) + swellDb * s * s;
        };
    }

    size_t keptAfter (std::vector<ExtractedNote> notes, const std::vector<float>& samples)
    {
        dropReleaseTailsAfterTheLastNote (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        return notes.size();
    }

    const auto a4 = [] (double) { return 440.0; };

    // Noise of peak amplitude `level` from fromSec: a burst dying away over a few ms where
    // dieSec > 0, a steady hiss to the end where dieSec is 0.
    void addNoise (std::vector<float>& samples, double fromSec, double level, double dieSec, int seed)
    {
        juce::Random random (seed);
        const auto last = dieSec > 0.0 ? std::min (samples.size(), (size_t)((fromSec + 10.0 * dieSec) * kRate)) : samples.size();
        for (auto i = (size_t)(fromSec * kRate); i < last; ++i)
        {
            const double t = (double)i / kRate - fromSec;
            const double envelope = dieSec > 0.0 ? std::exp (-t / dieSec) : 1.0;
            samples[i] += (float)(level * envelope * (2.0 * random.nextDouble() - 1.0));
        }
    }
} // namespace

TEST (ReleaseTails, APieceInTheLastNotesReleaseAtItsKeyGoes)
{
    // 40 dB a second down, lifted 4 dB by the tremolo: at 1.5 s the release lies about 18 dB under.
    const auto samples = tone (heldThenReleased (40.0, 4.0), a4);
    std::vector<ExtractedNote> notes{piece (0.1, 1.0, 69), piece (1.5, 1.9, 69)};
    dropReleaseTailsAfterTheLastNote (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_NEAR (notes[0].startBeat, 0.2, 1e-9);
    EXPECT_NEAR (notes[0].lengthBeats, 1.8, 1e-9);
    // Two such pieces, one after the other, both go.
    EXPECT_EQ (keptAfter ({piece (0.1, 1.0, 69), piece (1.45, 1.7, 69), piece (1.75, 2.2, 69)}, samples), 1u);
    // So does one read off the release's octave or twelfth.
    EXPECT_EQ (keptAfter ({piece (0.1, 1.0, 69), piece (1.5, 1.9, 81)}, samples), 1u);
    EXPECT_EQ (keptAfter ({piece (0.1, 1.0, 69), piece (1.5, 1.9, 50)}, samples), 1u);
}

TEST (ReleaseTails, APieceStruckAgainAtAnotherKeyOrNotFarUnderStays)
{
    // Let go fast (80 dB a second) and played again softly at 1.4 s: 18 dB up within 5 ms, still
    // 14 dB under the note before.
    auto playedAgain = [] (double t)
    {
        const double release = heldThenReleased (80.0, 0.0) (t);
        return t < 1.4 ? release : -14.0 - 20.0 * std::clamp (1.0 - (t - 1.4) / 0.005, 0.0, 1.0) - 10.0 * (t - 1.4);
    };
    EXPECT_EQ (keptAfter ({piece (0.1, 1.0, 69), piece (1.4, 1.9, 69)}, tone (playedAgain, a4)), 2u);
    const auto release = tone (heldThenReleased (40.0, 4.0), a4);
    // A piece at another key is another note, whatever the level says: a whole tone, a fifth.
    EXPECT_EQ (keptAfter ({piece (0.1, 1.0, 69), piece (1.5, 1.9, 71)}, release), 2u);
    EXPECT_EQ (keptAfter ({piece (0.1, 1.0, 69), piece (1.5, 1.9, 76)}, release), 2u);
    // A slow release: at 1.3 s it lies only about 6 dB under the note.
    EXPECT_EQ (keptAfter ({piece (0.1, 1.0, 69), piece (1.3, 1.6, 69)}, tone (heldThenReleased (15.0, 2.0), a4)), 2u);
    // The same release piece as in the test above, but more than a second after the note ended.
    EXPECT_EQ (keptAfter ({piece (0.1, 1.0, 69), piece (2.1, 2.3, 69)}, tone (heldThenReleased (30.0, 4.0), a4)), 2u);
}

TEST (ReleaseTails, APieceWithALouderNoteAfterItStays)
{
    // The release of the note before, then a loud C5 from 2.2 s: the piece is not in the take's
    // last release (a soft note between loud ones is a player's dynamics).
    auto level = [] (double t) { return t < 2.2 ? heldThenReleased (40.0, 4.0) (t) : (t < 3.0 ? 0.0 : -300.0); };
    auto hz = [] (double t) { return t < 2.2 ? 440.0 : 523.25; };
    const auto samples = tone (level, hz);
    EXPECT_EQ (keptAfter ({piece (0.1, 1.0, 69), piece (1.5, 1.9, 69), piece (2.2, 3.0, 72)}, samples), 3u);
    // Without the loud note the same piece goes.
    EXPECT_EQ (keptAfter ({piece (0.1, 1.0, 69), piece (1.5, 1.9, 69)}, samples), 1u);
}

TEST (ReleaseTails, ASoftLastNoteOpenedByABurstStaysWhereTheLevelBarelyClimbs)
{
    struct Row
    {
        const char* what;
        double burstAtSec; // 0: none
        double hiss;       // a steady hiss's amplitude over the whole take, 0: none
        size_t kept;
    };
    // The piece at 1.5 s lies about 18 dB under the note; a burst of 0.02 lifts its level by well
    // under a dB, so the level alone reads it as the release.
    const Row rows[] = {
        {"a pick's burst where the piece starts", 1.5, 0.0, 2},
        {"the same burst over a steady hiss", 1.5, 0.001, 2},
        // Guard rows: a burst 200 ms before the piece, or a hiss alone, is no attack of the piece.
        {"a burst well before the piece", 1.3, 0.0, 1},
        {"a steady hiss alone", 0.0, 0.001, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto samples = tone (heldThenReleased (40.0, 4.0), a4);
        if (row.hiss > 0.0)
            addNoise (samples, 0.0, row.hiss, 0.0, 7);
        if (row.burstAtSec > 0.0)
            addNoise (samples, row.burstAtSec, 0.02, 0.006, 8);
        EXPECT_EQ (keptAfter ({piece (0.1, 1.0, 69), piece (1.5, 1.9, 69)}, samples), row.kept);
    }
}

TEST (ReleaseTails, AReleaseReadOffItsKeysGoesWhereItRunsStraightOnFromTheNote)
{
    struct Row
    {
        const char* what;
        double decayDbPerSec;
        double noteEndSec;  // where the note before is read to end
        int pieceKey;
        double playedHz;    // a soft tone played from the piece's start, 0: none
        size_t kept;
    };
    // The note is held at 0 dB and let go at 1.0 s; read on into its release to 1.45 s, where a
    // piece is read to 1.8 s. At 60 dB a second the release lies about 26 dB under there.
    const Row rows[] = {
        {"the release read a semitone up", 60.0, 1.45, 70, 0.0, 1},
        {"the release read two semitones down", 60.0, 1.45, 67, 0.0, 1},
        {"the release read a tritone off", 60.0, 1.45, 75, 0.0, 1},
        // Guard rows.
        {"a soft whole tone played through the release", 60.0, 1.45, 71, 493.88, 2},
        {"the note read to end early, the release falling away before the piece", 60.0, 1.15, 70, 0.0, 2},
        {"a slow release, not far enough under", 20.0, 1.45, 70, 0.0, 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto samples = tone (heldThenReleased (row.decayDbPerSec, 4.0), a4);
        if (row.playedHz > 0.0)
        {
            // As loud as the release around it, faded in over 30 ms: the level climbs by a few dB.
            const double amplitude = 0.3 * std::pow (10.0, -26.0 / 20.0);
            for (auto i = (size_t)(1.45 * kRate); i < samples.size(); ++i)
            {
                const double t = (double)i / kRate - 1.45;
                samples[i] += (float)(amplitude * std::min (1.0, t / 0.03) * std::sin (2.0 * M_PI * row.playedHz * t));
            }
        }
        EXPECT_EQ (keptAfter ({piece (0.1, row.noteEndSec, 69), piece (1.45, 1.8, row.pieceKey)}, samples), row.kept);
    }
}
