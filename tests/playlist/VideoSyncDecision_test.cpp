// The reference video's per-tick sync decision: the edges and their clamps, starting a paused
// engine, boundary seeks made once, discontinuities, drift and its cooldown, scrubbing while the
// clock stands, a tick that is not a number, and a scripted run of 300 ticks with its trace.
#include "playlist/VideoSyncDecision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace quillotone;

namespace
{
    // A tick with the clock running on a medium that ends at 10 s and has frames of 0.04 s. Tests
    // change single fields where they need something else; mediaStart keeps its default.
    VideoSyncInput running (double wanted, double engine, bool enginePlaying, double now)
    {
        VideoSyncInput in;
        in.wantedTime = wanted;
        in.clockPlaying = true;
        in.enginePosition = engine;
        in.enginePlaying = enginePlaying;
        in.duration = 10.0;
        in.frameDuration = 0.04;
        in.now = now;
        return in;
    }
} // namespace

TEST (VideoSyncDecision, AFreshStateBehavesAsBeforeAFirstTick)
{
    const VideoSyncState s;
    EXPECT_FALSE (s.hasLast);
    EXPECT_FALSE (s.lastClockPlaying);
    // No real media time comes near this value, so the first seek target cannot be mistaken for a
    // repeated one.
    EXPECT_EQ (s.lastPlaySeekTarget, -1.0e300);
    EXPECT_EQ (s.lastPausedSeekTarget, -1.0e300);
}

TEST (VideoSyncDecision, WithoutAFrameDurationThirtyFramesASecondAreAssumed)
{
    VideoSyncState s;
    // The threshold is the larger of this slack and four frames. With no slack the frame part
    // shows alone: 4/30 s when the frame duration is 0, and 0.4 s for frames of 0.1 s. A slack of
    // 0.5 then wins over 0.4.
    s.policy.discontinuitySlack = 0.0;
    auto in = running (1.0, 1.0, true, 5.0);
    in.frameDuration = 0.0;
    decideVideoSync (s, in);
    EXPECT_NEAR (s.jumpThreshold, 4.0 / 30.0, 1e-12);
    in.frameDuration = 0.1;
    decideVideoSync (s, in);
    EXPECT_NEAR (s.jumpThreshold, 0.4, 1e-12);
    s.policy.discontinuitySlack = 0.5;
    decideVideoSync (s, in);
    EXPECT_NEAR (s.jumpThreshold, 0.5, 1e-12) << "the slack when larger";
}

TEST (VideoSyncDecision, WithoutADurationThereIsNoEndAndNoClamp)
{
    VideoSyncState s;
    auto in = running (5000.0, 0.0, true, 1.0);
    // A duration of 0 means unknown, not empty: 5000 s still counts as inside, and the large
    // distance to the engine is plain drift.
    in.duration = 0.0;
    const auto d = decideVideoSync (s, in);
    EXPECT_EQ (d.edge, VideoSyncDecision::inside);
    ASSERT_TRUE (d.seek);
    EXPECT_EQ (d.reason, VideoSyncDecision::drift);
    EXPECT_EQ (d.seekTarget, 5000.0) << "not clamped";
}

TEST (VideoSyncDecision, APausedEngineInsideTheMediaIsStartedEvenWhenThePositionsAgree)
{
    VideoSyncState s;
    // Both positions are 3.0, so there is no drift to correct; the standing engine alone calls for
    // the seek and the start.
    const auto d = decideVideoSync (s, running (3.0, 3.0, false, 1.0));
    EXPECT_TRUE (d.seek);
    EXPECT_TRUE (d.startPlaying);
    EXPECT_FALSE (d.pausePlayer);
    EXPECT_EQ (d.reason, VideoSyncDecision::start);
    EXPECT_EQ (d.seekTarget, 3.0);
    EXPECT_EQ (s.lastPlaySeekTarget, 3.0);
}

