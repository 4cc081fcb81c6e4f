/*
 * Works out where the playhead is and what to repaint for it. computeTransportPosition picks the
 * host's or the own beat, wraps it into the loop outside trigger playback and holds small steps
 * back; smoothedPlayheadBeat blends that beat with the clock's prediction, and playheadX and the
 * strip functions turn beats into pixels and repaint areas. The free functions keep no state: what
 * lasts between ticks lies in TransportHold, PlayheadMotion and TriggerSlotStrips.
 */
#include "editor/transport/TransportMath.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace
    {
        double wrapInto (double position, double start, double span) noexcept
        {
            // Callers pass a position at or past start and a span above 0; fmod would keep a
            // negative sign and give NaN for a span of 0.
            return start + std::fmod (position - start, span);
        }
    } // namespace

    double jitterTolerance (double tempoBpm) noexcept
    {
        // At 120 BPM this is 2 beats a second x 0.05 = 0.1 beat; at 20 BPM 0.017 would result, so
        // the floor of 0.02 holds.
        return std::max (0.02, std::clamp (tempoBpm, 20.0, 400.0) / 60.0 * 0.05);
    }

    double wrapCountedLoop (double position, double L, double N, double W) noexcept
    {
        // The wrap start counts only when it lies at least a beat before the loop end. With L =
        // 16, N = 3 and W = 4 the span is 12 and wrapping lasts up to beat 2 x 12 + 16 = 40: 17
        // gives 5, 39 gives 15, and 40 runs on unwrapped.
        const double S = (L > 0.0 && L - 1.0 >= W) ? std::max (0.0, W) : 0.0;
        if (L > 0.0 && L - S > 1e-9 && position >= L && (N <= 0.0 || (N > 1.0 && position < (N - 1.0) * (L - S) + L)))
            return wrapInto (position, S, L - S);
        return position;
    }

    TransportPosition computeTransportPosition (const TransportReading& in, TransportHold& hold) noexcept
    {
        TransportPosition out;
        out.triggerPlayback = in.playbackMode == 1;
        out.ownCounts = in.ownPlaying && !in.ownPreviewRunning;
        out.playingNow = out.triggerPlayback ? (in.anyTriggerSlotActive || out.ownCounts) : (in.hostPlaying || out.ownCounts);
        double position = in.hostPlaying && !out.triggerPlayback ? in.hostBeats : in.ownBeats;
        out.stalled = out.ownCounts && !in.hostPlaying
                      && (in.lastAudioBlockMs <= 0.0 || in.nowMs - in.lastAudioBlockMs > 450.0);

        if (!out.triggerPlayback)
        {
            // The host's beat 0 lies (start bar - 1) bars before the sketch's.
            if (in.hostPlaying)
                position -= (in.loopStartBar - 1.0) * in.beatsPerBar;
            if (in.loopOn && in.loopEnd > in.loopStart)
            {
                if (position >= in.loopEnd)
                    position = wrapInto (position, in.loopStart, in.loopEnd - in.loopStart);
            }
            else
                position = wrapCountedLoop (position, in.loopEndEffective, in.loopCount, in.loopWrapStart);
        }

        // Only steps back smaller than the tolerance are held, so a loop wrap from 16 to 0 passes
        // through at once.
        if (out.playingNow && hold.playing && position < hold.heldBeat
            && hold.heldBeat - position < jitterTolerance (in.tempoBpm))
            position = hold.heldBeat;
        // Read before hold.playing is overwritten below, or a stop would never be seen.
        out.stoppedThisTick = hold.playing && !out.playingNow;
        hold.heldBeat = out.playingNow ? position : 0.0;
        hold.playing = out.playingNow;
        out.transportBeat = position;
        return out;
    }

    double PlayheadMotion::predict (double nowSeconds) const noexcept
    {
        double beat = lastBeat + std::clamp (nowSeconds - lastSeconds, 0.0, 0.5) * beatsPerSecond;
        if (loopEnd > 0.0 && beat >= loopEnd)
            beat = loopEnd - 1e-6;
        return beat;
    }

    double smoothedPlayheadBeat (double transportBeat, const PlayheadMotion& motion, double nowSeconds, double rate,
                                 double currentDrawnBeat) noexcept
    {
        double drawn = transportBeat;
        if (rate > 0.0 && motion.lastBeat >= 0.0 && motion.beatsPerSecond > 0.0)
        {
            const double predicted = motion.predict (nowSeconds);
            // A prediction of 4.0 and a transport at 4.2 give 4.03; further apart than 0.25 beat,
            // as after a long jump, the transport's beat is taken as it is.
            if (std::abs (transportBeat - predicted) <= 0.25)
            {
                drawn = predicted + 0.15 * (transportBeat - predicted);
                // Never a small step back: a playhead the display callback already moved on stays.
                if (currentDrawnBeat > drawn && currentDrawnBeat - drawn < 0.25)
                    drawn = currentDrawnBeat;
            }
        }
        return drawn;
    }

    int playheadX (double beat, int keyAreaWidth, int rollWidth, double visibleBeats, double viewStartBeat) noexcept
    {
        if (visibleBeats <= 0.0)
            return keyAreaWidth;
        return keyAreaWidth + (int)std::floor ((rollWidth - keyAreaWidth) / visibleBeats * (beat - viewStartBeat));
    }

    PlayheadStrip playheadRepaintStrip (int oldX, int newX, int margin) noexcept
    {
        if (newX < 0 && oldX < 0)
            return {};
        if (oldX < 0)
            return {newX - margin, 2 * margin};
        if (newX < 0)
            return {oldX - margin, 2 * margin};
        if (oldX == newX)
            return {};
        const int lo = std::min (oldX, newX) - margin, hi = std::max (oldX, newX) + margin;
        return {lo, hi - lo};
    }

    void TriggerSlotStrips::update (const std::array<Slot, count>& slots, const std::function<double (double)>& beatToX,
                                    int rollWidth, int margin, const std::function<void (int, int)>& repaint)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto& s = slots[(size_t) i];
            auto& oldX = x[(size_t) i];
            if (!s.active)
            {
                if (oldX != -1)
                    repaint (oldX - margin, 2 * margin);
                oldX = -1;
                seen[(size_t) i] = false;
                continue;
            }
            seen[(size_t) i] = true;
            if (!s.started || !std::isfinite (s.beat))
                continue;
            // Clamped while still a double, since converting a value outside int's range is
            // undefined.
            const int newX = (int) std::clamp (std::floor (beatToX (s.beat)), -10000.0, rollWidth + 10000.0);
            if (oldX != -1 && oldX != newX)
                repaint (oldX - margin, 2 * margin);
            repaint (newX - margin, 2 * margin);
            oldX = newX;
        }
    }
} // namespace quillotone
