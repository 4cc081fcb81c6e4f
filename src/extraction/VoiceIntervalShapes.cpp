#include "extraction/VoiceIntervalShapes.h"

#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/VoiceShapes.h"

#include <array>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // The keys a read may stand off its key by, in semitones from the key to the read: a fifth
        // or a fourth over or under, a twelfth over or under. Octaves are the octave pass's.
        constexpr std::array<int, 6> kReadOffsets {-19, -7, -5, 5, 7, 19};
        // Only a read whose first partial stands at least kMissingFirstDb under the voice's there
        // is in doubt: a fourth or a fifth off, the read's first partial is not the key's, and a
        // voice that sounds its first partial at the read keeps its reads. Lower let right reads
        // of voices whose samples change shape move; higher left true misreads of voices whose
        // first partial is already soft.
        constexpr double kMissingFirstDb = 20.0;
        // The note moves where its shape taken at the key lies within kKeyAlikeDb (mean over the
        // harmonics) of the voice's there, and at least kKeyNearerDb nearer than its shape at the
        // read lies to the voice's at the read. Higher let a shape that fits several keys loosely
        // move right reads; lower, too few misreads moved to be worth the spectra.
        constexpr double kKeyAlikeDb = 8.0;
        constexpr double kKeyNearerDb = 8.0;

        // The key of the note just before rings on into a note's opening, so the note's sound,
        // taken there, can fit the voice's register loosely whatever the note's own key. A move
        // to that key stands only where the note's shape there lies within kRingKeyAlikeDb of
        // the take's notes read at that very key (the same key sounds the same sample again, the
        // note before among them): a repeat of that key fits them closely, a ring under another
        // key's partials does not. Higher kept moves onto the ring; lower turned back repeats of
        // that key read off.
        constexpr double kRingKeyAlikeDb = 2.5;

        // A note the register does not move (a sampled voice that changes its shape from key to
        // key lies far from the register's shape at the note's key) is told by the take's notes
        // read at that very key: it moves where its shape taken there lies within
        // kSameKeyAlikeDb of theirs, and at least kSameKeyNearerDb nearer than its shape at the
        // read lies to the notes read at the read (to the register there where the take reads no
        // other note at the read); never to the key of the note just before, whose ring gives
        // the note that key's shape. Looser moved right reads of voices whose keys share a
        // sample; stricter left nearly every such misread.
        constexpr double kSameKeyAlikeDb = 4.0;
        constexpr double kSameKeyNearerDb = 8.0;

        // The keys a note's shape is taken at, in semitones from its read: the read, then the key
        // each of kReadOffsets stands for.
        constexpr auto kIntervalShapeKeys = []
        {
            std::array<int, kReadOffsets.size() + 1> keys {};
            for (size_t k = 0; k < kReadOffsets.size(); ++k)
                keys[k + 1] = -kReadOffsets[k];
            return keys;
        }();

        // The offset of kReadOffsets whose key the take's notes read at that very key tell note n
        // sounds, 0 for none; readDistance is the note's distance from the register at its read.
        int sameKeyOffset (const VoiceShapes& shapes, size_t n, int key, int keyBefore, double readDistance)
        {
            if (const auto atKey = shapes.keyNear (key, n))
                readDistance = voiceShapeDistanceDb (shapes.readShapeOf (n), *atKey);
            int best = 0;
            double bestDistance = kSameKeyAlikeDb;
            for (const int offset : kReadOffsets)
            {
                if (key - offset == keyBefore)
                    continue;
                const auto there = shapes.keyNear (key - offset, n);
                if (!there)
                    continue;
                const double d = voiceShapeDistanceDb (shapes.shapeAt (n, -offset), *there);
                if (d <= bestDistance && d <= readDistance - kSameKeyNearerDb)
                {
                    best = offset;
                    bestDistance = d;
                }
            }
            return best;
        }
    } // namespace

    void moveNotesToTheKeyTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                  int64_t count, double sampleRate, double tempoBpm,
                                                  double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        VoiceShapes shapes (notes, kIntervalShapeKeys, samples, count, sampleRate, tempoBpm, startBeat);
        moveNotesToTheKeyTheirVoicesShapeSounds (notes, samples, count, sampleRate, tempoBpm, shapes);
    }

    std::span<const int> keysTheIntervalShapesAreTakenAt() { return kIntervalShapeKeys; }

    void moveNotesToTheKeyTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                  int64_t count, double sampleRate, double tempoBpm,
                                                  const VoiceShapes& shapes)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;

        std::vector<std::pair<size_t, int>> moves;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (!shapes.has (n))
                continue;
            const double read = pitchOf (notes[n]);
            const auto atRead = shapes.voiceNear (read, n);
            if (!atRead || (*atRead)[0] - shapes.readShapeOf (n)[0] < kMissingFirstDb)
                continue;
            const double readDistance = voiceShapeDistanceDb (shapes.readShapeOf (n), *atRead);
            const int key = soundingKeyOf (notes[n]);
            const int keyBefore = n > 0 ? soundingKeyOf (notes[n - 1]) : -1;
            int best = 0;
            double bestDistance = kKeyAlikeDb;
            for (size_t k = 0; k < kReadOffsets.size(); ++k)
            {
                const auto there = shapes.voiceNear (read - kReadOffsets[k], n);
                if (!there)
                    continue;
                const auto& shapeThere = shapes.shapeAt (n, -kReadOffsets[k]);
                const double d = voiceShapeDistanceDb (shapeThere, *there);
                if (d > bestDistance || d > readDistance - kKeyNearerDb)
                    continue;
                if (key - kReadOffsets[k] == keyBefore)
                {
                    const auto atThatKey = shapes.keyNear (keyBefore, n);
                    if (!atThatKey || voiceShapeDistanceDb (shapeThere, *atThatKey) > kRingKeyAlikeDb)
                        continue;
                }
                best = kReadOffsets[k];
                bestDistance = d;
            }
            if (best == 0)
                best = sameKeyOffset (shapes, n, key, keyBefore, readDistance);
            if (best != 0)
                moves.push_back ({n, best});
        }
        // Decided on the reads as they stood, so one move does not change another's voice shapes.
        for (const auto& [n, offset] : moves)
            moveNoteToPitch (notes[n], pitchOf (notes[n]) - offset, pitchOf (notes[n]));
    }
} // namespace quillotone::extract
