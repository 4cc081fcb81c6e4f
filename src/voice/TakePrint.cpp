/*
 * Turns recorded voice frames into notes with velocity, pitch curves and expression lanes. The
 * frames are first cut into voiced spans, and each span gets a tracked pitch per frame, from which
 * its centre note is taken. With re-noting on, a span may be split further into pieces at new
 * pitches; otherwise the pitch movement can be kept as a curve. Notes are collected in a local
 * list and inserted together, and the callbacks that need note ids run after that. Track and piece
 * indices are relative to the span's first frame, while span indices refer to the whole take.
 */
#include "voice/TakePrint.h"

#include "model/MusicHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone
{
namespace takeframes
{
    namespace
    {
        // The limits are exclusive and NaN fails them, so a frame with pitch 0 does not count as
        // pitched.
        bool isPitched (float pitch) noexcept { return pitch > 20.0f && pitch < 120.0f; }
        double dbOf (double level) noexcept { return std::max (-60.0, 20.0 * std::log10 (level)); }
    } // namespace

    bool isVoicedStrict (const VoiceFrameIn& f, float clarityGate, float levelGate) noexcept
    {
        return f.confidence >= clarityGate && f.levelB >= levelGate && isPitched (f.pitch);
    }

    // Relaxes the clarity gate alone, to 80 percent: a gate of 0.4 becomes 0.32. The level gate is
    // used as passed and the pitch range stays the same.
    bool isVoicedLenient (const VoiceFrameIn& f, float clarityGate, float levelGate) noexcept
    {
        return isVoicedStrict (f, 0.8f * clarityGate, levelGate);
    }

    double levelFixed (double level) noexcept
    {
        // Maps -34 dB to 0 and -8 dB to 1; a level of 0.1 is -20 dB and gives about 0.54.
        return levelAdjustable (level, -34.0, -8.0);
    }

    double levelAdjustable (double level, double lowDb, double highDb) noexcept
    {
        // Written as a negated comparison so that NaN ends here too, along with zero and negative
        // levels that have no logarithm.
        if (!(level >= 0.0001))
            return 0.0;
        // The range is taken as at least 1 dB wide, so equal or swapped limits cannot divide by
        // zero.
        return std::clamp ((dbOf (level) - lowDb) / std::max (highDb - lowDb, 1.0), 0.0, 1.0);
    }

    // span must be above zero. Frames before t0 or beyond the span are pinned to 0 or 1.
    double relativePosition (std::span<const VoiceFrameIn> frames, int i, double t0, double span) noexcept
    {
        return std::clamp ((frames[(size_t)i].beat - t0) / span, 0.0, 1.0);
    }

    // i is one past the last frame, so it must be at least 1. The extension adds a second hop,
    // provided a frame follows in the take.
    double frameEnd (std::span<const VoiceFrameIn> frames, int i, double hop, bool extendLastFrame) noexcept
    {
        const double end = frames[(size_t)(i - 1)].beat + hop;
        return extendLastFrame && i < (int)frames.size() ? end + hop : end;
    }

    // Converts a point density into a frame stride. The factor is the note's length in beats: 8
    // points per beat over 2 beats ask for 16 points, and 100 frames then give a stride of 6. An
    // index outside the list or a density below 1 takes the default, and the stride is at least 1.
    int framesPerStep (int k, std::span<const double> windowSizes, double defaultWindow, double factor, int total) noexcept
    {
        double n = k >= 0 && k < (int)windowSizes.size() ? windowSizes[(size_t)k] : 0.0;
        if (!(n >= 1.0))
            n = defaultWindow;
        const int w = std::clamp ((int)std::ceil (n * factor), 4, 512);
        return std::max (total / w, 1);
    }
} // namespace takeframes

namespace
{
    // A note starts on a frame voiced by the strict test at the on gate and goes on through frames
    // voiced by the lenient test at the off gate.
    constexpr float clarityGate = 0.4f;

    bool startsNote (const VoiceFrameIn& f, const TakePrintSettings& s) noexcept
    {
        return takeframes::isVoicedStrict (f, clarityGate, s.gateOn);
    }

    // Testing against the off gate and the lower clarity limit of 0.32 keeps a note from breaking
    // up when a frame falls just short of the start test.
    bool keepsNote (const VoiceFrameIn& f, const TakePrintSettings& s) noexcept
    {
        return takeframes::isVoicedLenient (f, clarityGate, s.gateOff);
    }

    double roundHalfAway (double x) noexcept
    {
        return std::round (x); // std::round rounds halves away from zero
    }

    // The note nearest to v on the take's scale.
    int nearestScaleNote (double v, std::uint16_t mask, int root) noexcept
    {
        return snapPitchToScale (true, mask, root, v);
    }

    // The median by partial selection; for an even count the upper of the two middle values.
    double medianOf (std::vector<double> values)
    {
        if (values.empty())
            return 0.0;
        // The values come in by copy because the selection reorders them.
        const auto mid = values.begin() + (std::ptrdiff_t)(values.size() / 2);
        std::nth_element (values.begin(), mid, values.end());
        return *mid;
    }

    // dt is the frame hop in beats and bps the beats per second. At 120 BPM a hop of 0.02 beats
    // makes bps 2, frameSeconds 0.01 and frameMs 10.
    struct Timing
    {
        double dt = 0.0, bps = 2.0, frameSeconds = 0.0, frameMs = 0.0;
    };

    // Takes the hop from the first pair of frames whose beat advances and uses it for the whole
    // take. It fails for fewer than four frames or when no beat advances, which also keeps dt from
    // being a zero divisor later.
    bool frameTiming (const std::vector<VoiceFrameIn>& frames, const TakePrintSettings& s, Timing& t)
    {
        if (frames.size() < 4)
            return false;
        for (size_t i = 1; i < frames.size(); ++i)
            if (frames[i].beat > frames[i - 1].beat)
            {
                t.dt = frames[i].beat - frames[i - 1].beat;
                break;
            }
        if (!(t.dt > 0.0))
            return false;
        t.bps = (s.roll.tempoBpm > 0.0 ? s.roll.tempoBpm : 120.0) / 60.0;
        t.frameSeconds = t.dt / t.bps;
        t.frameMs = t.frameSeconds * 1000.0;
        return true;
    }

    // Returns inclusive first and last frame indices in time order. A span ends after too long an
    // unvoiced gap, at a level dip followed by a new attack, or with the take.
    std::vector<std::pair<int, int>> segment (const std::vector<VoiceFrameIn>& frames, const TakePrintSettings& s,
                                              const Timing& t)
    {
        const int n = (int)frames.size();
        // 0.12 seconds in frames: with a hop of 0.02 beats at 2 beats per second that is 12.
        const int minGap = std::max (1, (int)roundHalfAway (0.12 * t.bps / t.dt));
        // Normally 0.08 seconds, but no more than a third of the take, so that a very short take
        // can still yield a note: of 15 frames, 5 are enough where 8 would be asked.
        const int minLen = std::max (2, std::min (n / 3, (int)roundHalfAway (0.08 * t.bps / t.dt)));
        std::vector<std::pair<int, int>> spans;
        auto close = [&] (int first, int last) {
            if (last - first + 1 >= minLen)
                spans.emplace_back (first, last);
        };
        int open = -1, lastVoiced = -1, gap = 0, dipFrame = -1;
        float env = 0.0f, dipMin = 0.0f;
        bool inDip = false;
        for (int i = 0; i < n; ++i)
        {
            const auto& f = frames[(size_t)i];
            if (open < 0)
            {
                if (startsNote (f, s))
                {
                    open = lastVoiced = i;
                    env = f.levelA;
                    inDip = false;
                    gap = 0;
                }
                continue;
            }
            if (!keepsNote (f, s))
            {
                if (++gap > minGap)
                {
                    // The span ends at the last voiced frame, so the gap that closed it is not
                    // part of the note.
                    close (open, lastVoiced);
                    open = -1;
                }
                continue;
            }
            // The envelope follows a rise at once and falls by at most 0.5 percent per frame,
            // giving the dip test a slowly fading reference.
            env = std::max (env * 0.995f, f.levelA);
            gap = 0;
            lastVoiced = i;
            if (!inDip)
            {
                if (f.levelA < 0.3f * env)
                {
                    inDip = true;
                    dipFrame = i;
                    dipMin = f.levelA;
                }
            }
            else if (f.levelA < dipMin)
            {
                // The lowest frame so far becomes the place where the note would end, and its
                // level sets how strong a new attack must be.
                dipFrame = i;
                dipMin = f.levelA;
            }
            else if (f.levelA > std::max (0.45f * env, 2.5f * dipMin))
            {
                // A fresh attack after the dip: the note ends at the dip, a new one starts here.
                close (open, dipFrame);
                // Reopening skips the start test; the lenient one was passed above. With an
                // envelope of 1.0 and a dip to 0.2 the level must exceed max(0.45, 0.5) = 0.5.
                // Frames between the dip and this one belong to neither note.
                open = lastVoiced = i;
                env = f.levelA;
                inDip = false;
            }
        }
        // A note still sounding at the end of the take has met no closing condition yet.
        if (open >= 0)
            close (open, lastVoiced);
        return spans;
    }

    // One tracked pitch per frame of the span.
    std::vector<double> trackPitch (const std::vector<VoiceFrameIn>& frames, int first, int last,
                                    const TakePrintSettings& s, const Timing& t)
    {
        // Works in passes: follow the pitch while distrusting sudden moves, apply scale
        // correction, remove single-frame spikes, hold back fast moves at low confidence, then
        // level the opening. A value of 0 means that no pitch has been held yet.
        std::vector<double> track;
        track.reserve ((size_t)(last - first + 1));
        float env = 0.0f;
        double held = 0.0, candidate = 0.0, smoothedCorrection = 0.0;
        bool haveHeld = false, corrected = false;
        int jumpRun = 0;
        for (int i = first; i <= last; ++i)
        {
            const auto& f = frames[(size_t)i];
            env = std::max (env * 0.995f, f.levelA);
            const bool strong = f.levelA >= 0.5f * env;
            // A frame that fails the test repeats the held pitch, so a short gap leaves no hole in
            // the track.
            double v = held;
            if (!keepsNote (f, s))
                jumpRun = 0;
            else if (!haveHeld)
            {
                held = v = f.pitch;
                haveHeld = true;
            }
            else
            {
                const double p = f.pitch, d = p - held;
                // A weak frame may not pull the pitch up by more than 1.5 semitones, and it also
                // breaks a jump that was building up.
                if (d > 1.5 && !strong)
                    jumpRun = 0;
                else if (std::abs (d) > 4.0)
                {
                    // A jump counts on the third strong frame in a row that stays within a semitone.
                    if (!strong)
                        jumpRun = 0;
                    else
                        jumpRun = (jumpRun > 0 && std::abs (p - candidate) <= 1.0) ? jumpRun + 1 : 1;
                    // The candidate moves along with the frames, so the semitone limit applies
                    // from one frame to the next and not to the first frame of the jump.
                    candidate = p;
                    if (jumpRun >= 3)
                    {
                        held = p;
                        jumpRun = 0;
                    }
                }
                else
                {
                    jumpRun = 0;
                    // A strong frame is followed directly. A weak one may lower the pitch at once
                    // but raise it by 0.05 at most: from 60.0, a weak 60.8 gives 60.05.
                    held = strong ? p : (p < held ? p : std::min (p, held + 0.05));
                }
                v = held;
            }
            if (s.autoTuneAmount > 0.001f && v > 0.0)
            {
                // Measured from the uncorrected pitch, so the correction does not feed back into
                // held.
                const double c = nearestScaleNote (v, s.scaleMask, s.scaleRoot) - v;
                // The first correction applies in full, which avoids a glide into the note. Later
                // ones approach their target exponentially: 10 ms frames with a retune time of 50
                // ms cover about 18 percent per frame.
                if (!corrected)
                    smoothedCorrection = c;
                else
                    smoothedCorrection += (c - smoothedCorrection)
                                          * (1.0 - std::exp (-t.frameMs / std::max (5.0, (double)s.retuneMs)));
                corrected = true;
                v += s.autoTuneAmount * smoothedCorrection;
            }
            track.push_back (v);
        }
        const size_t m = track.size();
        if (m > 2)
        {
            // The median reads from an untouched copy; in place, a value already smoothed would
            // leak into the next one.
            const auto raw = track;
            for (size_t i = 1; i + 1 < m; ++i)
                if (raw[i - 1] > 0.0 && raw[i] > 0.0 && raw[i + 1] > 0.0)
                {
                    double a = raw[i - 1], b = raw[i], c = raw[i + 1];
                    track[i] = std::max (std::min (a, b), std::min (std::max (a, b), c));
                }
        }
        double q = 0.0;
        bool haveQ = false;
        for (size_t i = 0; i < m; ++i)
        {
            if (!(track[i] > 0.0))
                continue;
            // 45 semitones per second is 0.45 per frame at 10 ms. A faster move is replaced by the
            // last accepted value if confidence is under 0.75; a confident leap passes.
            if (haveQ && std::abs (track[i] - q) > 45.0 * t.frameSeconds && frames[(size_t)first + i].confidence < 0.75f)
                track[i] = q;
            else
            {
                q = track[i];
                haveQ = true;
            }
        }
        if (m > 1)
        {
            // The first seven values take on the eighth, which flattens the attack. A track of
            // eight values or fewer ends up entirely at its last value.
            const size_t k = std::min<size_t> (7, m - 1);
            std::fill (track.begin(), track.begin() + (std::ptrdiff_t)k, track[k]);
        }
        return track;
    }

    // The note's centre: the median of its voiced values, leaving out a scoop that leads into a
    // steady tail.
    bool noteCentre (const std::vector<VoiceFrameIn>& frames, int first, const std::vector<double>& track,
                     const TakePrintSettings& s, double& centre)
    {
        std::vector<double> voiced;
        for (size_t i = 0; i < track.size(); ++i)
            if (keepsNote (frames[(size_t)first + i], s))
                voiced.push_back (track[i]);
        const size_t m = voiced.size();
        // centre is left unwritten here, and the caller drops the span.
        if (m == 0)
            return false;
        size_t j = 0;
        if (m > 5)
        {
            // The median of the last third serves as the settled pitch.
            const double tail = medianOf (std::vector<double> (voiced.begin() + (std::ptrdiff_t)(2 * m / 3), voiced.end()));
            // Caps how much may be skipped, so that at least three values and over half of the
            // note remain: 20 values allow 9, and 6 allow 2.
            const auto limit = (size_t)std::floor (std::min ((double)m - 3.0, 0.45 * (double)m));
            // If no early value comes within 0.55 semitones of the tail, the whole allowed stretch
            // is skipped.
            j = limit;
            for (size_t k = 0; k < limit; ++k)
                if (std::abs (voiced[k] - tail) <= 0.55)
                {
                    j = k;
                    break;
                }
        }
        centre = medianOf (std::vector<double> (voiced.begin() + (std::ptrdiff_t)j, voiced.end()));
        return true;
    }

    // Takes the stronger of two scores, the loudness over the attack and the punch around the
    // start, so a sharp but quiet hit still gets a solid velocity.
    int noteVelocity (const std::vector<VoiceFrameIn>& frames, int first, int last, const TakePrintSettings& s,
                      const Timing& t)
    {
        const int spanFrames = last - first + 1;
        // The limits keep the attack window inside the span and the later division away from zero:
        // 40 ms at 10 ms per frame gives 4 frames, or fewer in a shorter span.
        const int attack = std::clamp ((int)std::ceil (s.velLookaheadMs / std::max (t.frameMs, 1.0)), 1, spanFrames);
        float largest = 0.0f, sum = 0.0f;
        for (int i = first; i < first + attack; ++i)
        {
            largest = std::max (largest, frames[(size_t)i].levelA);
            sum += frames[(size_t)i].levelA;
        }
        const double mix = 0.65 * largest + 0.35 * sum / attack;
        const double loud = takeframes::levelAdjustable (mix, s.loudFloorDb, s.loudCeilDb);
        // The search reaches 120 ms back, since a consonant's punch can come before the first
        // voiced frame.
        const int before = (int)std::ceil (120.0 / std::max (t.frameMs, 1.0));
        float onset = 0.0f;
        for (int i = std::max (0, first - before); i <= first; ++i)
            onset = std::max (onset, frames[(size_t)i].punch);
        // A positive punch scores above 0.35 however small it is; without one, loudness decides
        // alone.
        const double onsetScore = onset > 0.0f ? 0.65 * onset + 0.35 : 0.0;
        // A score of 0.5 gives 76. The clamp catches scores above 1.
        return std::clamp ((int)(std::max (onsetScore, loud) * 102.0 + 25.0), 25, 127);
    }

    // Ramer-Douglas-Peucker on the vertical distance: keeps the inner points farther than the
    // tolerance from the line between their kept neighbours.
    void simplify (const std::vector<PitchPoint>& points, size_t a, size_t b, double tolerance, std::vector<bool>& keep)
    {
        // Neighbouring points have nothing between them, which ends the recursion. The caller has
        // already marked both end points as kept.
        if (b <= a + 1)
            return;
        const auto& p = points[a];
        const auto& q = points[b];
        double farthest = -1.0;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i)
        {
            double line = p.value;
            // Points that share a time have no slope, so the left value serves as the line.
            if (q.time - p.time > 1.0e-9)
                line = p.value + (q.value - p.value) * (points[i].time - p.time) / (q.time - p.time);
            const double d = std::abs (points[i].value - line);
            if (d > farthest)
            {
                farthest = d;
                at = i;
            }
        }
        if (farthest > tolerance)
        {
            keep[at] = true;
            simplify (points, a, at, tolerance, keep);
            simplify (points, at, b, tolerance, keep);
        }
    }

    // Builds points with time from 0 to 1 and values in semitones relative to noteInt.
    // Transposition is not included here, because it shifts the note itself and leaves the offsets
    // valid.
    std::vector<PitchPoint> pitchCurve (const std::vector<VoiceFrameIn>& frames, int first, const std::vector<double>& track,
                                        double start, double length, double centre, int noteInt, double tolerance)
    {
        std::vector<PitchPoint> points;
        // Frames without a pitch repeat the last one; before the first pitch the centre stands in,
        // so no point drops toward minus noteInt.
        double lastPositive = centre;
        for (size_t i = 0; i < track.size(); ++i)
        {
            if (track[i] > 0.0)
                lastPositive = track[i];
            PitchPoint p;
            p.time = takeframes::relativePosition (frames, first + (int)i, start, length);
            p.value = lastPositive - noteInt;
            points.push_back (p);
        }
        // The last frame begins a hop before the note ends, so its value is carried on to time 1.
        if (!points.empty() && points.back().time < 1.0)
        {
            auto end = points.back();
            end.time = 1.0;
            points.push_back (end);
        }
        if (points.size() < 2)
            return points;
        std::vector<bool> keep (points.size(), false);
        keep.front() = keep.back() = true;
        simplify (points, 0, points.size() - 1, tolerance, keep);
        std::vector<PitchPoint> kept;
        for (size_t i = 0; i < points.size(); ++i)
            if (keep[i])
                kept.push_back (points[i]);
        if (kept.size() > 64)
        {
            std::vector<PitchPoint> thinned;
            // Spreads 64 picks evenly and includes both ends: with 127 kept points the index is
            // 2k, from 0 to 126.
            for (size_t k = 0; k < 64; ++k)
                thinned.push_back (kept[k * (kept.size() - 1) / 63]);
            kept = std::move (thinned);
        }
        return kept;
    }

    // Needs the note's start and length to be set already, since they scale the times and the
    // point counts.
    void expressionCurves (NoteData& note, const std::vector<VoiceFrameIn>& frames, int first, int last,
                           const TakePrintSettings& s)
    {
        const int spanFrames = last - first + 1;
        // The order is pressure, slide, pan, and the lane numbers passed to stepFor depend on it.
        const double perBeat[] = {s.roll.pressurePointsPerBeat, s.roll.slidePointsPerBeat, s.roll.panPointsPerBeat};
        auto stepFor = [&] (int lane) {
            return takeframes::framesPerStep (lane, perBeat, s.roll.lanePointsPerBeat, note.lengthBeats, spanFrames);
        };
        const int pressureStep = stepFor (0), slideStep = stepFor (1), panStep = stepFor (2);
        const int step = std::min ({pressureStep, slideStep, panStep});
        std::vector<PitchPoint> pressure, slide, pan;
        auto point = [&] (int i, float value) {
            PitchPoint p;
            p.time = takeframes::relativePosition (frames, i, note.startBeat, note.lengthBeats);
            p.value = std::clamp ((double)value, 0.0, 1.0);
            return p;
        };
        for (int offset = 0; offset < spanFrames; offset += step)
        {
            const int i = first + offset;
            const auto& f = frames[(size_t)i];
            // Without a route, pressure follows the level over the fixed dB range and slide
            // follows the frame's open value. Pan has no such default and stays untouched.
            if (offset % pressureStep == 0)
                pressure.push_back (point (i, s.pressureRoute ? s.pressureRoute (f) : (float)takeframes::levelFixed (f.levelA)));
            if (offset % slideStep == 0)
                slide.push_back (point (i, s.slideRoute ? s.slideRoute (f) : f.open));
            if (s.panRoute && offset % panStep == 0)
                pan.push_back (point (i, s.panRoute (f)));
        }
        // Repeats the last value at time 1 so that the lane covers the whole note. It reads the
        // back element, so the lane must not be empty.
        auto closeLane = [] (std::vector<PitchPoint>& lane) {
            auto end = lane.back();
            end.time = 1.0;
            lane.push_back (end);
        };
        // Offset 0 lands on every lane's stride, so a span with at least one frame fills both of
        // these.
        if (!pressure.empty() && !slide.empty())
        {
            closeLane (pressure);
            closeLane (slide);
            note.pressurePoints = std::move (pressure);
            note.slidePoints = std::move (slide);
            note.pressureEdited = note.slideEdited = true;
        }
        if (!pan.empty())
        {
            closeLane (pan);
            note.panPoints = std::move (pan);
            note.panEdited = true;
        }
    }
} // namespace

