#pragma once

// A bell or a bar sounds no harmonic series: its partials stand at intervals of its own (a tubular
// bell's at about 2.9, 4, 5.2 and 6.4 times its strike note, none at the strike note itself), and a
// pitch read from them can take three of them for a tone's harmonics and land a fourth or two
// octaves off the key, more so where the last key still rings into the window. What stays the
// same from stroke to stroke is the pattern: the intervals of the partials each stroke brings in,
// measured from its strongest. The melody's own strokes show that pattern and how far over their
// key (as read) its strongest partial lies; a stroke whose new partials sit at the pattern, but
// whose read puts that partial elsewhere over it, takes the key the rest of the voice's strokes
// name. Runs last, on the notes as the passes before have cut and keyed them.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void moveStrokesToTheKeyTheirVoicesPartialPatternNames (std::vector<ExtractedNote>& notes, const float* samples,
                                                            int64_t count, double sampleRate, double tempoBpm,
                                                            double startBeat);
} // namespace quillotone::extract
