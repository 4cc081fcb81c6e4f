#pragma once

#include "model/NoteData.h"

#include <cstdint>
#include <vector>

class PianoRollEditor;

// The stamp's notes in tune before they are placed: with Tuning Snap on, the ghost, the audition and
// the commit show each chord tone where a drawn note would land. Flat tones run the tuning worker
// on copies inside a scratch sequence that also holds the sketch's neighbouring notes (so a
// root-following tuning finds the root it will find after the commit); tones that carry their own
// bend (copied from a bent root) move by the tuning difference to their root instead. Message
// thread; the scratch sequences live for one call and never reach the player.
namespace quillotone
{
    // The last conformed list and what it was conformed from.
    struct StampConformCache
    {
        std::vector<NoteData> notes;
        std::uint64_t key = 0;
        int builds = 0; // scratch sequences made (the tests count them)
    };

    // No pitch LFO and every pitch point within 1e-6 of the first (no points: flat).
    bool isNoteFlatAndUnmodulated (const NoteData&) noexcept;

    // The first pitch point's value of the conformed note matching the stamp note with that number
    // starting within 1e-9 beats of startBeat; 0 when there is none.
    double stampNoteGridOffset (const std::vector<NoteData>& conformed, const std::vector<NoteData>& stamp, int noteNumber,
                                double startBeat) noexcept;

    // The stamp notes in order with their pitch curves (and a bent tone's LFOs) moved onto the
    // tuning; the same list while nothing it depends on changed. root may be null.
    const std::vector<NoteData>& conformStampNotes (PianoRollEditor&, const std::vector<NoteData>& stamp, const NoteData* root);

    // What the ghost and the audition show on a root: the conformed notes, then (unless an
    // arpeggio replaces it) a copy of the root, in tune when flat, with no id and stack group 0.
    void buildStampPreviewNotes (PianoRollEditor&, const NoteData& root, const std::vector<NoteData>& stamp,
                                 std::vector<NoteData>& out);

    // A bent tone keeps its shape on the tuning: every value of its curve and of its pitch LFOs
    // (their lines and generated curves) moves by d semitones.
    void shiftStampBend (NoteData&, double d) noexcept;

    // How far a tone must move against its root so both sit on the tuning, in semitones (0 when
    // the snap does not apply).
    double stampNoteTuningOffset (PianoRollEditor&, const NoteData& root, const NoteData& note);
} // namespace quillotone
