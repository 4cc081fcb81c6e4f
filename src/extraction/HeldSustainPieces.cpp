#include "extraction/HeldSustainPieces.h"

#include "extraction/KeyMixes.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        using keymixes::Spectrum;

        // A piece starting at most kMostGapSec after the held note ends (or kMostOverlapSec before)
        // is looked at: the dips a held note's read breaks at are this short.
        constexpr double kMostGapSec = 0.06;
        constexpr double kMostOverlapSec = 0.005;
        // The note before lasts at least kShortestHeldSec: after shorter notes the pieces were as
        // often keys the voice played in a fast line, whose short notes all sound alike and whose
        // joins cost the line a key and the note before its end.
        constexpr double kShortestHeldSec = 0.15;
        // The held note's own sound: its frames centred from kOwnFromSec to kOwnToSec before the
        // piece (at least kOwnFrames of them, none in its first kOwnAfterStartSec).
        constexpr double kOwnFromSec = 0.13;
        constexpr double kOwnToSec = 0.04;
        constexpr int kOwnFrames = 2;
        constexpr double kOwnAfterStartSec = 0.02;
        // The piece's opening: frames centred from kOpeningFromSec to kOpeningToSec into it; its
        // body: the frames from there to kBodyEndSec before its end.
        constexpr double kOpeningFromSec = 0.02;
        constexpr double kOpeningToSec = 0.1;
        constexpr double kBodyEndSec = 0.03;
        // The piece's key's sound is learnt from at least kLeastTemplates of the take's notes: from
        // one or two, short keys of voices whose openings vary joined the note before as often as
        // pieces did.
        constexpr size_t kLeastTemplates = 3;
        // The piece's opening frames lie within kLeastOpeningCosine of the held sound (mean cosine),
        // its body within kLeastBodyCosine, and the key's opening takes under kMostShare of the mix
        // fitted there. A share of 0.3 joined more keys played than pieces; a body cosine of 0.93
        // left a fifth of the pieces split to spare a few keys.
        constexpr double kLeastOpeningCosine = 0.85;
        constexpr double kLeastBodyCosine = 0.9;
        constexpr double kMostShare = 0.2;
    } // namespace

    void joinPiecesTheHeldSoundExplains (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                         double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const double hopSec = keymixes::kHopSec;
        keymixes::Frames frames (samples, count, sampleRate);
        keymixes::KeySounds sounds (notes, clock, frames);

        std::vector<bool> joins (notes.size(), false);
        Spectrum own, other, frame;
        for (size_t n = 1; n < notes.size(); ++n)
        {
            const auto& held = notes[n - 1];
            const auto& piece = notes[n];
            const int key = soundingKeyOf (piece);
            if (key == soundingKeyOf (held))
                continue;
            const double h0 = clock.startOf (held), h1 = clock.endOf (held);
            const double p0 = clock.startOf (piece), p1 = clock.endOf (piece);
            if (h1 - h0 < kShortestHeldSec || p0 - h1 > kMostGapSec || p0 - h1 < -kMostOverlapSec)
                continue;
            const double cut = std::min (h1, p0);
            own.assign ((size_t)frames.bins, 0.0f);
            int ownFrames = 0;
            for (int i = 0;; ++i)
            {
                const double t = cut - kOwnFromSec + i * hopSec;
                if (t > cut - kOwnToSec + 1e-9)
                    break;
                if (t < h0 + kOwnAfterStartSec)
                    continue;
                frames.take (t, frame);
                for (int k = 0; k < frames.bins; ++k)
                    own[(size_t)k] += frame[(size_t)k];
                ++ownFrames;
            }
            if (ownFrames < kOwnFrames || !sounds.soundOf (key, n, h0, p1, kLeastTemplates, other))
                continue;
            keymixes::normalise (own);
            const double c = keymixes::dot (own, other);
            if (1.0 - c * c < 1e-6)
                continue;
            double share = 0.0, cosine = 0.0;
            int opening = 0;
            for (int i = 0;; ++i)
            {
                const double t = p0 + kOpeningFromSec + i * hopSec;
                if (t > p0 + kOpeningToSec + 1e-9 || (i > 0 && t >= p1))
                    break;
                frames.take (t, frame);
                // The frame's products, for its mix and its cosine both.
                const auto [xa, xb, xx] = keymixes::dots<3> (frame, {&own, &other, &frame});
                share += keymixes::mixFrom (xa, xb, xx, c).share;
                cosine += xx > 0.0 ? xa / std::sqrt (xx) : 0.0;
                ++opening;
            }
            share /= opening;
            cosine /= opening;
            if (share >= kMostShare || cosine <= kLeastOpeningCosine)
                continue;
            double body = 0.0;
            int bodyFrames = 0;
            for (int i = 0;; ++i)
            {
                const double t = p0 + kOpeningToSec + i * hopSec;
                if (t > p1 - kBodyEndSec + 1e-9)
                    break;
                frames.take (t, frame);
                const auto [xx, xa] = keymixes::dots<2> (frame, {&frame, &own});
                body += xx > 0.0 ? xa / std::sqrt (xx) : 0.0;
                ++bodyFrames;
            }
            joins[n] = (bodyFrames > 0 ? body / bodyFrames : cosine) > kLeastBodyCosine;
        }
        // Decided on the notes as they stood, so one join does not change another's sounds.
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            if (joins[k] && !kept.empty())
                joinExtractedNotes (kept.back(), notes[k]);
            else
                kept.push_back (std::move (notes[k]));
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
