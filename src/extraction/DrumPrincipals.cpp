#include "extraction/DrumPrincipals.h"

#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/RisenPeakPatterns.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Each stroke's first window of 2^kOrder samples (about 85 ms at 48 kHz, fine enough to
        // part the principal from the modes just over it), against the window just before it:
        // what rose with the stroke, an earlier stroke's ring left out.
        constexpr int kOrder = 12;
        // A stroke's kPeaksKept strongest risen peaks, from kLowestHz to kHighestShare of the
        // Nyquist frequency.
        constexpr int kPeaksKept = 8;
        constexpr double kLowestHz = 50.0;
        constexpr double kHighestShare = 0.66;
        // Each stroke's pattern is placed against its own peak nearest the read, within
        // kAnchorSemitones (the read's cents stray by a few tenths from the peak's; wider takes a
        // mode beside the principal for it). A stroke with no peak there adds nothing.
        constexpr double kAnchorSemitones = 0.6;
        // The pattern: each stroke's peaks, weighted by their share of its strongest, placed in
        // steps of kPlaceStep from kLowestPlace to kHighestPlace over the anchor, summed over
        // kPlaceSpread steps either side; the kPlaces strongest places kPlacesApart or more from
        // each other and from the anchor, each weighted by its sum over the number of strokes.
        constexpr double kPlaceStep = 0.1;
        constexpr double kLowestPlace = -1.0;
        constexpr double kHighestPlace = 30.0;
        constexpr int kPlaceSpread = 2;
        constexpr int kPlaces = 5;
        constexpr double kPlacesApart = 0.5;
        // A line of fewer strokes shows no pattern.
        constexpr size_t kLeastNotes = 6;
        // The voice is such a drum where the pattern's strongest place lies from kLowestNearMode
        // to kHighestNearMode semitones over the principal (no harmonic lies there; a plucked
        // string's stray partial a semitone or so under the octave lies past it), holds
        // kLeastNearModeShare or more and sounds within kSoundsDb of the strongest peak in
        // kLeastSoundingShare of the strokes or more, and another place from kLowestNearMode up
        // holds kLeastOtherModeShare or more, kHarmonicApart or more from each of the first
        // kHarmonicsChecked harmonics. Neither lies within kFifthApart of a fifth (a voice doubled
        // at its fifth sounds one in every note). Lower shares take a plucked string's stray
        // partials for modes; a narrower apart takes a bell's stretched partials.
        constexpr double kLowestNearMode = 5.5, kHighestNearMode = 10.5;
        constexpr double kLeastNearModeShare = 0.3, kLeastOtherModeShare = 0.2;
        constexpr double kSoundsDb = 12.0, kLeastSoundingShare = 0.3;
        constexpr double kHarmonicApart = 0.5;
        constexpr int kHarmonicsChecked = 32;
        constexpr double kFifth = 7.02, kFifthApart = 0.3;
        // A stroke moves to a peak of its own kLowestNearMode to kHighestNearMode semitones under
        // the read (the read a near mode, or a common period of two), or kLowestOctaveUnder to
        // kHighestOctaveUnder over it (the read a period an octave under the principal), the peak
        // within kPrincipalDb of the stroke's strongest, whose pattern places its peaks fill
        // kLeastGain times or more as well as the read's do. A lower gain moves strokes whose read
        // already fills most of it. A peak fills a place within kFillSemitones: a peak's centre
        // strays by a few tenths where the last stroke's ring leaks into its bins.
        constexpr double kLowestOctaveUnder = 11.0, kHighestOctaveUnder = 13.0;
        constexpr double kPrincipalDb = 6.0;
        constexpr double kFillSemitones = 0.4;
        constexpr double kLeastGain = 1.5;

        bool offAFifth (double place) { return std::abs (place - kFifth) > kFifthApart; }
    } // namespace

    void keyDrumStrokesAtThePrincipalTheirModesPointTo (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat)
    {
        if (notes.size() < kLeastNotes || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        RisenPeaks risenPeaks (kOrder, sampleRate, kLowestHz, kHighestShare, kPeaksKept);

        // Each stroke's strongest risen peaks, in MIDI pitch, and the one its read sits on.
        std::vector<std::vector<RisenPeak>> risen (notes.size());
        std::vector<double> reads (notes.size()), anchors (notes.size(), -1.0), strongest (notes.size(), 0.0);
        for (size_t n = 0; n < notes.size(); ++n)
        {
            reads[n] = pitchOf (notes[n]);
            const auto a = (int64_t)std::llround (clock.startOf (notes[n]) * sampleRate);
            risen[n] = risenPeaks.at (samples, count, a);
            double nearest = kAnchorSemitones;
            for (const auto& peak : risen[n])
            {
                strongest[n] = std::max (strongest[n], peak.amplitude);
                if (std::abs (peak.midi - reads[n]) <= nearest)
                {
                    nearest = std::abs (peak.midi - reads[n]);
                    anchors[n] = peak.midi;
                }
            }
        }

        // The pattern over the anchors.
        ModePlacePile pile (kLowestPlace, kHighestPlace, kPlaceStep);
        for (size_t n = 0; n < notes.size(); ++n)
            if (anchors[n] >= 0.0)
                pile.add (risen[n], anchors[n]);
        const ModePattern pattern = pile.strongest (kPlaceSpread, kPlaces, kPlacesApart, true, notes.size());
        auto nearMode = [&] (double place) { return place >= kLowestNearMode && place <= kHighestNearMode && offAFifth (place); };
        auto sounds = [&] (size_t n, double place)
        {
            const double least = strongest[n] * std::pow (10.0, -kSoundsDb / 20.0);
            return std::any_of (risen[n].begin(), risen[n].end(), [&] (const RisenPeak& p)
                                { return p.amplitude >= least && std::abs (p.midi - anchors[n] - place) <= kFillSemitones; });
        };
        size_t sounding = 0;
        if (!pattern.empty() && nearMode (pattern[0].first) && pattern[0].second >= kLeastNearModeShare)
            for (size_t n = 0; n < notes.size(); ++n)
                if (anchors[n] >= 0.0 && sounds (n, pattern[0].first))
                    ++sounding;
        const bool aDrum = !pattern.empty() && (double)sounding >= kLeastSoundingShare * (double)notes.size()
                           && std::any_of (pattern.begin() + 1, pattern.end(), [&] (const auto& other)
                                           {
                                               return other.first >= kLowestNearMode && other.second >= kLeastOtherModeShare
                                                      && offAFifth (other.first)
                                                      && !nearAHarmonic (other.first, kHarmonicsChecked, kHarmonicApart);
                                           });
        if (!aDrum)
            return;

        const double principalShare = std::pow (10.0, -kPrincipalDb / 20.0);
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto& peaks = risen[n];
            auto filled = [&] (double principal) { return patternFilled (pattern, peaks, principal, kFillSemitones); };
            const double own = filled (anchors[n] >= 0.0 ? anchors[n] : reads[n]);
            double best = own, bestPitch = -1.0;
            for (const auto& p : peaks)
            {
                const double step = p.midi - reads[n];
                if (p.amplitude < principalShare * strongest[n]
                    || !((step >= -kHighestNearMode && step <= -kLowestNearMode)
                         || (step >= kLowestOctaveUnder && step <= kHighestOctaveUnder)))
                    continue;
                if (const double f = filled (p.midi); f > best)
                {
                    best = f;
                    bestPitch = p.midi;
                }
            }
            if (bestPitch >= 0.0 && best >= kLeastGain * own)
                moveNoteToPitch (notes[n], bestPitch, reads[n]);
        }
    }
} // namespace quillotone::extract
