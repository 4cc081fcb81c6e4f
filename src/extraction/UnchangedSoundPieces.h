#pragma once
// Where the pitch read slips (to an octave or a twelfth of the note, to a partial or a mode that
// outlasts the rest, to a neighbour's key in a blurred pad), a held note comes out as a note and a
// piece at another key straight after it. A key that really changes changes the sound: other
// partials, at other places in the spectrum, and most often an attack. A slip leaves the spectrum
// as it was and the level where it was.
// Runs on the extraction worker, once the other passes have placed and keyed the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A note at another key that starts where the note before it ends (or within 0.1 s of it),
    // whose spectrum just after its start is the spectrum just before it and whose level climbs
    // no more than a held voice's swing does, is the note before sounding on: it joins that note,
    // which keeps its key and ends where the piece did; but a low note a step or two from the
    // piece takes the piece's key where that key sounds far stronger in both (the note was a
    // sharp opening's read), and so does a short opening read at the octave or the twelfth over a
    // longer piece whose level holds (a bright opening over the body's key). A piece that opens
    // with a stroke (a burst in the high band) stays apart, at the note's key where that key's
    // harmonics sound stronger in it than the read key's. In a voice that rings like a struck
    // one, a piece a run's step away whose start clicks in the upper band while the level climbs a
    // little stays apart at its own key (a quick run's next stroke over the last one's ring).
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void joinPiecesWhoseSoundDoesNotChange (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat);

    // How alike (cosine, 0 to 1) the magnitude spectra (square-rooted, 50 Hz to 6 kHz, Hann
    // windows of about 85 ms) of the sound ending 10 ms before atSec and of the sound from 30 ms
    // after it (or from the latest point before untilSec that leaves a whole window, but not before
    // atSec) are. -1 where the audio does not reach.
    double spectrumLikenessAcross (const float* samples, int64_t count, double sampleRate, double atSec,
                                   double untilSec);

    // How far (dB) the level (blocks of about 5.3 ms, each the mean power over 12 ms from it)
    // climbs from its quietest between 30 ms before atSec and 20 ms after it to its loudest from
    // atSec to the earlier of untilSec and 80 ms after it.
    double levelRiseAt (const float* samples, int64_t count, double sampleRate, double atSec, double untilSec);
} // namespace quillotone::extract
