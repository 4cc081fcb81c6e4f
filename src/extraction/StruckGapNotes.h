#pragma once

// Notes of a struck voice that the pitch frames never voiced. Bells and bars struck in a quick
// line ring on under each other, and their inharmonic partials leave the frames no period to
// follow, so whole runs come out as one long gap. Inside the gaps between the notes found, a new
// stroke still shows as partials that were not sounding a moment before (spectral flux over the
// louder of the last frames, so a ringing note adds nothing); each such stroke becomes a note, read
// at the pitch its new partials name (a ringing chord misleads the whole note's spectrum), and the
// passes after this one treat it as any other. Runs on the extraction worker, after the whole-note
// pitch and the octave joins.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples; the new notes are merged
    // in start order.
    void addStruckNotesInTrackGaps (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                    double sampleRate, double tempoBpm, double startBeat, double minNoteSec);

    // A struck voice played fast rings on under its next stroke, and the frames keep reading the
    // ringing note through it. The stroke still shows as partials that were not sounding a moment
    // before, or as a mallet's click across the upper band where the ring masks those partials:
    // inside a note, a stroke whose new partials name another pitch starts a note of that pitch,
    // the note before ending there; in a ringing voice, a note read at such a stroke's own key
    // is measured from its opening stroke's partials instead, the part before taking the opening's
    // key; and a note read a fourth over the strike note its opening stroke's partials name (a
    // bell's fourth partial and the one over it, near 4:3, taken for a tone's third and fourth
    // harmonics) takes that strike note. In a ringing voice a stroke's new partials name a bell's
    // strike note too where its second and fourth read as a tone an octave up: the flat third
    // between shows it. Runs on the extraction worker, last: the passes before it mend the
    // strokes the frames show, and a note they join again stays split.
    void splitNotesAtStrikesUnderTheirRing (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat, double minNoteSec);

    // Late in the list, the frames still read a ringing voice's fast run with a key or two lost
    // under the notes found: where a clear click inside such a note, clear of its start and of the
    // next note's, brings new partials that name a key a run's step away (a bell's read as above),
    // the note is cut there and the part after takes that key. Where the next note follows close
    // on the note's end, a click nearer that note's start counts too if its key is neither note's,
    // its part ringing on to the next note. A loud click past doubt may name a key a leap away
    // (over a key high enough that a step leaves the ring's bins) and may stand in the note's last
    // moments, its part then ringing on a little. A voice that rings slowly but darkens as it
    // falls rings here too, and where the voice's openings name an upper mode a fixed interval
    // over their keys, a stroke naming a pitch that far over a run's step takes the key under
    // it. Runs on the extraction worker near
    // the end of the list, after the passes that place, join and key the run's notes, so that none
    // joins the cut again.
    void splitRingingNotesAtClearStrikesInside (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat, double minNoteSec);

    // A tubular bell is heard at its strike note, which does not sound: its second, third (a little
    // flat) and fourth partials name it. The frames often read such a bell at its hum, a minor
    // third over the strike note. A note read at a partial whose octave is silent, over a silent
    // strike note whose three partials sound, moves to the strike note. Where the voice rings like
    // a struck one, a note read at the bell's second partial (its fourth at least as loud an octave
    // up, the flat third between them) moves down an octave to the strike note. Runs on the
    // extraction worker, after the struck notes in gaps are added.
    void moveBellReadsToTheirStrikeNotes (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                          double sampleRate, double tempoBpm, double startBeat);

    // Late in the list, a ringing voice's fast run still holds keys the frames lost: in a gap left
    // between two notes found while the sound goes on, or under a short note they ran on over the
    // next key. Such a key's soft stroke stands far over the flux's floor about it; where its new
    // partials name a key on the voice's tuning a run's step from the note before (neither that
    // key again nor the next note's), and the sound holds, it starts a note of that key ringing to
    // the next stroke or the next note, and the note it falls under ends there. Runs on the
    // extraction worker, last, on the notes the passes before have placed.
    void addSoftRunStrokesTheFramesLost (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                         double sampleRate, double tempoBpm, double startBeat, double minNoteSec);
} // namespace quillotone::extract
