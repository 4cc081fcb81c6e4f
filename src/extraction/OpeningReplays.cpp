#include "extraction/OpeningReplays.h"

#include "extraction/AttackReplay.h"
#include "extraction/FrameFft.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/RunStrokeClicks.h"
#include "extraction/StruckVoice.h"
#include "extraction/UnchangedSoundPieces.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone::extract
{
    namespace
    {
        // Pieces further apart than this are a rest and a new note, whatever they sound like.
        constexpr double kLongestGapSec = 0.2;
        constexpr double kSameKeySemitones = 0.5;
        // The opening compared: this long, or as long as the shorter piece; pieces shorter than
        // kShortestSpanSec hold too few frames to tell.
        constexpr double kSpanSec = 0.15;
        constexpr double kShortestSpanSec = 0.04;
        // Frames of about this length (a power of two of samples), kHopSec apart.
        constexpr double kFrameSec = 0.0427;
        constexpr double kHopSec = 0.01;
        // The bands: kBands, evenly spaced in log frequency over [kLowestHz, kHighestHz] (and
        // under kTopShare of the sample rate). A floor keeps an empty band finite.
        constexpr int kBands = 24;
        constexpr double kLowestHz = 93.75;
        constexpr double kHighestHz = 21600.0;
        constexpr double kTopShare = 0.45;
        constexpr double kFloorPower = 1e-12;
        // The second piece must open at least this unlike (dB) the note's own opening, and no more
        // like it than like the note's last moments before the cut. Chosen on the train melodies:
        // a smaller margin joins more held notes cut in two but also notes sung again under a wide
        // vibrato, whose second opening the first note's release blurs; a larger one leaves more
        // held notes cut.
        constexpr double kLeastUnlikeDb = 4.5;
        // A cut the level falls through, deeper (dB) than kDeepestDipDb under the troughs of the
        // first piece's course (kTroughShare of its level over its last kBodySec, past its first
        // kBodySkipSec), is a release and a new start, however the new start sounds. Chosen on the
        // train melodies: shallower keeps more notes played again apart, and more held notes cut.
        constexpr double kDeepestDipDb = 10.0;
        constexpr double kTroughShare = 0.05;
        constexpr double kBodySec = 0.6;
        constexpr double kBodySkipSec = 0.03;
        // The cut's span: from kCutBeforeSec before the first piece's end to kCutAfterSec after the
        // second's start. The level: mean power over kLevelSec windows, kLevelHopSec apart.
        constexpr double kCutBeforeSec = 0.02;
        constexpr double kCutAfterSec = 0.03;
        constexpr double kLevelSec = 0.012;
        constexpr double kLevelHopSec = 0.005;
        // A key played again restarts at the cut: the level climbs out of the gap (its loudest
        // kLevelSec window over the kRiseAfterSec from the second piece's start, against the
        // quietest over kRiseBeforeSec before it to kRiseOverlapSec after) by at least kRiseDb,
        // and the band shape of the frame starting at the cut is at least kReshapeDb unlike that
        // of the frame ending there. Such pieces stay apart whatever their openings: a replay whose
        // attack the first note's ring blurs can open unlike its first opening. (Not after a first
        // piece shorter than kSpanSec: on the train melodies, after those as often as not the cut
        // is another key's note read at this one, whose start the rule would keep.) A new sound does not
        // lose its upper bands against its lower ones, by more than kDarkestTiltDb, where a level
        // swing's smear into the empty bands above the partials clears as the level climbs back.
        // Chosen on the train melodies: a smaller rise or reshaping keeps apart held notes whose
        // layers beat through the cut; a larger one joins more notes played again.
        constexpr double kRiseAfterSec = 0.04;
        constexpr double kRiseBeforeSec = 0.03;
        constexpr double kRiseOverlapSec = 0.005;
        constexpr double kRiseDb = 5.0;
        constexpr double kReshapeDb = 5.5;
        constexpr double kDarkestTiltDb = -3.0;
        // A pluck or stroke played again at its key lifts the same partials it rang with, so the
        // band shape may hardly change, nor its opening replay the first one (the ring blurs it);
        // yet the level climbs out of the ring, kStrikeRiseDb or more (as kRiseDb is read), and
        // the bands from kStrikeLowHz to kStrikeHighHz climb kStrikeBandRiseDb over the frame
        // ending at the cut, further than a held note's swells and beating layers lift them.
        // Chosen on the train melodies: higher keeps fewer replayed strokes apart; lower (4 and
        // 6 dB) starts to keep apart the pieces of held pads and choirs.
        constexpr double kStrikeRiseDb = 5.0;
        constexpr double kStrikeBandRiseDb = 9.0;
        constexpr double kStrikeLowHz = 4000.0, kStrikeHighHz = 12000.0;

        // A slow voice's next key a step or two away can swell in under the last one's ring, and
        // the pitch read of their mixture stays by the last key: the second piece reads as the
        // same key, and it does not replay the opening because it is another note. Its own key's
        // harmonics tell: across the cut they grow at least kNewKeyGrowth times as much as the
        // read key's and then sound at least as strong. Windows of 2^kKeyOrder samples (about
        // 85 ms at 48 kHz, fine enough that neighbouring semitones' upper harmonics part),
        // centred kKeyBeforeSec before the cut and kKeyAfterSec after it (or as late as the
        // piece allows). Chosen on the train melodies: a lower growth, or a weaker lead, keeps
        // apart held notes whose chorus swings between neighbouring keys' partials; a higher one
        // joins more of the new keys. Steps up to kKeyReach semitones, short of the fourths and
        // fifths whose harmonics the read key's share.
        constexpr int kKeyOrder = 12;
        constexpr double kKeyBeforeSec = 0.06;
        constexpr double kKeyAfterSec = 0.08;
        constexpr double kKeyEndSec = 0.04;
        constexpr int kKeyReach = 3;
        constexpr double kNewKeyGrowth = 2.0;
        constexpr double kNewKeyLead = 1.0;
        constexpr HarmonicSumShape kKeyShape {8, 0.03, 6000.0};

        // The semitones from the read key to the key that swells in under the piece starting at
        // cutSec and ending at endSec; 0 where none does.
        int keySwellingInAt (HannFrames& frames, const float* samples, int64_t count, double sampleRate, double key,
                             double cutSec, double endSec)
        {
            auto& [size, spectrum, window, binHz] = frames;
            float before[2 * kKeyReach + 1], after[2 * kKeyReach + 1];
            auto read = [&] (double t, float* sums)
            {
                spectrum.transform (window, samples, count, (int64_t)std::floor (t * sampleRate) - size / 2);
                for (int d = -kKeyReach; d <= kKeyReach; ++d)
                    sums[d + kKeyReach] = harmonicSum (spectrum, key + d, binHz, size, kKeyShape);
            };
            read (cutSec - kKeyBeforeSec, before);
            read (std::min (cutSec + kKeyAfterSec, std::max (cutSec, endSec - kKeyEndSec)), after);
            const float own = after[kKeyReach], ownBefore = before[kKeyReach];
            if (!(own > 0.0f) || !(ownBefore > 0.0f))
                return 0;
            // Of the keys that grew so, the strongest: a window's main lobe lends a key's partials
            // to its neighbours, which grow with it from nothing but sound weaker.
            const double ownGrowth = (double)own / ownBefore;
            int best = 0;
            float strongest = 0.0f;
            for (int d = -kKeyReach; d <= kKeyReach; ++d)
            {
                const float sum = after[d + kKeyReach], sumBefore = before[d + kKeyReach];
                if (d == 0 || !(sum >= (float)kNewKeyLead * own) || !(sumBefore > 0.0f) || !(sum > strongest))
                    continue;
                if ((double)sum / sumBefore >= kNewKeyGrowth * ownGrowth)
                {
                    best = d;
                    strongest = sum;
                }
            }
            return best;
        }

        struct Bands
        {
            explicit Bands (double sampleRate)
                : order (std::clamp ((int)std::lround (std::log2 (kFrameSec * sampleRate)), 6, 16)),
                  size (1 << order), fft (order), window (windowedframes::hannWindow (size)),
                  buffer ((size_t)size * 2)
            {
                binHz = sampleRate / size;
                const double top = std::min (kHighestHz, kTopShare * sampleRate);
                for (int i = 0; i <= kBands; ++i)
                {
                    const double f = kLowestHz * std::pow (top / kLowestHz, (double)i / kBands);
                    const int bin = std::clamp ((int)std::lround (f / binHz), 0, size / 2);
                    if (edges.empty() || bin > edges.back())
                        edges.push_back (bin);
                }
            }

            // The band levels (dB) of the frame from sample `from`, appended to out. A frame starts
            // where its span does, so that what sounded before a start (the note before's release)
            // does not blur into its opening.
            void levelsAt (const float* samples, int64_t count, int64_t from, std::vector<double>& out)
            {
                windowedframes::fillWindowed (window, samples, count, from, buffer);
                fft.performRealOnlyForwardTransform (buffer.data());
                for (size_t b = 0; b + 1 < edges.size(); ++b)
                {
                    double power = 0.0;
                    for (int j = edges[b]; j < edges[b + 1]; ++j)
                        power += (double)buffer[(size_t)(2 * j)] * buffer[(size_t)(2 * j)]
                                 + (double)buffer[(size_t)(2 * j + 1)] * buffer[(size_t)(2 * j + 1)];
                    out.push_back (10.0 * std::log10 (power + kFloorPower));
                }
            }

            // The power (dB) of the bands of levels (as levelsAt gives) lying within [loHz, hiHz].
            double bandsOver (const std::vector<double>& levels, double loHz, double hiHz) const
            {
                double power = 0.0;
                for (size_t b = 0; b + 1 < edges.size() && b < levels.size(); ++b)
                    if (edges[b] * binHz >= loHz && edges[b + 1] * binHz <= hiHz)
                        power += std::pow (10.0, levels[b] / 10.0);
                return 10.0 * std::log10 (power + kFloorPower);
            }

            int order, size;
            double binHz = 0.0;
            FrameFft fft;
            std::vector<float> window, buffer;
            std::vector<int> edges;
        };

        // The band levels of the span of spanSec from fromSec, frame after frame; empty where the
        // audio does not reach.
        std::vector<double> spanLevels (Bands& bands, const float* samples, int64_t count, double sampleRate,
                                        double fromSec, double spanSec)
        {
            std::vector<double> out;
            const auto first = (int64_t)std::floor (fromSec * sampleRate);
            if (fromSec < 0.0 || first + (int64_t)std::ceil (spanSec * sampleRate) + bands.size > count)
                return out;
            for (double d = 0.0; d < spanSec - 1e-9; d += kHopSec)
                bands.levelsAt (samples, count, (int64_t)std::floor ((fromSec + d) * sampleRate), out);
            return out;
        }

        // The level (dB) over [fromSec, toSec): a kLevelSec window's mean power every kLevelHopSec.
        void levelsOver (const float* samples, int64_t count, double sampleRate, double fromSec, double toSec,
                         std::vector<double>& out)
        {
            out.clear();
            const int64_t half = std::max<int64_t> (1, (int64_t)std::lround (kLevelSec * sampleRate / 2.0));
            for (double t = fromSec; t < toSec - 1e-9; t += kLevelHopSec)
            {
                const int64_t c = (int64_t)std::floor (t * sampleRate);
                const int64_t from = std::max<int64_t> (0, c - half), to = std::min<int64_t> (count, c + half);
                double power = 0.0;
                for (int64_t i = from; i < to; ++i)
                    power += (double)samples[i] * samples[i];
                out.push_back (10.0 * std::log10 (power / (double)std::max<int64_t> (1, to - from) + 1e-20));
            }
        }

        // How far (dB) the level in the cut [a1, b0] falls under the troughs of the first piece's
        // course; NaN where either holds too little to tell.
        double dipUnderTheCourse (const float* samples, int64_t count, double sampleRate, double a0, double a1,
                                  double b0, std::vector<double>& scratch)
        {
            levelsOver (samples, count, sampleRate, std::max (a0 + kBodySkipSec, a1 - kBodySec), a1 - 0.01, scratch);
            if (scratch.size() < 3)
                return std::numeric_limits<double>::quiet_NaN();
            const size_t at = (size_t)std::floor (kTroughShare * (double)(scratch.size() - 1));
            std::nth_element (scratch.begin(), scratch.begin() + (std::ptrdiff_t)at, scratch.end());
            const double troughs = scratch[at];
            levelsOver (samples, count, sampleRate, a1 - kCutBeforeSec, b0 + kCutAfterSec, scratch);
            if (scratch.empty())
                return std::numeric_limits<double>::quiet_NaN();
            return troughs - *std::min_element (scratch.begin(), scratch.end());
        }

        double unlikeness (const std::vector<double>& a, const std::vector<double>& b)
        {
            const size_t n = std::min (a.size(), b.size());
            if (n == 0)
                return -1.0;
            double mean = 0.0;
            for (size_t i = 0; i < n; ++i)
                mean += a[i] - b[i];
            mean /= (double)n;
            double sum = 0.0;
            for (size_t i = 0; i < n; ++i)
                sum += std::abs (a[i] - b[i] - mean);
            return sum / (double)n;
        }

        // The band levels of the frames before and from cutSec, where the level climbs riseDb
        // across the cut; false where it does not or the frames leave the take.
        bool climbsAcross (Bands& bands, const float* samples, int64_t count, double sampleRate, double cutSec,
                           double riseDb, std::vector<double>& scratch, std::vector<double>& before,
                           std::vector<double>& from)
        {
            levelsOver (samples, count, sampleRate, cutSec, cutSec + kRiseAfterSec, scratch);
            if (scratch.empty())
                return false;
            const double after = *std::max_element (scratch.begin(), scratch.end());
            levelsOver (samples, count, sampleRate, cutSec - kRiseBeforeSec, cutSec + kRiseOverlapSec, scratch);
            if (scratch.empty() || after - *std::min_element (scratch.begin(), scratch.end()) < riseDb)
                return false;
            const auto at = (int64_t)std::floor (cutSec * sampleRate);
            if (at - bands.size < 0 || at + bands.size > count)
                return false;
            bands.levelsAt (samples, count, at - bands.size, before);
            bands.levelsAt (samples, count, at, from);
            return true;
        }

        // Whether the sound starts over at cutSec: its level climbs and its band shape changes.
        bool restartsAt (Bands& bands, const float* samples, int64_t count, double sampleRate, double cutSec,
                         std::vector<double>& scratch)
        {
            std::vector<double> before, from;
            if (!climbsAcross (bands, samples, count, sampleRate, cutSec, kRiseDb, scratch, before, from))
                return false;
            if (unlikeness (from, before) < kReshapeDb)
                return false;
            const size_t half = from.size() / 2;
            double lower = 0.0, upper = 0.0;
            for (size_t i = 0; i < from.size(); ++i)
                (i < half ? lower : upper) += from[i] - before[i];
            return upper / (double)(from.size() - half) - lower / (double)half >= kDarkestTiltDb;
        }

        // Whether a stroke sounds at cutSec: the level climbs kStrikeRiseDb and the high bands
        // burst kStrikeBandRiseDb over the frame ending there.
        bool struckAgainAt (Bands& bands, const float* samples, int64_t count, double sampleRate, double cutSec,
                            std::vector<double>& scratch)
        {
            std::vector<double> before, from;
            if (!climbsAcross (bands, samples, count, sampleRate, cutSec, kStrikeRiseDb, scratch, before, from))
                return false;
            return bands.bandsOver (from, kStrikeLowHz, kStrikeHighHz) - bands.bandsOver (before, kStrikeLowHz, kStrikeHighHz)
                   >= kStrikeBandRiseDb;
        }
    } // namespace

    namespace
    {
        // A trough: the level's kLevelSec window there lies at least kLeastTroughDb under its loudest
        // within kTroughReachSec on either side. Chosen on the train melodies: lower asks the band
        // comparison at nearly every frame of a chorused pad; higher misses the repeats whose release
        // the new attack fills.
        constexpr double kLeastTroughDb = 2.0;
        constexpr double kTroughReachSec = 0.1;
        // A trough deeper than this is a tremolo's, or a rest the passes that read dips have cut.
        constexpr double kDeepestTroughDb = 10.0;
        // The moments after the trough must be this much (dB) nearer the note's opening than the
        // moments before it are. Chosen on the train melodies: lower cuts held notes whose vowel
        // or swell comes back to its opening colour; higher leaves more repeats merged.
        constexpr double kLeastReplayMarginDb = 1.5;
        constexpr double kEarliestReplaySec = 0.2;  // after the note's start: its opening is still sounding
        constexpr double kLeastReplayPartSec = 0.1; // either side of a cut
        // Troughs closer than this are one key-up; the one replaying the opening best is taken.
        constexpr double kLeastReplayApartSec = 0.2;
        // A key played three times over a sustained voice starts over at two troughs; a tremolo or
        // slow vibrato swells back at more. Two are kept only where neither replays by more than
        // kMostPairedReplayMarginDb: the empty bands of a near-pure voice fill (with its breath,
        // or its vibrato's smear) as each swing falls and clear as it climbs back, which reads as
        // a far larger margin than a replay's. Chosen on the train melodies: the repeats kept
        // apart replay by 2-5 dB, the held whistles it would cut by 15-17.
        constexpr size_t kMostReplays = 2;
        constexpr double kMostPairedReplayMarginDb = 10.0;
        // The trough lies where the new attack overtakes the old release, a little after the key
        // went down: the cut is placed this much ahead of it.
        constexpr double kCutAheadOfTroughSec = 0.01;
    } // namespace

    void splitNotesWhereTheirOpeningReplays (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const double leastPart = std::max (minNoteSec, kLeastReplayPartSec);
        const int reach = (int)std::lround (kTroughReachSec / kLevelHopSec);
        Bands bands (sampleRate);
        std::vector<double> levels, opening, after, before;
        std::vector<std::vector<double>> frames;
        std::vector<char> read;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        std::vector<size_t> parts;
        for (const auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = clock.endOf (note);
            // The moments compared after a trough are the note's own, not its release and the quiet after.
            const double from = t0 + std::max (kEarliestReplaySec, kSpanSec), to = t1 - std::max (leastPart, kSpanSec);
            if (to <= from)
            {
                out.push_back (note);
                continue;
            }
            // levels[j] is the level at from - reach hops + j hops.
            const double levelsFrom = from - reach * kLevelHopSec;
            levelsOver (samples, count, sampleRate, levelsFrom, to + (reach + 1) * kLevelHopSec, levels);
            struct Trough
            {
                double t, margin, depth;
            };
            std::vector<Trough> chosen;
            // Every trough deep enough to ask about, with its depth: a tremolo dips at many.
            std::vector<std::pair<double, double>> troughs;
            // Band frames every kHopSec from the note's start, each read once: the spans about
            // troughs a few hops apart, and the opening, share most of theirs.
            const int framesPerSpan = (int)std::lround (kSpanSec / kHopSec);
            const int64_t firstFrame = (int64_t)std::floor (t0 * sampleRate);
            frames.assign ((size_t)(std::ceil ((t1 - t0) / kHopSec) + framesPerSpan + 2), {});
            read.assign (frames.size(), 0);
            const auto spanFrom = [&] (int g, std::vector<double>& span)
            {
                span.clear();
                if (g < 0 || g + framesPerSpan > (int)frames.size())
                    return;
                for (int k = g; k < g + framesPerSpan; ++k)
                {
                    const auto from = firstFrame + (int64_t)std::floor (k * kHopSec * sampleRate);
                    if (from < 0 || from + bands.size > count)
                    {
                        span.clear();
                        return;
                    }
                    if (!read[(size_t)k])
                    {
                        bands.levelsAt (samples, count, from, frames[(size_t)k]);
                        read[(size_t)k] = 1;
                    }
                    span.insert (span.end(), frames[(size_t)k].begin(), frames[(size_t)k].end());
                }
            };
            bool openingRead = false;
            // One trough past the most kept already leaves the note whole (see below): no need to read on.
            for (int j = reach; j + reach < (int)levels.size() && chosen.size() <= kMostReplays; ++j)
            {
                const double t = levelsFrom + j * kLevelHopSec;
                if (t > to || levels[(size_t)j] > levels[(size_t)j - 1] || levels[(size_t)j] > levels[(size_t)j + 1])
                    continue;
                const auto loudest = [&] (int a, int b) { return *std::max_element (levels.begin() + a, levels.begin() + b); };
                const double depth = std::min (loudest (j - reach, j), loudest (j + 1, j + reach + 1)) - levels[(size_t)j];
                if (depth < kLeastTroughDb || depth >= kDeepestTroughDb)
                    continue;
                troughs.emplace_back (t, depth);
                // The opening is read once, and only for a note with a trough to compare.
                if (!openingRead)
                {
                    spanFrom (0, opening);
                    openingRead = true;
                }
                if (opening.empty())
                    break;
                const int g = (int)std::lround ((t - t0) / kHopSec);
                spanFrom (g, after);
                spanFrom (g - framesPerSpan, before);
                if (after.empty() || before.empty())
                    continue;
                const double margin = unlikeness (after, before) - unlikeness (after, opening);
                if (margin < kLeastReplayMarginDb)
                    continue;
                if (!chosen.empty() && t - chosen.back().t < kLeastReplayApartSec)
                {
                    if (margin > chosen.back().margin)
                        chosen.back() = {t, margin, depth};
                }
                else
                    chosen.push_back ({t, margin, depth});
            }
            // A note that seems to start over at more troughs than a short run of repeats makes is
            // swelling back to its opening colour at each: a tremolo or a slow vibrato, not a key
            // played again.
            if (chosen.size() > kMostReplays)
                chosen.clear();
            if (chosen.size() > 1)
            {
                // Repeats dip deepest where their keys go up; a tremolo dips as deep between the
                // troughs that replay.
                double shallowest = std::numeric_limits<double>::infinity();
                for (const auto& x : chosen)
                    shallowest = std::min (shallowest, x.depth);
                const bool dipsElsewhere = std::any_of (troughs.begin(), troughs.end(), [&] (const auto& x)
                {
                    return x.second >= shallowest
                           && std::all_of (chosen.begin(), chosen.end(), [&] (const Trough& c)
                                           { return std::abs (x.first - c.t) >= kLeastReplayApartSec; });
                });
                if (dipsElsewhere
                    || std::any_of (chosen.begin(), chosen.end(),
                                    [] (const Trough& x) { return x.margin > kMostPairedReplayMarginDb; }))
                    chosen.clear();
            }
            std::vector<std::pair<double, double>> cuts;
            double partStart = t0;
            for (const auto& trough : chosen)
            {
                if (trough.t - partStart < leastPart || t1 - trough.t < leastPart)
                    continue;
                cuts.emplace_back (trough.t - kCutAheadOfTroughSec, trough.t - kCutAheadOfTroughSec);
                partStart = trough.t;
            }
            if (cuts.empty())
            {
                out.push_back (note);
                continue;
            }
            // The same key played again: its parts keep the key the whole was read at.
            appendNoteCutAt (out, parts, note, cuts, clock.secondsPerBeat, startBeat);
        }
        notes = std::move (out);
    }

    double openingUnlikenessDb (const float* samples, int64_t count, double sampleRate, double aSec, double bSec,
                                double spanSec)
    {
        if (samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(spanSec > 0.0))
            return -1.0;
        Bands bands (sampleRate);
        const auto a = spanLevels (bands, samples, count, sampleRate, aSec, spanSec);
        const auto b = spanLevels (bands, samples, count, sampleRate, bSec, spanSec);
        return a.empty() || b.empty() ? -1.0 : unlikeness (a, b);
    }

    void joinPiecesThatDoNotReplayTheirOpening (std::vector<ExtractedNote>& notes, const float* samples,
                                                int64_t count, double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        Bands bands (sampleRate);
        std::vector<double> scratch;
        auto keyFrames = hannFrames (kKeyOrder, sampleRate);
        const StrikeTransients clicks (samples, count, sampleRate);
        // Asked only where a piece would join.
        int rings = -1;
        const auto voiceRings = [&]
        {
            if (rings < 0)
                rings = voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempoBpm, startBeat) ? 1 : 0;
            return rings == 1;
        };

        for (size_t k = 0; k + 1 < notes.size();)
        {
            const double a0 = clock.startOf (notes[k]), a1 = clock.endOf (notes[k]);
            const double b0 = clock.startOf (notes[k + 1]), b1 = clock.endOf (notes[k + 1]);
            const double span = std::min ({kSpanSec, a1 - a0, b1 - b0});
            bool join = std::abs (pitchOf (notes[k]) - pitchOf (notes[k + 1])) < kSameKeySemitones && b0 - a1 >= -1e-3
                        && b0 - a1 <= kLongestGapSec && span >= kShortestSpanSec;
            if (join)
            {
                // A note already joined keeps its first opening: the one a replay would repeat.
                const auto opening = spanLevels (bands, samples, count, sampleRate, a0, span);
                const auto second = spanLevels (bands, samples, count, sampleRate, b0, span);
                const auto last = spanLevels (bands, samples, count, sampleRate, std::max (a0, a1 - span), span);
                const double fromOpening = unlikeness (second, opening), fromLast = unlikeness (second, last);
                join = fromOpening >= kLeastUnlikeDb && fromLast >= 0.0 && fromOpening >= fromLast;
            }
            if (join && a1 - a0 > kSpanSec)
                join = !restartsAt (bands, samples, count, sampleRate, b0, scratch);
            if (join)
                join = ! (dipUnderTheCourse (samples, count, sampleRate, a0, a1, b0, scratch) > kDeepestDipDb);
            if (join)
                if (const int step = keySwellingInAt (keyFrames, samples, count, sampleRate,
                                                      (double)soundingKeyOf (notes[k]), b0, b1);
                    step != 0)
                {
                    // Off the read key's tuning by as much as the note before.
                    const double read = pitchOf (notes[k + 1]);
                    moveNoteToPitch (notes[k + 1], pitchOf (notes[k]) + step, read);
                    join = false;
                }
            if (join && a1 - a0 > kSpanSec)
                join = !struckAgainAt (bands, samples, count, sampleRate, b0, scratch);
            // A quick run's next stroke over the last one's ring, read at the last one's key, does
            // not replay that opening either; its click keeps it apart for the passes that key it.
            if (const double rise = join ? levelRiseAt (samples, count, sampleRate, b0, b1) : 0.0;
                join && rise >= kLeastRunClickLevelRiseDb && voiceRings() && clicksLikeARunsNextStroke (clicks, b0, rise))
                join = false;
            joinTheNextOrStepOn (notes, k, join);
        }
    }
} // namespace quillotone::extract
