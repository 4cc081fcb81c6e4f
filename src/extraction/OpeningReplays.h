#pragma once

// A key played again starts its sound over: the voice opens as it opened the first time, the same
// attack and the same first moments of its tone, band for band, louder or softer as a whole. A held
// note that a swing of its own level cut in two (a tremolo, a slow vibrato, layers beating, a
// vowel's breath) does not start over: its second piece opens the way the first piece was sounding
// just before the cut, somewhere along its course. This pass compares the two and joins the pieces
// that do not replay the note's opening. Runs on the extraction worker, once the other passes have
// placed the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Consecutive notes of one key, the second starting no more than 0.2 s after the first ends,
    // whose second opens more like the first's last moments than like the first's own opening (and
    // unlike that opening by a margin) are one note: the first ends where the second did. The
    // comparison is of band levels (dB, each span's overall level taken out) frame by frame over
    // the opening. A second piece under which a key one to three semitones away swells in (its
    // harmonics grow across the cut far more than the read key's, and then sound at least as
    // strong) is that key's note instead: it stays apart and moves to that key. A second piece
    // whose level climbs out of the first's ring, and its high band by more still, is a
    // stroke played again and stays apart, whatever its opening; so, in a voice that rings like a
    // struck one, is a second piece whose level climbs a little and whose start clicks over that
    // climb (a quick run's next stroke read at the last one's key). notes are in beats at
    // tempoBpm, startBeat being sample 0 of samples.
    void joinPiecesThatDoNotReplayTheirOpening (std::vector<ExtractedNote>& notes, const float* samples,
                                                int64_t count, double sampleRate, double tempoBpm, double startBeat);

    // A sustained voice played again at its key with hardly a rest: its slow attack and long release
    // leave the level dipping no deeper than the voice's own swells, but the new note opens the way
    // the first one opened, while a swell goes on sounding as the note sounded just before it. This
    // pass cuts a note at a trough of its level where the next moments are nearer the note's own
    // opening than the moments just before the trough are (by a margin), band for band as the join
    // above compares them; a note that seems to open again at more than one trough is swelling and
    // stays whole. Runs near the end of the pass list, once the joins and the other cuts are done.
    void splitNotesWhereTheirOpeningReplays (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat, double minNoteSec);

    // How unlike (mean absolute difference, dB, once the mean difference is taken out) the band
    // levels of the spans of spanSec from aSec and from bSec are: frames about 43 ms long, 10 ms
    // apart, the first starting at the span's start; 24 bands evenly spaced in log frequency from
    // about 94 Hz to 21.6 kHz (or 0.45 of the sample rate). -1 where the audio does not reach.
    double openingUnlikenessDb (const float* samples, int64_t count, double sampleRate, double aSec, double bSec,
                                double spanSec);
} // namespace quillotone::extract
