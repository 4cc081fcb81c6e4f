#include "extraction/LowKeyBodies.h"

#include "extraction/BodyNeighbours.h"
#include "extraction/NotePitchSalience.h"

#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // One window of 2^kOrder samples (about 170 ms at 48 kHz, bins about 6 Hz apart) about the
        // note's middle: a low key's neighbours' harmonics part from the second or so up.
        constexpr int kOrder = 13;
        // The harmonic sum: the bin-interpolated magnitude at each of the first kHarmonics
        // harmonics below kHighestHz, weighted 1/h.
        constexpr int kHarmonics = 8;
        constexpr double kHighestHz = 6000.0;
        // Notes read at or below kHighestKey (middle C) are judged at kLouder. Up to
        // kHighestWideKey (A flat above it) the keying passes' windows still smear the neighbours
        // for chorused and vibrato voices, but there the long window parts them so well that a
        // louder neighbour is more often another note's ring or swell reaching into the window:
        // those take the wider margin kLouderWide. Above it the mended were about as many as the
        // broken.
        constexpr int kHighestKey = 60;
        constexpr int kHighestWideKey = 68;
        // Notes shorter than this hold too little of their own sound even for a window reaching
        // past them.
        constexpr double kShortestSec = 0.05;
        // Keys this many semitones or fewer from the read are tried.
        constexpr int kReach = 2;
        // A neighbour takes the note where its sum is at least kLouder (log, about 2.7x) over the
        // read key's. On the melodies it was chosen on, 2.2x moved about twice as many right reads
        // (soft notes a louder neighbour rings over) for a quarter more mended; 3.3x left a fifth of
        // those mended.
        constexpr double kLouder = 1.0;
        // A read lying at least kLean of a semitone toward the louder neighbour already half names
        // it, so from kLowestLeanKey (an octave below middle C) to middle C that neighbour takes
        // the note at kLouderLeaning (log, about 2x). On the melodies it was chosen on, 1.65x
        // broke five times as many right reads for three more mended; below that key, or leaning
        // less, as many right reads were broken as wrong ones mended or more.
        constexpr double kLean = 0.15;
        constexpr int kLowestLeanKey = 48;
        constexpr double kLouderLeaning = 0.7;
        // Above middle C (log, about 4.5x): on the melodies it was chosen on, 3.3x broke about twice
        // as many right reads for one more mended; 6x lost a fifth of those mended.
        constexpr double kLouderWide = 1.5;
        // A note ending this close before the start is the note before: a key of its sounding in
        // this one's body is its ring. Likewise a note starting this close after the end.
        constexpr double kTouchSec = 0.03;
    } // namespace

    void keyLowNotesByTheKeyTheirBodySounds (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat)
    {
        BodyNeighbourWindow settings;
        settings.order = kOrder;
        settings.reach = kReach;
        settings.touchSec = kTouchSec;
        settings.fromKey = true;
        settings.harmonics = kHarmonics;
        settings.highestHz = kHighestHz;
        readBodyNeighbours (
            notes, samples, count, sampleRate, tempoBpm, startBeat, settings,
            [] (double t0, double t1, int key) { return t1 - t0 >= kShortestSec && key <= kHighestWideKey && key - kReach >= 0; },
            [] (ExtractedNote& note, const BodyNeighbour& neighbour)
            {
                const int key = (int)neighbour.from;
                const double read = note.midiNote + note.centsOffset / 100.0;
                const int best = neighbour.step;
                const bool leaning = key >= kLowestLeanKey && (best > 0 ? read - key : key - read) >= kLean;
                const double louder = key > kHighestKey ? kLouderWide : leaning ? kLouderLeaning : kLouder;
                if (best == 0 || !(std::log ((neighbour.loudest + 1e-12) / (neighbour.own + 1e-12)) >= louder))
                    return;
                moveNoteToPitch (note, read + best, read);
            });
    }
} // namespace quillotone::extract
