#pragma once

// A key change in a slow voice can be found before the new key sounds: the old key's swell or
// vibrato moves the reads first, and the new note then starts while the old key still sounds on
// alone. Short windows read from the found start show it: taken at the old key they have the
// voice's shape there, taken at the new key nothing like the voice's there, until the new key
// comes in and the windows turn to the voice's shape at the new key at once. The new note starts
// there. The old one keeps its found end: that is as often where the old key's sound stops as not.
// A new key that swells in from the found start, its shape growing window by window, started right
// and stays. Runs on the extraction worker, after the shape moves.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    class VoiceShapes;

    // For two notes a semitone to an octave apart, one right after the other, whose windows from
    // the later one's start have the voice's shape at the earlier key and none at the later, until
    // they turn at once to the voice's shape at the later key: the later note starts at the turn.
    // shapes are the voice shapes of notes as they stand;
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void startKeyChangesWhereTheNewKeysShapeComesIn (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat, const VoiceShapes& shapes);

    // The same with the voice shapes taken of notes here.
    void startKeyChangesWhereTheNewKeysShapeComesIn (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat);
} // namespace quillotone::extract