TEST (VideoSyncDecision, PastTheEndTheFirstTickSeeksToTheLastFrameAndPausesOnce)
{
    VideoSyncState s;
    // The wanted time of 12 is past the end at 10, so the target is one frame before it, 10 - 0.04
    // = 9.96.
    auto d = decideVideoSync (s, running (12.0, 9.0, true, 1.0));
    EXPECT_EQ (d.edge, VideoSyncDecision::pastEnd);
    ASSERT_TRUE (d.seek);
    EXPECT_EQ (d.reason, VideoSyncDecision::boundary);
    EXPECT_NEAR (d.seekTarget, 10.0 - 0.04, 1e-12);
    EXPECT_TRUE (d.pausePlayer);
    // Still past the end: the target is the same frame, no second seek.
    d = decideVideoSync (s, running (12.5, 9.96, false, 1.5));
    // The engine now stands at 9.96, as if it had followed the first decision. The wanted time
    // moved on to 12.5, but the clamped target did not change.
    EXPECT_FALSE (d.seek);
    EXPECT_EQ (d.edge, VideoSyncDecision::pastEnd);
    EXPECT_FALSE (d.pausePlayer) << "the engine already stands";

    // A media shorter than a frame clamps to its start.
    VideoSyncState shortMedia;
    auto in = running (1.0, 0.0, true, 1.0);
    // The duration is the end on the same time line as mediaStart, so just 0.02 s lie between
    // them. One frame before the end would be 0.46, which is before the start, so the target
    // becomes 0.48.
    in.duration = 0.5;
    in.mediaStart = 0.48;
    in.frameDuration = 0.04;
    d = decideVideoSync (shortMedia, in);
    EXPECT_NEAR (d.seekTarget, 0.48, 1e-12);
}

TEST (VideoSyncDecision, BeforeTheStartTheTargetIsTheMediaStart)
{
    VideoSyncState s;
    auto in = running (0.5, 0.0, true, 1.0);
    in.mediaStart = 2.0;
    const auto d = decideVideoSync (s, in);
    EXPECT_EQ (d.edge, VideoSyncDecision::beforeStart);
    EXPECT_EQ (d.reason, VideoSyncDecision::boundary);
    EXPECT_EQ (d.seekTarget, 2.0);
    // The second argument chooses the set of names: true for an edge, false for a reason.
    EXPECT_STREQ (videoSyncName (d.edge, true), "before_start");
}

TEST (VideoSyncDecision, AJumpWhileRunningIsADiscontinuityOnlyWhenBothTicksRan)
{
    VideoSyncState s;
    // The tick that follows has wanted time and engine agreeing at 2.0, so it records a running
    // clock to measure the next tick against.
    s.lastSeekTime = 1.0;
    decideVideoSync (s, running (2.0, 2.0, true, 1.0));
    // Half a second later the clock is a second further than expected.
    auto d = decideVideoSync (s, running (3.5, 2.5, true, 1.5));
    EXPECT_TRUE (s.discontinuity);
    // From 2.0, half a second of running should give 2.5; the wanted time is 3.5, which leaves
    // 1.0. The engine is a second behind as well, yet the reason reported is the discontinuity and
    // not drift.
    EXPECT_NEAR (s.jumpResidual, 1.0, 1e-12);
    EXPECT_EQ (d.reason, VideoSyncDecision::discontinuity);

    // The same jump from a standing clock is no discontinuity.
    VideoSyncState t;
    auto stood = running (2.0, 2.0, true, 1.0);
    stood.clockPlaying = false;
    decideVideoSync (t, stood);
    // The engine already stands at 3.5 here, so no drift can hide whether the jump itself was
    // counted.
    d = decideVideoSync (t, running (3.5, 3.5, true, 1.5));
    EXPECT_FALSE (t.discontinuity);
    EXPECT_EQ (d.reason, VideoSyncDecision::noReason);
}

TEST (VideoSyncDecision, DriftSeeksOnlyOnceTheCooldownHasPassed)
{
    VideoSyncState s;
    s.policy.driftCooldown = 0.5;
    decideVideoSync (s, running (2.0, 2.0, false, 1.0)); // a start seek at 1.0
    auto d = decideVideoSync (s, running (2.3, 2.1, true, 1.3));
    EXPECT_FALSE (d.seek) << "0.2 s of drift within the cooldown";
    // 0.3 s of the 0.5 s cooldown have passed since the seek at 1.0, which leaves 0.2. Drift is
    // the engine minus the wanted time, 2.1 - 2.3, so a negative value means the engine is behind.
    EXPECT_NEAR (s.cooldownLeft, 0.2, 1e-12);
    EXPECT_NEAR (s.drift, -0.2, 1e-12);
    // The drift is still -0.2, but the whole cooldown has now passed, so the same distance leads
    // to a seek.
    d = decideVideoSync (s, running (2.5, 2.3, true, 1.5));
    ASSERT_TRUE (d.seek);
    EXPECT_EQ (d.reason, VideoSyncDecision::drift);
    d = decideVideoSync (s, running (2.53, 2.5, true, 1.53));
    EXPECT_FALSE (d.seek) << "within the tolerance";
}

