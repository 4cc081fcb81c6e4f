#include "extraction/FarPluckOpenings.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Only pieces this short, touching the note after them, as a pluck's opening is read.
        constexpr double kLongestPieceSec = 0.15;
        constexpr double kTouchSec = 0.02;
        // The note is read over the piece, by less than the twelfth from which the pass for pieces
        // read at the pluck itself takes over.
        constexpr double kLeastIntervalSemitones = 0.5;
        constexpr double kMostIntervalSemitones = 18.5;
        // The pluck: the strongest partial from a twelfth (the string the harmonic divides) to a
        // little over two octaves and a third (its fifth harmonic) under the note, at least
        // kPluckShare of the opening's strongest partial, which lies no more than kOverSemitones
        // (the read's tuning) over the note: the harmonic has not yet outsounded what sounds under
        // it. A melody's own short key a few keys under the next has its strongest partials at that
        // key and over it; a share of a half let in true short keys of a plucked voice whose string
        // rings far under, and those keys' strongest partial lies over the note.
        constexpr double kNearestPluckSemitones = 18.5;
        constexpr double kFarthestPluckSemitones = 28.5;
        constexpr double kPluckShare = 0.7;
        constexpr double kOverSemitones = 0.25;
        // One window of 2^kOrder samples (about 43 ms at 48 kHz) from the piece's start, where the
        // note's own partial reaches kNoteShare of the strongest: the harmonic already sounds under
        // the pluck. A window from kSettledSec into the note, where the pluck's partial and its
        // octave stay under kDiedShare of the strongest: the pluck has died. A low key that sounds
        // on keeps well over that share; lower shares missed harmonics whose pluck rings longer.
        constexpr int kOrder = 11;
        constexpr double kNoteShare = 0.1;
        constexpr double kSettledSec = 0.02;
        constexpr double kDiedShare = 0.2;

        // The frequency of bin `top`, placed between its neighbours by a parabola through their log
        // magnitudes where both sound.
        template <typename MagnitudeOf> double peakHzAt (int top, double binHz, int bins, MagnitudeOf&& magnitudeOf)
        {
            if (top < 1 || top + 1 > bins)
                return top * binHz;
            const float below = magnitudeOf (top - 1), above = magnitudeOf (top + 1);
            double offset = 0.0;
            if (below > 0.0f && above > 0.0f)
            {
                const double a = std::log ((double)below), b = std::log ((double)magnitudeOf (top)),
                             c = std::log ((double)above);
                const double bend = a - 2.0 * b + c;
                if (bend < 0.0)
                    offset = std::clamp (0.5 * (a - c) / bend, -0.5, 0.5);
            }
            return (top + offset) * binHz;
        }
    } // namespace

    void joinOpeningsThatSoundAPluckFarUnderTheNote (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        startNotesAtTheirOpeningPieces (
            notes,
            [&] (size_t k, const std::vector<ExtractedNote>&)
            {
                const auto& piece = notes[k];
                const auto& next = notes[k + 1];
                const double pieceSec = clock.lengthOf (piece);
                const double gap = clock.startOf (next) - clock.endOf (piece);
                const double nextPitch = pitchOf (next);
                const double interval = nextPitch - pitchOf (piece);
                if (pieceSec > kLongestPieceSec || gap > kTouchSec || clock.lengthOf (next) < pieceSec ||
                    interval < kLeastIntervalSemitones || interval >= kMostIntervalSemitones)
                    return false;
                const auto a = (int64_t)std::llround (clock.startOf (piece) * sampleRate);
                const auto b = (int64_t)std::llround ((clock.startOf (next) + kSettledSec) * sampleRate);
                const double nextHz = hzOfMidi (nextPitch);
                if (a < 0 || b + size > count || nextHz > kPartialsToHz)
                    return false;
                const auto magnitude = [&] (int bin) { return spectrum.magnitude (bin); };
                spectrum.transform (window, samples, count, a);
                const int top = strongestPartialBin (binHz, size / 2, magnitude);
                if (top < 0)
                    return false;
                float strongest = magnitude (top);
                const double topHz = peakHzAt (top, binHz, size / 2, magnitude);
                if (!(topHz > 0.0) || 12.0 * std::log2 (topHz / nextHz) > kOverSemitones)
                    return false;
                const int lo =
                    std::max (1, (int)std::ceil (nextHz * std::exp2 (-kFarthestPluckSemitones / 12.0) / binHz));
                const int hi =
                    std::min (size / 2, (int)std::floor (nextHz * std::exp2 (-kNearestPluckSemitones / 12.0) / binHz));
                int pluckBin = -1;
                for (int bin = lo; bin <= hi; ++bin)
                    if (pluckBin < 0 || magnitude (bin) > magnitude (pluckBin))
                        pluckBin = bin;
                if (pluckBin < 0 || magnitude (pluckBin) < (float)kPluckShare * strongest)
                    return false;
                const double pluckHz = pluckBin * binHz;
                const float own = strongestBinNear (nextHz, kPartialTolerance, binHz, size / 2, magnitude);
                if (own < (float)kNoteShare * strongest)
                    return false;
                spectrum.transform (window, samples, count, b);
                strongest = strongestPartial (binHz, size / 2, magnitude);
                const float pluck =
                    std::max (strongestBinNear (pluckHz, kPartialTolerance, binHz, size / 2, magnitude),
                              strongestBinNear (2.0 * pluckHz, kPartialTolerance, binHz, size / 2, magnitude));
                return strongest > 0.0f && pluck < (float)kDiedShare * strongest;
            });
    }
} // namespace quillotone::extract
