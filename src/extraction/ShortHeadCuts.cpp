#include "extraction/ShortHeadCuts.h"

#include "extraction/FrameFft.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"
#include "extraction/UnchangedSoundPieces.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // 8192-point transforms: fine enough to part a low key's partials, and only two a candidate.
        constexpr int kOrder = 13;
        // A span shorter than this many samples has no spectrum worth comparing.
        constexpr int64_t kLeastSpanSamples = 16;
        // Only a head shorter than kLongestHeadSec is looked at. Chosen on the train melodies: the
        // heads a beat or swell cuts off are under it; much longer, and fast repeats of short keys
        // played legato come in, which the likeness below cannot tell from one held sound.
        constexpr double kLongestHeadSec = 0.15;
        // The body must start within kMostGapSec of the head's end: a longer gap is a rest.
        constexpr double kMostGapSec = 0.06;
        constexpr double kSameKeySemitones = 0.5;
        // The head's last kBeforeSec against the body's sound from kAfterFromSec to kAfterToSec
        // after its start (past the cut itself, before a new attack's body would settle).
        constexpr double kBeforeSec = 0.08;
        constexpr double kAfterFromSec = 0.02, kAfterToSec = 0.1;
        // The two must be at least this alike to join. Chosen on the train melodies: a higher floor
        // leaves most beat-cut heads apart; a lower one joins repeats whose new attack brings a
        // different spectrum in.
        constexpr double kLeastLikeness = 0.55;
        // ... or, where the spectra part (the layers' beat recolours the held sound across the
        // cut), the level climbs less than this (dB, levelRiseAt) out of the cut into the body: a
        // key played again that soon opens with an attack that climbs out of the head's fall.
        // Chosen on the train, tune and soft train melodies: the repeats and the run steps read
        // at the head's key there climb 8 dB or more, and 9 scored no better; higher joins more
        // of them, lower leaves more heads apart.
        constexpr double kMostUnattackedRiseDb = 7.0;

        bool magnitudesOf (const float* samples, int64_t count, double sampleRate, double fromSec, double toSec,
                           FrameFft& fft, std::vector<float>& d)
        {
            const auto from = std::max<int64_t> (0, (int64_t)(fromSec * sampleRate));
            const auto to = std::min<int64_t> (count, (int64_t)(toSec * sampleRate));
            const int64_t n = std::min<int64_t> (to - from, fft.getSize());
            if (n < kLeastSpanSamples)
                return false;
            d.assign ((size_t)(2 * fft.getSize()), 0.0f);
            const double twoPi = 2.0 * 3.14159265358979323846;
            for (int64_t i = 0; i < n; ++i)
                d[(size_t)i] =
                    (float)(samples[from + i] * (0.5 - 0.5 * std::cos (twoPi * (double)i / (double)(n - 1))));
            fft.performPositiveMagnitudesTransform (d.data());
            return true;
        }
    } // namespace

    double spectrumLikeness (const float* samples, int64_t count, double sampleRate, double beforeFromSec,
                             double beforeToSec, double afterFromSec, double afterToSec)
    {
        if (samples == nullptr || count < 1 || !(sampleRate > 0.0))
            return -1.0;
        FrameFft fft (kOrder);
        std::vector<float> a, b;
        if (!magnitudesOf (samples, count, sampleRate, beforeFromSec, beforeToSec, fft, a) ||
            !magnitudesOf (samples, count, sampleRate, afterFromSec, afterToSec, fft, b))
            return -1.0;
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (int k = 0; k <= fft.getSize() / 2; ++k)
        {
            ab += (double)a[(size_t)k] * b[(size_t)k];
            aa += (double)a[(size_t)k] * a[(size_t)k];
            bb += (double)b[(size_t)k] * b[(size_t)k];
        }
        return ab / std::sqrt (aa * bb + 1e-12);
    }

    void joinShortHeadsToTheSameSoundRightAfterThem (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        out.push_back (notes.front());
        for (size_t k = 1; k < notes.size(); ++k)
        {
            const auto& note = notes[k];
            auto& head = out.back();
            const double headStart = clock.startOf (head);
            const double headEnd = headStart + clock.lengthOf (head);
            const double t0 = clock.startOf (note);
            const double gap = t0 - headEnd;
            const bool near = headEnd - headStart < kLongestHeadSec && gap >= 0.0 && gap < kMostGapSec;
            if (near && std::abs (pitchOf (note) - pitchOf (head)) < kSameKeySemitones &&
                spectrumLikeness (samples, count, sampleRate, std::max (headStart, headEnd - kBeforeSec), headEnd,
                                  t0 + kAfterFromSec, t0 + kAfterToSec) >= kLeastLikeness)
            {
                joinExtractedNotes (head, note);
                continue;
            }
            if (near && soundingKeyOf (note) == soundingKeyOf (head) &&
                levelRiseAt (samples, count, sampleRate, t0, t0 + clock.lengthOf (note)) < kMostUnattackedRiseDb)
            {
                joinExtractedNotes (head, note);
                continue;
            }
            out.push_back (note);
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
