#pragma once

// A slow or chorused voice (a pad, a string or choir ensemble) can lose its pitch for a few tens of
// ms just after a note opens, as its layers beat or its swell settles, and the note comes out as a
// short head and the body of the same key straight after it. A key played again that soon after a
// short note starts a new sound: its spectrum just after the cut is not the one the head ended
// with, and its attack climbs out of the head's fall. This pass joins a short note to the same key's
// note starting right after it when the two sides of the cut sound alike, or when the level hardly
// climbs into the body (the layers' beat can recolour a held sound across the cut). Runs on the
// extraction worker, after every other pass.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void joinShortHeadsToTheSameSoundRightAfterThem (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat);

    // How alike (cosine of the magnitude spectra, 0 to 1) the sound over [beforeFromSec,
    // beforeToSec] is to the sound over [afterFromSec, afterToSec]: each span Hann-windowed and
    // zero-padded to 8192 points. Negative where a span is too short or outside the samples.
    double spectrumLikeness (const float* samples, int64_t count, double sampleRate, double beforeFromSec,
                             double beforeToSec, double afterFromSec, double afterToSec);
} // namespace quillotone::extract
