#include "extraction/HeldShapePieces.h"

#include "extraction/AddedNotes.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"
#include "extraction/VoiceShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // The keys a piece may stand off the held note by: a semitone to a major seventh either way.
        // Octaves are the octave pass's.
        constexpr int kMostKeyOffset = 11;
        // A piece lasts at most kLongestPieceSec, and the note before it at least kShortestHeldSec,
        // ending at most kMostGapSec before it. A held note's misread stretches seldom last
        // longer; longer pieces and pieces after short notes were mostly keys the voice played,
        // in runs whose notes' spans hold the last note's ring.
        constexpr double kLongestPieceSec = 0.15;
        constexpr double kShortestHeldSec = 0.15;
        constexpr double kMostGapSec = 0.05;
        // The piece's shape at its read lies at least kLeastReadDistanceDb (mean over the
        // harmonics) from the voice's there, and at least kReadSpreads times as far as the voice's
        // own notes lie from it in that register (the spread counted no lower than
        // kLeastSpreadDb). Lower let short keys of voices whose samples change shape from key to
        // key join the note before; higher left too few pieces to be worth the look.
        constexpr double kLeastReadDistanceDb = 12.0;
        constexpr double kReadSpreads = 5.0;
        constexpr double kLeastSpreadDb = 1.0;

        // The keys a piece's shape is taken at, in semitones from its read: the read, then each key
        // the held note may stand at.
        constexpr auto kHeldPieceShapeKeys = []
        {
            std::array<int, 2 * kMostKeyOffset + 1> keys {};
            size_t k = 1;
            for (int s = 1; s <= kMostKeyOffset; ++s)
            {
                keys[k++] = s;
                keys[k++] = -s;
            }
            return keys;
        }();
    } // namespace

    std::span<const int> keysTheHeldShapePiecesAreTakenAt() { return kHeldPieceShapeKeys; }

    void joinPiecesShapedLikeTheHeldNoteBefore (std::vector<ExtractedNote>& notes, const float* samples,
                                                int64_t count, double sampleRate, double tempoBpm,
                                                double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        sortNotesByStart (notes);
        VoiceShapes shapes (notes, kHeldPieceShapeKeys, samples, count, sampleRate, tempoBpm, startBeat);
        joinPiecesShapedLikeTheHeldNoteBefore (notes, tempoBpm, startBeat, shapes);
    }

    void joinPiecesShapedLikeTheHeldNoteBefore (std::vector<ExtractedNote>& notes, double tempoBpm,
                                                double startBeat, const VoiceShapes& shapes)
    {
        if (notes.size() < 2 || !(tempoBpm > 0.0))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        std::vector<bool> joins (notes.size(), false);
        for (size_t n = 1; n < notes.size(); ++n)
        {
            const auto& held = notes[n - 1];
            const auto& piece = notes[n];
            if (!shapes.has (n) || clock.lengthOf (piece) > kLongestPieceSec || clock.lengthOf (held) < kShortestHeldSec
                || piece.lengthBeats >= held.lengthBeats || piece.startBeat <= held.startBeat || clock.startOf (piece) - clock.endOf (held) > kMostGapSec)
                continue;
            const double read = pitchOf (piece);
            const int offset = (int)std::lround (pitchOf (held) - read);
            if (offset == 0 || std::abs (offset) > kMostKeyOffset)
                continue;
            const auto atRead = shapes.voiceNear (read, n);
            const auto spread = shapes.voiceSpreadNear (read, n);
            const auto atHeld = shapes.voiceNear (read + offset, n);
            if (!atRead || !spread || !atHeld)
                continue;
            const double readDistance = voiceShapeDistanceDb (shapes.readShapeOf (n), *atRead);
            joins[n] = readDistance >= kLeastReadDistanceDb
                       && readDistance >= kReadSpreads * std::max (*spread, kLeastSpreadDb)
                       && voiceShapeDistanceDb (shapes.shapeAt (n, offset), *atHeld) <= readDistance;
        }
        // Decided on the notes as they stood, so one join does not change another's voice shapes.
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            if (joins[k])
                joinExtractedNotes (kept.back(), notes[k]);
            else
                kept.push_back (std::move (notes[k]));
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