// Gives the same spans that printTakeToNotes works from, without making notes. Unusable timing
// returns an empty list.
std::vector<std::pair<int, int>> segmentTakeFrames (const std::vector<VoiceFrameIn>& frames, const TakePrintSettings& settings)
{
    Timing t;
    if (!frameTiming (frames, settings, t))
        return {};
    return segment (frames, settings, t);
}

namespace
{
    // A piece of a re-noted span: its frames (relative to the span) and pitch.
    struct Piece
    {
        // Both ends are inclusive, and the pitch does not yet include the transposition.
        int first = 0, last = 0, pitch = 0;
    };

    // Splits a span where the sung pitch settles on another note: far enough from the current one,
    // clearly nearer the new one, not within three frames of the last split, and only where a new
    // cell of the re-note step begins.
    // A piece shorter than a note could be is the glide between two sung notes, a wobble of the
    // pitch, or the span's opening frames before the first split may come (they carry the span's
    // centre, which may be another note's): it joins the piece before it (the first joins the
    // next), and neighbours left on one pitch become one piece.
    std::vector<Piece> mergeShortPieces (std::vector<Piece> pieces, int minFrames)
    {
        if (pieces.size() < 2)
            return pieces;
        std::vector<Piece> kept;
        for (const auto& piece : pieces)
        {
            // A short piece hands its frames to the one before, whose pitch stays. A short opening
            // piece works the other way round: with a minimum of 6 frames, 0 to 3 on 60 and 4 to
            // 20 on 62 become 0 to 20 on 62.
            if (!kept.empty() && piece.last - piece.first + 1 < minFrames)
                kept.back().last = piece.last;
            else if (!kept.empty() && kept.size() == 1 && kept.front().last - kept.front().first + 1 < minFrames)
                kept.front() = {kept.front().first, piece.last, piece.pitch};
            else
                kept.push_back (piece);
        }
        // Needs its own pass, since absorbing a short piece can leave equal neighbours: 60, a
        // brief 61 and 60 again become two pieces on 60 above and one here.
        std::vector<Piece> merged;
        for (const auto& piece : kept)
        {
            if (!merged.empty() && merged.back().pitch == piece.pitch)
                merged.back().last = piece.last;
            else
                merged.push_back (piece);
        }
        return merged;
    }

