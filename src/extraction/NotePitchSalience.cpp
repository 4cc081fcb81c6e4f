#include "extraction/NotePitchSalience.h"

#include "extraction/FrameFft.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/WindowedFrames.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // The spectrum is averaged over windows of this many samples (at 48 kHz about 12 Hz a bin,
        // fine enough to part the harmonics of C2), half a window apart, at most kMostWindows.
        constexpr int kFftOrder = 12;
        constexpr int kMostWindows = 8;
        // Harmonics summed, and the highest frequency one may lie at.
        constexpr int kHarmonics = 8;
        constexpr double kHighestHarmonicHz = 6000.0;
        // Candidates and peaks are looked for in this range.
        constexpr double kLowestHz = 50.0;
        constexpr double kHighestHz = 2200.0;
        // The spectral peaks that stand as candidates of their own (a bar's fundamental is one).
        constexpr int kPeakCandidates = 3;
        // A harmonic counts within this share of its frequency (about a quarter of a semitone):
        // wider lets a neighbour's partials support a wrong candidate, narrower misses the
        // stretched partials of a string.
        constexpr double kHarmonicTolerance = 0.015;
        // The read pitch stands when its harmonic sum reaches this share of the best candidate's;
        // otherwise the lowest candidate below it that reaches this share is taken. A tone's half
        // pitch sums about half its own (only the even harmonics), so this stays above one half;
        // higher moves more notes whose fundamental is only weak.
        constexpr double kSupportedShare = 0.7;
        // A pitch whose half also sounds its own odd partials (at the half and at one and a half
        // times the pitch, which no harmonic of the pitch explains) has the longer period: a stop
        // an octave below, or a fundamental the frames skipped for a strong second partial. The
        // half must reach kHalfOddShare of the note's strongest partial and its third partial
        // kHalfThirdShare (an organ's 8-foot rank sounds its third some 13 dB under its 4-foot
        // octave): lower takes a ringing earlier note or a neighbour's partial for one, higher
        // leaves octave-up reads standing. A half under kLowestMovedHalfHz is not looked for: a
        // low bass note's thump sounds there.
        constexpr double kHalfOddShare = 0.25;
        constexpr double kHalfThirdShare = 0.15;
        constexpr double kLowestMovedHalfHz = 70.0;
        constexpr double kLowestHalfHz = 30.0;
        // A low organ key sounds three ranks an octave apart (16, 8 and 4 feet), its 4-foot octave
        // the strongest and none of them with odd partials to speak of: its key is the middle
        // rank. A read at the strongest partial whose half and quarter each sound a partial of
        // their own at kRankShare of it or more, while the odd partials of those two (at 3/4, 3/2
        // and 5/2 of the read) and the read's own third stay under kRankOddShare of it, is the top
        // rank of such a key. A pad's or a choir's sub-octave layer has no second layer under it;
        // a plucked or a struck tone's body and an earlier note's ring sound weaker or with odd
        // partials, and a bass whose low harmonics are weak sounds its read's third. A lower
        // kRankShare takes a piano's or a bass's low rumble for ranks; higher leaves more low organ
        // keys an octave up. A higher kRankOddShare moves a slapped bass's notes down.
        constexpr double kRankShare = 0.16;
        constexpr double kRankOddShare = 0.25;
        // A soft organ key's own 8-foot fundamental can sound fainter, under kRankShare, while the
        // 16-foot rank under it stays loud: a middle rank down to kFaintMiddleRankShare of the
        // strongest counts when the lowest reaches kLoudLowestRankShare, in a note whose settled
        // spectrum spans kFaintMiddleWindows windows or more. A short note's one window reaches
        // into its neighbours, whose partials make the same pattern under a bass's or a piano's
        // run note; a lower middle or lowest share takes those for ranks too.
        constexpr double kFaintMiddleRankShare = 0.08;
        constexpr double kLoudLowestRankShare = 0.3;
        constexpr int kFaintMiddleWindows = 2;
        // A read at the lowest of such ranks sounds its own third and fifth partials under
        // kBottomRankOddShare of the strongest (some 20 dB or more under it, a short note's
        // neighbours adding a little); a tenor sax's fourth harmonic leads with its fifth some
        // 15 dB under it. Higher moves such reeds up an octave; lower leaves a run's organ notes an
        // octave low. A rank is a nearly pure tone: its third stays under kBottomRankThirdShare of
        // its own fundamental, where an English horn's third sounds nearly as loud as its weak
        // fundamental. Higher moves those horns up an octave. The lowest rank itself sounds some
        // 6 dB under the 4-foot octave, under kBottomRankShare of it; a voice's or a pad's
        // fundamental as strong as its fourth harmonic is its pitch. Higher moves those up.
        constexpr double kBottomRankOddShare = 0.15;
        constexpr double kBottomRankThirdShare = 0.35;
        constexpr double kBottomRankShare = 0.7;
        // A struck bar's lowest partial must reach this share of its strongest to be its pitch:
        // a glockenspiel's fundamental lies 15-20 dB under its upper partials, and lower takes a
        // ringing earlier note for it.
        constexpr double kLowestPartialShare = 0.1;
        // A bar's modes are not harmonic, so nothing sounds an octave over its lowest. A lowest
        // partial whose octave sounds at kHumOctaveShare of the strongest partial or more, while
        // its harmonic sum stays under kHumSupportShare of the best candidate's, is a bell's hum
        // and its octave, under the strike note the read names. A lower octave share leaves bars
        // whose fundamental an earlier note's partial happens to double; a higher support share
        // keeps harmonic tones whose fundamental the sum nearly supports from their lowest partial.
        constexpr double kHumOctaveShare = 0.05;
        constexpr double kHumSupportShare = 0.6;
        // A read pitch that nothing supports, where neither it nor its octave sounds (each under
        // this share of the strongest partial), is a common period of partials, or of this note
        // and an earlier one still ringing: the best-supported candidate above it is the note.
        // Higher moves weak but real fundamentals up.
        constexpr double kSilentReadShare = 0.1;

        // A bell's strike note: its partials near 2, 3 and 4 times a fundamental that hardly
        // sounds, with a hum and stretched partials beside them. Where no rule before
        // moved the read, the strong peaks (each at least kSievePeakShare of the strongest, the
        // kSievePeaks strongest) are sieved: a candidate (a peak over 1 to kSieveDivisors) explains
        // a peak within kSieveTolerance of one of its first kSieveHarmonics harmonics (a bell's
        // stretched partials need more than kHarmonicTolerance). The highest candidate explaining
        // nearly the most (kSieveNearBest: its own subharmonics explain as much) is the note when
        // it explains kSieveLeastHarmonics different harmonics or more and at least kSieveShare of
        // the peaks' amplitude. More harmonics, or two of them, find a common period among a bar's
        // unrelated upper partials or an earlier note's ringing ones; a higher share leaves bells
        // whose earlier notes still ring at their hum.
        constexpr double kSievePeakShare = 0.1;
        constexpr int kSievePeaks = 12;
        constexpr int kSieveDivisors = 4;
        constexpr int kSieveHarmonics = 4;
        constexpr int kSieveLeastHarmonics = 3;
        constexpr double kSieveTolerance = 0.025;
        constexpr double kSieveNearBest = 0.9;
        constexpr double kSieveShare = 0.3;
        // A strike note below a read the spectrum supports is taken only when its own fundamental
        // sounds under this share of the strongest partial: a tone with an earlier note's partials
        // beside it has a common period below it that does sound.
        constexpr double kStrikeSilentShare = 0.2;
        // Nor is it taken where nothing at all sounds at it (under kStrikeAbsentShare of the
        // strongest partial) and the read's own partial is the strongest: that is a harmonic tone
        // whose partials an unrelated one (an earlier note's, a fifth above) completes into a
        // bell's pattern. Higher leaves bells read at a strong partial; lower moves such tones down.
        constexpr double kStrikeAbsentShare = 0.03;
        // Nor is a strike note an octave under the read (within kStrikeOctaveTolerance) taken
        // unless its own third harmonic, at one and a half times the read, sounds at
        // kStrikeOctaveThirdShare of the strongest partial or more. Without it the only partial
        // the octave below adds is a faint one at itself, as a voice's or a pad's chorused layers
        // or a sub-octave ring leave under a harmonic tone; a bell's strike note, or a weak
        // fundamental the frames skipped, sounds its odd partials. Higher keeps more such tones
        // an octave up; lower moves chorused voices down.
        constexpr double kStrikeOctaveTolerance = 0.03;
        constexpr double kStrikeOctaveThirdShare = 0.025;

        // A read pitch whose second harmonic does not sound (under kLoneHarmonicShare of the
        // strongest partial) may be a struck bar's upper mode, or a common period of two of them:
        // it is, when a strong partial without a second harmonic of its own lies below it at a
        // ratio no two harmonics of one tone make (p/2 within kBarRatioTolerance of the ratio:
        // wider takes a bar's 5.40 mode for a 5.5) and began with the note. That partial must
        // reach kBarPartialShare of the strongest (lower takes noise or an earlier note's partial
        // for it; it is measured without the note's first window, where a bar's upper modes
        // outshine its fundamental, which rings on longer), must stand kBarRise over the window
        // before the note (lower takes an earlier note still ringing; higher misses a bar struck
        // again, or after a neighbour, while its long-ringing fundamental still sounds), and lie kBarLowestRatio or
        // more below the read: a bar's second mode lies about 2.76 times its first, while a
        // recorder's breath can sound a partial a fifth or so under its tone. The note must fill a
        // window, or no later note start in it (a later note's partials would be taken for a
        // mode). A second harmonic is looked for up to
        // kLoneHarmonicTopHz (or near the spectrum's top): a high bar's modes lie above 3 kHz.
        constexpr double kLoneHarmonicShare = 0.1;
        constexpr double kLoneHarmonicTopHz = 20000.0;
        constexpr double kBarPartialShare = 0.04;
        constexpr double kBarRise = 1.1;
        constexpr double kBarLowestRatio = 2.5;
        constexpr double kBarRatioTolerance = 0.015;
        // A bar's mode below the read must not die away kDecayApart times faster than the read, told
        // over kLeastDecayWindows windows or more (see Decay). Nearer 1 takes a bar whose modes die
        // alike for a thump.
        constexpr int kLeastDecayWindows = 3;
        constexpr double kDecayApart = 0.8;
        // A read an octave under a bar's strong mode (the frames' period twice the mode's), where
        // the read itself does not sound (under kHalfModeReadShare of the strongest partial) and
        // the mode is the strongest partial: the bar is found below the mode as above. Higher
        // takes reads whose fundamental is merely weak for half periods.
        constexpr double kHalfModeReadShare = 0.05;
        // A read that is the note's strong partial (kToneReadShare of the strongest or more) and
        // sounds its second and third harmonics, however weakly (each kToneHarmonicShare of the
        // strongest or more), is a harmonic tone with a weak second partial (a piano's middle
        // register), not a bar's mode: a bar's modes have no harmonics, and a glockenspiel's read
        // mode sounds them under a hundredth of it. Higher takes such pianos for bars; lower leaves
        // bars whose neighbour's partial lands on the read's third.
        constexpr double kToneReadShare = 0.5;
        constexpr double kToneHarmonicShare = 0.02;

        // A note the frames read off its tone (a run's short notes inside long windows blend with
        // their neighbours) moves to the pitch within kNearbyReach semitones whose harmonics,
        // each read at its own frequency, the spectrum holds kNearbyGain times better, when that
        // lies kNearbyLeast or more away (half a semitone: nearer is tuning, vibrato or a scoop).
        // A wider reach or a smaller gain moves notes onto a neighbour still sounding in the window.
        constexpr double kNearbyReach = 1.0;
        constexpr double kNearbyStep = 0.05;
        constexpr double kNearbyLeast = 0.5;
        constexpr double kNearbyGain = 2.0;
        // A read kAmbiguousRead semitones or more from its nearest semitone lies nearly between two
        // (frames blending a run's neighbours): it moves to the best-held pitch within reach whenever
        // that rounds to another semitone, however small its lead. Lower lets the spectrum overrule
        // clear reads whose tone a neighbour blurs; higher leaves more blends on the wrong side.
        constexpr double kAmbiguousRead = 0.35;
        // A piece shorter than kGlidePieceSeconds that runs straight into (within kTouchingSeconds)
        // a note kGlideHeldRatio times its length or more, whose read rounds to the piece's key, is
        // a held note's attack split off where its pitch scooped into it (a voice's glide from
        // above or below): it is not moved away from that note's pitch, toward the glide's start
        // that its window holds. Longer pieces, or a short note before another short one, are run
        // notes whose neighbour blurs them, and move as any.
        constexpr double kGlidePieceSeconds = 0.15;
        constexpr double kGlideHeldRatio = 2.0;
        constexpr double kTouchingSeconds = 0.003;
        // Such a piece read at a sub-harmonic of the held note (the held note at 2 or 3 times the
        // read, within kSubHarmonicTolerance) is its attack's low honk or thump, read at the common
        // period of it and the tone: it takes the held note's pitch.
        constexpr double kSubHarmonicTolerance = 0.03;

        // A read pitch with a partial of its own but neither a third nor a fifth harmonic (each under
        // kSubOddShare of the strongest partial), whose strongest partial is one of its even
        // harmonics, is a lone partial an octave under a tone: an organ's stop an octave below, an
        // earlier note's low ring. The tone is the note. Higher moves tones whose odd harmonics are
        // merely weak (a low reed, a bowed string); lower leaves the organ's octave-low reads.
        constexpr double kSubOddShare = 0.05;
        // Where the tone an octave up sounds its own second harmonic (the read's fourth, at
        // kSubToneSecondShare of the strongest or more), odd harmonics up to kSubOddShareUnderATone
        // still leave the read a lone partial: an organ's octave ranks add a little of the stop
        // below's third. Without that second harmonic, a horn's or a choir's weak odd harmonics
        // look the same.
        constexpr double kSubToneSecondShare = 0.25;
        constexpr double kSubOddShareUnderATone = 0.08;
        // A read whose octave is the strongest partial and whose own partial reaches
        // kHollowFundamentalShare of it is a hollow tone's fundamental (a drawbar organ, a choir's
        // "oo": strong even partials, hardly any odd ones), heard at that fundamental. A stop an
        // octave under a tone, or an earlier note's ring there, sounds well under the tone's own
        // first partial. Lower keeps weak sub-octaves; higher moves hollow tones up an octave.
        constexpr double kHollowFundamentalShare = 0.4;

        // A struck voice's notes ring on under the next: a candidate whose partial was as loud in
        // the window before the note as over it (under kRingRise times) is an earlier note's ring
        // when the best-supported candidate or the read rose with the note (kStruckRise times or
        // more); the note neither moves to it nor stays on it. (A glockenspiel's new bar read at
        // its upper mode can have the ringing bar as its best-supported candidate, the new bar's
        // upper partials lying near the ring's harmonics: then only the read tells the ring.) A
        // higher kRingRise takes a repeated note's restrike for a ring; a lower kStruckRise takes
        // a held tone's swell for a new note. Candidates within kSameCandidate of each other are one.
        constexpr double kRingRise = 1.0;
        constexpr double kStruckRise = 2.0;
        constexpr double kSameCandidate = 0.03;
        // The read's partial sounding before the note is that ring only where it was centred within
        // kRingCentreSemitones of the read. One centred farther off, where the note's own first
        // window centres its partial within kOwnCentreSemitones of the read, is a neighbouring key's
        // (a run's step before, whose partial the read's bins still hold at low pitches): the read
        // began with the note. A wider ring centre takes more steps for rings; a narrower one keeps
        // reads that an earlier note's vibrato or a detuned layer left ringing.
        constexpr double kRingCentreSemitones = 0.7;
        constexpr double kOwnCentreSemitones = 0.5;

        // A read whose own partial does not sound, in a note begun over an earlier tone still
        // sounding, can be the common period of the two (the earlier tone at its octave, say). The
        // note is the lowest multiple of the read (2 to kMostMultiple times) whose partial rose with
        // the note kSharedRise times or more, when a partial at another multiple (one no harmonic of
        // that note explains, up to kHighestOtherMultiple) rose under kStruckRise and kRiseApart
        // times less: the earlier tone's. Each must reach kSilentReadShare of the strongest partial.
        // A lone tone with a weak fundamental has all its partials begun with it, and keeps its
        // read. A lower kSharedRise takes a held tone's swell for the new note; a lower kRiseApart
        // takes one tone's partials rising unevenly for two tones.
        constexpr int kMostMultiple = 4;
        constexpr int kHighestOtherMultiple = 6;
        constexpr double kSharedRise = 2.0;
        constexpr double kRiseApart = 4.0;

    } // namespace

    namespace
    {
        // A peak's centre from its neighbours (a parabola through the three bins about bin k).
        double peakCentreHz (const std::vector<float>& mag, double binHz, int k)
        {
            const double l = mag[(size_t)k - 1], c = mag[(size_t)k], r = mag[(size_t)k + 1];
            const double den = l - 2.0 * c + r;
            const double offset = std::abs (den) > 1e-12 ? std::clamp (0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
            return (k + offset) * binHz;
        }

        // The strongest bin within the harmonic tolerance of hz.
        float peakNear (const std::vector<float>& mag, double binHz, double hz)
        {
            const int lo = std::max (1, (int)std::floor (hz * (1.0 - kHarmonicTolerance) / binHz));
            const int hi = std::min ((int)mag.size() - 1, (int)std::ceil (hz * (1.0 + kHarmonicTolerance) / binHz));
            float best = 0.0f;
            for (int k = lo; k <= hi; ++k)
                best = std::max (best, mag[(size_t)k]);
            return best;
        }

        // Where the partial peakNear reads at hz is centred: the peak its strongest bin climbs to.
        double partialCentreNear (const std::vector<float>& mag, double binHz, double hz)
        {
            const int last = (int)mag.size() - 2;
            const int lo = std::clamp ((int)std::floor (hz * (1.0 - kHarmonicTolerance) / binHz), 1, last);
            const int hi = std::clamp ((int)std::ceil (hz * (1.0 + kHarmonicTolerance) / binHz), lo, last);
            int k = lo;
            for (int j = lo; j <= hi; ++j)
                if (mag[(size_t)j] > mag[(size_t)k])
                    k = j;
            while (k < last && mag[(size_t)k + 1] > mag[(size_t)k])
                ++k;
            while (k > 1 && mag[(size_t)k - 1] > mag[(size_t)k])
                --k;
            return peakCentreHz (mag, binHz, k);
        }
    } // namespace

    double harmonicSalience (const std::vector<float>& mag, double binHz, double hz)
    {
        double sum = 0.0;
        for (int h = 1; h <= kHarmonics; ++h)
        {
            const double f = hz * h;
            if (f > kHighestHarmonicHz)
                break;
            sum += peakNear (mag, binHz, f) / h;
        }
        return sum;
    }

    namespace
    {
        float strongestPartial (const std::vector<float>& mag, double binHz)
        {
            const auto lo = (size_t)std::max (1, (int)(kLowestHalfHz / binHz));
            const auto hi = std::min (mag.size(), (size_t)(kHighestHarmonicHz / binHz));
            float top = 0.0f;
            for (size_t k = lo; k < hi; ++k)
                top = std::max (top, mag[k]);
            return top;
        }

        // settled is the note's spectrum without its first window, where partials are looked for;
        // first is that first window alone. A stop under the tone sounds its third from the note's
        // start on, while the later windows of a piece the segmenter ran on into the next notes of
        // a run hold their partials, which can fall on the half's.
        bool halfSoundsItsOwnPartials (const std::vector<float>& mag, const std::vector<float>& settled,
                                       const std::vector<float>& first, double binHz, double hz, double bestSalience)
        {
            const double half = 0.5 * hz;
            if (half < kLowestMovedHalfHz)
                return false;
            const float floor = (float)kHalfOddShare * strongestPartial (settled, binHz);
            const float oddFloor = (float)kHalfThirdShare * strongestPartial (settled, binHz);
            return floor > 0.0f && peakNear (settled, binHz, half) >= floor && peakNear (settled, binHz, 3.0 * half) >= oddFloor
                   && peakNear (first, binHz, 3.0 * half) >= (float)kHalfThirdShare * strongestPartial (first, binHz)
                   && harmonicSalience (mag, binHz, half) >= kSupportedShare * bestSalience;
        }

        // Ranks at hz, its half and its quarter, each sounding kRankShare of the strongest partial
        // or more (the half fainter where faintMiddleCounts), and none of their odd partials to
        // speak of; where keysThirdsCount, the half's and hz's own thirds may sound, as a stop whose
        // key rank is bright sounds them, the quarter's (a plain tone's third, read two octaves up)
        // still may not.
        bool soundsRanksAtOctavesUnder (const std::vector<float>& settled, double binHz, double hz,
                                        bool faintMiddleCounts = false, bool keysThirdsCount = false)
        {
            if (0.25 * hz < kLowestHalfHz)
                return false;
            const float top = strongestPartial (settled, binHz);
            const float floor = (float)kRankShare * top, oddFloor = (float)kRankOddShare * top;
            const float middle = peakNear (settled, binHz, 0.5 * hz), lowest = peakNear (settled, binHz, 0.25 * hz);
            const bool ranksUnder = (middle >= floor && lowest >= floor)
                                    || (faintMiddleCounts && middle >= (float)kFaintMiddleRankShare * top
                                        && lowest >= (float)kLoudLowestRankShare * top);
            return top > 0.0f && peakNear (settled, binHz, hz) >= floor && ranksUnder
                   && peakNear (settled, binHz, 0.75 * hz) < oddFloor && peakNear (settled, binHz, 2.5 * hz) < oddFloor
                   && (keysThirdsCount
                       || (peakNear (settled, binHz, 1.5 * hz) < oddFloor && peakNear (settled, binHz, 3.0 * hz) < oddFloor));
        }

        // The read is the top of three ranks an octave apart: the strongest partial, with the
        // half's and the quarter's partials sounding under it. An organ's 4-foot rank has no third
        // of its own to speak of either, where a bass whose low harmonics are weak sounds one.
        bool readIsTheTopOfThreeRanks (const std::vector<float>& settled, double binHz, double hz,
                                       bool faintMiddleCounts = false)
        {
            return soundsRanksAtOctavesUnder (settled, binHz, hz, faintMiddleCounts)
                   && peakNear (settled, binHz, hz) >= strongestPartial (settled, binHz);
        }

        // The same three ranks with the read at the lowest, the 16-foot one, some way under the
        // strongest: its octave is the key. Its own third and fifth stay weaker still, where a reed
        // whose fourth harmonic is its strongest sounds one of them.
        bool readIsTheBottomOfThreeRanks (const std::vector<float>& settled, double binHz, double hz)
        {
            const float top = strongestPartial (settled, binHz), own = peakNear (settled, binHz, hz);
            if (own >= (float)kBottomRankShare * top)
                return false;
            const float third = peakNear (settled, binHz, 3.0 * hz), oddFloor = (float)kBottomRankOddShare * top;
            return readIsTheTopOfThreeRanks (settled, binHz, 4.0 * hz) && third < oddFloor
                   && third < (float)kBottomRankThirdShare * own && peakNear (settled, binHz, 5.0 * hz) < oddFloor;
        }
    } // namespace

    namespace
    {
        // A read pitch nothing supports, in a note where no lower candidate is supported either:
        // its partials are not harmonic (a struck bar), and the frames' period is a common one of
        // two upper partials. A bar sounds at its lowest partial, one that is not an earlier note's
        // ring, nor a bell's hum with its octave (bestSalience: the best candidate's harmonic sum).
        template <typename Ringing>
        double lowestPartialBelow (const std::vector<float>& mag, double binHz, double readHz, double otherwise,
                                   const Ringing& earlierRing, double bestSalience)
        {
            const float floor = (float)kLowestPartialShare * strongestPartial (mag, binHz);
            const int loBin = std::max (1, (int)std::ceil (kLowestHz / binHz));
            const int hiBin = std::min ((int)mag.size() - 2, (int)(readHz * (1.0 - kHarmonicTolerance) / binHz));
            for (int k = loBin; k <= hiBin; ++k)
                if (mag[(size_t)k] >= floor && mag[(size_t)k] > mag[(size_t)k - 1] && mag[(size_t)k] >= mag[(size_t)k + 1])
                {
                    const double hz = peakCentreHz (mag, binHz, k);
                    // The read's own partial, its centre a bin under the read: nothing lies below.
                    if (hz >= readHz * (1.0 - kHarmonicTolerance))
                        break;
                    if (earlierRing (hz))
                        continue;
                    if (peakNear (mag, binHz, 2.0 * hz) >= (float)kHumOctaveShare * strongestPartial (mag, binHz)
                        && harmonicSalience (mag, binHz, hz) < kHumSupportShare * bestSalience)
                        return otherwise;
                    return hz;
                }
            return otherwise;
        }
    } // namespace

    namespace
    {
        bool readIsALoneSubOctave (const std::vector<float>& mag, double binHz, double readHz)
        {
            if (5.0 * readHz > kHighestHarmonicHz)
                return false;
            const float top = strongestPartial (mag, binHz);
            const float floor = (float)kSubOddShare * top;
            const float oddFloor = peakNear (mag, binHz, 4.0 * readHz) >= (float)kSubToneSecondShare * top
                                       ? (float)kSubOddShareUnderATone * top
                                       : floor;
            if (!(floor > 0.0f) || peakNear (mag, binHz, readHz) < floor || peakNear (mag, binHz, 3.0 * readHz) >= oddFloor
                || peakNear (mag, binHz, 5.0 * readHz) >= oddFloor)
                return false;
            if (peakNear (mag, binHz, 2.0 * readHz) >= top && peakNear (mag, binHz, readHz) >= (float)kHollowFundamentalShare * top)
                return false;
            for (int h = 2; h * readHz <= kHighestHarmonicHz; h += 2)
                if (peakNear (mag, binHz, h * readHz) >= top)
                    return true;
            return false;
        }
    } // namespace

    namespace
    {
        // Neither the read pitch nor its octave sounds: a missing fundamental would have its
        // second partial at least.
        bool readIsSilent (const std::vector<float>& mag, double binHz, double readHz)
        {
            const float floor = (float)kSilentReadShare * strongestPartial (mag, binHz);
            return peakNear (mag, binHz, readHz) < floor && peakNear (mag, binHz, 2.0 * readHz) < floor;
        }
    } // namespace

    namespace
    {
        int harmonicOf (double hz, double f0)
        {
            const int n = (int)std::lround (hz / f0);
            return n >= 1 && n <= kSieveHarmonics && std::abs (hz - n * f0) <= kSieveTolerance * n * f0 ? n : 0;
        }
    } // namespace

    double strikeNoteOfPeaks (std::vector<SpectralPeak> peaks, double lowestHz, double highestHz, bool refined,
                              double* explainedShare)
    {
        if (explainedShare != nullptr)
            *explainedShare = 0.0;
        std::sort (peaks.begin(), peaks.end(), [] (const SpectralPeak& x, const SpectralPeak& y) { return x.amplitude > y.amplitude; });
        if (peaks.size() > (size_t)kSievePeaks)
            peaks.resize ((size_t)kSievePeaks);
        double total = 0.0;
        for (const auto& p : peaks)
            total += p.amplitude;
        // Each harmonic is one partial, the strongest within the tolerance: a loose candidate
        // would otherwise take two neighbouring stretched partials of a bell for one harmonic.
        auto explained = [&] (double f0, int* count)
        {
            double strongest[kSieveHarmonics + 1] = {};
            unsigned harmonics = 0;
            for (const auto& p : peaks)
                if (const int h = harmonicOf (p.hz, f0); h > 0)
                {
                    strongest[h] = std::max (strongest[h], p.amplitude);
                    harmonics |= 1u << h;
                }
            *count = std::popcount (harmonics);
            double sum = 0.0;
            for (const double a : strongest)
                sum += a;
            return sum;
        };
        std::vector<std::pair<double, double>> scored; // (explained, candidate)
        double most = 0.0;
        for (const auto& p : peaks)
            for (int k = 1; k <= kSieveDivisors; ++k)
                if (const double c = p.hz / k; c >= lowestHz && c <= highestHz)
                {
                    int count = 0;
                    const double e = explained (c, &count);
                    if (count >= kSieveLeastHarmonics)
                    {
                        scored.push_back ({e, c});
                        most = std::max (most, e);
                    }
                }
        if (!(total > 0.0) || scored.empty())
            return 0.0;
        if (explainedShare != nullptr)
            *explainedShare = most / total;
        double f0 = 0.0;
        for (const auto& [e, c] : scored)
            if (e >= kSieveNearBest * most)
                f0 = std::max (f0, c);
        if (!refined)
            return f0;
        // The candidate is one peak over a whole number: refined from every peak it explains.
        double weighted = 0.0, weights = 0.0;
        for (const auto& p : peaks)
            if (const int n = harmonicOf (p.hz, f0); n > 0)
            {
                weighted += p.amplitude * p.hz / n;
                weights += p.amplitude;
            }
        return weights > 0.0 ? weighted / weights : f0;
    }

    namespace
    {
        // The strike note of the note's strong peaks, or readHz when they name none or name a
        // harmonic of the read (a weak fundamental read as such stays).
        double strikeNote (const std::vector<float>& mag, double binHz, double readHz)
        {
            const float floor = (float)kSievePeakShare * strongestPartial (mag, binHz);
            std::vector<SpectralPeak> peaks;
            const int loBin = std::max (1, (int)std::ceil (kLowestHz / binHz));
            const int hiBin = std::min ((int)mag.size() - 2, (int)(kHighestHarmonicHz / binHz));
            for (int k = loBin; k <= hiBin; ++k)
                if (mag[(size_t)k] >= floor && mag[(size_t)k] > mag[(size_t)k - 1] && mag[(size_t)k] >= mag[(size_t)k + 1])
                    peaks.push_back ({peakCentreHz (mag, binHz, k), mag[(size_t)k]});
            double share = 0.0;
            const double candidate = strikeNoteOfPeaks (peaks, kLowestHz, kHighestHz, false, &share);
            if (!(candidate > 0.0) || share < kSieveShare || harmonicOf (candidate, readHz) > 0)
                return readHz;
            return strikeNoteOfPeaks (std::move (peaks), kLowestHz, kHighestHz, true, nullptr);
        }
    } // namespace

    namespace
    {
        // Whether two partials ratio apart could both be harmonics of one tone whose fundamental
        // is the lower one or an octave under it. An odd number of halves makes the lower partial
        // the tone's second harmonic, so its fundamental, halfHz, must sound (kLoneHarmonicShare of
        // the strongest partial or more): a bar's 5.40 mode can lie near 11 halves of its
        // fundamental, under which nothing sounds.
        bool harmonicRatio (const std::vector<float>& mag, double binHz, double ratio, double halfHz)
        {
            const double halves = std::round (2.0 * ratio);
            if (std::abs (ratio - 0.5 * halves) > kBarRatioTolerance * ratio)
                return false;
            return std::fmod (halves, 2.0) == 0.0
                   || peakNear (mag, binHz, halfHz) >= (float)kLoneHarmonicShare * strongestPartial (mag, binHz);
        }

        bool soundsItsLowHarmonics (const std::vector<float>& mag, double binHz, double hz)
        {
            const float top = strongestPartial (mag, binHz);
            return peakNear (mag, binHz, hz) >= (float)kToneReadShare * top
                   && peakNear (mag, binHz, 2.0 * hz) >= (float)kToneHarmonicShare * top
                   && peakNear (mag, binHz, 3.0 * hz) >= (float)kToneHarmonicShare * top;
        }

        bool secondHarmonicSilent (const std::vector<float>& mag, double binHz, double readHz)
        {
            const double top = std::min (kLoneHarmonicTopHz, 0.9 * binHz * (double)(mag.size() - 1));
            return 2.0 * readHz < top
                   && peakNear (mag, binHz, 2.0 * readHz) < (float)kLoneHarmonicShare * strongestPartial (mag, binHz);
        }

        // A partial's level over the note's last window against its first. A bar's fundamental rings
        // on while its upper modes die away; a thump or a knock under a string's tone dies first.
        // Told only over kLeastDecayWindows windows or more (a short note has no later window).
        struct Decay
        {
            const std::vector<float>& first;
            const std::vector<float>& last;
            double binHz;
            int windows;

            double of (double hz) const
            {
                return peakNear (last, binHz, hz) / std::max (peakNear (first, binHz, hz), 1e-12f);
            }

            bool fasterThan (double hz, double otherHz) const
            {
                return windows >= kLeastDecayWindows && of (hz) < kDecayApart * of (otherHz);
            }
        };

        // The lowest strong partial below the read that began with the note, when its ratio to the
        // read is no harmonics'; otherwise the read. before is the spectrum just before the note.
        double barModeBelow (const std::vector<float>& mag, const std::vector<float>& before, const Decay& decay,
                             double binHz, double readHz)
        {
            const float floor = (float)kBarPartialShare * strongestPartial (mag, binHz);
            const int loBin = std::max (1, (int)std::ceil (kLowestHz / binHz));
            const int hiBin = std::min ((int)mag.size() - 2, (int)(readHz / kBarLowestRatio / binHz));
            for (int k = loBin; k <= hiBin; ++k)
            {
                if (!(mag[(size_t)k] >= floor && mag[(size_t)k] > mag[(size_t)k - 1] && mag[(size_t)k] >= mag[(size_t)k + 1]))
                    continue;
                const double hz = peakCentreHz (mag, binHz, k);
                if (mag[(size_t)k] < (float)kBarRise * peakNear (before, binHz, hz) || !secondHarmonicSilent (mag, binHz, hz)
                    || decay.fasterThan (hz, readHz))
                    continue;
                return harmonicRatio (mag, binHz, readHz / hz, 0.5 * hz) ? readHz : hz;
            }
            return readHz;
        }
    } // namespace

    namespace
    {
        // The spectrum at hz, between its bins.
        double magnitudeAt (const std::vector<float>& mag, double binHz, double hz)
        {
            const double x = hz / binHz;
            const auto k = (size_t)x;
            if (k + 1 >= mag.size())
                return 0.0;
            const double f = x - (double)k;
            return (1.0 - f) * mag[k] + f * mag[k + 1];
        }

        // A harmonic sum that reads each harmonic at its own frequency: a pitch a semitone off the
        // tone's loses its upper harmonics, where the binned sum would still find them.
        double centredSalience (const std::vector<float>& mag, double binHz, double hz)
        {
            double sum = 0.0;
            for (int h = 1; h <= kHarmonics && hz * h <= kHighestHarmonicHz; ++h)
                sum += magnitudeAt (mag, binHz, hz * h) / h;
            return sum;
        }

        // The pitch within reach of hz whose harmonics the spectrum holds best, when it is clearly
        // better than hz's own, or when hz lies nearly between two semitones and it rounds to the
        // other; otherwise hz.
        double nearbyBetterPitch (const std::vector<float>& mag, double binHz, double hz)
        {
            const double reach = kNearbyReach, step = kNearbyStep;
            const double own = centredSalience (mag, binHz, hz);
            double best = own, bestHz = hz;
            for (double d = -reach; d <= reach + 1e-9; d += step)
                if (const double f = hz * std::pow (2.0, d / 12.0); f >= kLowestHz)
                    if (const double c = centredSalience (mag, binHz, f); c > best)
                    {
                        best = c;
                        bestHz = f;
                    }
            const double readMidi = midiOfHz (hz);
            if (std::abs (readMidi - std::round (readMidi)) >= kAmbiguousRead && std::lround (midiOfHz (bestHz)) != std::lround (readMidi))
                return bestHz;
            return std::abs (12.0 * std::log2 (bestHz / hz)) >= kNearbyLeast && best >= kNearbyGain * own ? bestHz : hz;
        }
    } // namespace

    namespace
    {
        // The note above a read at the common period of it and an earlier tone, or readHz.
        // riseOver (hz) is how much the spectrum's partial at hz rose with the note.
        template <typename Rise>
        double multipleThatRoseOverAnEarlierTone (const std::vector<float>& mag, double binHz, double readHz,
                                                  const Rise& riseOver)
        {
            const float floor = (float)kSilentReadShare * strongestPartial (mag, binHz);
            if (!(floor > 0.0f) || peakNear (mag, binHz, readHz) >= floor)
                return readHz;
            for (int n = 2; n <= kMostMultiple && n * readHz <= kHighestHz; ++n)
            {
                const double hz = n * readHz;
                if (peakNear (mag, binHz, hz) < floor)
                    continue;
                const double rise = riseOver (hz);
                if (rise < kSharedRise)
                    continue;
                for (int m = 2; m <= kHighestOtherMultiple && m * readHz <= kHighestHarmonicHz; ++m)
                    if (m % n != 0 && peakNear (mag, binHz, m * readHz) >= floor)
                        if (const double other = riseOver (m * readHz); other < kStruckRise && kRiseApart * other <= rise)
                            return hz;
                return readHz;
            }
            return readHz;
        }
    } // namespace

    bool soundsThreeOctaveRanksOfTheKey (const float* samples, int64_t count, double sampleRate, double t0, double t1,
                                         double keyHz)
    {
        if (samples == nullptr || count <= 0 || !(sampleRate > 0.0))
            return false;
        const int size = 1 << kFftOrder;
        const auto a = (int64_t)std::llround (t0 * sampleRate);
        const auto b = std::min (count, (int64_t)std::llround (t1 * sampleRate));
        if (a < 0 || b - a < size)
            return false;
        FrameFft fft (kFftOrder);
        const auto window = windowedframes::hannWindow (size);
        std::vector<float> buffer ((size_t)size * 2), settled ((size_t)size / 2 + 1);
        // The windows after the first, as the salience pass reads a note's settled spectrum.
        int windows = 0;
        const int64_t step = size / 2;
        for (int64_t from = a + step; windows < kMostWindows - 1 && from + size <= b; from += step, ++windows)
        {
            std::fill (buffer.begin(), buffer.end(), 0.0f);
            windowedframes::windowSamples (window, samples, count, from, buffer.data());
            fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
            for (size_t k = 0; k < settled.size(); ++k)
                settled[k] += buffer[k] * buffer[k];
        }
        if (windows == 0)
            return false;
        for (auto& v : settled)
            v = std::sqrt (v / (float)windows);
        return readIsTheTopOfThreeRanks (settled, sampleRate / size, 2.0 * keyHz);
    }

    bool spectrumSoundsThreeOctaveRanksOfTheKey (const std::vector<float>& magnitudes, double binHz, double keyHz,
                                                 bool faintMiddleCounts, bool keysThirdsCount)
    {
        return binHz > 0.0 && magnitudes.size() > 2
               && soundsRanksAtOctavesUnder (magnitudes, binHz, 2.0 * keyHz, faintMiddleCounts, keysThirdsCount);
    }

    void chooseNotePitchesBySalience (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                      double sampleRate, double tempo, double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempo))
            return;
        const int size = 1 << kFftOrder;
        FrameFft fft (kFftOrder);
        std::vector<float> window ((size_t)size), buffer ((size_t)size * 2), mag ((size_t)size / 2 + 1),
            settled (mag.size()), before (mag.size()), firstWindow (mag.size()), lastWindow (mag.size());
        for (int i = 0; i < size; ++i)
            window[(size_t)i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float)i / (float)size);
        const double binHz = sampleRate / size;
        const NoteClock clock (tempo, startBeat);
        static const double ratios[] = {0.5, 2.0 / 3.0, 0.75, 1.5, 2.0};

        // Whether every note after the one at index starts at or after the time (seconds).
        auto startsAfterTheWindow = [&] (std::ptrdiff_t index, double seconds)
        {
            for (auto n = (size_t)index + 1; n < notes.size(); ++n)
                if (clock.startOf (notes[n]) < seconds)
                    return false;
            return true;
        };

        // Whether the note at index runs straight on (within kTouchingSeconds) from the one before,
        // read an octave under it (within kSubHarmonicTolerance): a held key's swing onto its octave
        // rank, left at its read for the octave-swing join to make one note of the two, which it
        // cannot once both stand at one pitch.
        auto swingsOnFromItsOctaveUnder = [&] (std::ptrdiff_t index)
        {
            if (index < 1)
                return false;
            const auto& before = notes[(size_t)index - 1];
            const auto& note = notes[(size_t)index];
            const double gap = (note.startBeat - before.startBeat - before.lengthBeats) * clock.secondsPerBeat;
            const double ratio = hzOfMidi (note.midiNote + note.centsOffset / 100.0)
                                 / hzOfMidi (before.midiNote + before.centsOffset / 100.0);
            return std::abs (gap) <= kTouchingSeconds && std::abs (ratio / 2.0 - 1.0) <= kSubHarmonicTolerance;
        };

        for (auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = t0 + clock.lengthOf (note);
            const auto a = (int64_t)std::llround (t0 * sampleRate);
            const auto b = std::min (count, (int64_t)std::llround (t1 * sampleRate));
            if (a < 0 || b - a < size / 4)
                continue;
            // Windows over the note, the first from its start (a short note's one window reaches
            // past it, into the rest or the next note's start).
            std::fill (mag.begin(), mag.end(), 0.0f);
            // The windows after the first, apart: the first can still hold an earlier note's ring.
            std::fill (settled.begin(), settled.end(), 0.0f);
            int windows = 0;
            const int64_t step = size / 2;
            for (int64_t from = a; windows < kMostWindows && (windows == 0 || from + size <= b); from += step, ++windows)
            {
                std::fill (buffer.begin(), buffer.end(), 0.0f);
                for (int i = 0; i < size && from + i < count; ++i)
                    buffer[(size_t)i] = samples[from + i] * window[(size_t)i];
                fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
                if (windows == 0)
                    std::copy (buffer.begin(), buffer.begin() + (std::ptrdiff_t)firstWindow.size(), firstWindow.begin());
                std::copy (buffer.begin(), buffer.begin() + (std::ptrdiff_t)lastWindow.size(), lastWindow.begin());
                for (size_t k = 0; k < mag.size(); ++k)
                {
                    mag[k] += buffer[k] * buffer[k];
                    if (windows > 0)
                        settled[k] += buffer[k] * buffer[k];
                }
            }
            for (size_t k = 0; k < mag.size(); ++k)
            {
                settled[k] = windows > 1 ? std::sqrt (settled[k] / (float)(windows - 1)) : std::sqrt (mag[k] / (float)windows);
                mag[k] = std::sqrt (mag[k] / (float)windows);
            }
            const double read = note.midiNote + note.centsOffset / 100.0;
            const double readHz = hzOfMidi (read);
            const double readSalience = harmonicSalience (mag, binHz, readHz);
            std::vector<double> candidates;
            for (double r : ratios)
                candidates.push_back (readHz * r);
            // The strongest peaks of the spectrum in range.
            std::vector<int> peaks;
            const int loBin = std::max (1, (int)std::ceil (kLowestHz / binHz));
            const int hiBin = std::min ((int)mag.size() - 2, (int)(kHighestHz / binHz));
            for (int k = loBin; k <= hiBin; ++k)
                if (mag[(size_t)k] > mag[(size_t)k - 1] && mag[(size_t)k] >= mag[(size_t)k + 1])
                    peaks.push_back (k);
            std::partial_sort (peaks.begin(), peaks.begin() + std::min ((int)peaks.size(), kPeakCandidates), peaks.end(),
                               [&] (int x, int y) { return mag[(size_t)x] > mag[(size_t)y]; });
            for (int p = 0; p < std::min ((int)peaks.size(), kPeakCandidates); ++p)
                candidates.push_back (peakCentreHz (mag, binHz, peaks[(size_t)p]));
            double best = readSalience, bestHz = readHz;
            for (double c : candidates)
                if (c >= kLowestHz && c <= kHighestHz)
                    if (const double salience = harmonicSalience (mag, binHz, c); salience > best)
                    {
                        best = salience;
                        bestHz = c;
                    }
            if (!(best > 0.0))
                continue;
            // The window just before the note (silence before the first), taken once a rule asks.
            bool haveBefore = false;
            auto spectrumBefore = [&]
            {
                if (haveBefore)
                    return;
                haveBefore = true;
                std::fill (buffer.begin(), buffer.end(), 0.0f);
                for (int i = 0; i < size; ++i)
                    if (const int64_t at = a - size + i; at >= 0 && at < count)
                        buffer[(size_t)i] = samples[at] * window[(size_t)i];
                fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
                std::copy (buffer.begin(), buffer.begin() + (std::ptrdiff_t)before.size(), before.begin());
            };
            auto riseOver = [&] (double hz)
            {
                spectrumBefore();
                return peakNear (mag, binHz, hz) / std::max (peakNear (before, binHz, hz), 1e-12f);
            };
            auto anEarlierRing = [&] (double hz)
            {
                auto apart = [&] (double other) { return std::abs (other / hz - 1.0) > kSameCandidate; };
                // The spectrum before the note is taken only where a candidate apart could tell.
                return (apart (bestHz) || apart (readHz)) && riseOver (hz) < kRingRise
                       && ((apart (bestHz) && riseOver (bestHz) >= kStruckRise)
                           || (apart (readHz) && riseOver (readHz) >= kStruckRise));
            };
            double chosen = readHz;
            if (readSalience < kSupportedShare * best)
                for (double c : candidates)
                    if (c >= kLowestHz && c < readHz && c < chosen && harmonicSalience (mag, binHz, c) >= kSupportedShare * best
                        && !anEarlierRing (c))
                        chosen = c;
            if (chosen == readHz && readSalience < kSupportedShare * best)
                chosen = strikeNote (mag, binHz, chosen);
            // A bell's strike note is looked for even where the read has support: the harmonic sum
            // favours the octave over a strike note whose fundamental does not sound, and a read at
            // a common period of its partials sums nearly as much. Such a strike note lies below the
            // read and its own fundamental is silent.
            else if (chosen == readHz)
                if (const double strike = strikeNote (mag, binHz, chosen);
                    strike < readHz && peakNear (mag, binHz, strike) < (float)kStrikeSilentShare * strongestPartial (mag, binHz)
                    && !(peakNear (mag, binHz, readHz) >= strongestPartial (mag, binHz)
                         && peakNear (mag, binHz, strike) < (float)kStrikeAbsentShare * strongestPartial (mag, binHz))
                    && !(std::abs (readHz / strike / 2.0 - 1.0) <= kStrikeOctaveTolerance
                         && peakNear (mag, binHz, 3.0 * strike) < (float)kStrikeOctaveThirdShare * strongestPartial (mag, binHz)))
                    chosen = strike;
            if (chosen == readHz && readSalience < kSupportedShare * best)
                chosen = lowestPartialBelow (mag, binHz, readHz, chosen, anEarlierRing, best);
            if (chosen == readHz && readSalience < kSupportedShare * best && bestHz > readHz
                && readIsSilent (mag, binHz, readHz))
                chosen = bestHz;
            // The read is an earlier note still ringing; the best-supported candidate began here.
            auto aNeighboursPartialBefore = [&]
            {
                spectrumBefore();
                auto offBy = [&] (const std::vector<float>& spectrum)
                { return std::abs (midiOfHz (partialCentreNear (spectrum, binHz, readHz)) - read); };
                return offBy (before) >= kRingCentreSemitones && offBy (firstWindow) <= kOwnCentreSemitones;
            };
            if (chosen == readHz && readSalience < kSupportedShare * best && anEarlierRing (readHz)
                && !aNeighboursPartialBefore())
                chosen = bestHz;
            if (chosen == readHz && readSalience < kSupportedShare * best)
                chosen = multipleThatRoseOverAnEarlierTone (mag, binHz, readHz, riseOver);
            const float strongest = strongestPartial (mag, binHz);
            const Decay decay{firstWindow, lastWindow, binHz, windows};
            // A bar read at one of its modes, or moved onto one by a rule above. A run's short
            // strokes are often shorter than a window: such a note's window is its own when no
            // later note starts inside it.
            const bool windowIsTheNotes = b - a >= size || startsAfterTheWindow (&note - notes.data(), t0 + size / sampleRate);
            if (windowIsTheNotes && secondHarmonicSilent (mag, binHz, chosen)
                && !(chosen == readHz && soundsItsLowHarmonics (mag, binHz, readHz)))
            {
                spectrumBefore();
                chosen = barModeBelow (settled, before, decay, binHz, chosen);
            }
            else if (chosen == readHz && windowIsTheNotes && peakNear (mag, binHz, readHz) < (float)kHalfModeReadShare * strongest
                     && peakNear (mag, binHz, 2.0 * readHz) >= strongest && secondHarmonicSilent (mag, binHz, 2.0 * readHz))
            {
                spectrumBefore();
                if (const double bar = barModeBelow (settled, before, decay, binHz, 2.0 * readHz); bar != 2.0 * readHz)
                    chosen = bar;
            }
            if (halfSoundsItsOwnPartials (mag, settled, firstWindow, binHz, chosen, best)
                || (chosen == readHz && !swingsOnFromItsOctaveUnder (&note - notes.data())
                    && readIsTheTopOfThreeRanks (settled, binHz, readHz, windows - 1 >= kFaintMiddleWindows)))
                chosen *= 0.5;
            // A rule above may have moved the read down onto the lowest rank, or the frames read it there.
            else if (readIsTheBottomOfThreeRanks (settled, binHz, chosen))
                chosen *= 2.0;
            // Looked for without the note's first window, which can hold an earlier note's ring.
            if (chosen == readHz && readIsALoneSubOctave (settled, binHz, readHz))
                chosen = 2.0 * readHz;
            // A read no rule moved can still lie off the tone, blurred by a neighbour in the
            // frames' long windows; one a rule placed on a partial stays there.
            if (chosen == readHz)
            {
                const double nearby = nearbyBetterPitch (mag, binHz, chosen);
                if (const auto next = (size_t)(&note - notes.data()) + 1; next < notes.size())
                {
                    const auto& held = notes[next];
                    const double heldRead = held.midiNote + held.centsOffset / 100.0;
                    const double length = clock.lengthOf (note);
                    const double gap = (held.startBeat - note.startBeat - note.lengthBeats) * clock.secondsPerBeat;
                    const bool attackOfIt = length < kGlidePieceSeconds && std::abs (gap) <= kTouchingSeconds
                                            && held.lengthBeats >= kGlideHeldRatio * note.lengthBeats;
                    // A held note's split-off attack: read at a sub-harmonic of it, it takes its pitch; read
                    // at its key, it is not moved away from it.
                    const double ratio = hzOfMidi (heldRead) / readHz;
                    if (attackOfIt
                        && (std::abs (ratio / 2.0 - 1.0) <= kSubHarmonicTolerance || std::abs (ratio / 3.0 - 1.0) <= kSubHarmonicTolerance))
                        chosen = hzOfMidi (heldRead);
                    else if (!(attackOfIt && std::lround (heldRead) == std::lround (read)
                               && std::abs (midiOfHz (nearby) - heldRead) > std::abs (read - heldRead)))
                        chosen = nearby;
                }
                else
                    chosen = nearby;
            }
            if (chosen == readHz)
                continue;
            moveNoteToPitch (note, midiOfHz (chosen), read);
        }
    }

    bool moveNoteToPitch (ExtractedNote& note, double movedMidi, double readMidi)
    {
        const int newMidi = (int)std::lround (movedMidi);
        // A move by a guessed interval never carries a note out of MIDI range: a key no port or
        // file can hold is worse than the read it replaces.
        if (newMidi == note.midiNote || newMidi < 0 || newMidi > 127)
            return false;
        setNotePitch (note, movedMidi, readMidi);
        return true;
    }

    void chooseNotePitchesBySalienceAt (std::vector<ExtractedNote>& notes, const std::vector<size_t>& at,
                                        const float* samples, int64_t count, double sampleRate, double tempoBpm,
                                        double startBeat)
    {
        if (at.empty())
            return;
        std::vector<ExtractedNote> parts;
        parts.reserve (at.size());
        for (const size_t i : at)
            parts.push_back (notes[i]);
        chooseNotePitchesBySalience (parts, samples, count, sampleRate, tempoBpm, startBeat);
        for (size_t j = 0; j < at.size(); ++j)
            notes[at[j]] = std::move (parts[j]);
    }
} // namespace quillotone::extract
