#include "extraction/UnclimbedShortPieces.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Only a piece shorter than this: longer, the cut-short run notes a key's slow rise leaves
        // outnumber the pieces.
        constexpr double kLongestPieceSec = 0.06;
        // The piece's key did not climb: under kPieceMostClimb. Higher drops more of the short
        // notes played under a slow voice's swell, whose rise over 40 ms is small.
        constexpr double kPieceMostClimb = 1.4;
        // ... while the next note's key climbed there at least kNextLeastClimbShare of the piece's
        // climb. Lower drops pieces under which nothing comes in, a held key's own wavering among
        // them.
        constexpr double kNextLeastClimbShare = 0.8;
        // A piece keyed as one of the kRingingNotesBack - 1 notes before the note just before it
        // is left alone: that key may still ring there, so a real restrike of it (a trill's, a
        // run turning back) climbs little over its own ring.
        constexpr size_t kRingingNotesBack = 3;
        // A partial of a key is read only where it lies at least kClearShare of its frequency, and
        // kClearBins bins, from each of the first harmonics of the neighbouring keys: nearer, the
        // window's main lobe reads theirs.
        constexpr double kClearShare = 0.03;
        constexpr double kClearBins = 3.0;
        constexpr int kMostSpans = 16;

        struct ClearSpans
        {
            std::array<int, kMostSpans> lo {}, hi {};
            int spans = 0;
        };

        // key's partials (kRunNoteShape, nearest bin where none lies inside) clear of each of the
        // keys in others that differ from it.
        ClearSpans clearSpansOf (int key, const std::array<int, 2>& others, double binHz, int size)
        {
            ClearSpans all, kept;
            const double hz = hzOfMidi (key);
            all.spans = innerHarmonicBinSpans (hz, binHz, size, kRunNoteShape, true, all.lo.data(), all.hi.data());
            for (int h = 0; h < all.spans; ++h)
            {
                const double f = hz * (h + 1);
                bool clear = true;
                for (const int other : others)
                    if (other != key
                        && distanceToNearestHarmonic (f, hzOfMidi (other), kRunNoteShape.harmonics)
                               < std::max (kClearShare * f, kClearBins * binHz))
                        clear = false;
                if (!clear)
                    continue;
                kept.lo[(size_t)kept.spans] = all.lo[(size_t)h];
                kept.hi[(size_t)kept.spans] = all.hi[(size_t)h];
                ++kept.spans;
            }
            return kept;
        }
    } // namespace

    void dropShortPiecesWhoseKeyDoesNotClimb (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 3 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto frames = hannFrames (kKeyClimbOrder, sampleRate);
        const auto hop = frameHopOf (kKeyClimbHopSec, sampleRate);
        const PieceStartClimb climb (hop.seconds);
        const int first = climb.from - climb.lag;
        std::vector<float> piece ((size_t)(climb.to - first + 1)), next (piece.size());

        std::vector<char> drop (notes.size(), 0);
        for (size_t n = 1; n + 1 < notes.size(); ++n)
        {
            const auto& note = notes[n];
            const int key = soundingKeyOf (note), before = soundingKeyOf (notes[n - 1]),
                      after = soundingKeyOf (notes[n + 1]);
            bool keyRinging = false;
            for (size_t back = 2; back <= std::min (n, kRingingNotesBack); ++back)
                keyRinging = keyRinging || key == soundingKeyOf (notes[n - back]);
            if (!(clock.lengthOf (note) < kLongestPieceSec) || after == key || keyRinging)
                continue;
            const auto own = clearSpansOf (key, {before, after}, frames.binHz, frames.size);
            const auto theirs = clearSpansOf (after, {key, before}, frames.binHz, frames.size);
            if (own.spans == 0 || theirs.spans == 0)
                continue;
            const auto at = (int64_t)std::llround (clock.startOf (note) * sampleRate);
            for (int f = first; f <= climb.to; ++f)
            {
                frames.spectrum.transform (frames.window, samples, count,
                                           at + (int64_t)f * hop.samples - frames.size / 2);
                const auto magnitudeOf = [&] (int b) { return frames.spectrum.magnitude (b); };
                piece[(size_t)(f - first)] = spanSum (own.lo.data(), own.hi.data(), own.spans, magnitudeOf);
                next[(size_t)(f - first)] = spanSum (theirs.lo.data(), theirs.hi.data(), theirs.spans, magnitudeOf);
            }
            const double pieceClimb = climb.of (piece, first);
            drop[n] = pieceClimb < kPieceMostClimb && climb.of (next, first) >= kNextLeastClimbShare * pieceClimb;
        }
        size_t kept = 0;
        for (size_t n = 0; n < notes.size(); ++n)
            if (!drop[n])
                notes[kept++] = std::move (notes[n]);
        notes.resize (kept);
    }
} // namespace quillotone::extract