    // Walks the track once and cuts it into pieces that cover the span without holes, so their
    // lengths add up to the whole track.
    std::vector<Piece> renotePieces (const std::vector<VoiceFrameIn>& frames, int first, const std::vector<double>& track,
                                     double centre, const TakePrintSettings& s, int minPieceFrames)
    {
        auto snap = [&s] (double x) {
            // An empty scale mask offers no note to snap to, so rounding to the nearest semitone
            // takes over.
            if (s.roll.renoteSnapToScale && s.scaleMask != 0)
                return nearestScaleNote (x, s.scaleMask, s.scaleRoot);
            return (int)roundHalfAway (x);
        };
        std::vector<Piece> pieces;
        Piece current{0, 0, snap (centre)};
        int sinceSplit = 1; // the span's first frame counts as the first
        double lastPositive = centre;
        long long lastCell = std::numeric_limits<long long>::min();
        const int n = (int)track.size();
        for (int i = 0; i < n; ++i)
        {
            if (track[(size_t)i] > 0.0)
                lastPositive = track[(size_t)i];
            const double p = lastPositive;
            bool newCell = true;
            if (s.roll.renoteStepBeats > 0.0)
            {
                const auto cell = (long long)std::floor (frames[(size_t)(first + i)].beat / s.roll.renoteStepBeats);
                newCell = cell != lastCell;
                // Updated on each frame, so just the first frame in a cell can split. A change
                // that comes later in the cell waits for the next one.
                lastCell = cell;
            }
            const int q = snap (p);
            const double away = std::abs (p - current.pitch);
            // The extra 0.2 prevents flicker near the halfway point. From 60, a pitch of 60.55 is
            // 0.55 away and would need more than 0.65, so it stays; 60.65 needs 0.55 and passes if
            // renoteCents allows it.
            if (i > 0 && newCell && q != current.pitch && sinceSplit >= 4 && away > std::abs (p - q) + 0.2
                && away >= s.roll.renoteCents * 0.01)
            {
                current.last = i - 1;
                pieces.push_back (current);
                current = {i, i, q};
                sinceSplit = 1;
            }
            else
                ++sinceSplit;
        }
        current.last = n - 1;
        pieces.push_back (current);
        return mergeShortPieces (std::move (pieces), minPieceFrames);
    }
} // namespace

