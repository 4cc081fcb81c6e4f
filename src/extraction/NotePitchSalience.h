#pragma once

// Which pitch a whole note sounds at, from its spectrum rather than frame by frame. The frames'
// periods can settle on one partial of a bar or a bell (whose partials are not harmonic) or on a
// common period of several; a note whose read pitch has little harmonic support over its whole
// span takes the lowest candidate that has nearly the best support (a harmonic sum over the
// note's averaged spectrum). A note whose read pitch is well supported keeps it. Runs on the
// extraction worker, after the segmenter.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void chooseNotePitchesBySalience (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                      double sampleRate, double tempoBpm, double startBeat);

    // The same for the notes at the places given alone, each on its own span: the parts a pass
    // cut from a note may sit at another key than the whole was read at.
    void chooseNotePitchesBySalienceAt (std::vector<ExtractedNote>& notes, const std::vector<size_t>& at,
                                        const float* samples, int64_t count, double sampleRate, double tempoBpm,
                                        double startBeat);

    // Moves a note read at readMidi to movedMidi (both fractional), its pitch curve keeping its
    // shape about the new pitch; false, and the note left as it was, where the key stays or the
    // new key lies outside MIDI range.
    bool moveNoteToPitch (ExtractedNote& note, double movedMidi, double readMidi);

    // The harmonic sum at hz over a magnitude spectrum of bins binHz apart: the strongest bin
    // within a tolerance of each of the first harmonics, weighted 1/h.
    double harmonicSalience (const std::vector<float>& magnitudes, double binHz, double hz);

    // Whether the span from t0 to t1 (seconds) sounds a key at keyHz as three ranks an octave
    // apart, the strongest its octave (the test chooseNotePitchesBySalience moves such a read by).
    bool soundsThreeOctaveRanksOfTheKey (const float* samples, int64_t count, double sampleRate, double t0, double t1,
                                         double keyHz);

    // The same test on a magnitude spectrum already measured (bins binHz apart, as this pass's),
    // the octave not needing to be the strongest partial; faintMiddleCounts lets the key's own
    // rank sound fainter where the lowest is loud, as a soft low key's does; keysThirdsCount lets
    // the key's own third and its octave's sound, as a bright stop's do.
    bool spectrumSoundsThreeOctaveRanksOfTheKey (const std::vector<float>& magnitudes, double binHz, double keyHz,
                                                 bool faintMiddleCounts = false, bool keysThirdsCount = false);
    struct SpectralPeak
    {
        double hz = 0.0, amplitude = 0.0;
    };

    // A bell's strike note (or a tone's fundamental) from spectral peaks: the strongest few are
    // sieved for the highest candidate (a peak over 1 to 4, from lowestHz to highestHz) that
    // explains nearly the most of their amplitude with three of its first four harmonics or more,
    // loosely enough for a bell's stretched partials; refined from the peaks it explains when
    // asked (otherwise the peak over its whole number). 0 where no candidate does; explainedShare,
    // when given, the share of the peaks' amplitude the best candidate explains.
    double strikeNoteOfPeaks (std::vector<SpectralPeak> peaks, double lowestHz, double highestHz, bool refined,
                              double* explainedShare);
} // namespace quillotone::extract
