#include "extraction/AttackStartsOver.h"

#include "extraction/AttackReplay.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace quillotone::extract
{
    namespace
    {
        // 2^11-sample Hann frames every 5 ms: long enough to part the low partials of a bass voice.
        constexpr int kOrder = 11;
        constexpr double kHopSec = 0.005;
        constexpr int kMostPartials = 10;
        constexpr double kHighestPartialHz = 10000.0;
        // A partial's level is the strongest bin within this of its place: vibrato moves it there.
        constexpr double kPartialReachSemitones = 0.6;
        // Partials further under the note's strongest than this are noise and leakage.
        constexpr double kWeakPartialDb = 30.0;
        constexpr double kLowHz = 4000.0, kHighHz = 12000.0;
        // The attack's course compared: from 30 ms to 250 ms after its start (its first frames climb
        // out of the note before's release or out of silence, which a replay need not share).
        constexpr int kCourseFrom = 6, kCourseTo = 50;
        // A replay's course correlates with the first attack's in its frame-to-frame changes (the
        // partials rising and settling together) and in its shape about each partial's mean. Lower
        // takes the vibrato swells of held notes; higher misses replays under a long release.
        constexpr double kLeastChangeMatch = 0.5;
        constexpr double kLeastShapeMatch = 0.6;
        // A burst whose level climbs at least kDeepRiseDb out of its dip is a new attack plainly
        // sounding over the release, which beats against its first frames: its changes need match
        // only this far. Lower takes a held note's deeper tremolo troughs.
        constexpr double kDeepRiseDb = 4.0;
        constexpr double kDeepChangeMatch = 0.3;
        // ... where its climb stands kDeepOverUsualDb over the note's usual climb: the
        // kUsualRiseQuantile of the climbs out of the dips at every kUsualStep-th candidate frame
        // at least 0.2 s from it (a tremolo or a growl climbs as far at every swing; a held pad,
        // steady under its repeats, hardly climbs elsewhere). Lower takes more such swings.
        constexpr double kDeepOverUsualDb = 1.0;
        constexpr double kUsualRiseQuantile = 0.75;
        constexpr int kUsualStep = 5;
        // The dip it climbs out of: the lowest level from 50 ms before to 10 ms after the candidate;
        // the level climbs this far over it within 150 ms, and stood this far over it 40-200 ms before.
        constexpr int kDipFrom = 10, kDipTo = 3, kRiseTo = 30, kFallFrom = 40, kFallTo = 8;
        constexpr double kLeastRiseDb = 2.0;
        constexpr double kLeastFallDb = 3.0;
        // A bowed sample's slow attack under the release can leave the dip up to this many frames
        // after the new note's start (the two sounding together cancel for a while); such a dip
        // counts for a replay without a burst. Longer reaches further swells of a held note.
        constexpr int kLateDipTo = 20;
        // The high band climbs this far over its dip within 100 ms: a fresh bow, breath or sample
        // start. Without it looped samples' own swells pass (the strongest gate of the four).
        constexpr int kBandRiseTo = 20;
        constexpr double kLeastBandRiseDb = 6.0;
        // ... and is heard: further under the frame's whole level the band is window leakage and
        // rounding, which jumps with any swell of a pure tone.
        constexpr double kHeardUnderDb = 70.0;
        // Replays closer than this are one attack; the better matched is taken.
        constexpr double kLeastApartSec = 0.2;
        constexpr double kEarliestSec = 0.2;  // after the note's start
        constexpr double kLeastPartSec = 0.1; // either side of a cut
        // The part before a cut ends where its release has fallen this far under the level it held
        // before the dip (the key-up came before the new attack; the dip is the rest between).
        constexpr double kReleasedDb = 6.0;
        // Without a burst (a bowed string's sample restarting under its own release, whose high band
        // is still falling), the course must match less closely at the replay's first frames, where
        // the release still sounds over it, but the spectrum must stop running on: the release and
        // the new attack sound together, of their own phases, so the departure from what the last
        // frames predict climbs from the calm of the release and holds there. A vibrato or a swell
        // of one held sound bends its partials smoothly and departs little; a pure or thin tone's
        // swell departs as little as it rose, which the floor keeps from reading as a second voice.
        constexpr double kSoftChangeMatch = 0.4;
        constexpr double kSoftShapeMatch = 0.75;
        // The departure frames: 2^kDepartureOrder samples (about 21 ms), over kDepartureLowHz to
        // kDepartureHighHz, on the pass's own hop.
        constexpr int kDepartureOrder = 10;
        constexpr double kDepartureLowHz = 60.0, kDepartureHighHz = 6000.0;
        // The calm: the median departure from kCalmFrom to kCalmTo frames before the candidate; the
        // held departure: its median over the kHeldFrames after it, which must reach kHeldOverCalm
        // times the calm and kLeastHeldDeparture (0 where the spectrum runs on, about 1.4 for noise).
        // Lower ratios and floor take more soft replays and more swells of looped or detuned voices.
        constexpr int kCalmFrom = 30, kCalmTo = 8, kHeldFrames = 12;
        constexpr double kHeldOverCalm = 1.6;
        constexpr double kLeastHeldDeparture = 0.25;

        struct Frame
        {
            bool read = false, weighed = false;
            double wave = 0.0; // the whole level from the windowed samples: no transform needed
            double band = 0.0;
            double partials[kMostPartials]{};
        };

        double correlation (const std::vector<double>& x, const std::vector<double>& y)
        {
            const size_t n = x.size();
            if (n < 2 || y.size() != n)
                return 0.0;
            double mx = 0.0, my = 0.0;
            for (size_t k = 0; k < n; ++k)
            {
                mx += x[k];
                my += y[k];
            }
            mx /= (double)n;
            my /= (double)n;
            double sxy = 0.0, sxx = 0.0, syy = 0.0;
            for (size_t k = 0; k < n; ++k)
            {
                sxy += (x[k] - mx) * (y[k] - my);
                sxx += (x[k] - mx) * (x[k] - mx);
                syy += (y[k] - my) * (y[k] - my);
            }
            if (!(sxx > 1e-12) || !(syy > 1e-12))
                return 0.0;
            return sxy / std::sqrt (sxx * syy);
        }
    } // namespace

    void splitNotesWhereTheirAttackStartsOver (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                               double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const int bandLo = std::max (1, (int)std::ceil (kLowHz / binHz));
        const int bandHi = std::min (size / 2, (int)(kHighHz / binHz));
        const auto [hop, hopSec] = frameHopOf (kHopSec, sampleRate);
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        const int courseLength = kCourseTo - kCourseFrom;
        HalfSizeSpectrum departureSpectrum (kDepartureOrder);
        const auto departureWindow = windowedframes::hannWindow (1 << kDepartureOrder);
        const double departureBinHz = sampleRate / (double)(1 << kDepartureOrder);
        const int depLo = std::max (1, (int)std::ceil (kDepartureLowHz / departureBinHz));
        const int depHi = std::min ((1 << kDepartureOrder) / 2, (int)(kDepartureHighHz / departureBinHz));
        std::vector<std::vector<std::complex<float>>> departureBins;
        std::vector<double> departures;
        std::vector<char> departureRead;
        std::vector<double> departureScratch;

        std::vector<Frame> frames;
        std::vector<double> first, later;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        std::vector<size_t> cutParts, sameKeyParts;
        for (const auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = clock.endOf (note);
            if (t1 - t0 < kEarliestSec + leastPart)
            {
                out.push_back (note);
                continue;
            }
            const double f0 = hzOfMidi ((double)note.midiNote + note.centsOffset / 100.0);
            int partials = 0;
            int lo[kMostPartials]{}, hi[kMostPartials]{};
            for (int k = 1; k <= kMostPartials && k * f0 <= std::min (kHighestPartialHz, sampleRate / 2.0); ++k)
            {
                lo[partials] =
                    std::max (1, (int)std::floor (k * f0 * std::pow (2.0, -kPartialReachSemitones / 12.0) / binHz));
                hi[partials] = std::min (
                    size / 2, (int)std::ceil (k * f0 * std::pow (2.0, kPartialReachSemitones / 12.0) / binHz));
                ++partials;
            }
            if (partials == 0)
            {
                out.push_back (note);
                continue;
            }
            // Frame j is centred on the note's start + (j - origin) hops; read only where looked at.
            const int64_t startSample = std::llround (t0 * sampleRate);
            const int origin = kFallFrom;
            const int last = (int)std::ceil ((t1 - t0) / hopSec) + kCourseTo + 1;
            frames.assign ((size_t)(origin + last + 1), Frame{});
            auto frameAt = [&] (int j) -> const Frame&
            {
                auto& f = frames[(size_t)j];
                if (!f.read)
                {
                    f.read = true;
                    spectrum.transform (window, samples, count, startSample + (int64_t)(j - origin) * hop - size / 2);
                    double band = 0.0;
                    for (int k = bandLo; k <= bandHi; ++k)
                        band += std::norm (spectrum.bin (k));
                    f.band = 10.0 * std::log10 (band + 1e-20);
                    for (int q = 0; q < partials; ++q)
                    {
                        float m = 0.0f;
                        for (int k = lo[q]; k <= hi[q]; ++k)
                            m = std::max (m, spectrum.magnitude (k));
                        f.partials[q] = 20.0 * std::log10 ((double)m + 1e-12);
                    }
                }
                return f;
            };
            // The level gates read every frame: their level comes from the windowed samples' power,
            // scaled as the half spectrum's sum (Parseval), which costs a fraction of a transform.
            auto waveAt = [&] (int j)
            {
                auto& f = frames[(size_t)j];
                if (!f.weighed)
                {
                    f.weighed = true;
                    const int64_t from = startSample + (int64_t)(j - origin) * hop - size / 2;
                    const int k0 = (int)std::clamp<int64_t> (-from, 0, size);
                    const int k1 = (int)std::clamp<int64_t> (count - from, 0, size);
                    double power = 0.0;
                    for (int k = k0; k < k1; ++k)
                    {
                        const double v = (double)window[(size_t)k] * samples[from + k];
                        power += v * v;
                    }
                    f.wave = 10.0 * std::log10 (power * size / 2.0 + 1e-20);
                }
                return f.wave;
            };
            departureBins.assign (frames.size(), {});
            departures.assign (frames.size(), 0.0);
            departureRead.assign (frames.size(), 0);
            // The departure frames' bins, read where looked at.
            auto binsAt = [&] (int j) -> const std::vector<std::complex<float>>&
            {
                auto& b = departureBins[(size_t)j];
                if (b.empty())
                {
                    departureSpectrum.transform (departureWindow, samples, count,
                                                 startSample + (int64_t)(j - origin) * hop - (1 << kDepartureOrder) / 2);
                    b.resize ((size_t)(depHi - depLo + 1));
                    for (int k = depLo; k <= depHi; ++k)
                        b[(size_t)(k - depLo)] = departureSpectrum.bin (k);
                }
                return b;
            };
            // How far frame j's spectrum departs from the one its last two frames predict (each bin
            // run on at its last phase step), over its whole magnitude.
            auto departureAt = [&] (int j)
            {
                if (j < 2 || j >= (int)frames.size())
                    return 0.0;
                if (!departureRead[(size_t)j])
                {
                    departureRead[(size_t)j] = 1;
                    const auto& x = binsAt (j);
                    const auto& p = binsAt (j - 1);
                    const auto& q = binsAt (j - 2);
                    double miss = 0.0, sum = 0.0;
                    for (size_t k = 0; k < x.size(); ++k)
                    {
                        const double pm = std::abs (p[k]), qm = std::abs (q[k]);
                        std::complex<double> predicted (0.0, 0.0);
                        if (pm > 0.0 && qm > 0.0)
                            predicted = std::complex<double> (p[k]) * (std::complex<double> (p[k]) / pm)
                                        * (std::conj (std::complex<double> (q[k])) / qm);
                        miss += std::abs (std::complex<double> (x[k]) - predicted);
                        sum += std::abs (x[k]);
                    }
                    departures[(size_t)j] = sum > 0.0 ? miss / sum : 0.0;
                }
                return departures[(size_t)j];
            };
            // The median departure over frames a to b.
            auto departureMedian = [&] (int a, int b)
            {
                departureScratch.clear();
                for (int i = std::max (2, a); i <= std::min (b, (int)frames.size() - 1); ++i)
                    departureScratch.push_back (departureAt (i));
                if (departureScratch.empty())
                    return 0.0;
                const auto middle = departureScratch.begin() + (std::ptrdiff_t)(departureScratch.size() / 2);
                std::nth_element (departureScratch.begin(), middle, departureScratch.end());
                return departureScratch[departureScratch.size() / 2];
            };
            bool use[kMostPartials]{}; // the partials the first attack carries within reach of its strongest
            // course(j, changes): the used partials' and the band's levels over frames j + kCourseFrom
            // .. j + kCourseTo, row after row, as they are or as frame-to-frame changes.
            auto course = [&] (int j, bool changes, std::vector<double>& into)
            {
                into.clear();
                for (int q = 0; q <= partials; ++q)
                {
                    if (q < partials && !use[q])
                        continue;
                    auto value = [&] (int i) { return q < partials ? frameAt (i).partials[q] : frameAt (i).band; };
                    double mean = 0.0;
                    if (!changes)
                    {
                        for (int i = j + kCourseFrom; i < j + kCourseTo; ++i)
                            mean += value (i);
                        mean /= (double)courseLength;
                    }
                    for (int i = j + kCourseFrom + (changes ? 1 : 0); i < j + kCourseTo; ++i)
                        into.push_back (changes ? value (i) - value (i - 1) : value (i) - mean);
                }
            };
            // The first attack's course, read when a candidate first gets this far.
            std::vector<double> firstChanges, firstShape;
            bool firstRead = false;
            auto readFirstCourse = [&]
            {
                if (firstRead)
                    return;
                firstRead = true;
                double strongest = -1e300, strong[kMostPartials];
                for (int q = 0; q < partials; ++q)
                {
                    strong[q] = -1e300;
                    for (int j = origin + kCourseFrom; j < origin + kCourseTo; ++j)
                        strong[q] = std::max (strong[q], frameAt (j).partials[q]);
                    strongest = std::max (strongest, strong[q]);
                }
                for (int q = 0; q < partials; ++q)
                    use[q] = strong[q] >= strongest - kWeakPartialDb;
                course (origin, true, firstChanges);
                course (origin, false, firstShape);
            };

            struct Replay
            {
                int frame;
                double match;
                bool burst;
            };
            std::vector<Replay> chosen;
            const int from = origin + (int)std::ceil (kEarliestSec / hopSec);
            const int to = origin + (int)std::floor ((t1 - t0 - leastPart) / hopSec);
            // The level's climb out of the dip about frame j.
            auto riseAt = [&] (int j)
            {
                double dip = 1e300, top = -1e300;
                for (int i = j - kDipFrom; i < j + kDipTo; ++i)
                    dip = std::min (dip, waveAt (i));
                for (int i = j; i < j + kRiseTo; ++i)
                    top = std::max (top, waveAt (i));
                return top - dip;
            };
            // The note's usual climb away from frame j, over the frames a candidate may stand on.
            std::vector<double> usualRises;
            auto usualRiseAwayFrom = [&] (int j)
            {
                usualRises.clear();
                for (int i = from; i <= to; i += kUsualStep)
                    if (i < j - kDipFrom - kRiseTo || i > j + kRiseTo + kDipFrom)
                        usualRises.push_back (riseAt (i));
                if (usualRises.empty())
                    return 1e300;
                const auto at = usualRises.begin() + (std::ptrdiff_t)(kUsualRiseQuantile * (double)(usualRises.size() - 1));
                std::nth_element (usualRises.begin(), at, usualRises.end());
                return *at;
            };
            for (int j = from; j <= to; ++j)
            {
                double dip = 1e300, top = -1e300, before = -1e300, bandDip = 1e300, bandTop = -1e300;
                for (int i = j - kDipFrom; i < j + kDipTo; ++i)
                    dip = std::min (dip, waveAt (i));
                for (int i = j; i < j + kRiseTo; ++i)
                    top = std::max (top, waveAt (i));
                for (int i = j - kFallFrom; i < j - kFallTo; ++i)
                    before = std::max (before, waveAt (i));
                // A slow attack under a release whose level still falls: the dip comes after the
                // new note's start, and only the departure tells the replay (no burst is asked of it).
                bool lateDip = false;
                if (top - dip < kLeastRiseDb || before - dip < kLeastFallDb)
                {
                    double laterDip = dip, laterTop = -1e300;
                    for (int i = j + kDipTo; i < j + kLateDipTo; ++i)
                        laterDip = std::min (laterDip, waveAt (i));
                    for (int i = j; i < j + kRiseTo + kLateDipTo; ++i)
                        laterTop = std::max (laterTop, waveAt (i));
                    if (laterTop - laterDip < kLeastRiseDb || before - laterDip < kLeastFallDb)
                        continue;
                    lateDip = true;
                }
                for (int i = j - kDipFrom; i < j + kDipTo; ++i)
                    bandDip = std::min (bandDip, frameAt (i).band);
                double bandTopLevel = 0.0;
                for (int i = j; i < j + kBandRiseTo; ++i)
                    if (frameAt (i).band > bandTop)
                    {
                        bandTop = frameAt (i).band;
                        bandTopLevel = waveAt (i);
                    }
                const bool burst = !lateDip && bandTop - bandDip >= kLeastBandRiseDb && bandTop >= bandTopLevel - kHeardUnderDb;
                readFirstCourse();
                course (j, true, later);
                const double match = correlation (firstChanges, later);
                if (match < (burst ? kLeastChangeMatch : kSoftChangeMatch) &&
                    !(burst && match >= kDeepChangeMatch && top - dip >= kDeepRiseDb &&
                      top - dip >= usualRiseAwayFrom (j) + kDeepOverUsualDb))
                    continue;
                course (j, false, later);
                if (correlation (firstShape, later) < (burst ? kLeastShapeMatch : kSoftShapeMatch))
                    continue;
                if (!burst)
                {
                    const double held = departureMedian (j, j + kHeldFrames);
                    if (held < kLeastHeldDeparture || held < kHeldOverCalm * departureMedian (j - kCalmFrom, j - kCalmTo))
                        continue;
                }
                const bool nearLast = !chosen.empty() && (j - chosen.back().frame) * hopSec < kLeastApartSec;
                if (!nearLast)
                    chosen.push_back ({j, match, burst});
                else if (match > chosen.back().match &&
                         (chosen.size() < 2 || (j - chosen[chosen.size() - 2].frame) * hopSec >= kLeastApartSec))
                    chosen.back() = {j, match, burst};
            }
            // Each cut with where the part before it ends: the last frame from the loudest before
            // the dip on that stays within kReleasedDb of it.
            std::vector<std::pair<double, double>> cuts;
            double partStart = t0;
            bool anyBurst = false;
            for (const auto& replay : chosen)
            {
                const double t = t0 + (replay.frame - origin) * hopSec;
                if (t - partStart < leastPart || t1 - t < leastPart)
                    continue;
                anyBurst = anyBurst || replay.burst;
                const int j = replay.frame;
                int top = j - kFallFrom;
                for (int i = j - kFallFrom; i <= j - kFallTo; ++i)
                    if (waveAt (i) > waveAt (top))
                        top = i;
                int last = top;
                while (last < j && waveAt (last + 1) >= waveAt (top) - kReleasedDb)
                    ++last;
                const double end = std::min (t, t0 + (last - origin) * hopSec);
                cuts.emplace_back (t, end - partStart >= leastPart ? end : t);
                partStart = t;
            }
            if (cuts.empty())
            {
                out.push_back (note);
                continue;
            }
            // A replay without a burst is the same sample played again: its parts keep the key the
            // whole was read at (a voice with a strong octave under it would be read down the octave
            // from a part's shorter spectrum).
            appendNoteCutAt (out, anyBurst ? cutParts : sameKeyParts, note, cuts, clock.secondsPerBeat, startBeat);
        }
        // A cut part may sit at another key than the whole note was read at.
        chooseNotePitchesBySalienceAt (out, cutParts, samples, count, sampleRate, tempoBpm, startBeat);
        notes = std::move (out);
    }
} // namespace quillotone::extract
