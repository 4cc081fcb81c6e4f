/*
 * Compares where the clock wants the video with where the player is, and picks at most one reason
 * to seek per tick. A tick first derives the edge and the clamped target, then measures drift and
 * jump against the stored previous tick, then chooses by priority, and finally stores its own
 * values for the next one. The caller must pass the same state record each time, because jumps,
 * cooldowns and repeated targets are judged against it.
 */
#include "playlist/VideoSyncDecision.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillotone
{
    VideoSyncDecision decideVideoSync (VideoSyncState& s, const VideoSyncInput& in) noexcept
    {
        VideoSyncDecision d;
        // A position that is not a number would become a seek to nowhere: this tick changes nothing.
        for (const double v : {in.wantedTime, in.enginePosition, in.duration, in.mediaStart, in.now})
            if (!std::isfinite (v))
                return d;

        const auto& p = s.policy;
        const double F = std::isfinite (in.frameDuration) && in.frameDuration > 0.0 ? in.frameDuration : 1.0 / 30.0;
        // The last reachable time is one frame before the end: a 10 s video with 0.04 s frames
        // stops at 9.96. A wanted time of 9.98 still counts as inside but is clamped to 9.96.
        const double maxT = in.duration > 0.0 ? std::max (in.duration - F, in.mediaStart) : 1.0e12;
        if (in.mediaStart > in.wantedTime)
            d.edge = VideoSyncDecision::beforeStart;
        else if (in.duration > 0.0 && in.wantedTime >= in.duration)
            d.edge = VideoSyncDecision::pastEnd;
        const double target = std::min (maxT, in.mediaStart > in.wantedTime ? in.mediaStart : in.wantedTime);

        s.drift = s.driftTolerance = s.jumpResidual = s.cooldownLeft = 0.0;
        s.discontinuity = false;
        // At 30 fps four frames are 0.133 s, so the default slack of 0.25 wins; at 10 fps the four
        // frames win with 0.4.
        s.jumpThreshold = std::max (4.0 * F, p.discontinuitySlack);
        // A jump is judged between two playing ticks, so resuming after a pause is not taken for
        // one.
        if (in.clockPlaying && s.lastClockPlaying && s.hasLast)
        {
            // While playing, the wanted time should advance as fast as the wall clock. After 5.0
            // and a tick of 0.04 s, 5.04 is expected; a wanted 6.0 leaves 0.96 and counts as a
            // jump.
            const double expected = s.lastWantedTime + std::max (0.0, in.now - s.lastNow);
            s.jumpResidual = in.wantedTime - expected;
            s.discontinuity = std::abs (s.jumpResidual) > s.jumpThreshold;
        }
        s.drift = in.enginePosition - in.wantedTime;
        // Two frames at 30 fps give 0.067 s. At 60 fps they would give 0.033, so the default
        // minimum of 0.04 applies.
        s.driftTolerance = std::max (F * p.driftTolFrames, p.driftTolMin);
        s.cooldownLeft = std::max (0.0, p.driftCooldown - (in.now - s.lastSeekTime));

        const auto seekFor = [&] (std::uint32_t reason)
        {
            d.seek = true;
            d.reason = reason;
        };
        if (in.clockPlaying)
        {
            // Forgetting the paused target lets the first tick after the clock stops seek at once,
            // without waiting for the scrub gap.
            s.lastPausedSeekTarget = VideoSyncState::none;
            if (d.edge != VideoSyncDecision::inside)
            {
                d.pausePlayer = in.enginePlaying;
                // Beyond an edge the target stays put, so this seeks there once and not on every
                // tick.
                const bool sameTarget = s.lastPlaySeekTarget != VideoSyncState::none && std::abs (s.lastPlaySeekTarget - target) <= F / 2.0;
                if (!sameTarget)
                    seekFor (VideoSyncDecision::boundary);
            }
            else if (!in.enginePlaying)
            {
                // Starting comes before the jump and drift tests, since a player that stands still
                // needs the seek and the start together.
                seekFor (VideoSyncDecision::start);
                d.startPlaying = true;
            }
            else if (s.discontinuity)
                seekFor (VideoSyncDecision::discontinuity);
            else if (std::abs (in.enginePosition - in.wantedTime) > s.driftTolerance && in.now - s.lastSeekTime >= p.driftCooldown)
                seekFor (VideoSyncDecision::drift);
            if (d.seek)
                s.lastPlaySeekTarget = target;
        }
        else
        {
            d.pausePlayer = in.enginePlaying;
            if (s.lastClockPlaying)
                s.lastPausedSeekTarget = VideoSyncState::none;
            const bool noPausedSeek = s.lastPausedSeekTarget == VideoSyncState::none;
            const bool moved = noPausedSeek || std::abs (target - s.lastPausedSeekTarget) > F / 4.0;
            // A move held back by the gap is not lost: the stored target stays as it was, so a
            // later tick sees the difference again.
            const bool gapOk = noPausedSeek || in.now - s.lastSeekTime >= p.scrubMinGap;
            if (moved && gapOk)
            {
                seekFor (VideoSyncDecision::scrub);
                s.lastPlaySeekTarget = s.lastPausedSeekTarget = target;
            }
        }
        if (d.seek)
        {
            s.lastSeekTime = in.now;
            d.seekTarget = target;
        }
        // The unclamped time is stored, so holding the target at an edge does not look like a
        // jump.
        s.lastWantedTime = in.wantedTime;
        s.lastNow = in.now;
        s.hasLast = true;
        s.lastClockPlaying = in.clockPlaying;
        return d;
    }

    const char* videoSyncName (std::uint32_t value, bool isEdge) noexcept
    {
        // Both tables are indexed by the enum values and must keep their order.
        static const char* const edges[] = {"inside", "before_start", "past_end"};
        static const char* const reasons[] = {"none", "start", "scrub", "discontinuity", "drift", "boundary"};
        if (isEdge)
            return value < 3 ? edges[value] : "?";
        return value < 6 ? reasons[value] : "?";
    }

    std::size_t writeVideoSyncTrace (const VideoSyncState& s, const VideoSyncDecision& d, char* out, std::size_t size) noexcept
    {
        if (out == nullptr || size == 0)
            return 0;
        const int n = std::snprintf (out, size, "%.6f,%.6f,%.6f,%.6f,%d,%.6f,%s,%s,%d,%.6f,%d,%d", s.drift, s.driftTolerance, s.jumpResidual,
                                     s.jumpThreshold, s.discontinuity ? 1 : 0, s.cooldownLeft, videoSyncName (d.reason, false),
                                     videoSyncName (d.edge, true), d.seek ? 1 : 0, d.seekTarget, d.startPlaying ? 1 : 0, d.pausePlayer ? 1 : 0);
        // snprintf returns the full length even when it had to cut the text. With a 10-byte buffer
        // at most 9 characters are reported, as the last byte holds the terminator.
        return n < 0 ? 0 : std::min ((std::size_t) n, size - 1);
    }
} // namespace quillotone