TEST (VideoSyncDecision, ScrubbingSeeksForMovesOverAQuarterFrameAndNotTooOften)
{
    VideoSyncState s;
    s.policy.scrubMinGap = 0.1;
    auto in = running (4.0, 4.0, true, 1.0);
    // A tick with the clock running, so that the next one is seen as the moment it stopped.
    decideVideoSync (s, in);
    in.clockPlaying = false;
    in.now = 1.02;
    auto d = decideVideoSync (s, in);
    // The wanted time has not moved since the last tick; the stop itself asks for the exact
    // position and pauses the engine.
    EXPECT_TRUE (d.seek) << "the first scrub after the clock stopped, at once";
    EXPECT_EQ (d.reason, VideoSyncDecision::scrub);
    EXPECT_TRUE (d.pausePlayer);
    in.enginePlaying = false;
    // A frame is 0.04 s, so 0.01 is exactly a quarter of it, and a move has to be larger than that
    // to count.
    in.wantedTime = 4.0 + 0.01; // a quarter frame
    in.now = 1.5;
    EXPECT_FALSE (decideVideoSync (s, in).seek);
    in.wantedTime = 4.2;
    in.now = 1.55;
    EXPECT_TRUE (decideVideoSync (s, in).seek);
    // Moved far enough, but just 0.05 s after the seek at 1.55, while the gap is 0.1.
    in.wantedTime = 4.4;
    in.now = 1.6;
    EXPECT_FALSE (decideVideoSync (s, in).seek) << "within the gap";
    // The wanted time is the same as on the refused tick, yet the seek now happens. Moves are
    // measured from the last target sought and not from the last tick, so a delayed scrub still
    // reaches its final position.
    in.now = 1.66;
    d = decideVideoSync (s, in);
    EXPECT_TRUE (d.seek);
    // A scrub records its target for both the playing and the paused case.
    EXPECT_EQ (s.lastPlaySeekTarget, 4.4);
    EXPECT_EQ (s.lastPausedSeekTarget, 4.4);
}

TEST (VideoSyncDecision, ATickThatIsNotANumberAsksNothingAndChangesNothing)
{
    VideoSyncState s;
    decideVideoSync (s, running (2.0, 2.0, false, 1.0));
    const auto before = s;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (int field = 0; field < 5; ++field)
    {
        // With finite fields this tick would ask for a start, since the engine stands inside the
        // media. An empty decision can therefore come only from the one spoiled field.
        auto in = running (3.0, 1.0, false, 2.0);
        // Taken in turn, the even entries become NaN and the odd ones infinite, so both kinds are
        // covered.
        double* fields[] = {&in.wantedTime, &in.enginePosition, &in.duration, &in.mediaStart, &in.now};
        *fields[field] = field % 2 == 0 ? nan : inf;
        const auto d = decideVideoSync (s, in);
        EXPECT_FALSE (d.seek || d.startPlaying || d.pausePlayer) << field;
        const auto same = [] (const VideoSyncState& a, const VideoSyncState& b)
        {
            // Compares everything a tick records, including the traced values such as drift and
            // cooldownLeft; the policy is left out.
            return a.hasLast == b.hasLast && a.lastClockPlaying == b.lastClockPlaying && a.lastWantedTime == b.lastWantedTime
                   && a.lastNow == b.lastNow && a.lastSeekTime == b.lastSeekTime && a.lastPlaySeekTarget == b.lastPlaySeekTarget
                   && a.lastPausedSeekTarget == b.lastPausedSeekTarget && a.drift == b.drift && a.driftTolerance == b.driftTolerance
                   && a.jumpResidual == b.jumpResidual && a.jumpThreshold == b.jumpThreshold && a.cooldownLeft == b.cooldownLeft
                   && a.discontinuity == b.discontinuity;
        };
        EXPECT_TRUE (same (s, before)) << field;
    }
}