// Returns the number of main notes, leaving out further pieces of a split span, while madeIds
// receives the ids of both kinds, appended to what it holds. A result of 0 leaves the sequence and
// its undo history untouched.
int printTakeToNotes (NoteSequence& sequence, const std::vector<VoiceFrameIn>& frames, const TakePrintSettings& s,
                      std::vector<int>* madeIds)
{
    Timing t;
    if (!frameTiming (frames, s, t))
        return 0;
    const auto spans = segment (frames, s, t);
    if (spans.empty())
        return 0;
    // The routes run here, before the model's lock is taken by the one insertion at the end.
    NoteSequence::NoteList made;
    std::vector<bool> isPiece;
    for (const auto& span : spans)
    {
        // Plain copies: clang 14 cannot capture a structured binding in the lambdas below.
        const int first = span.first, last = span.second;
        // Value i of the track belongs to frame first + i, which the helpers below rely on.
        const auto track = trackPitch (frames, first, last, s, t);
        double centre = 0.0;
        if (!noteCentre (frames, first, track, s, centre))
            continue;
        const int noteInt = (int)roundHalfAway (centre);
        const double start = frames[(size_t)first].beat;
        // The end is one hop after the last frame's beat, so the final frame has a duration as
        // well.
        const double length = takeframes::frameEnd (frames, last + 1, t.dt, false) - start;
        if (length < 0.01)
            continue;
        std::vector<Piece> pieces;
        if (s.roll.renoteOn)
            pieces = renotePieces (frames, first, track, centre, s, std::max (2, (int)roundHalfAway (0.06 * t.bps / t.dt)));
        NoteData note;
        // The first piece lends its pitch to the main note, which may differ from the span's
        // centre after merging.
        note.noteNumber = std::clamp ((pieces.empty() ? noteInt : pieces.front().pitch) + s.transpose, 0, 127);
        note.startBeat = start;
        note.lengthBeats = length;
        note.velocity = noteVelocity (frames, first, last, s, t);
        // Re-noted spans express their pitch movement through the pieces, so a curve on top would
        // apply it twice.
        if (!s.flatNotes && !s.roll.renoteOn)
            note.pitchPoints = pitchCurve (frames, first, track, start, length, centre, noteInt, s.roll.pitchTolerance);
        // The curves are sampled over the whole span, as the note was placed before any split.
        expressionCurves (note, frames, first, last, s);
        auto pieceLength = [&] (const Piece& piece, bool lastPiece) {
            const double from = frames[(size_t)(first + piece.first)].beat;
            // Legato lets a piece overlap the next by one hop; the span's last piece keeps its
            // plain end.
            const double to = takeframes::frameEnd (frames, first + piece.last + 1, t.dt, s.roll.renoteLegato && !lastPiece);
            return std::max (0.01, to - from);
        };
        // The main note shrinks to the first piece here, after the curves were scaled to the full
        // span. Doing it earlier would pin the later points at time 1.
        if (pieces.size() >= 2)
            note.lengthBeats = pieceLength (pieces.front(), false);
        made.push_back (std::move (note));
        isPiece.push_back (false);
        for (size_t k = 1; k < pieces.size(); ++k)
        {
            // Further pieces start from the model's defaults, with empty pitch, pressure and slide
            // lanes marked as edited.
            NoteData piece;
            piece.noteNumber = std::clamp (pieces[k].pitch + s.transpose, 0, 127);
            piece.startBeat = frames[(size_t)(first + pieces[k].first)].beat;
            piece.lengthBeats = pieceLength (pieces[k], k + 1 == pieces.size());
            // Read from the list because note has been moved from. Each piece copies the one
            // before, so the main note's velocity runs through the span.
            piece.velocity = made.back().velocity;
            piece.pressurePoints.clear();
            piece.slidePoints.clear();
            piece.pressureEdited = piece.slideEdited = true;
            made.push_back (std::move (piece));
            isPiece.push_back (true);
        }
    }
    if (made.empty())
        return 0;
    // One undo step covers the whole take, and it is recorded before the notes change.
    sequence.pushUndoState();
    sequence.replaceNotes ({}, made);
    int mainNotes = 0;
    for (size_t i = 0; i < made.size(); ++i)
    {
        if (madeIds != nullptr)
            madeIds->push_back (made[i].id);
        // Runs for main notes and pieces alike, and before a piece's lanes are emptied below.
        if (s.sungTake && s.captureLfos && s.cleanUpNote)
            s.cleanUpNote (made[i].id, true, true);
        if (isPiece[i])
        {
            // The insertion gave the piece the default lanes; its pressure and slide stay empty.
            sequence.editNote (made[i].id, [] (NoteData& n) {
                n.pressurePoints.clear();
                n.slidePoints.clear();
                n.pressureEdited = n.slideEdited = true;
            });
            continue;
        }
        ++mainNotes;
        // Pieces have left the loop body by now, so the defaults do not fill their empty lanes.
        if (s.polishPass && s.applyNoteExpressionDefaults)
            s.applyNoteExpressionDefaults (made[i].id, true);
    }
    return mainNotes;
}
} // namespace quillotone
