#include "extraction/HarmonicHeads.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone::extract
{
    namespace
    {
        // Only pieces this short: a low open string's pluck takes the frames for up to about an
        // eighth of a second; no longer piece was found to be one.
        constexpr double kLongestPieceSec = 0.15;
        // It touches the note after it: at most this much between its end and that note's start.
        constexpr double kTouchSec = 0.02;
        // The note is read this far over the piece at least (a twelfth, the string's third
        // harmonic): a melody's own leaps out of a short note stay well under it.
        constexpr double kLeastIntervalSemitones = 18.5;
        // A harmonic at the string's fourth partial whose pluck the frames read at its third lies
        // a fourth over the piece (4:3, 4.98 semitones), to this much either way. Such a piece
        // lasts about as long as the pluck, some 60 ms, and at most kLongestFourthPieceSec: a
        // melody's own short note a fourth under a longer one is far commoner than a twelfth, and
        // the longer pieces found a fourth under a note were the note before misread in its ring
        // (joined, a true start moved back).
        constexpr double kFourthSemitones = 4.98, kFourthReachSemitones = 0.35;
        constexpr double kLongestFourthPieceSec = 0.1;
        // One window of 2^kOrder samples (about 43 ms at 48 kHz) from the piece's start, inside the
        // opening, where the note's own partial reaches kNoteShare of the strongest (20 dB under
        // it): the harmonic already sounds under the pluck. A short key played before a far
        // higher one does not sound that key yet; higher shares missed harmonics whose pluck is
        // loud.
        constexpr int kOrder = 11;
        constexpr double kNoteShare = 0.1;
        // A window from kSettledSec into the note, where the piece's fundamental and octave each
        // stay under kDiedShare of the strongest partial: the pluck has died. A true low key read
        // right, whose next note the frames took an octave or two too high, sounds on at about a
        // third of the strongest partial; the pluck's remainder stays under a sixth.
        constexpr double kSettledSec = 0.02;
        constexpr double kDiedShare = 0.2;
    } // namespace

    void joinOpeningsReadFarUnderTheHarmonicTheyRunInto (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        // Whether piece k, touching note k + 1 and read leastInterval to mostInterval under it, is
        // that note's pluck: no longer than longestSec.
        const auto isPluck = [&] (size_t k, double leastInterval, double mostInterval, double longestSec)
        {
            const auto& piece = notes[k];
            const auto& next = notes[k + 1];
            const double pieceSec = clock.lengthOf (piece);
            const double gap = clock.startOf (next) - clock.endOf (piece);
            const double nextPitch = pitchOf (next);
            const double piecePitch = pitchOf (piece);
            const double interval = nextPitch - piecePitch;
            if (pieceSec > longestSec || gap > kTouchSec || clock.lengthOf (next) < pieceSec ||
                interval < leastInterval || interval > mostInterval)
                return false;
            const auto a = (int64_t)std::llround (clock.startOf (piece) * sampleRate);
            const double nextHz = hzOfMidi (nextPitch);
            if (a < 0 || a + size > count || nextHz > kPartialsToHz)
                return false;
            spectrum.transform (window, samples, count, a);
            const auto magnitude = [&] (int b) { return spectrum.magnitude (b); };
            float strongest = strongestPartial (binHz, size / 2, magnitude);
            const float own = strongestBinNear (nextHz, kPartialTolerance, binHz, size / 2, magnitude);
            if (!(strongest > 0.0f) || own < (float)kNoteShare * strongest)
                return false;
            // Once the note is under way the piece's own pitch has died away, fundamental and octave:
            // a note read far over a true short key that sounds on is an octave slip of the
            // frames, not a harmonic.
            const auto b = (int64_t)std::llround ((clock.startOf (next) + kSettledSec) * sampleRate);
            if (b + size > count)
                return false;
            spectrum.transform (window, samples, count, b);
            strongest = strongestPartial (binHz, size / 2, magnitude);
            const double pieceHz = hzOfMidi (piecePitch);
            const float root = std::max (strongestBinNear (pieceHz, kPartialTolerance, binHz, size / 2, magnitude),
                                         strongestBinNear (2.0 * pieceHz, kPartialTolerance, binHz, size / 2, magnitude));
            return strongest > 0.0f && root < (float)kDiedShare * strongest;
        };
        startNotesAtTheirOpeningPieces (
            notes,
            [&] (size_t k, const std::vector<ExtractedNote>&)
            {
                return isPluck (k, kLeastIntervalSemitones, std::numeric_limits<double>::infinity(), kLongestPieceSec)
                       || isPluck (k, kFourthSemitones - kFourthReachSemitones,
                                   kFourthSemitones + kFourthReachSemitones, kLongestFourthPieceSec);
            });
    }
} // namespace quillotone::extract