// A script of 300 ticks at 30 a second with an engine that follows the commands: a start, a jump,
// a drift, a stop with a scrub, a wobble too small to seek, then a scrub run.
TEST (VideoSyncDecision, AScriptedRunGivesTheExpectedTrace)
{
    VideoSyncState s;
    const double dt = 1.0 / 30.0;
    double enginePos = 0.0, wanted = 1.0, standing = 0.0;
    bool enginePlaying = false;
    std::vector<std::pair<int, std::string>> seeks;
    std::vector<int> starts, pauses;
    std::string rowAt100, rowAt150;
    for (int i = 0; i < 300; ++i)
    {
        // The clock runs for ticks 0 to 199 and stands for the last 100.
        const bool clock = i < 200;
        // Added on top of the normal step, so the wanted time is 2 s ahead of what the last tick
        // predicts. It still ends at 1 + 200/30 + 2, about 9.67 s, inside the 10 s medium, so no
        // boundary seek mixes in.
        if (i == 100)
            wanted += 2.0;
        // Moves the engine alone; the wanted time runs on evenly, so this is drift and no
        // discontinuity.
        if (i == 150)
            enginePos += 0.3;
        if (i == 200)
            standing = wanted;
        // Ticks 200 to 249 hold still. Up to 274 the time swings by 0.004 s, less than the quarter
        // frame of 0.01. From 275 it starts 3 s earlier and moves 0.1 s a tick.
        if (!clock)
            wanted = i < 250 ? standing : i < 275 ? standing + (i % 2 == 0 ? 0.004 : -0.004) : standing - 3.0 + 0.1 * (i - 275);
        VideoSyncInput in;
        in.wantedTime = wanted;
        in.clockPlaying = clock;
        in.enginePosition = enginePos;
        in.enginePlaying = enginePlaying;
        in.duration = 10.0;
        in.frameDuration = 0.04;
        in.now = i * dt;
        const auto d = decideVideoSync (s, in);
        char row[256];
        const auto length = writeVideoSyncTrace (s, d, row, sizeof (row));
        // The row is used as text below, so it has to fit the buffer in full.
        ASSERT_LT (length, sizeof (row));
        if (i == 100)
            rowAt100 = row;
        if (i == 150)
            rowAt150 = row;
        // The engine obeys in a fixed order: seek, start or pause, then advance by one tick if it
        // is playing. After a seek it thus moves on together with the wanted time, and the next
        // tick finds no drift.
        if (d.seek)
        {
            seeks.emplace_back (i, videoSyncName (d.reason, false));
            enginePos = d.seekTarget;
        }
        if (d.startPlaying)
            starts.push_back (i), enginePlaying = true;
        if (d.pausePlayer)
            pauses.push_back (i), enginePlaying = false;
        if (enginePlaying)
            enginePos += dt;
        if (clock)
            wanted += dt;
    }
    std::vector<std::pair<int, std::string>> expected{{0, "start"}, {100, "discontinuity"}, {150, "drift"}, {200, "scrub"}};
    // Ticks are about 0.033 s apart, and the default gap between scrubs lets every second one
    // through: 275, 277 and so on to 299.
    for (int i = 275; i < 300; i += 2)
        expected.emplace_back (i, "scrub");
    EXPECT_EQ (seeks, expected);
    EXPECT_EQ (starts, std::vector<int> ({0}));
    // One pause is enough: from tick 200 on the engine stands, and later scrubs find it already
    // paused.
    EXPECT_EQ (pauses, std::vector<int> ({200}));
    EXPECT_NE (rowAt100.find (",discontinuity,inside,1,"), std::string::npos) << rowAt100;
    // rfind with position 0 tests whether the row begins with this text; the first column is the
    // 0.3 s by which the engine was moved ahead.
    EXPECT_EQ (rowAt150.rfind ("0.300000,0.080000,", 0), 0u) << rowAt150;
    EXPECT_NE (rowAt150.find (",drift,inside,1,"), std::string::npos) << rowAt150;
}
