#include "extraction/VibratoSwings.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"
#include "extraction/NoteSegmenter.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Pieces this close (seconds from one's end to the next's start) follow one another: a
        // deep swing can lose the pitch for a moment at its crest. Wider takes in keys let go and
        // played again; narrower leaves more crests in pieces.
        constexpr double kLongestGapSec = 0.17;
        constexpr double kMostOverlapSec = 0.01;
        // A piece read this near (semitones) the chain's first, or as near a fourth under it, is
        // one more piece of the swing: a vibrato reaches about a semitone each way, and a voice
        // that layers each key over the fourth under it is read at the lower tone now and then.
        constexpr double kNearSemitones = 2.0;
        constexpr double kLayeredUnder = 5.0;
        // The frame pitch is read every kHopSec from Hann frames of 2^kOrder samples (about 43 ms
        // at 48 kHz, short against a swing), as the strongest bin within kSpan semitones of the
        // key's partial followed: the lowest harmonic at kLowestFollowedHz or over, where a
        // semitone spans a few bins and a trill's two keys stay apart rather than blur into a
        // glide. A wider span takes in a neighbouring key's partial.
        constexpr double kHopSec = 0.01;
        constexpr int kOrder = 11;
        constexpr double kSpan = 1.6;
        constexpr double kLowestFollowedHz = 1000.0;
        // Keeps a silent bin's log finite.
        constexpr double kMagnitudeFloor = 1e-9;
        // Frames this many either side smooth each frame's read (their median).
        constexpr size_t kSmoothFrames = 2;
        // At least this share of the frames of the run, and of each piece, find the partial near
        // the key: a piece without it is another key, and a gap without it a key let go.
        constexpr double kLeastFoundShare = 0.7;
        // The swing crosses its centre once it has left it by this share of its depth on the
        // other side: a smaller share counts a plateau's jitter as swings.
        constexpr double kCrossingShare = 0.25;
        // The swing's own centre is the frames' mean this long (seconds) either side, and it is
        // crossed once the pitch has left it by kLocalCrossing semitones on the other side.
        constexpr double kLocalSec = 0.2;
        constexpr double kLocalCrossing = 0.1;
        // A piece this long (seconds) spans a whole swing: its frames' mean lies within
        // kWholeSwingOffCentre semitones of the run's centre, where a shorter one (a crest) lies
        // within kCrestShareOfDepth of the run's depth. Wider takes in a neighbouring key held
        // legato after the swing.
        constexpr double kWholeSwingSec = 0.3;
        constexpr double kWholeSwingOffCentre = 0.3;
        constexpr double kCrestShareOfDepth = 0.9;
        // Every piece is read within this many semitones of the swing's centre (or of a fourth
        // under it): a run's notes step further.
        constexpr double kMostReadOffCentre = 1.0;
        // The pieces' reads swing too, spanning this many semitones at least: a key played again
        // in pieces reads one pitch each time. And so many pieces at least: two are as often a
        // step and the key after it.
        constexpr double kLeastReadSpread = 0.4;
        constexpr size_t kLeastPieces = 3;
        // The centre of the run's first half and that of its second half differ by at most this
        // (semitones).
        constexpr double kMostCentreDrift = 0.15;
        // The depth is this quantile of the frames' distance from the centre.
        constexpr double kDepthQuantile = 0.9;
        // No stretch of a piece this long (seconds) passes without a crossing, and no half swing
        // of the run is longer: a key held steady goes longer without one. Longer takes in a held
        // key a semitone from the swing; shorter leaves slow swings in pieces.
        constexpr double kLongestHalfSwingSec = 0.3;
        // A swing of this many crossings at least, each half swing kShortestHalfSwingSec or
        // longer, and kLongestPaceSec on the mean: a vibrato's pace. Fewer takes in a single turn
        // of a run; more leaves short held notes in pieces.
        constexpr int kLeastCrossings = 4;
        constexpr double kShortestHalfSwingSec = 0.05;
        constexpr double kLongestPaceSec = 0.25;
        // The half swings keep one pace: their spread (standard deviation over mean) at most this.
        // A run's notes, and a trill's uneven hand, spread wider.
        constexpr double kMostPaceSpread = 0.4;
        // The swing's depth (semitones): shallower pieces were not cut by it; deeper is a leap.
        constexpr double kLeastDepth = 0.25;
        constexpr double kMostDepth = 0.8;
        // At least this share of the frames lie within half the depth of the centre: a glide
        // passes through it (a sine spends a third of its time there), where a trill rests on its
        // two keys and jumps between them. Lower takes in trills; higher leaves squarer swings in
        // pieces.
        constexpr double kLeastMiddleShare = 0.2;

        struct Frame
        {
            double t = 0.0, midi = 0.0;
            bool found = false;
        };

        double quantile (std::vector<double> v, double q)
        {
            if (v.empty())
                return 0.0;
            const auto i = (size_t)std::clamp ((double)(v.size() - 1) * q, 0.0, (double)(v.size() - 1));
            std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t)i, v.end());
            return v[i];
        }

        // The moments the pitch crosses the centre it swings about (centreAt (i) for frame i),
        // leaving it by `hysteresis` on each side.
        template <typename CentreAt>
        std::vector<double> crossingsOf (const std::vector<Frame>& frames, CentreAt&& centreAt, double hysteresis)
        {
            std::vector<double> at;
            int side = 0;
            double lastT = 0.0, lastD = 0.0, lastZero = 0.0;
            bool any = false;
            for (size_t i = 0; i < frames.size(); ++i)
            {
                const auto& f = frames[i];
                if (!f.found)
                    continue;
                const double d = f.midi - centreAt (i);
                if (any && (d >= 0.0) != (lastD >= 0.0))
                    lastZero = lastT + (f.t - lastT) * lastD / (lastD - d);
                const int now = d > hysteresis ? 1 : d < -hysteresis ? -1 : 0;
                if (now != 0 && now != side)
                {
                    if (side != 0)
                        at.push_back (lastZero);
                    side = now;
                }
                lastT = f.t;
                lastD = d;
                any = true;
            }
            return at;
        }

        // The crossings of the frames about their mean over kLocalSec either side: a swing's own
        // centre, which a neighbouring key's frames leave by a step.
        std::vector<double> localCrossingsOf (const std::vector<Frame>& frames)
        {
            std::vector<double> centre (frames.size(), 0.0);
            for (size_t i = 0; i < frames.size(); ++i)
            {
                double sum = 0.0;
                int n = 0;
                for (const auto& f : frames)
                    if (f.found && std::abs (f.t - frames[i].t) <= kLocalSec)
                    {
                        sum += f.midi;
                        ++n;
                    }
                centre[i] = n > 0 ? sum / n : frames[i].midi;
            }
            return crossingsOf (frames, [&] (size_t i) { return centre[i]; }, kLocalCrossing);
        }

        struct Swing
        {
            double centre = 0.0, depth = 0.0, middleShare = 0.0, foundShare = 0.0;
            std::vector<double> crossings;
        };

        Swing swingOf (const std::vector<Frame>& frames, double from, double to)
        {
            Swing s;
            std::vector<double> pitches;
            int all = 0;
            for (const auto& f : frames)
                if (f.t >= from && f.t <= to)
                {
                    ++all;
                    if (f.found)
                        pitches.push_back (f.midi);
                }
            if (pitches.empty() || all == 0)
                return s;
            s.foundShare = (double)pitches.size() / all;
            double sum = 0.0;
            for (double p : pitches)
                sum += p;
            s.centre = sum / (double)pitches.size();
            std::vector<double> away;
            for (double p : pitches)
                away.push_back (std::abs (p - s.centre));
            s.depth = quantile (away, kDepthQuantile);
            int middle = 0;
            for (double a : away)
                middle += a < 0.5 * s.depth;
            s.middleShare = (double)middle / (double)away.size();
            std::vector<Frame> inside;
            for (const auto& f : frames)
                if (f.t >= from && f.t <= to)
                    inside.push_back (f);
            s.crossings = crossingsOf (inside, [&] (size_t) { return s.centre; }, kCrossingShare * s.depth);
            return s;
        }

        // Whether no stretch of [from, to] longer than kLongestHalfSwingSec passes without a
        // crossing, the chain's own ends counting as crossings.
        bool swingsThrough (const std::vector<double>& points, double from, double to)
        {
            for (size_t i = 1; i < points.size(); ++i)
                if (std::min (points[i], to) - std::max (points[i - 1], from) > kLongestHalfSwingSec)
                    return false;
            return true;
        }

        bool keepsAVibratosPace (const Swing& s)
        {
            if (s.foundShare < kLeastFoundShare || s.depth < kLeastDepth || s.depth > kMostDepth ||
                s.middleShare < kLeastMiddleShare || (int)s.crossings.size() < kLeastCrossings)
                return false;
            std::vector<double> halves;
            for (size_t i = 1; i < s.crossings.size(); ++i)
                halves.push_back (s.crossings[i] - s.crossings[i - 1]);
            double sum = 0.0, squares = 0.0;
            for (double h : halves)
            {
                if (h < kShortestHalfSwingSec || h > kLongestHalfSwingSec)
                    return false;
                sum += h;
                squares += h * h;
            }
            const double mean = sum / (double)halves.size();
            const double spread = std::sqrt (std::max (0.0, squares / (double)halves.size() - mean * mean)) / mean;
            return mean <= kLongestPaceSec && spread <= kMostPaceSpread;
        }
    } // namespace

    void joinPiecesOfAHeldNotesVibratoSwing (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        HannFrames spectra = hannFrames (kOrder, sampleRate);
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        size_t k = 0;
        while (k < notes.size())
        {
            const double first = pitchOf (notes[k]);
            auto near = [&] (double p) { return std::abs (p - first) <= kNearSemitones; };
            size_t j = k;
            while (j + 1 < notes.size())
            {
                const double gap = clock.startOf (notes[j + 1]) - clock.endOf (notes[j]);
                const double p = pitchOf (notes[j + 1]);
                if (gap < -kMostOverlapSec || gap > kLongestGapSec ||
                    !(near (p) || std::abs (p - (first - kLayeredUnder)) <= kNearSemitones))
                    break;
                ++j;
            }
            if (j == k)
            {
                kept.push_back (std::move (notes[k++]));
                continue;
            }
            double weighted = 0.0, weights = 0.0;
            for (size_t i = k; i <= j; ++i)
                if (near (pitchOf (notes[i])))
                {
                    weighted += pitchOf (notes[i]) * clock.lengthOf (notes[i]);
                    weights += clock.lengthOf (notes[i]);
                }
            const int key = (int)std::lround (weights > 0.0 ? weighted / weights : first);
            const double from = clock.startOf (notes[k]), to = clock.endOf (notes[j]);
            // The partial followed: the key's fundamental, or the lowest harmonic of it high enough
            // for the bins to part a swing's cents.
            const double keyHz = hzOfMidi ((double)key);
            const int harmonic = std::max (1, (int)std::ceil (kLowestFollowedHz / keyHz));
            const int lo = (int)std::floor (harmonic * hzOfMidi (key - kSpan) / spectra.binHz);
            const int hi = (int)std::ceil (harmonic * hzOfMidi (key + kSpan) / spectra.binHz);
            std::vector<Frame> frames;
            for (double t = from; t <= to; t += kHopSec)
            {
                Frame f;
                f.t = t;
                spectra.spectrum.transform (spectra.window, samples, count,
                                            (int64_t)std::llround (t * sampleRate) - spectra.size / 2);
                int best = lo;
                float top = -1.0f;
                for (int b = lo; b <= hi && b < spectra.size / 2; ++b)
                    if (const float m = spectra.spectrum.magnitude (b); m > top)
                    {
                        top = m;
                        best = b;
                    }
                if (best > lo && best < hi && top > 0.0f)
                {
                    const double l = std::log (spectra.spectrum.magnitude (best - 1) + kMagnitudeFloor);
                    const double c = std::log (top + kMagnitudeFloor);
                    const double r = std::log (spectra.spectrum.magnitude (best + 1) + kMagnitudeFloor);
                    const double bend = l - 2.0 * c + r;
                    const double offset = bend < 0.0 ? std::clamp (0.5 * (l - r) / bend, -0.5, 0.5) : 0.0;
                    f.midi = midiOfHz ((best + offset) * spectra.binHz / harmonic);
                    f.found = std::isfinite (f.midi) && std::abs (f.midi - key) < kSpan;
                }
                frames.push_back (f);
            }
            // A lone frame thrown off by a piece's cut (its level's dip, the layer's beat) is read
            // as its neighbours' median.
            {
                const auto read = frames;
                for (size_t i = 0; i < frames.size(); ++i)
                {
                    std::vector<double> near;
                    for (size_t m = i >= kSmoothFrames ? i - kSmoothFrames : 0;
                         m <= std::min (frames.size() - 1, i + kSmoothFrames); ++m)
                        if (read[m].found)
                            near.push_back (read[m].midi);
                    if (read[i].found && !near.empty())
                        frames[i].midi = quantile (near, 0.5);
                }
            }
            const auto crossings = localCrossingsOf (frames);
            std::vector<double> points {from};
            points.insert (points.end(), crossings.begin(), crossings.end());
            points.push_back (to);
            // Runs of pieces the swing goes through, each judged on its own frames.
            size_t i = k;
            while (i <= j)
            {
                size_t e = i;
                while (e <= j && swingsThrough (points, clock.startOf (notes[e]), clock.endOf (notes[e])))
                    ++e;
                // Each piece sits about the run's centre: one lasting a whole swing on it, a
                // shorter one (a crest) within the swing's depth of it.
                for (bool cut = true; cut && e > i + 1;)
                {
                    const auto run = swingOf (frames, clock.startOf (notes[i]), clock.endOf (notes[e - 1]));
                    cut = false;
                    for (size_t m = i; m < e && !cut; ++m)
                    {
                        const auto own = swingOf (frames, clock.startOf (notes[m]), clock.endOf (notes[m]));
                        const double most = clock.lengthOf (notes[m]) >= kWholeSwingSec
                                                ? kWholeSwingOffCentre
                                                : std::max (kWholeSwingOffCentre, kCrestShareOfDepth * run.depth);
                        const double off = std::abs (pitchOf (notes[m]) - run.centre);
                        const bool readOff =
                            off > kMostReadOffCentre && std::abs (off - kLayeredUnder) > kMostReadOffCentre;
                        if (own.foundShare < kLeastFoundShare || std::abs (own.centre - run.centre) > most || readOff)
                        {
                            e = std::max (m, i + 1);
                            cut = true;
                        }
                    }
                }
                if (e > i + 1)
                {
                    const auto run = swingOf (frames, clock.startOf (notes[i]), clock.endOf (notes[e - 1]));
                    bool joins = keepsAVibratosPace (run);
                    double lowest = 1e9, highest = -1e9;
                    for (size_t m = i; m < e; ++m)
                    {
                        const double off = std::abs (pitchOf (notes[m]) - run.centre);
                        if (off <= kMostReadOffCentre)
                        {
                            lowest = std::min (lowest, pitchOf (notes[m]));
                            highest = std::max (highest, pitchOf (notes[m]));
                        }
                    }
                    joins = joins && e - i >= kLeastPieces && highest - lowest >= kLeastReadSpread;
                    // A vibrato holds its centre; a run's steps carry it along.
                    const double middle = 0.5 * (clock.startOf (notes[i]) + clock.endOf (notes[e - 1]));
                    const auto early = swingOf (frames, clock.startOf (notes[i]), middle);
                    const auto late = swingOf (frames, middle, clock.endOf (notes[e - 1]));
                    joins = joins && std::abs (early.centre - late.centre) <= kMostCentreDrift;
                    if (joins)
                    {
                        // The centre over whole half swings, the run's ends cutting them short.
                        double sum = 0.0;
                        int n = 0;
                        for (const auto& f : frames)
                            if (f.found && f.t >= run.crossings.front() && f.t <= run.crossings.back())
                            {
                                sum += f.midi;
                                ++n;
                            }
                        const double centre = n > 0 ? sum / n : run.centre;
                        auto joined = std::move (notes[i]);
                        for (size_t m = i + 1; m < e; ++m)
                            joinExtractedNotes (joined, notes[m]);
                        const int midi = (int)std::lround (centre);
                        for (auto& p : joined.pitchCurve)
                            p.cents += (joined.midiNote - midi) * 100.0;
                        joined.midiNote = midi;
                        joined.centsOffset = (centre - midi) * 100.0;
                        kept.push_back (std::move (joined));
                        i = e;
                        continue;
                    }
                }
                if (e == i)
                    e = i + 1;
                for (size_t m = i; m < e; ++m)
                    kept.push_back (std::move (notes[m]));
                i = e;
            }
            k = j + 1;
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
