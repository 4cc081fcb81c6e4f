#pragma once

// The passes that cut notes (pitch steps, replayed attacks, releases, partial onsets) each look at
// their own evidence, and between them a held note can come out as two pieces of the same pitch
// that touch: a swell or vibrato of a sustained voice, a bell's beating, a sharp head read as a
// step. A note played again has an attack: the level climbs out of a trough at the join. These
// last passes join touching pieces of one pitch whose join shows no such climb, and slivers too
// short for a note into the note they touch. Run on the extraction worker, after every other pass.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void joinRepeatsWithoutAnAttack (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                     double sampleRate, double tempoBpm, double startBeat);

    // How far (dB) the level climbs at atSec: the loudest short window from just before it to a
    // little after, over the quietest one ending in the span before it. An attack climbs.
    double levelClimbDb (const float* samples, int64_t count, double sampleRate, double atSec);

    // A piece too short to be a note of its own that touches a neighbour goes to it: a sliver
    // after a note is dropped (the note keeps its end), one before a note becomes that note's
    // start. A short note standing alone stays.
    void joinSliversToTheirNeighbours (std::vector<ExtractedNote>& notes, double tempoBpm, double startBeat);

    // As above, but a sliver just after a note, a step of a scale from it, whose own key's
    // partials climb out of that note's sound at its start stays: a soft key of a fast run played
    // just after a loud one, whose fading sound the tracker voices only for its first few tens of
    // ms. A ring or glide read at a neighbouring key lifts no partials of its own.
    void joinSliversToTheirNeighbours (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                       double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract

namespace quillotone::extract
{
    // Pieces of one key that touch, where the waveform runs on period after period across the join
    // as it did before it, are one held note whose level wavered (a pad's or an ensemble's swell):
    // a key struck again starts its sound afresh: for a few periods the wave no longer repeats, or,
    // where the new voice enters slowly, its partials stand at other phases to one another after
    // the join than before it. They join, unless the key and the high band climb into the second
    // note as a fresh attack's do (replayClimbDb). Run on the extraction worker, last.
    void joinPiecesWhoseWaveRunsOn (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                    double sampleRate, double tempoBpm, double startBeat);

    // The least likeness (normalized correlation, best over a few samples about one period) of the
    // wave with itself a period later, over windows of two periods from 20 ms before atSec to
    // 30 ms after it. Near 1 where a steady tone runs on; lower where a new sound starts.
    double leastPeriodLikeness (const float* samples, int64_t count, double sampleRate, double atSec,
                                double periodHz);

    // How alike the wave's shape is two periods ending 20 ms before atSec and two periods from
    // 30 ms after it, best over shifts of up to half a period: near 1 where the partials keep their
    // phases to one another, lower where a new sound starts them afresh.
    double waveShapeLikeness (const float* samples, int64_t count, double sampleRate, double atSec, double periodHz);
} // namespace quillotone::extract

namespace quillotone::extract
{
    // A voice made of detuned layers (a chorused synth, an ensemble, a pad) beats: where its layers
    // stand opposite one another its level sinks into a dip and the pitch is lost, and a held note
    // comes out as pieces of one key a few tens of ms apart. A note released and played again
    // differs on two counts: its release keeps the wave's shape as it fades (one voice dying away)
    // where beating layers make it swim, and its attack climbs out of the dip faster than the
    // release fell into it, where a beat climbs out as it fell in. Such notes join, unless the key
    // and the high band climb into the second as a fresh attack's do (replayClimbDb). Run on the
    // extraction worker, last.
    void joinPiecesSplitAtABeat (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                 double sampleRate, double tempoBpm, double startBeat);

    // Where the level is lowest between fromSec and toSec (seconds; blocks of 5 ms, each the mean
    // power over 15 ms from it), and how much more it climbs in the 20 ms after that than it fell
    // in the 20 ms before (dB). An attack climbs faster than a release falls; a beat is even.
    struct LevelDip
    {
        double atSec = 0.0;
        double climbOverFallDb = 0.0;
        double depthDb = 0.0; // the lower of the levels 40 ms either side, over the bottom
        bool valid = false;
    };
    LevelDip levelDipBetween (const float* samples, int64_t count, double sampleRate, double fromSec, double toSec);

    // How alike (normalized correlation, best over a few samples about the lag) two periods of the
    // wave ending shortly before atSec are to the same span some 60 ms earlier, a whole number of
    // periods back: near 1 for one voice held or fading steadily, lower where layers drift.
    // -1 where the audio does not reach.
    double waveSteadinessBefore (const float* samples, int64_t count, double sampleRate, double atSec,
                                 double periodHz);
} // namespace quillotone::extract
