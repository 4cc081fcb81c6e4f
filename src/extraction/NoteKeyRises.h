#pragma once

// A key played under a held or slowly fading one (a pad's, a choir's, an ensemble's fast run) may
// never lead the frames for long: the new key's partials swell in while the last key's ring on,
// and the sums of neighbouring semitones stay close. What does show is the change's shape: the
// new key's harmonics rise steeply, against the note's own, and reach the lead. This pass follows
// the harmonic sums of the semitones near each note on a fine hop and splits the note where a
// neighbour's sum both leads and has just grown well past the note's own. Runs on the extraction
// worker, after the passes that place the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    class KeptKeyFrames; // KeyFrames.h: the frames' sums kept over the extraction's passes

    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order.
    void splitNotesWhereANewKeyRises (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                      double sampleRate, double tempoBpm, double startBeat, double minNoteSec,
                                      KeptKeyFrames* kept = nullptr);

    // A fast run's short key that follows a note of a slow voice is often read as that note's last
    // frames: the key's own frames are too few for the passes before, and a later one may run the
    // note on over it. Its harmonics then lead the note's end. A short note whose last frames
    // another key near it leads, a key whose sum has grown against the note's own and that is not
    // the key of the note starting where this one ends, is split where that lead began, and the
    // part after takes the key. Runs last, once every note's span is placed.
    void splitNotesWhoseLastFramesAnotherKeyLeads (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm,
                                                   double startBeat, double minNoteSec, KeptKeyFrames* kept = nullptr);

    // Two of a fast run's keys read as one note take the later key's name: it leads most frames.
    // A short note whose opening frames a key a step or two away leads, one that is not the key of
    // the note ending where this one starts, and whose own key then leads the rest, is split where
    // the own key takes over, and the part before takes the other key.
    void splitNotesWhoseFirstFramesAnotherKeyLeads (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm,
                                                    double startBeat, double minNoteSec, KeptKeyFrames* kept = nullptr);
} // namespace quillotone::extract
