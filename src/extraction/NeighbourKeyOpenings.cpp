#include "extraction/NeighbourKeyOpenings.h"

#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/PitchChangeRefine.h"
#include "extraction/VoiceShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // The keys an opening may sound, in semitones off the note's read: a step or two, or a
        // minor third. Further keys are the other shape passes'.
        constexpr std::array<int, 6> kNeighbourKeys {-3, -2, -1, 1, 2, 3};
        // The note is read over kOpeningStretchSec windows kOpeningHopSec apart from its start,
        // up to kOpeningLookSec in: long enough to part a mid key's harmonics from a step's, short
        // enough to fit inside a run's note; the short key lies in a note's first few hundred
        // milliseconds or not at all.
        constexpr double kOpeningStretchSec = 0.06;
        constexpr double kOpeningHopSec = 0.01;
        constexpr double kOpeningLookSec = 0.45;
        // The opening is the stretches before the first whose shape at the read lies no further
        // from the voice's there than at the other key: at least kFewestOpeningStretches of them
        // (the short key sounding some 60 ms or more), so that an attack's blur or a brief scoop
        // toward the key does not make a key of its own. Over them the shape at the other key
        // lies within kOpeningAlikeDb (mean over the harmonics) of the voice's there, and
        // kOpeningNearerDb nearer than at the read. Then over the kFewestBodyStretches after, the
        // shape at the read lies within kBodyAlikeDb of the voice's. Looser let voices whose every
        // attack blurs toward a neighbour key split right reads; tighter left most swallowed keys.
        constexpr size_t kFewestOpeningStretches = 6;
        constexpr double kOpeningAlikeDb = 5.0;
        constexpr double kOpeningNearerDb = 6.0;
        constexpr size_t kFewestBodyStretches = 2;
        constexpr double kBodyAlikeDb = 9.0;
        // The later key is heard once a stretch lies mostly in it: the split falls kSplitLeadSec
        // before the first stretch the read fits.
        constexpr double kSplitLeadSec = 0.01;

    } // namespace

    void splitOpeningsSoundingANeighbourKeysShape (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm,
                                                   double startBeat, const VoiceShapes& shapes)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const auto stretchSamples = (int)std::llround (kOpeningStretchSec * sampleRate);
        if (!VoiceShapeSpectrum::isLongEnough (stretchSamples))
            return;
        VoiceShapeSpectrum spectrum (kOpeningStretchSec, sampleRate);
        constexpr size_t kKeys = kNeighbourKeys.size();

        std::vector<KeyTurnSplit> splits;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (!shapes.has (n))
                continue;
            const double t0 = clock.startOf (notes[n]);
            const double lookEnd = std::min (clock.endOf (notes[n]), t0 + kOpeningLookSec);
            const double read = pitchOf (notes[n]);
            const auto atRead = shapes.voiceNear (read, n);
            if (!atRead)
                continue;
            const long readKey = std::lround (read);
            const long keyBefore = n > 0 ? std::lround (pitchOf (notes[n - 1])) : -1000;

            // Each key's course: still in the opening, turned (and how many body stretches since),
            // or out.
            std::array<std::optional<VoiceShape>, kKeys> voiceThere;
            std::array<bool, kKeys> alive {};
            std::array<double, kKeys> openingThere {}, openingNearer {}, body {};
            std::array<size_t, kKeys> turnedAt {}, bodyCount {};
            size_t live = 0;
            for (size_t k = 0; k < kKeys; ++k)
            {
                if (readKey + kNeighbourKeys[k] == keyBefore)
                    continue;
                voiceThere[k] = shapes.voiceNear (read + kNeighbourKeys[k], n);
                alive[k] = voiceThere[k].has_value();
                turnedAt[k] = 0;
                live += alive[k] ? 1 : 0;
            }
            std::optional<KeyTurnSplit> best;
            double bestNearer = 0.0;
            for (size_t j = 0; live > 0; ++j)
            {
                const double at = t0 + (double)j * kOpeningHopSec;
                const auto a = (int64_t)std::llround (at * sampleRate);
                if (at + kOpeningStretchSec > lookEnd + 1e-9 || a < 0 || a + stretchSamples > count
                    || !spectrum.take (samples, a, stretchSamples))
                    break;
                const double readDistance = voiceShapeDistanceDb (spectrum.shapeAt (voiceShapeKeyHz (read, 0)), *atRead);
                for (size_t k = 0; k < kKeys; ++k)
                {
                    if (!alive[k])
                        continue;
                    if (turnedAt[k] == 0)
                    {
                        const double there = voiceShapeDistanceDb (spectrum.shapeAt (voiceShapeKeyHz (read, kNeighbourKeys[k])),
                                                                   *voiceThere[k]);
                        if (readDistance > there)
                        {
                            openingThere[k] += there;
                            openingNearer[k] += readDistance - there;
                            continue;
                        }
                        const auto opening = (double)j;
                        if (j < kFewestOpeningStretches || openingThere[k] / opening > kOpeningAlikeDb
                            || openingNearer[k] / opening < kOpeningNearerDb)
                        {
                            alive[k] = false;
                            --live;
                            continue;
                        }
                        turnedAt[k] = j;
                    }
                    body[k] += readDistance;
                    if (++bodyCount[k] < kFewestBodyStretches)
                        continue;
                    alive[k] = false;
                    --live;
                    const double nearer = openingNearer[k] / (double)turnedAt[k];
                    if (body[k] / (double)bodyCount[k] <= kBodyAlikeDb && (!best || nearer > bestNearer))
                    {
                        best = KeyTurnSplit {n, t0 + (double)turnedAt[k] * kOpeningHopSec - kSplitLeadSec,
                                             (double)kNeighbourKeys[k], 0.0};
                        bestNearer = nearer;
                    }
                }
            }
            if (best)
                splits.push_back (*best);
        }
        // Each split note becomes its opening at the other key, then its rest at the read.
        splitNotesWhereTheirKeyTurns (notes, splits, tempoBpm, startBeat);
    }
} // namespace quillotone::extract
