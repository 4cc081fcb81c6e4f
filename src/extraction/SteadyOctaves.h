#pragma once

// Some voices' attacks sound an octave under their key for their first hundred milliseconds or so
// (a saxophone's honk, a voice's or a pad's low onset), and a note read over frames that the
// attack fills keeps that octave. Once the note has settled its steady tone tells: the read's own
// partial and its odd harmonics are gone and its octave is the strong partial. Such a note moves
// up the octave. Runs on the extraction worker, last, once every note's span is placed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void raiseNotesReadUnderTheirSteadyTone (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat);

    // The same over a note's whole span, for notes too short to settle or whose tone holds a fifth
    // layer over its key (an organ's quint, a pad's): where the read sounds next to nothing of its
    // own partial, its odd harmonics sound far under its even ones and its octave is strong, the
    // sound is the octave's tone alone and the note moves up to it. So it does where the read's own
    // partial is faint but not gone and its odd harmonics sound further under (a reed's or a pad's
    // growl a little under the octave's tone). notes are as above.
    void raiseNotesReadUnderTheirWholeTone (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat);

    // A key played a fourth over the last one or a fifth under it, while the last key still rings
    // (a pad's, a choir's release): the last key's partial lands on the third harmonic of the
    // octave under the new key, and that octave, fed the new key's partials as its even harmonics,
    // is read. Where the read sounds no partial of its own, its octave is strong, and its odd
    // harmonics sound only where they fall on a partial of a key ringing from just before, the
    // sound is the octave's tone under that ring and the note moves up to it. Runs late, once the
    // notes' spans and keys are placed. notes are as above, in order of start.
    void raiseNotesReadUnderTheirToneAndTheLastKeysRing (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat);

    // A voice that sounds a rank an octave under every key (an organ's sixteen-foot stop) sounds
    // it, over part of its range, louder than the key's own partial, and the frames read the rank.
    // Where the line's notes show the rank (a lone partial an octave under their read), a note
    // under which nothing sounds at all, while its octave sounds strongly, is read at the rank and
    // moves up to its key. So does a note with nothing under it that sounds its key or the key's
    // octave at all, where the line's notes about that key carry the rank (a fast run's short key,
    // its rank loud, the key before ringing into it); and a short note read at its key's octave
    // (such a voice's strongest partial) that sounds both the key and the rank under its read
    // moves down to the key, where the line's notes about that key carry the rank. Runs after the
    // line-shape octave pass. notes are as above.
    void keyNotesByTheRankTheirVoiceSoundsAnOctaveUnder (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat);
} // namespace quillotone::extract
