#pragma once

#include <cstddef>
#include <cstdint>

// The reference video's sync decision, one call per sync tick: from the time the clock wants, the
// media engine's position and play state and the wall clock, whether the player seeks, starts or
// pauses, and why. Pure: no GUI, no allocation, any thread; the caller owns all three records.
namespace quillotone
{
    // Given per tick; all times in seconds.
    struct VideoSyncInput
    {
        double wantedTime = 0.0;     // media time the clock asks for, before clamping
        bool clockPlaying = false;
        double enginePosition = 0.0;
        bool enginePlaying = false;
        double duration = 0.0;       // 0 or less: not known
        double mediaStart = 0.0;     // first playable media time
        double frameDuration = 0.0;  // 0 or less: not known, 1/30 is used
        double now = 0.0;            // wall-clock time of the tick
    };

    // Set by the video window, read here.
    struct VideoSyncPolicy
    {
        double driftTolFrames = 2.0;      // drift tolerance in frames
        double driftTolMin = 0.04;        // smallest drift tolerance, seconds
        double driftCooldown = 0.5;       // seconds after a seek before a drift seek
        double scrubMinGap = 0.05;        // seconds between two seeks while the clock stands
        double discontinuitySlack = 0.25; // smallest jump that counts as a discontinuity
    };

    // The policy and what the decision keeps between ticks, with this tick's diagnostics. A fresh
    // record behaves as before a first tick.
    struct VideoSyncState
    {
        static constexpr double none = -1.0e300; // no seek target

        VideoSyncPolicy policy;
        bool hasLast = false, lastClockPlaying = false;
        double lastWantedTime = 0.0, lastNow = 0.0, lastSeekTime = 0.0;
        double lastPlaySeekTarget = none, lastPausedSeekTarget = none;
        // Diagnostics of the last tick.
        double drift = 0.0, driftTolerance = 0.0, jumpResidual = 0.0, jumpThreshold = 0.0, cooldownLeft = 0.0;
        bool discontinuity = false;
    };

    struct VideoSyncDecision
    {
        enum Edge : std::uint32_t { inside = 0, beforeStart = 1, pastEnd = 2 };
        enum Reason : std::uint32_t { noReason = 0, start = 1, scrub = 2, discontinuity = 3, drift = 4, boundary = 5 };

        bool seek = false;
        double seekTarget = 0.0;
        bool startPlaying = false, pausePlayer = false;
        std::uint32_t edge = inside, reason = noReason;
    };

    VideoSyncDecision decideVideoSync (VideoSyncState& state, const VideoSyncInput& input) noexcept;

    // The trace's names: "none", "start", "scrub", "discontinuity", "drift", "boundary" for a reason
    // and "inside", "before_start", "past_end" for an edge ("?" for anything else).
    const char* videoSyncName (std::uint32_t value, bool isEdge) noexcept;

    // The trace's twelve columns, comma-separated in the order "drift", "drift_tol", "disc_residual",
    // "disc_tol", "discontinuity", "cooldown_left", "reason", "edge", "cmd_seek", "seek_to",
    // "cmd_play", "cmd_pause", into the caller's buffer (cut short when it is too small). Returns the
    // characters written.
    std::size_t writeVideoSyncTrace (const VideoSyncState& state, const VideoSyncDecision& decision, char* out, std::size_t size) noexcept;
} // namespace quillotone
