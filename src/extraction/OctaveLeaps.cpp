#include "extraction/OctaveLeaps.h"

#include "extraction/AttackReplay.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Frames of 2^kOrder samples (about 85 ms at 48 kHz, fine enough to part a low key's
        // harmonics), kHopSec apart.
        constexpr int kOrder = 12;
        constexpr double kHopSec = 0.01;
        // A partial: the strongest bin within kTolerance (a share of its frequency), among the
        // first kHarmonics below kHighestHz.
        constexpr double kTolerance = 0.02;
        constexpr int kHarmonics = 8;
        constexpr double kHighestHz = 8000.0;
        // Each side of a cut is read over frames centred from kGuardSec to kSideSec away from it,
        // so that no frame straddles the cut; a frame centred within kGuardSec of the note's start
        // or end reads the notes beside it. The head must hold kLeastHeadSec of the note (a
        // shorter one is an attack's low honk), the tail kLeastTailSec (a shorter one is the
        // note's release, whose odd partials often die first, before the next note).
        constexpr double kGuardSec = 0.045;
        constexpr double kSideSec = 0.15;
        constexpr double kLeastHeadSec = 0.12;
        constexpr double kLeastTailSec = 0.2;
        // The odd harmonics' share of the even ones falls by kLeastDropDb (medians of each side):
        // vibrato and chorus beating move a held note's share by a few dB, rarely past 10. A lower
        // drop cuts held notes whose odd partials merely fade; a higher one leaves leaps from
        // voices whose old key's release rings on under the new one.
        constexpr double kLeastDropDb = 15.0;
        // The even harmonics climb kLeastEvenClimbDb or more across the cut: the new key's attack
        // lifts them, where a release or a ring whose odd partials die first holds or loses its
        // even ones too.
        constexpr double kLeastEvenClimbDb = 12.0;
        // The odd harmonics themselves fall kLeastOddFallDb or more across the cut: the old key is
        // let go. Where they hold, the share fell only because something louder came in over
        // the note (a breath, a new note beside it), not because its key left.
        constexpr double kLeastOddFallDb = 3.0;
        // And the even ones reach within kMostUnderHeadDb of the head's whole sound (odd and even
        // together): the new key is played about as loud as the line, where a ring's even partials
        // swelling under a fading note or a soft note struck beside it stay far under.
        constexpr double kMostUnderHeadDb = 6.0;

        // The odd harmonics stay down to the note's end: at kStayShare of the frames after the cut
        // their share lies kLeastStayDropDb or more under the head's. A chorused or beating
        // partial fades for a beat and comes back; a leap's old key is gone for good.
        constexpr double kStayShare = 0.9;
        constexpr double kLeastStayDropDb = 8.0;

        // The value that `share` of v lie at or under.
        double share (std::vector<double> v, double at)
        {
            const auto mid = v.begin() + (std::ptrdiff_t)std::min (v.size() - 1, (size_t)(at * (double)v.size()));
            std::nth_element (v.begin(), mid, v.end());
            return *mid;
        }

        double median (const std::vector<double>& v)
        {
            return share (v, 0.5);
        }
    } // namespace

    void splitNotesWhereTheirOddHarmonicsFallAway (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const int bins = size / 2;
        auto magnitude = [&] (int k) { return spectrum.magnitude (k); };
        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + 4);
        std::vector<double> oddDb, evenDb, before, after, rest, beforeEven, afterEven, beforeWhole, beforeOdd, afterOdd;
        for (auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = t0 + clock.lengthOf (note);
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            const double hz = hzOfMidi (pitch);
            const double highest = std::min (kHighestHz, binHz * (bins - 1));
            const int harmonics = std::min (kHarmonics, (int)std::floor (highest / hz));
            if (t1 - t0 < kLeastHeadSec + kLeastTailSec || harmonics < 4 || pitch + 12.0 > 127.0 || t0 < 0.0)
            {
                out.push_back (std::move (note));
                continue;
            }
            // The odd and even harmonics' power (dB) in frames centred from kGuardSec into the note
            // to kGuardSec before its end.
            const double first = t0 + kGuardSec;
            const int frames = (int)std::floor ((t1 - kGuardSec - first) / kHopSec) + 1;
            oddDb.assign ((size_t)std::max (frames, 0), 0.0);
            evenDb.assign (oddDb.size(), 0.0);
            for (int f = 0; f < frames; ++f)
            {
                const auto centre = (int64_t)std::llround ((first + f * kHopSec) * sampleRate);
                spectrum.transform (window, samples, count, centre - size / 2);
                double odd = 1e-24, even = 1e-24;
                for (int h = 1; h <= harmonics; ++h)
                {
                    const double m = strongestBinNear (h * hz, kTolerance, binHz, bins, magnitude);
                    (h % 2 == 1 ? odd : even) += m * m;
                }
                oddDb[(size_t)f] = 10.0 * std::log10 (odd);
                evenDb[(size_t)f] = 10.0 * std::log10 (even);
            }
            const int guard = (int)std::lround (kGuardSec / kHopSec), side = (int)std::lround (kSideSec / kHopSec);
            double bestDrop = kLeastDropDb, halfway = 0.0;
            int bestFrame = -1;
            for (int f = 0; f < frames; ++f)
            {
                const double cut = first + f * kHopSec;
                if (cut - t0 < kLeastHeadSec || t1 - cut < kLeastTailSec)
                    continue;
                for (auto* v : {&before, &after, &beforeEven, &afterEven, &beforeOdd, &afterOdd, &beforeWhole})
                    v->clear();
                for (int g = std::max (0, f - side); g <= f - guard; ++g)
                {
                    before.push_back (oddDb[(size_t)g] - evenDb[(size_t)g]), beforeEven.push_back (evenDb[(size_t)g]);
                    beforeOdd.push_back (oddDb[(size_t)g]);
                    beforeWhole.push_back (10.0 * std::log10 (std::pow (10.0, oddDb[(size_t)g] / 10.0) +
                                                              std::pow (10.0, evenDb[(size_t)g] / 10.0)));
                }
                for (int g = f + guard; g <= std::min (frames - 1, f + side); ++g)
                    after.push_back (oddDb[(size_t)g] - evenDb[(size_t)g]), afterEven.push_back (evenDb[(size_t)g]),
                        afterOdd.push_back (oddDb[(size_t)g]);
                if (before.empty() || after.empty())
                    continue;
                const double shareBefore = median (before), shareAfter = median (after);
                const double drop = shareBefore - shareAfter;
                if (!(drop > bestDrop && median (afterEven) >= median (beforeEven) + kLeastEvenClimbDb &&
                      median (afterEven) >= median (beforeWhole) - kMostUnderHeadDb &&
                      median (afterOdd) <= median (beforeOdd) - kLeastOddFallDb))
                    continue;
                rest.clear();
                for (int g = f + guard; g < frames; ++g)
                    rest.push_back (oddDb[(size_t)g] - evenDb[(size_t)g]);
                if (share (rest, kStayShare) <= shareBefore - kLeastStayDropDb)
                    bestDrop = drop, bestFrame = f, halfway = 0.5 * (shareBefore + shareAfter);
            }
            // The cut: the first frame about the steepest drop whose share has fallen halfway.
            double bestCut = -1.0;
            if (bestFrame >= 0)
                for (int g = std::max (0, bestFrame - side); g <= std::min (frames - 1, bestFrame + side); ++g)
                    if (oddDb[(size_t)g] - evenDb[(size_t)g] <= halfway)
                    {
                        bestCut = first + g * kHopSec;
                        break;
                    }
            if (bestCut - t0 < kLeastHeadSec || t1 - bestCut < kLeastTailSec)
                bestCut = -1.0;
            if (bestCut < 0.0)
            {
                out.push_back (std::move (note));
                continue;
            }
            auto [head, tail] = splitExtractedNote (note, clock.beatAt (bestCut));
            moveNoteToPitch (tail, pitch + 12.0, pitch);
            out.push_back (std::move (head));
            out.push_back (std::move (tail));
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
