// The take polish on small hand-made pitch curves: the level snap and its fraction, EDO grids, the
// flat-curve clear, the scoop plateau, the onset snap, LFO spans left alone and an untouched curve.
#include "transforms/TakePolish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillotone;

namespace
{
    PitchPoint pt (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }
    NoteData noteWith (std::vector<PitchPoint> points, double lengthBeats = 2.0, double startBeat = 0.0)
    {
        NoteData n;
        n.noteNumber = 64;
        n.startBeat = startBeat;
        n.lengthBeats = lengthBeats;
        n.pitchPoints = std::move (points);
        return n;
    }
} // namespace

TEST (TakePolish, LevelsNearThePitchGridSnapByTheFraction)
{
    // A held level, a step up of 3 semitones, a held level: only the levels can snap.
    struct Case
    {
        const char* what;
        double held, snapFraction, pitchStep, pitchOffset, expected;
    };
    const double edo19 = 12.0 / 19.0;
    const Case cases[] = {
        {"0.3 snaps to 0 by default", 0.3, 0.35, 1.0, 0.0, 0.0},
        {"0.4 is too far", 0.4, 0.35, 1.0, 0.0, 0.4},
        {"fine tuning kept: 0.03 stays", 0.03, 0.02, 1.0, 0.0, 0.03},
        {"19 divisions from middle C (note 64: offset 4)", 0.0, 0.35, edo19, 4.0, std::round (4.0 / edo19) * edo19 - 4.0},
    };
    for (const auto& c : cases)
    {
        auto note = noteWith ({pt (0.0, c.held), pt (0.2, c.held), pt (0.4, c.held), pt (0.6, 3.0), pt (0.8, 3.0), pt (1.0, 3.0)});
        TakePolishParams p;
        p.snapFraction = c.snapFraction;
        p.pitchStep = c.pitchStep;
        p.pitchOffset = c.pitchOffset;
        polishTake (note, 0.0, p);
        ASSERT_FALSE (note.pitchPoints.empty()) << c.what;
        EXPECT_NEAR (note.pitchPoints.front().value, c.expected, 1e-9) << c.what;
    }
}

TEST (TakePolish, FlatCurvesAreClearedAndShortOnesLeftAlone)
{
    auto flat = noteWith ({pt (0.0, 0.01), pt (0.5, -0.015), pt (1.0, 0.0)});
    EXPECT_TRUE (polishTake (flat, 0.25, {}));
    EXPECT_TRUE (flat.pitchPoints.empty());

    auto withLfo = noteWith ({pt (0.0, 0.01), pt (0.5, -0.015), pt (1.0, 0.0)});
    withLfo.pitchLfos.push_back ({});
    EXPECT_FALSE (clearFlatPitchCurve (withLfo)) << "a note with an LFO keeps its curve";

    auto two = noteWith ({pt (0.0, 0.5), pt (1.0, 1.5)});
    const auto before = two.pitchPoints;
    EXPECT_FALSE (polishTake (two, 0.25, {}));
    EXPECT_EQ (two.pitchPoints, before);
}

TEST (TakePolish, APlateauHalfwayUpAScoopBecomesPartOfOneGlide)
{
    // A 2-semitone scoop at the start of a 2-beat note: up one semitone in 0.25 beat, a 0.1-beat
    // plateau, up another in 0.25 beat, then held.
    const double len = 2.0;
    const std::vector<PitchPoint> points {pt (0.0, -2.0), pt (0.25 / len, -1.0), pt (0.35 / len, -1.0), pt (0.6 / len, 0.0),
                                          pt (1.0, 0.0)};
    auto note = noteWith (points, len);
    TakePolishParams p;
    p.snapFraction = 0.0; // no level snap: the plateau's fate alone
    ASSERT_TRUE (polishTake (note, 0.0, p));
    for (const auto& q : note.pitchPoints)
        EXPECT_FALSE (std::abs (q.value + 1.0) < 1e-9 && q.time > 0.0 && q.time < 0.5) << "no point left on the plateau at " << q.time;
    ASSERT_EQ (note.pitchPoints.size(), 3u) << "start, the scoop's top and the end";
    EXPECT_TRUE (note.pitchPoints[0].handlesBroken) << "the scoop is one eased glide";
    EXPECT_GT (note.pitchPoints[0].handleOutX, 0.0);
}

TEST (TakePolish, PointsNearABeatLineMoveOntoItWithinTheLimit)
{
    // A 4-beat note from beat 0; an interior peak 0.05 beat after beat 1, or 0.12 after it.
    for (const auto& [offset, moves] : {std::pair {0.05, true}, std::pair {0.12, false}})
    {
        const double len = 4.0;
        auto note = noteWith ({pt (0.0, 0.0), pt ((1.0 + offset) / len, 3.0), pt (1.0, 0.0)}, len);
        TakePolishParams p;
        p.snapFraction = 0.0;
        p.fitRmsFloor = p.fitMaxError = 0.0; // no span is redrawn
        p.fitRmsPerSemitone = 0.0;
        polishTake (note, 0.25, p);
        ASSERT_EQ (note.pitchPoints.size(), 3u);
        EXPECT_NEAR (note.pitchPoints[1].time * len, moves ? 1.0 : 1.0 + offset, 1e-9) << offset;
    }
}

TEST (TakePolish, PointsUnderAnLfoNeverChangeAndAnUntouchedCurveIsLeftExactly)
{
    auto note = noteWith ({pt (0.0, 0.3), pt (0.4, 0.3), pt (0.5, 0.8), pt (0.6, 0.2), pt (0.7, 0.9), pt (1.0, 0.3)});
    PitchLfo lfo;
    lfo.startTime = 0.4;
    lfo.endTime = 0.7;
    note.pitchLfos.push_back (lfo);
    const auto before = note.pitchPoints;
    polishTake (note, 0.25, {});
    for (const auto& q : before)
        if (q.time >= 0.4 && q.time <= 0.7)
        {
            const auto it = std::find_if (note.pitchPoints.begin(), note.pitchPoints.end(), [&] (const PitchPoint& r) { return r.time == q.time; });
            ASSERT_NE (it, note.pitchPoints.end()) << q.time;
            EXPECT_EQ (it->value, q.value);
        }
    EXPECT_EQ (note.pitchLfos[0].startAnchor, 1);
    EXPECT_EQ (note.pitchLfos[0].endAnchor, 4);

    // Nothing snaps (whole semitones), no span is redrawn, nothing sits near a beat line.
    auto plain = noteWith ({pt (0.0, 0.0), pt (0.3, 2.0), pt (0.55, -1.0), pt (1.0, 1.0)}, 2.0);
    TakePolishParams strict;
    strict.fitRmsFloor = strict.fitMaxError = strict.fitRmsPerSemitone = 0.0;
    const auto plainBefore = plain.pitchPoints;
    EXPECT_FALSE (polishTake (plain, 0.25, strict));
    EXPECT_EQ (plain.pitchPoints, plainBefore);
}
