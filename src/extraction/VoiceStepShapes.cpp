#include "extraction/VoiceStepShapes.h"

#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/VoiceShapes.h"

#include <array>
#include <utility>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // The keys a note's shape is taken at, in semitones from its read: the read, then a
        // semitone to a major third either side. A fourth or more off is the interval pass's.
        constexpr std::array<int, 9> kStepShapeKeys {0, -4, -3, -2, -1, 1, 2, 3, 4};
        // Only a note at least kStepFewestSec long is judged. Over a shorter span a key's partials
        // smear into the next key's, so a right read's spectrum fits a neighbour loosely as well;
        // longer left held misreads where they were.
        constexpr double kStepFewestSec = 0.2;
        // Only a read whose first partial stands at least kStepMissingFirstDb under the voice's
        // there is in doubt: a read off its key finds no partial of the key at its first.
        // Lower let right reads of voices whose first partial wavers move; higher left misreads
        // of voices whose first partial is soft.
        constexpr double kStepMissingFirstDb = 10.0;
        // The read's shape lies at least kStepReadUnlikeDb (mean over the harmonics) from the
        // voice's there: a read off the key samples between the partials. Right reads of voices
        // whose samples change shape from key to key reach 12 to 16 dB; misreads mostly lie far
        // over that.
        constexpr double kStepReadUnlikeDb = 16.0;
        // The note moves to the key where its shape lies nearest the voice's, and within
        // kStepKeyAlikeDb of it: higher let a shape that fits no key well move anyway.
        constexpr double kStepKeyAlikeDb = 8.0;

        // A note too short for the register to judge is told by the take's notes read at the
        // very key a step off (the same key sounds the same sample again): it moves where its
        // shape taken there lies within kShortSameKeyAlikeDb of theirs, its shape at the read
        // lies at least kShortReadUnlikeDb from the register there and kShortSameKeyNearerDb
        // farther from the notes read at the read (from the register where the take reads no
        // other note at the read) than from theirs; never to the key of the note just before,
        // which rings on in a short note's opening. A short span smears a key's partials into
        // its neighbour's, so only a near match to the key's own notes tells: looser moved right
        // reads of short notes in runs; lower kShortReadUnlikeDb moved reads their register
        // already fits.
        constexpr double kShortSameKeyAlikeDb = 2.0;
        constexpr double kShortSameKeyNearerDb = 8.0;
        constexpr double kShortReadUnlikeDb = 12.0;

        // The step off its read that the take's notes read at that very key tell short note n
        // sounds, 0 for none.
        int shortNoteSameKeyStep (const std::vector<ExtractedNote>& notes, size_t n, const VoiceShapes& shapes)
        {
            const auto atRead = shapes.voiceNear (pitchOf (notes[n]), n);
            if (!atRead)
                return 0;
            double readDistance = voiceShapeDistanceDb (shapes.readShapeOf (n), *atRead);
            if (readDistance < kShortReadUnlikeDb)
                return 0;
            const int key = soundingKeyOf (notes[n]);
            if (const auto atKey = shapes.keyNear (key, n))
                readDistance = voiceShapeDistanceDb (shapes.readShapeOf (n), *atKey);
            const int keyBefore = n > 0 ? soundingKeyOf (notes[n - 1]) : -1;
            int best = 0;
            double bestDistance = kShortSameKeyAlikeDb;
            for (const int k : kStepShapeKeys)
            {
                if (k == 0 || key + k == keyBefore)
                    continue;
                const auto there = shapes.keyNear (key + k, n);
                if (!there)
                    continue;
                const double d = voiceShapeDistanceDb (shapes.shapeAt (n, k), *there);
                if (d <= bestDistance && d <= readDistance - kShortSameKeyNearerDb)
                {
                    best = k;
                    bestDistance = d;
                }
            }
            return best;
        }
    } // namespace

    std::span<const int> keysTheStepShapesAreTakenAt() { return kStepShapeKeys; }

    void moveNotesToTheNearbyKeyTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        VoiceShapes shapes (notes, kStepShapeKeys, samples, count, sampleRate, tempoBpm, startBeat);
        moveNotesToTheNearbyKeyTheirVoicesShapeSounds (notes, samples, count, sampleRate, tempoBpm, startBeat, shapes);
    }

    void moveNotesToTheNearbyKeyTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat, const VoiceShapes& shapes)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;

        const NoteClock clock (tempoBpm, startBeat);
        std::vector<std::pair<size_t, int>> moves;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (!shapes.has (n))
                continue;
            if (clock.lengthOf (notes[n]) < kStepFewestSec)
            {
                if (const int step = shortNoteSameKeyStep (notes, n, shapes))
                    moves.push_back ({n, step});
                continue;
            }
            const double read = pitchOf (notes[n]);
            const auto atRead = shapes.voiceNear (read, n);
            if (!atRead || (*atRead)[0] - shapes.readShapeOf (n)[0] < kStepMissingFirstDb
                || voiceShapeDistanceDb (shapes.readShapeOf (n), *atRead) < kStepReadUnlikeDb)
                continue;
            int best = 0;
            double bestDistance = kStepKeyAlikeDb;
            for (const int k : kStepShapeKeys)
            {
                if (k == 0)
                    continue;
                const auto there = shapes.voiceNear (read + k, n);
                if (!there)
                    continue;
                const double d = voiceShapeDistanceDb (shapes.shapeAt (n, k), *there);
                if (d <= bestDistance)
                {
                    best = k;
                    bestDistance = d;
                }
            }
            if (best != 0)
                moves.push_back ({n, best});
        }
        // Decided on the reads as they stood, so one move does not change another's voice shapes.
        for (const auto& [n, step] : moves)
            moveNoteToPitch (notes[n], pitchOf (notes[n]) + step, pitchOf (notes[n]));
    }
} // namespace quillotone::extract
