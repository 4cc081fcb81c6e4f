#include "extraction/UpperModeRings.h"

#include "extraction/FrameFft.h"
#include "extraction/LevelSteps.h"
#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/OpeningPieces.h"
#include "extraction/PitchChangeRefine.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace quillotone::extract
{
    namespace
    {
        // The ring's piece lies this many semitones over the stroke's key: past the octave, where
        // a key played an octave up (a common leap) is left alone, and within two octaves. A wider
        // reach weighs more pieces, each still held to the voice's own mode below.
        constexpr double kLeastModeStep = 13.0, kMostModeStep = 24.0;
        // The piece starts at most this long after the stroke's end (or overlaps it by at most
        // kMostOverlapSec): the frames lost the principal and took up the mode within a few
        // frames. Further on, the drum was struck again or the piece is another note.
        constexpr double kMostGapSec = 0.06, kMostOverlapSec = 0.01;
        // No attack at the piece's start: the level over kStepSpanSec after it climbs at most
        // kMostStepDb over the same span before (a ring's modes beating lift it by a couple of dB
        // for a moment). Higher joins more soft notes played straight after a stroke; lower keeps
        // more beating rings apart.
        constexpr double kStepSpanSec = 0.02;
        constexpr double kMostStepDb = 2.5;
        // And the piece sounds at least kLeastBelowPeakDb under the stroke's peak (the loudest
        // kPeakBlockSec block in its first kPeakSec): a ring has fallen from the stroke, a note of
        // its own sounds about as loud as the stroke did.
        constexpr double kLeastBelowPeakDb = 6.0;
        constexpr double kPeakSec = 0.08, kPeakBlockSec = 0.01;
        // The stroke's principal has died where the piece starts: over 2^kRingOrder samples from
        // there, its strongest peak within kPrincipalTolerance of the stroke's pitch lies
        // kPrincipalGoneDb or more under the strongest peak. Where the key still sounds, the frames
        // read a note over it (a held voice, a struck string whose fundamental rings on).
        constexpr int kRingOrder = 12;
        constexpr double kPrincipalTolerance = 0.015, kPrincipalGoneDb = 40.0;
        // The mode was loud in the stroke already: over 2^kStrokeOrder samples from kStrokeSkipSec
        // into it, a peak within kModeTolerance of the piece's pitch lies within kModeWithinDb of
        // the strongest. A note of its own brings in a partial the stroke did not sound.
        constexpr int kStrokeOrder = 11;
        constexpr double kStrokeSkipSec = 0.01, kModeTolerance = 0.03, kModeWithinDb = 12.0;
        // Peaks below this are rumble, not a partial of the voice.
        constexpr double kLowHz = 50.0;
        // The voice's mode: the median step of the pieces found, held only where at least
        // kLeastAgreeing of them lie within kModeAgreement semitones of it (a drum's mode keeps its
        // ratio to the key from stroke to stroke). A piece at another step is left alone.
        constexpr int kLeastAgreeing = 2;
        constexpr double kModeAgreement = 0.5;
        // Once a ring is joined, a piece right after it within kRingWobble semitones of its pitch,
        // again without an attack and under the stroke's peak, is the same ring wavering between
        // two reads.
        constexpr double kRingWobble = 1.5;

        struct Spectra
        {
            FrameFft ringFft{kRingOrder}, strokeFft{kStrokeOrder};
            std::vector<float> ringWindow = windowedframes::hannWindow (1 << kRingOrder);
            std::vector<float> strokeWindow = windowedframes::hannWindow (1 << kStrokeOrder);
            std::vector<float> buffer = std::vector<float> ((size_t)(2 << kRingOrder));

            // How far (dB) the strongest peak within tolerance of hz lies under the strongest one,
            // over the window of 2^order samples from `from`.
            double belowStrongestDb (const float* samples, int64_t count, double sampleRate, int64_t from, double hz,
                                     double tolerance, bool ring)
            {
                auto& fft = ring ? ringFft : strokeFft;
                const auto& window = ring ? ringWindow : strokeWindow;
                const int size = fft.getSize();
                std::fill (buffer.begin(), buffer.end(), 0.0f);
                windowedframes::windowSamples (window, samples, count, from, buffer.data());
                fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
                const double binHz = sampleRate / size;
                float strongest = 0.0f, there = 0.0f;
                for (int k = std::max (1, (int)std::ceil (kLowHz / binHz)); k < size / 2; ++k)
                {
                    strongest = std::max (strongest, buffer[(size_t)k]);
                    const double f = k * binHz;
                    if (f >= hz * (1.0 - tolerance) - binHz && f <= hz * (1.0 + tolerance) + binHz)
                        there = std::max (there, buffer[(size_t)k]);
                }
                if (!(strongest > 0.0f))
                    return 0.0;
                return 20.0 * std::log10 (std::max (there, 1e-12f) / strongest);
            }
        };
    } // namespace

    void joinRingsReadAtTheVoicesUpperModeToTheirStroke (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat)
    {
        if (notes.size() < 3 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        std::stable_sort (notes.begin(), notes.end(),
                          [] (const ExtractedNote& x, const ExtractedNote& y) { return x.startBeat < y.startBeat; });
        const NoteClock clock (tempoBpm, startBeat);
        auto sampleOf = [&] (double beat) { return (int64_t)std::llround (clock.secondsAt (beat) * sampleRate); };
        const auto stepSpan = (int64_t)std::llround (kStepSpanSec * sampleRate);
        const auto peakBlock = std::max<int64_t> (1, (int64_t)std::llround (kPeakBlockSec * sampleRate));
        auto meanDbOver = [&] (int64_t from, int64_t to)
        { return meanPowerDb (samples, count, sampleRate, (double)from / sampleRate, (double)to / sampleRate); };
        auto strokePeakDb = [&] (const ExtractedNote& stroke)
        {
            const auto from = sampleOf (stroke.startBeat);
            double peak = -300.0;
            for (int64_t at = from; at < from + (int64_t)std::llround (kPeakSec * sampleRate); at += peakBlock)
                peak = std::max (peak, meanDbOver (at, at + peakBlock));
            return peak;
        };
        // The piece opens without an attack, under the stroke's peak.
        auto ringsOnFromTheStroke = [&] (const ExtractedNote& stroke, const ExtractedNote& piece, double endBeat)
        {
            const double gapSec = (piece.startBeat - endBeat) * clock.secondsPerBeat;
            if (gapSec > kMostGapSec || gapSec < -kMostOverlapSec || piece.startBeat <= stroke.startBeat)
                return false;
            const auto at = sampleOf (piece.startBeat);
            if (levelStepDb (samples, count, at, stepSpan) > kMostStepDb)
                return false;
            return strokePeakDb (stroke) - meanDbOver (at, at + stepSpan) >= kLeastBelowPeakDb;
        };
        std::unique_ptr<Spectra> spectra; // made for the first pair that reaches the spectra
        auto isModePiece = [&] (const ExtractedNote& stroke, const ExtractedNote& piece)
        {
            const double step = pitchOf (piece) - pitchOf (stroke);
            if (step < kLeastModeStep || step > kMostModeStep
                || !ringsOnFromTheStroke (stroke, piece, stroke.startBeat + stroke.lengthBeats))
                return false;
            if (spectra == nullptr)
                spectra = std::make_unique<Spectra>();
            if (spectra->belowStrongestDb (samples, count, sampleRate, sampleOf (piece.startBeat), hzOfMidi (pitchOf (stroke)),
                                          kPrincipalTolerance, true)
                > -kPrincipalGoneDb)
                return false;
            const auto strokeFrom = sampleOf (stroke.startBeat) + (int64_t)std::llround (kStrokeSkipSec * sampleRate);
            return spectra->belowStrongestDb (samples, count, sampleRate, strokeFrom, hzOfMidi (pitchOf (piece)),
                                             kModeTolerance, false)
                   >= -kModeWithinDb;
        };

        std::vector<char> modePiece (notes.size(), 0);
        std::vector<double> steps;
        for (size_t k = 1; k < notes.size(); ++k)
            if (isModePiece (notes[k - 1], notes[k]))
            {
                modePiece[k] = 1;
                steps.push_back (pitchOf (notes[k]) - pitchOf (notes[k - 1]));
            }
        if ((int)steps.size() < kLeastAgreeing)
            return;
        const double mode = medianOf (steps);
        if (std::count_if (steps.begin(), steps.end(), [&] (double s) { return std::abs (s - mode) <= kModeAgreement; })
            < kLeastAgreeing)
            return;

        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        double ringPitch = -1.0; // the last piece joined to kept.back(), or none
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const auto& note = notes[k];
            if (!kept.empty())
            {
                auto& stroke = kept.back();
                const double strokeEnd = stroke.startBeat + stroke.lengthBeats;
                const bool joins = ringPitch >= 0.0
                                       ? std::abs (pitchOf (note) - ringPitch) <= kRingWobble
                                             && ringsOnFromTheStroke (stroke, note, strokeEnd)
                                       : modePiece[k] != 0 && std::abs (pitchOf (note) - pitchOf (stroke) - mode) <= kModeAgreement;
                if (joins)
                {
                    // The stroke rings on to the piece's end, its pitch held from its last point.
                    if (const double end = note.startBeat + note.lengthBeats; end > strokeEnd)
                        stroke = retimeExtractedNote (stroke, stroke.startBeat, end);
                    ringPitch = pitchOf (note);
                    continue;
                }
            }
            kept.push_back (note);
            ringPitch = -1.0;
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
