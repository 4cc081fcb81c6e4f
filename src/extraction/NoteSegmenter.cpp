#include "extraction/NoteSegmenter.h"

#include "extraction/AttackReplay.h"
#include "extraction/NoteFragments.h"
#include "extraction/NotePitchSteps.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A note that runs on into the next note's onset ends where its level first falls this far
        // below the level it held (its release), when that comes before the onset. Smaller finds the
        // release sooner; larger keeps a tremolo's troughs from ending a note early (a held voice's
        // tremolo or beating layers swing 2 to 3 dB under it).
        constexpr double kReleaseDropDb = 4.0;
        // ... and only when the release comes at least this long before the onset (a legato
        // change of note has no release of its own).
        constexpr double kReleaseBeforeOnsetSec = 0.02;
        // Notes this close run into each other: the one before has had no rest to end in.
        constexpr double kReleaseTouchSec = 0.015;
        // A rise of level counts as the attack of a note reached by a change of pitch when its onset
        // strength reaches this share of the onset threshold: lower finds the attacks of soft
        // legato notes, higher keeps the swells of a held note from moving the change.
        constexpr double kChangeOnsetShare = 0.1;
        // A change of pitch can be placed this long after the attack that began it.
        constexpr double kChangeOnsetAfterSec = 0.01;

        // An onset inside a held note, at its pitch, below this many times the onset threshold and
        // out of a dip shallower than the next constant, may be the swing of a tremolo: it splits
        // only when no dip about as deep lies a tremolo's period or two around it. Higher keeps
        // more held vowels whole; lower keeps more soft re-attacks of a note that wavers.
        constexpr double kSwellOnsetCeiling = 2.0;
        constexpr double kSwellDipCeilingDb = 10.0;
        // The dip a swing is compared at, at least (a shallower one would match any wobble).
        constexpr double kSwellLeastDipDb = 6.0;

        // A held voice whose level beats (two detuned layers of one sample, a flutter) dips as
        // deep as a break between notes every few tens of milliseconds, and rises out of each
        // dip as steeply as an attack. A note played again holds its new level for longer than
        // that. A rise out of a dip of at least kBeatLeastDipDb is the level beating when the
        // level dips again, at least as deep as that dip less kBeatShallowerDb (and never less
        // than kBeatLeastDipDb), between kBeatFromSec and kBeatToSec after it. A longer reach or
        // a smaller allowance keeps more beating voices whole and merges more quick repeats of a
        // voice that wavers; the reach starts after the dip's own trough.
        constexpr double kBeatLeastDipDb = 8.0;
        constexpr double kBeatShallowerDb = 6.0;
        constexpr double kBeatFromSec = 0.035;
        constexpr double kBeatToSec = 0.15;

        // How far (cents) a note's body may lie from the key its head names before the key
        // follows the body; nearer, the head is the attack's scoop into the note.
        constexpr double kKeyFollowsBodyCents = 100.0;

        bool isCancelled (const std::atomic<bool>* cancel)
        {
            return cancel != nullptr && cancel->load (std::memory_order_relaxed);
        }

        int roundToInt (double v)
        {
            return (int)std::lround (v); // halves away from zero
        }

        double median (std::vector<double>& v)
        {
            if (v.empty())
                return 0.0;
            const size_t mid = v.size() / 2;
            std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t)mid, v.end());
            const double upper = v[mid];
            if (v.size() % 2 == 1)
                return upper;
            const double lower = *std::max_element (v.begin(), v.begin() + (std::ptrdiff_t)mid);
            return 0.5 * (lower + upper);
        }

        // Everything the walk and the note measurement share.
        struct Segmenter
        {
            const PitchEvidence& ev;
            const SegmentOptions& opt;
            const std::atomic<bool>* cancel;
            double tempo;
            double startBeat;

            std::vector<double> pitch;
            int n = 0;
            double h = 0.0;
            int gapFrames = 1, stableRun = 3, splitWindow = 2, newRun = 3, lookAhead = 4, settleTail = 2;
            int glideMargin = 2, glideRadius = 1, glideLag = 1, centreShift = 0;
            double onsetThreshold = 1.5, glideLimit = 1.2, halfFrame = 0.0, duration = 1e9;
            bool sawCancel = false;
            std::vector<ExtractedNote> notes;
            std::vector<SegmentedNoteFacts> facts; // parallel to notes
            bool noteHadOnset = false;             // the note being walked began at a level onset
            bool noteWeakStart = false;            // ... one weaker than a clear onset (a dip and a rise)
            double noteStartDip = 0.0;             // how far the level fell just before that onset (dB)
            double interiorRise = 0.0;             // the largest level rise inside it so far, past its attack
            int interiorFrom = 0;
            std::vector<double> scratch;

            Segmenter (const PitchEvidence& e, const SegmentOptions& o, const std::atomic<bool>* c, double t, double sb)
                : ev (e), opt (o), cancel (c), tempo (t), startBeat (sb)
            {
                n = (int)ev.frames.size();
                h = ev.hop / ev.sampleRate;
                gapFrames = std::max (1, roundToInt (opt.gapMs / 1000.0 / h));
                stableRun = std::max (3, roundToInt (0.03 / h));
                splitWindow = std::max (2, roundToInt (0.11 / h));
                newRun = std::max (3, roundToInt (0.04 / h));
                lookAhead = std::max (4, roundToInt (0.25 / h));
                settleTail = std::max (2, roundToInt (0.025 / h));
                glideMargin = std::max (2, roundToInt (0.03 / h));
                glideRadius = std::max (1, roundToInt (0.0133 / h));
                glideLag = std::max (1, roundToInt (0.0107 / h));
                centreShift = roundToInt ((double)(ev.centreOffset - ev.startOffset) / ev.hop);
                onsetThreshold = 2.6 - 2.2 * std::clamp (opt.sensitivity, 0.0, 1.0);
                glideLimit = std::max (opt.glideCents / 100.0, 0.5);
                halfFrame = ev.frameSize / 2.0 / ev.sampleRate;
                duration = ev.sampleCount < 1 ? 1e9 : (double)ev.sampleCount / ev.sampleRate;
            }

            bool voiced (int i) const { return i >= 0 && i < n && pitch[(size_t)i] >= 0.0; }

            // The level over about 12 ms from frame k (blocks are short enough for a low voice's
            // period, or voices beating in a choir, to make single blocks jump by several dB).
            double smoothedDb (int k) const
            {
                const int span = std::max (1, roundToInt (0.012 / h));
                double power = 0.0;
                int count = 0;
                for (int j = k; j < std::min (n, k + span); ++j, ++count)
                    power += std::pow (10.0, ev.frames[(size_t)j].blockDb / 10.0);
                return count > 0 ? 10.0 * std::log10 (power / count + 1e-30) : -120.0;
            }

            // How far (dB) the smoothed level fell in the 30 ms before frame i below the level it held
            // in the 30 ms before that.
            double levelDipBefore (int i)
            {
                const int span = std::max (2, roundToInt (0.03 / h));
                if (i - 2 * span < 0)
                    return 0.0;
                scratch.clear();
                for (int k = i - 2 * span; k < i - span; ++k)
                    scratch.push_back (smoothedDb (k));
                const double held = median (scratch);
                double trough = 1e9;
                for (int k = i - span; k <= i; ++k)
                    trough = std::min (trough, smoothedDb (k));
                return held - trough;
            }

            // Whether the level dips about as deep as at frame i again within a tremolo's period or two
            // around it, inside the same voiced stretch: a sung or bowed vibrato's level swing, not the
            // breath or bow change of a note played again.
            // bothSides: only dips before i and after it count (a tremolo that goes on through it).
            bool tremoloDipNear (int i, int from, double dip, double notePitch, bool bothSides = false)
            {
                bool before = false, after = false;
                const int near = std::max (1, roundToInt (0.1 / h));
                const int back = std::max (near + 1, roundToInt (0.35 / h));
                const int ahead = std::max (near + 1, roundToInt (0.4 / h));
                // The note's own attack rises out of a dip of its own: it is left out.
                for (int j = std::max (from + near, i - back); j <= std::min (n - 1, i + ahead); ++j)
                {
                    if (std::abs (j - i) < near)
                        continue;
                    if (!voiced (j) || std::abs (pitch[(size_t)j] - notePitch) > 1.5)
                    {
                        if (j > i)
                            break;
                        continue;
                    }
                    if (levelDipBefore (j) >= dip - 2.0)
                    {
                        (j < i ? before : after) = true;
                        if (!bothSides || (before && after))
                            return true;
                        if (j < i)
                            j = i + near - 1; // the dips before are settled: on to those after
                    }
                }
                return false;
            }

            // Whether the level dips about as deep again soon after frame i, at the note's pitch: a
            // level that beats (two detuned layers of one voice, a fast flutter) rather than the
            // break before a note played again, whose new attack holds its level for a while.
            bool dipsAgainSoon (int i, double dip, double notePitch)
            {
                const int from = i + std::max (1, roundToInt (kBeatFromSec / h));
                const int to = std::min (n - 1, i + std::max (2, roundToInt (kBeatToSec / h)));
                for (int j = from; j <= to; ++j)
                {
                    if (!voiced (j) || std::abs (pitch[(size_t)j] - notePitch) > 1.0)
                        return false;
                    if (levelDipBefore (j) >= std::max (kBeatLeastDipDb, dip - kBeatShallowerDb))
                        return true;
                }
                return false;
            }

            // The start of the attack that an onset at frame j belongs to: the level is followed back
            // while it keeps falling (it was rising into the onset), up to 60 ms, so a slow attack's
            // note starts where the sound begins rather than where it rises fastest.
            double attackStartTime (int j) const
            {
                const int limit = std::max (0, j - std::max (1, roundToInt (0.06 / h)));
                int k = j;
                while (k > limit && ev.frames[(size_t)k - 1].blockDb < ev.frames[(size_t)k].blockDb - 1.0f)
                    --k;
                return startTime (k);
            }
            // Where a change of pitch at pitch frame s began. The pitch frames place it up to half a
            // long window late; a rise of level near it (the new note's own attack in a legato line)
            // says where the new note started, to the block.
            double changeTime (int s, double earliest) const
            {
                const int centreBlock = s + centreShift;
                const int from = std::max (0, centreBlock - roundToInt (halfFrame / h));
                const int to = std::min (n - 1, centreBlock + roundToInt (kChangeOnsetAfterSec / h));
                int best = -1;
                double strongest = kChangeOnsetShare * onsetThreshold;
                for (int j = from; j <= to; ++j)
                    if (ev.frames[(size_t)j].onsetStrength > strongest && startTime (j) > earliest)
                    {
                        best = j;
                        strongest = ev.frames[(size_t)j].onsetStrength;
                    }
                return best >= 0 ? std::max (earliest, attackStartTime (best)) : centreTime (s);
            }
            double startTime (int i) const { return frameStartTime (ev, i); }
            double centreTime (int i) const { return frameCentreTime (ev, i); }

            // Median of the stableRun frames from i when they are all voiced and agree within 0.5.
            bool isStablePitchRun (int i, double& med)
            {
                if (i + stableRun > n)
                    return false;
                scratch.clear();
                for (int j = i; j < i + stableRun; ++j)
                {
                    if (!voiced (j))
                        return false;
                    scratch.push_back (pitch[(size_t)j]);
                }
                med = median (scratch);
                for (int j = i; j < i + stableRun; ++j)
                    if (std::abs (pitch[(size_t)j] - med) > 0.5)
                        return false;
                return true;
            }

            // Step ratio and excursion of the pitch movement over frames a .. b-1.
            void measurePitchGlide (int a, int b, double& ratio, double& excursion)
            {
                int u = a;
                while (u < b && voiced (u))
                    ++u;
                int end = b;
                if (u < n && !voiced (u) && u > a + glideMargin)
                    end = std::min (b, u - glideMargin);

                std::vector<double> m ((size_t)std::max (0, end - a), -1.0);
                std::vector<char> has (m.size(), 0);
                for (int i = a; i < end; ++i)
                {
                    if (!voiced (i))
                        continue;
                    scratch.clear();
                    for (int j = std::max (a, i - glideRadius); j <= std::min (end - 1, i + glideRadius); ++j)
                        if (voiced (j))
                            scratch.push_back (pitch[(size_t)j]);
                    m[(size_t)(i - a)] = median (scratch);
                    has[(size_t)(i - a)] = 1;
                }
                double lo = 1e300, hi = -1e300, step = 0.0;
                for (size_t k = 0; k < m.size(); ++k)
                {
                    if (!has[k])
                        continue;
                    lo = std::min (lo, m[k]);
                    hi = std::max (hi, m[k]);
                    if (k >= (size_t)glideLag && has[k - (size_t)glideLag])
                        step = std::max (step, std::abs (m[k] - m[k - (size_t)glideLag]));
                }
                excursion = hi > lo ? hi - lo : 0.0;
                ratio = excursion <= 1e-6 ? 1.0 : step * (0.0107 / (glideLag * h)) / excursion;
            }

            double margin (int frame) const
            {
                const auto& f = ev.frames[(size_t)frame];
                if (f.shortWindowUsed && ev.shortFrameSize > 0)
                    return 0.6 * ev.shortFrameSize / ev.sampleRate;
                return halfFrame;
            }

            void emitExtractedNote (int a, int b, double t0, double t1, bool startFixed, bool endFixed)
            {
                if (isCancelled (cancel))
                {
                    sawCancel = true;
                    return;
                }
                if (b <= a)
                    return;
                const double minLen = opt.minNoteMs / 1000.0;

                // Edges from the signal level: where the block level stays within 12 dB of the note's median.
                if (!(startFixed && endFixed))
                {
                    scratch.clear();
                    for (int i = a; i < b; ++i)
                        if (voiced (i) && i + centreShift >= 0 && i + centreShift < n)
                            scratch.push_back (ev.frames[(size_t)(i + centreShift)].blockDb);
                    if (!scratch.empty())
                    {
                        const double floorDb = median (scratch) - 12.0;
                        const int a2 = std::clamp (a + centreShift, 0, n);
                        const int b2 = std::clamp (b + centreShift, 0, n);
                        const int w = std::max (1, roundToInt (halfFrame / h));
                        auto level = [&] (int k) { return (double)ev.frames[(size_t)k].blockDb; };
                        if (!endFixed && a2 < n)
                        {
                            int k = a2;
                            for (int j = std::min (b2 + w, n) - 1; j >= a2; --j)
                                if (level (j) >= floorDb)
                                {
                                    k = j;
                                    break;
                                }
                            if (startTime (k) + h > t0 + 0.01)
                                t1 = std::min (t1, std::max (t0 + minLen, startTime (k) + h));
                        }
                        if (!startFixed && a2 < n)
                        {
                            int j = a2;
                            const int stop = std::max (a2 - w, 0);
                            while (j > stop && level (j - 1) >= floorDb)
                                --j;
                            // A start taken from the first steady pitch frame (no onset found) lies
                            // late by up to half a window: the level shows where the sound began.
                            const bool fromPitchOnly = t0 >= centreTime (a) - 1e-9;
                            // An onset's start stands when the level climbs from it to the
                            // note's body within a slow attack's time (a bow or a breath).
                            const int k0 = std::clamp (roundToInt ((t0 - startTime (0)) / h), 0, n - 1);
                            const bool inAttack = !fromPitchOnly && j > k0 && (j - k0) * h <= 0.06
                                                  && level (j) - level (k0) >= 6.0;
                            if (startTime (j) < t1 - 0.01 && !inAttack)
                                t0 = fromPitchOnly ? std::min (t0, startTime (j)) : std::max (t0, startTime (j));
                        }
                    }
                }

                t0 = std::max (t0, 0.0);
                t1 = std::min (t1, duration);
                if (t1 - t0 < minLen)
                    return;

                // The pitch frames centred inside the note's span: a note cut at a level onset has
                // its frame indices at the onset's block, and a pitch frame centred there lies a
                // half window later, in the next note.
                const int fa = std::clamp ((int)std::ceil ((t0 - centreTime (0)) / h - 1e-9), 0, n);
                const int fb = std::clamp ((int)std::floor ((t1 - centreTime (0)) / h + 1e-9) + 1, fa, n);
                std::vector<int> usable;
                for (int i = fa; i < fb; ++i)
                {
                    if (!voiced (i))
                        continue;
                    const double c = centreTime (i);
                    if (startFixed && c < t0 + margin (i))
                        continue;
                    if (endFixed && c > t1 - margin (i))
                        continue;
                    usable.push_back (i);
                }
                if (usable.empty())
                    for (int i = fa; i < fb; ++i)
                        if (voiced (i))
                            usable.push_back (i);
                if (usable.empty())
                    for (int i = a; i < b; ++i)
                        if (voiced (i))
                            usable.push_back (i);
                if (usable.empty())
                    return;

                ExtractedNote note;
                const size_t headCount = std::min (usable.size(), (size_t)std::max (3, roundToInt (0.05 / h)));
                scratch.clear();
                for (size_t k = 0; k < headCount; ++k)
                    scratch.push_back (pitch[(size_t)usable[k]]);
                const double headMedian = median (scratch);
                note.midiNote = roundToInt (headMedian);
                note.centsOffset = (headMedian - note.midiNote) * 100.0;

                const double span = std::max (t1 - t0, 1e-6);
                scratch.clear();
                for (int i : usable)
                {
                    const double rel = (centreTime (i) - t0) / span;
                    if (rel >= 0.2 && rel <= 0.8)
                        scratch.push_back (pitch[(size_t)i]);
                }
                if (!scratch.empty())
                    note.centsOffset = (median (scratch) - note.midiNote) * 100.0;
                // A head read a semitone or more away from the body (an octave slip, the note
                // before still sounding) names another note, not a scoop into this one: the key
                // follows the body. A straight note takes the key alone.
                if (std::abs (note.centsOffset) >= kKeyFollowsBodyCents)
                {
                    const double body = note.midiNote + note.centsOffset / 100.0;
                    note.midiNote = roundToInt (body);
                    note.centsOffset = (body - note.midiNote) * 100.0;
                }

                std::vector<ExtractedPitchPoint> points;
                points.reserve (usable.size() + 2);
                double claritySum = 0.0;
                for (int i : usable)
                {
                    const double clarity = ev.frames[(size_t)i].clarity;
                    points.push_back ({std::clamp ((centreTime (i) - t0) / span, 0.0, 1.0),
                                       (pitch[(size_t)i] - note.midiNote) * 100.0, clarity});
                    claritySum += clarity;
                }
                note.confidence = points.empty() ? 0.0 : claritySum / (double)points.size();
                std::stable_sort (points.begin(), points.end(),
                                  [] (const auto& x, const auto& y) { return x.t < y.t; });
                if (points.front().t > 0.0)
                {
                    auto first = points.front();
                    first.t = 0.0;
                    points.insert (points.begin(), first);
                }
                if (points.back().t < 1.0)
                {
                    auto last = points.back();
                    last.t = 1.0;
                    points.push_back (last);
                }

                if (!simplifyCurve (points, note.pitchCurve))
                {
                    sawCancel = true;
                    return;
                }

                double peak = -120.0;
                const int attackEnd = std::min (a + std::max (2, roundToInt (0.06 / h)), b);
                for (int i = a; i < attackEnd; ++i)
                    peak = std::max (peak, (double)ev.frames[(size_t)i].frameDb);
                note.velocity = velocityForPeakDb (peak);
                double loudest = peak;
                for (int i = attackEnd; i < b; ++i)
                    loudest = std::max (loudest, (double)ev.frames[(size_t)i].frameDb);

                note.startBeat = t0 * tempo / 60.0 + startBeat;
                note.lengthBeats = std::max (span * tempo / 60.0, 0.001);
                notes.push_back (std::move (note));
                facts.push_back ({t0, t1, headMedian, peak, loudest, noteHadOnset});
                facts.back().weakStart = noteWeakStart;
                facts.back().startDipDb = noteStartDip;
            }

            // Keeps the points that stand more than 4 cents off the line through their kept neighbours.
            bool simplifyCurve (const std::vector<ExtractedPitchPoint>& points, std::vector<ExtractedPitchPoint>& out)
            {
                std::vector<char> keep (points.size(), 0);
                keep.front() = keep.back() = 1;
                std::vector<std::pair<size_t, size_t>> stack{{0, points.size() - 1}};
                size_t segments = 0;
                while (!stack.empty())
                {
                    if (++segments % 256 == 0 && isCancelled (cancel))
                        return false;
                    const auto [lo, hi] = stack.back();
                    stack.pop_back();
                    if (hi <= lo + 1)
                        continue;
                    const auto& p0 = points[lo];
                    const auto& p1 = points[hi];
                    const double extent = std::max (p1.t - p0.t, 1e-9);
                    double worst = -1.0;
                    size_t worstAt = lo;
                    for (size_t k = lo + 1; k < hi; ++k)
                    {
                        const double line = p0.cents + (p1.cents - p0.cents) * (points[k].t - p0.t) / extent;
                        const double dist = std::abs (points[k].cents - line);
                        if (dist > worst)
                        {
                            worst = dist;
                            worstAt = k;
                        }
                    }
                    if (worst > 4.0)
                    {
                        keep[worstAt] = 1;
                        stack.push_back ({worstAt, hi});
                        stack.push_back ({lo, worstAt});
                    }
                }
                out.clear();
                for (size_t k = 0; k < points.size(); ++k)
                    if (keep[k])
                        out.push_back (points[k]);
                return true;
            }

            std::vector<ExtractedNote> run()
            {
                pitch = decodePitchTrack (ev, cancel);
                if (isCancelled (cancel))
                    return {};

                bool inNote = false, pending = false, splitFlag = false;
                int noteStart = 0, anchor = 0, devStart = 0, unvoicedRun = 0;
                double noteStartTime = 0.0, notePitch = 0.0;
                const double minNoteSec = opt.minNoteMs / 1000.0;
                // A slow attack (a choir, a bowed string) reaches a steady pitch well after its onset:
                // the onset is looked for up to 300 ms back, but never before the last note ended.
                const int lookBack = std::max (20, roundToInt (std::max (2.0 * halfFrame + 0.03, 0.3) / h));
                int lastNoteEnd = 0;
                auto startFixedNow = [&] { return splitFlag || anchor != noteStart; };

                for (int i = 0; i < n; ++i)
                {
                    if (i % 256 == 0 && isCancelled (cancel))
                        return {};
                    const bool isVoiced = voiced (i);

                    if (!inNote)
                    {
                        double med = 0.0;
                        if (isVoiced && isStablePitchRun (i, med))
                        {
                            inNote = true;
                            interiorRise = 0.0;
                            interiorFrom = i;
                            noteStart = anchor = devStart = i;
                            notePitch = med;
                            unvoicedRun = 0;
                            pending = splitFlag = false;
                            noteStartTime = centreTime (i);
                            noteHadOnset = noteWeakStart = false;
                            noteStartDip = 0.0;
                            // Onsets are placed at their block, pitch frames at their window's
                            // centre: an attack up to the first steady frame's centre is this note's.
                            const int lastOnset = std::min (n - 1, i + std::max (0, centreShift));
                            for (int j = std::max (i - lookBack, lastNoteEnd); j <= lastOnset; ++j)
                                if (ev.frames[(size_t)j].onsetStrength > onsetThreshold)
                                {
                                    noteStartTime = attackStartTime (j);
                                    noteHadOnset = true;
                                    anchor = std::max (anchor, j);
                                    break;
                                }
                        }
                        continue;
                    }

                    double o = ev.frames[(size_t)i].onsetStrength;
                    bool earlyOnset = false;
                    if (o > onsetThreshold && anchor == noteStart && !splitFlag &&
                        startTime (i) - noteStartTime <= halfFrame + 0.02 &&
                        noteStartTime >= centreTime (noteStart) - 1e-9)
                    {
                        noteStartTime = attackStartTime (i);
                        anchor = i;
                        earlyOnset = true;
                        noteHadOnset = true;
                        noteWeakStart = false;
                        noteStartDip = 0.0;
                        if (!isVoiced)
                            continue;
                    }

                    if (!isVoiced)
                    {
                        ++unvoicedRun;
                        if (unvoicedRun >= gapFrames)
                        {
                            const int gapStart = i - unvoicedRun + 1;
                            emitExtractedNote (noteStart, gapStart, noteStartTime, centreTime (gapStart),
                                               startFixedNow(), false);
                            inNote = false;
                            lastNoteEnd = gapStart;
                            unvoicedRun = 0;
                            pending = false;
                        }
                        continue;
                    }

                    unvoicedRun = 0;

                    // A note played again at the same pitch: a smaller rise counts when the level has
                    // just dipped well below where it held (the breath or bow change between them).
                    bool reattack = false;
                    if (o > 0.4 * onsetThreshold)
                    {
                        const double dip = levelDipBefore (i);
                        // A deep dip is a break between notes; a moderate one may be the vibrato's
                        // swing, unless the attack after it is nearly an onset of its own.
                        reattack = dip >= 10.0
                                   || (dip >= 6.0
                                       && ((o >= 0.85 * onsetThreshold && o >= 1.5 * interiorRise) || !tremoloDipNear (i, noteStart, dip, notePitch)));
                    }
                    // A note whose sound holds still (a piano's decay, a steady reed) shows no rises
                    // of its own: a modest one that towers over them is the note struck again.
                    const int attackFrames = std::max (1, roundToInt (0.06 / h));
                    const bool quietNote = i - std::max (anchor + attackFrames, interiorFrom) >= roundToInt (0.3 / h);
                    if (quietNote && o >= 0.6 * onsetThreshold && o >= 3.0 * std::max (interiorRise, 0.1))
                        reattack = true;
                    // A held voice's tremolo rises as steeply as a soft attack: a rise at the note's
                    // own pitch that is no stronger than a swell, out of a shallow dip, among dips
                    // about as deep around it, is the level swinging, not the note played again.
                    if (o > onsetThreshold && !reattack && o < kSwellOnsetCeiling * onsetThreshold
                        && std::abs (pitch[(size_t)i] - notePitch) <= 0.5)
                    {
                        const double dip = levelDipBefore (i);
                        if (dip < kSwellDipCeilingDb && tremoloDipNear (i, noteStart, std::max (dip, kSwellLeastDipDb), notePitch, true))
                            o = 0.0;
                    }
                    // A rise at the note's pitch out of a deep dip, with another dip about as deep
                    // close after it, is the level beating, not the note played again.
                    if ((o > onsetThreshold || reattack) && std::abs (pitch[(size_t)i] - notePitch) <= 0.5)
                    {
                        const double dip = levelDipBefore (i);
                        if (dip >= kBeatLeastDipDb && dipsAgainSoon (i, dip, notePitch))
                        {
                            o = 0.0;
                            reattack = false;
                        }
                    }
                    if (!earlyOnset && (o > onsetThreshold || reattack) && (i - anchor) * h >= minNoteSec)
                    {
                        interiorRise = 0.0;
                        interiorFrom = i;
                        emitExtractedNote (noteStart, i, noteStartTime, startTime (i), startFixedNow(), true);
                        noteStart = anchor = devStart = i;
                        noteStartTime = startTime (i);
                        splitFlag = true;
                        noteHadOnset = true;
                        noteWeakStart = o <= onsetThreshold;
                        noteStartDip = levelDipBefore (i);
                        pending = false;
                        double med = 0.0;
                        if (i + stableRun <= n && allVoiced (i, i + stableRun))
                            med = medianOf (i, i + stableRun);
                        else
                            med = pitch[(size_t)i];
                        notePitch = med;
                        continue;
                    }

                    if (i - anchor > attackFrames)
                        interiorRise = std::max (interiorRise, o);

                    if (!pending)
                    {
                        // Deviations count from the note's running centre (the median of its last
                        // 200 ms), so a vibrato that began off centre does not read as a new note.
                        // The centre moves only while it holds still (the 200 ms before agree): a
                        // glide keeps the pitch it left from.
                        const int centreSpan = std::max (stableRun, roundToInt (0.2 / h));
                        if (i - noteStart >= 2 * centreSpan)
                        {
                            double recent = 0.0, before = 0.0;
                            if (voicedMedian (i - centreSpan, i, recent) && voicedMedian (i - 2 * centreSpan, i - centreSpan, before)
                                && std::abs (recent - before) < 0.35)
                                notePitch = recent;
                        }
                        if (std::abs (pitch[(size_t)i] - notePitch) > 0.5)
                        {
                            pending = true;
                            devStart = i;
                        }
                        continue;
                    }

                    // A deviation is pending: decide once the new pitch has settled.
                    if (i + newRun > n || !allVoiced (i, i + newRun))
                        continue;
                    const double m = medianOf (i, i + newRun);
                    bool agree = true;
                    for (int j = i; j < i + newRun && agree; ++j)
                        agree = std::abs (pitch[(size_t)j] - m) <= 0.5;
                    if (!agree || std::abs (pitch[(size_t)(i + newRun - 1)] - pitch[(size_t)i]) > 0.25)
                        continue;
                    if (!allVoiced (i, std::min (i + newRun + settleTail, n)))
                        continue;
                    // Within a wide vibrato's reach a new note must hold its pitch for a while: the
                    // vibrato only passes through its turning points.
                    if (std::abs (m - notePitch) < 1.5)
                    {
                        const int steady = std::max (newRun, roundToInt (0.06 / h));
                        bool held = i + steady <= n;
                        for (int j = i; j < i + steady && held; ++j)
                            held = voiced (j) && std::abs (pitch[(size_t)j] - m) <= 0.3;
                        if (!held)
                        {
                            pending = false;
                            continue;
                        }
                    }

                    // A return to the note's pitch marks vibrato or an ornament, not a new note, unless
                    // the new pitch lies further off than vibrato goes. Only an unvoiced run long
                    // enough to end the note is a gap; a short break between legato notes is not.
                    bool returns = false, gap = false;
                    const bool beyondVibrato = std::abs (m - notePitch) >= 1.5;
                    const int aheadEnd = std::min (i + lookAhead, n);
                    int silent = 0;
                    for (int j = i; j < aheadEnd; ++j)
                    {
                        if (!voiced (j))
                        {
                            if (++silent >= gapFrames)
                            {
                                gap = true;
                                break;
                            }
                            continue;
                        }
                        silent = 0;
                        if (!beyondVibrato && std::abs (pitch[(size_t)j] - notePitch) <= 0.25)
                        {
                            returns = true;
                            break;
                        }
                    }
                    if (i + lookAhead >= n)
                        gap = true;

                    double ratio = 1.0, excursion = 0.0;
                    const int glideFrom = i <= lookAhead ? noteStart : std::max (noteStart, i - lookAhead);
                    measurePitchGlide (glideFrom, aheadEnd, ratio, excursion);

                    const bool change = (!returns && !gap) || excursion / 2.0 > glideLimit || ratio >= 0.45;
                    if (change)
                    {
                        const int d = i - devStart;
                        if (std::abs (m - notePitch) <= 0.5)
                        {
                            if (d > splitWindow)
                                notePitch = m;
                        }
                        else if (d <= splitWindow && noteHadOnset && centreTime (devStart + d / 2) - noteStartTime <= 0.07)
                        {
                            // The pitch settling right after an onset (a bow's or a lip's scoop) is
                            // the attack of the note that follows it: the note keeps its onset.
                            noteStart = devStart = devStart + d / 2;
                            notePitch = m;
                        }
                        else if (d <= splitWindow)
                        {
                            const int s = devStart + d / 2;
                            const double at = changeTime (s, noteStartTime + minNoteSec);
                            emitExtractedNote (noteStart, s, noteStartTime, at, startFixedNow(), true);
                            noteStart = anchor = devStart = s;
                            noteStartTime = at;
                            notePitch = m;
                            splitFlag = true;
                            noteHadOnset = noteWeakStart = false;
                            noteStartDip = 0.0;
                        }
                        else
                        {
                            notePitch = m;
                        }
                    }
                    pending = false;
                }

                if (inNote)
                    emitExtractedNote (noteStart, n - unvoicedRun, noteStartTime, centreTime (n - unvoicedRun),
                                       startFixedNow(), false);

                if (sawCancel || isCancelled (cancel))
                    return {};
                // The quietest level between each note and the one before it.
                auto blockAt = [&] (double t) { return std::clamp (roundToInt ((t - startTime (0)) / h), 0, n - 1); };
                for (size_t k = 1; k < facts.size(); ++k)
                {
                    const int from = blockAt (facts[k - 1].end), to = std::max (from, blockAt (facts[k].start));
                    double quietest = 1e9;
                    for (int j = from; j <= to; ++j)
                        quietest = std::min (quietest, smoothedDb (j));
                    facts[k].leadInDb = quietest;
                }
                joinNoteFragments (notes, facts, tempo, startBeat);
                splitNotesAtAttackReplays (notes, facts, ev, pitch, tempo, startBeat);
                splitNotesAtPitchSteps (notes, facts, ev, pitch, tempo, startBeat, opt.minNoteMs / 1000.0);
                endNotesAtTheirRelease();
                return std::move (notes);
            }

            // A note that sounds on into the next note's onset may have been released before it (a
            // short rest bridged by the release's ring): it ends where its level first falls away
            // from the level it held.
            void endNotesAtTheirRelease()
            {
                const double secondsPerBeat = 60.0 / tempo;
                auto blockAt = [&] (double t) { return std::clamp (roundToInt ((t - startTime (0)) / h), 0, n); };
                for (size_t k = 0; k + 1 < notes.size(); ++k)
                {
                    const double t0 = (notes[k].startBeat - startBeat) * secondsPerBeat;
                    const double t1 = (notes[k].startBeat + notes[k].lengthBeats - startBeat) * secondsPerBeat;
                    const double next = (notes[k + 1].startBeat - startBeat) * secondsPerBeat;
                    if (next - t1 > kReleaseTouchSec)
                        continue;
                    const int from = blockAt (t0), to = blockAt (t1);
                    if (to - from < 3)
                        continue;
                    scratch.clear();
                    for (int j = from; j < to; ++j)
                        scratch.push_back (ev.frames[(size_t)j].blockDb);
                    const double floorDb = median (scratch) - kReleaseDropDb;
                    int last = -1;
                    for (int j = to - 1; j >= from && last < 0; --j)
                        if (ev.frames[(size_t)j].blockDb >= floorDb)
                            last = j;
                    const double end = last < 0 ? t1 : startTime (last) + h;
                    if (end < t1 - kReleaseBeforeOnsetSec && end > t0 + opt.minNoteMs / 1000.0)
                        notes[k] = splitExtractedNote (notes[k], end / secondsPerBeat + startBeat).first;
                }
            }

            // The median pitch of the voiced frames in [from, to); false when fewer than half are.
            bool voicedMedian (int from, int to, double& result)
            {
                scratch.clear();
                for (int j = from; j < to; ++j)
                    if (voiced (j))
                        scratch.push_back (pitch[(size_t)j]);
                if ((int)scratch.size() * 2 <= to - from)
                    return false;
                result = median (scratch);
                return true;
            }

            bool allVoiced (int from, int to) const
            {
                for (int j = from; j < to; ++j)
                    if (!voiced (j))
                        return false;
                return true;
            }

            double medianOf (int from, int to)
            {
                scratch.assign (pitch.begin() + from, pitch.begin() + to);
                return median (scratch);
            }
        };
    } // namespace

    double frameStartTime (const PitchEvidence& ev, int64_t i) noexcept
    {
        if (!(ev.sampleRate > 0.0))
            return 0.0;
        return (double)(ev.startOffset + (int64_t)ev.hop * i + ev.firstFrameSample) / ev.sampleRate;
    }

    double frameCentreTime (const PitchEvidence& ev, int64_t i) noexcept
    {
        if (!(ev.sampleRate > 0.0))
            return 0.0;
        return (double)(ev.centreOffset + (int64_t)ev.hop * i + ev.firstFrameSample) / ev.sampleRate;
    }

    int velocityForPeakDb (double peakDb) noexcept
    {
        const double p = std::clamp (peakDb, -40.0, -6.0);
        return std::clamp ((int)std::lround ((p + 40.0) / 34.0 * 87.0 + 40.0), 1, 127);
    }

    std::vector<ExtractedNote> segmentNotes (const PitchEvidence& evidence, const SegmentOptions& options,
                                             double tempoBpm, double startBeat, const std::atomic<bool>* cancel)
    {
        if (evidence.frames.empty() || !(evidence.sampleRate > 0.0) || evidence.hop < 1 ||
            (double)evidence.hop / evidence.sampleRate > 0.012000001)
            return {};
        Segmenter s (evidence, options, cancel, tempoBpm, startBeat);
        return s.run();
    }
} // namespace quillotone::extract
