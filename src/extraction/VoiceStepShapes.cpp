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
            if (!shapes.has (n) || clock.lengthOf (notes[n]) < kStepFewestSec)
                continue;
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
