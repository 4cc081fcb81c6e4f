#include "extraction/VoiceOctaveShapes.h"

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
        // The keys a note's shape is taken at, in semitones from its read: the read, an octave
        // under, an octave over.
        constexpr std::array<int, 3> kOctaveShapeKeys {0, -12, 12};
        // The note moves where its shape taken an octave off lies within kAlikeDb (mean over the
        // harmonics) of the voice's there, and at least kNearerDb nearer than its shape at the read
        // lies to the voice's at the read. Either lower let right reads of a voice whose samples
        // change shape move; higher, too few octave reads moved to be worth the spectra.
        constexpr double kAlikeDb = 5.0;
        constexpr double kNearerDb = 12.0;

        // A note the voice's register leaves in doubt (a sampled voice that changes its shape
        // from one key to the next can sound near the read much as the note's key an octave off
        // does) is told by the take's notes read at its very key: the same key sounds the same
        // sample again. The note moves where its shape lies at least kKeyNearerDb farther from
        // the notes read at its key than, taken an octave off, from the notes read at that key
        // (from the voice's register there where the take reads none at that key), and within
        // kKeyAlikeDb of them; not to the key of the note just before it, whose ring in the
        // note's opening gives it that key's shape. Looser, a voice whose loud and soft keys are
        // different samples has the one layer moved for the other; stricter, hardly a misread
        // sounds that much alike.
        constexpr double kKeyAlikeDb = 2.0;
        constexpr double kKeyNearerDb = 6.0;

        // A held note whose later part sounds the voice's shape an octave off is a key an octave
        // over (or under) played legato, swallowed by the read of the key before it. Its
        // stretches are read over kStretchSec windows kStretchHopSec apart, from kStretchLeadSec
        // in (past the note's own opening) on notes of at least kShortestSplitSec: long enough to
        // part a low key's harmonics, short enough that the turn falls near the later key's start.
        constexpr double kStretchSec = 0.1;
        constexpr double kStretchHopSec = 0.02;
        constexpr double kStretchLeadSec = 0.1;
        constexpr double kShortestSplitSec = 0.25;
        // The note splits at the first stretch from which on its shape lies nearer the voice's
        // an octave off than at the read, where, over that stretch and every later one, the
        // shape an octave off lies within kTailAlikeDb of the voice's there and kTailNearerDb
        // nearer than the read's, over at least kFewestTailStretches of them, and over the
        // stretches before, the read lies kHeadNearerDb nearer than the octave: a sound whose
        // shape wanders (a pad's chorus, a swell) comes and goes across the note and fails the
        // tail's mean; lower thresholds split such right reads.
        constexpr double kTailAlikeDb = 6.0;
        constexpr double kTailNearerDb = 8.0;
        constexpr size_t kFewestTailStretches = 3;
        constexpr double kHeadNearerDb = 4.0;

        // The index in kOctaveShapeKeys of the key octaves (-1 or 1) from the read.
        constexpr size_t octaveShapeKey (int octaves) { return octaves < 0 ? 1 : 2; }
    } // namespace

    std::span<const int> keysTheOctaveShapesAreTakenAt() { return kOctaveShapeKeys; }

    void moveNotesToTheOctaveTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        VoiceShapes shapes (notes, kOctaveShapeKeys, samples, count, sampleRate, tempoBpm, startBeat);
        moveNotesToTheOctaveTheirVoicesShapeSounds (notes, samples, count, sampleRate, tempoBpm, startBeat, shapes);
    }

    void moveNotesToTheOctaveTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat, VoiceShapes& shapes)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);

        std::vector<std::pair<size_t, int>> moves;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (!shapes.has (n))
                continue;
            const double read = pitchOf (notes[n]);
            const auto atRead = shapes.voiceNear (read, n);
            if (!atRead)
                continue;
            const double readDistance = voiceShapeDistanceDb (shapes.readShapeOf (n), *atRead);
            int best = 0;
            double bestDistance = kAlikeDb;
            for (const int octaves : {-1, 1})
            {
                const auto there = shapes.voiceNear (read + 12.0 * octaves, n);
                if (!there)
                    continue;
                const double d = voiceShapeDistanceDb (shapes.shapeAt (n, 12 * octaves), *there);
                if (d <= bestDistance && d <= readDistance - kNearerDb)
                {
                    best = octaves;
                    bestDistance = d;
                }
            }
            if (best != 0)
                moves.push_back ({n, best});
        }
        // Decided on the reads as they stood, so one move does not change another's voice shapes.
        for (const auto& [n, octaves] : moves)
        {
            if (moveNoteToPitch (notes[n], pitchOf (notes[n]) + 12.0 * octaves, pitchOf (notes[n])))
                shapes.rereadAt (n, 12 * octaves);
        }
        if (!moves.empty())
            shapes.sortByRead (notes);

        // Notes whose key the take plays again: their shape against the key's other notes.
        std::vector<bool> moved (notes.size(), false);
        for (const auto& move : moves)
            moved[move.first] = true;
        std::vector<std::pair<size_t, int>> keyMoves;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (moved[n] || !shapes.has (n))
                continue;
            const int key = soundingKeyOf (notes[n]);
            const auto atKey = shapes.keyNear (key, n);
            if (!atKey)
                continue;
            const double keyDistance = voiceShapeDistanceDb (shapes.readShapeOf (n), *atKey);
            int best = 0;
            double bestDistance = kKeyAlikeDb;
            for (const int octaves : {-1, 1})
            {
                if (n > 0 && soundingKeyOf (notes[n - 1]) == key + 12 * octaves)
                    continue;
                auto there = shapes.keyNear (key + 12 * octaves, n);
                if (!there)
                    there = shapes.voiceNear (pitchOf (notes[n]) + 12.0 * octaves, n);
                if (!there)
                    continue;
                const double d = voiceShapeDistanceDb (shapes.shapeAt (n, 12 * octaves), *there);
                if (d <= bestDistance && d <= keyDistance - kKeyNearerDb)
                {
                    best = octaves;
                    bestDistance = d;
                }
            }
            if (best != 0)
                keyMoves.push_back ({n, best});
        }
        for (const auto& [n, octaves] : keyMoves)
        {
            if (moveNoteToPitch (notes[n], pitchOf (notes[n]) + 12.0 * octaves, pitchOf (notes[n])))
                shapes.rereadAt (n, 12 * octaves);
        }
        if (!keyMoves.empty())
            shapes.sortByRead (notes);

        // Legato keys an octave off swallowed by the note before them: each held note's stretches
        // against the voice's shapes at its read and an octave off, learnt from the other notes.
        VoiceShapeSpectrum stretchSpectrum (kStretchSec, sampleRate);
        const auto stretchSamples = (int)std::llround (kStretchSec * sampleRate);
        struct Stretch
        {
            double at, readDistance, octaveDistance;
        };
        std::vector<Stretch> stretches;
        std::vector<KeyTurnSplit> splits;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const double t0 = clock.startOf (notes[n]);
            const double t1 = clock.endOf (notes[n]);
            if (t1 - t0 < kShortestSplitSec || !VoiceShapeSpectrum::isLongEnough (stretchSamples))
                continue;
            const double read = pitchOf (notes[n]);
            const auto atRead = shapes.voiceNear (read, n);
            if (!atRead)
                continue;
            std::array<double, kOctaveShapeKeys.size()> keyHz {};
            for (size_t k = 0; k < keyHz.size(); ++k)
                keyHz[k] = voiceShapeKeyHz (read, kOctaveShapeKeys[k]);
            // The voice an octave either way: a note with neither has nothing to split off, so its
            // stretches are not read.
            const std::array<std::optional<VoiceShape>, 2> voicesThere {shapes.voiceNear (read - 12.0, n),
                                                                        shapes.voiceNear (read + 12.0, n)};
            if (!voicesThere[0] && !voicesThere[1])
                continue;
            const auto heldStretches = readVoiceStretches (stretchSpectrum, samples, count, sampleRate,
                                                           t0 + kStretchLeadSec, t1, kStretchSec, kStretchHopSec, keyHz);
            for (const int octaves : {-1, 1})
            {
                const auto& there = voicesThere[octaves < 0 ? 0 : 1];
                if (!there)
                    continue;
                stretches.clear();
                for (const auto& held : heldStretches)
                    stretches.push_back ({held.at, voiceShapeDistanceDb (held.shapes[0], *atRead),
                                          voiceShapeDistanceDb (held.shapes[octaveShapeKey (octaves)], *there)});
                std::optional<double> splitAt;
                for (size_t c = 1; c + kFewestTailStretches <= stretches.size() && !splitAt; ++c)
                {
                    const bool turns = stretches[c].octaveDistance < stretches[c].readDistance
                                       && stretches[c - 1].octaveDistance >= stretches[c - 1].readDistance;
                    if (!turns)
                        continue;
                    double headRead = 0.0, headOctave = 0.0, tailRead = 0.0, tailOctave = 0.0;
                    for (size_t k = 0; k < c; ++k)
                    {
                        headRead += stretches[k].readDistance / (double)c;
                        headOctave += stretches[k].octaveDistance / (double)c;
                    }
                    const auto tail = (double)(stretches.size() - c);
                    for (size_t k = c; k < stretches.size(); ++k)
                    {
                        tailRead += stretches[k].readDistance / tail;
                        tailOctave += stretches[k].octaveDistance / tail;
                    }
                    if (tailOctave <= kTailAlikeDb && tailRead - tailOctave >= kTailNearerDb
                        && headOctave - headRead >= kHeadNearerDb)
                        splitAt = stretches[c].at;
                }
                if (splitAt)
                {
                    splits.push_back ({n, *splitAt, 0.0, 12.0 * octaves});
                    break;
                }
            }
        }
        splitNotesWhereTheirKeyTurns (notes, splits, tempoBpm, startBeat);
    }
} // namespace quillotone::extract
