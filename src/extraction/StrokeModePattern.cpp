#include "extraction/StrokeModePattern.h"

#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/RisenPeakPatterns.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Each note's first window of 2^kOrder samples (about 85 ms at 48 kHz, fine enough to part
        // a bar's modes from a neighbour's), against the window just before it: what rose with the
        // note is what its stroke added, an earlier stroke's ring left out.
        constexpr int kOrder = 12;
        // A note's kPeaksKept strongest risen peaks, from kLowestHz to kHighestShare of the Nyquist
        // frequency (a high bar's upper modes lie past 8 kHz).
        constexpr int kPeaksKept = 8;
        constexpr double kLowestHz = 50.0;
        constexpr double kHighestShare = 0.66;
        // The pattern: each note's peaks, each weighted by its share of the note's strongest, placed
        // in semitones over the note's read in steps of kPlaceStep from kLowestPlace to
        // kHighestPlace, summed over kPlaceSpread steps either side of a place; the kPlaces
        // strongest places at least kPlacesApart apart.
        constexpr double kPlaceStep = 0.1;
        constexpr double kLowestPlace = -1.0;
        constexpr double kHighestPlace = 50.0;
        constexpr int kPlaceSpread = 2;
        constexpr int kPlaces = 3;
        constexpr double kPlacesApart = 0.5;
        // A line of fewer notes shows no pattern.
        constexpr size_t kLeastNotes = 6;
        // The strongest place must hold kLeastPlaceShare of a note's strongest peak a note (lower
        // takes a line whose notes share nothing for a pattern). One of the places must be a mode
        // holding kLeastModeShare or more (a bell's strongest partials lie near harmonics of its
        // strike note; its stretched fifth partial does not): kLowestModeSemitones or more over
        // the key (a bar's second mode lies about 2.76 times its first; a partial a semitone or
        // two from the key is a neighbour or a detuned layer) and kHarmonicApart or more from every
        // one of its first kHarmonicsChecked harmonics. A narrower apart takes a string's or a
        // bell's slightly stretched partials for modes; a wider one leaves bars whose mode nearly
        // meets a high harmonic.
        constexpr double kLeastPlaceShare = 0.3;
        constexpr double kLeastModeShare = 0.35;
        constexpr double kLowestModeSemitones = 15.9;
        constexpr double kHarmonicApart = 0.5;
        constexpr int kHarmonicsChecked = 32;
        // Pitches from kLowestMove to kHighestMove semitones from the read are tried in steps of
        // kMoveStep (a bar read at its fifth mode lies some 29 above its key; a common period of
        // two modes a semitone or two either side; a stroke read under the ring of the one before,
        // or at a common period of a strong fundamental and its second mode, most of an octave or
        // an octave under it: a narrower reach leaves such a stroke nothing to fill but the pattern
        // place of its second mode, 17 semitones down). A peak fills a pattern place within
        // kFillSemitones. The note moves when the best pitch lies kLeastMove or more away and fills
        // the pattern kLeastGain times better than the read: lower moves notes a neighbour's ring
        // still fills.
        constexpr double kLowestMove = -31.0;
        constexpr double kHighestMove = 12.5;
        constexpr double kMoveStep = 0.05;
        constexpr double kFillSemitones = 0.3;
        constexpr double kLeastMove = 0.5;
        constexpr double kLeastGain = 2.0;
        constexpr double kLowestPitch = 24.0;
    } // namespace

    void keyStrokesByTheirVoicesModePattern (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < kLeastNotes || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        RisenPeaks risenPeaks (kOrder, sampleRate, kLowestHz, kHighestShare, kPeaksKept);

        // Each note's strongest risen peaks, in MIDI pitch.
        std::vector<std::vector<RisenPeak>> risen (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto a = (int64_t)std::llround (clock.startOf (notes[n]) * sampleRate);
            risen[n] = risenPeaks.at (samples, count, a);
        }

        // The pattern over the reads.
        ModePlacePile pile (kLowestPlace, kHighestPlace, kPlaceStep);
        std::vector<double> reads (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            reads[n] = notes[n].midiNote + notes[n].centsOffset / 100.0;
            pile.add (risen[n], reads[n]);
        }
        const ModePattern pattern = pile.strongest (kPlaceSpread, kPlaces, kPlacesApart, false, notes.size());
        if (pattern.size() < 2 || pattern[0].second < kLeastPlaceShare)
            return;
        auto aMode = [] (const std::pair<double, double>& place)
        {
            return place.first >= kLowestModeSemitones && !nearAHarmonic (place.first, kHarmonicsChecked, kHarmonicApart)
                   && place.second >= kLeastModeShare;
        };
        if (std::none_of (pattern.begin(), pattern.end(), aMode))
            return;

        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto& peaks = risen[n];
            auto filled = [&] (double pitch) { return patternFilled (pattern, peaks, pitch, kFillSemitones); };
            const double own = filled (reads[n]);
            double best = own, bestPitch = reads[n];
            for (double d = kLowestMove; d <= kHighestMove + 1e-9; d += kMoveStep)
                if (const double pitch = reads[n] + d; pitch >= kLowestPitch)
                    if (const double f = filled (pitch); f > best)
                    {
                        best = f;
                        bestPitch = pitch;
                    }
            if (std::abs (bestPitch - reads[n]) >= kLeastMove && best >= kLeastGain * own)
                moveNoteToPitch (notes[n], bestPitch, reads[n]);
        }
    }
} // namespace quillotone::extract
