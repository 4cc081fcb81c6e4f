#pragma once

#include "model/GrooveMap.h"
#include "model/NoteData.h"
#include "model/NoteSequence.h"

#include <map>
#include <vector>


namespace quillotone
{

// The notes as they were before the Quantize or Groove dialog previewed its changes on them; a
// dialog that closes without applying, or a roll torn down under it, writes them back. (The Groove
// dialog keeps every note of the sequence, the Quantize dialog the selected ones.)
struct DialogOriginals
{
    std::vector<NoteData> quantize, groove;
    bool quantizeKept = false, grooveKept = false;
    // Dialogs whose previews replace their sources by new notes (the arpeggiator, the unison): the
    // sources as they were and the ids of the notes the last preview put in their place.
    struct Replaced
    {
        std::vector<NoteData> sources;
        std::vector<int> previewIds;
        bool kept = false;
    };
    Replaced arp, unison, join;
    // The chop dialog's notes as they were (their chop records go back on Cancel) and the range its
    // previews write (note fractions and pitch-point anchors, fixed while it is open).
    std::vector<NoteData> chop;
    bool chopKept = false;
    double chopRangeStart = 0.0, chopRangeEnd = 1.0;
    int chopAnchor0 = -1, chopAnchor1 = -1;
    // The simplify dialog's points as they were: an expression lane (1 pressure, 2 slide, 3 pan) of
    // each note by id, or the points of one CC lane.
    std::map<int, std::vector<PitchPoint>> laneSimplify;
    int laneSimplifyLane = 0;
    std::vector<PitchPoint> ccSimplify;
    std::vector<CCLaneLfo> ccSimplifyLfos; // that lane's LFO records, which a reduction could lose
    int ccSimplifyLaneId = -1;
    // The pitch simplify dialog's pitch points as they were by note id, the notes whole (Cancel puts
    // them back, Apply's undo step holds them), and the run first..last of one note (-1: whole notes).
    std::map<int, std::vector<PitchPoint>> pitchSimplify;
    std::vector<NoteData> pitchSimplifyNotes;
    int pitchSimplifyNote = -1, pitchSimplifyFirst = -1, pitchSimplifyLast = -1;
    // The strum dialog's selected notes as they were, in the roll's order.
    std::vector<NoteData> strum;
    // The ramp dialog's target notes as they were, in the roll's order (every live ramp is written
    // from them).
    std::vector<NoteData> ramp;
};

// Each kept note's chop record written back: the record it had when it was chopped, else the chop
// off with a default record; one publish.
void restoreChopRecords (NoteSequence&, const std::vector<NoteData>& kept);

// The one preview-and-commit pattern of the roll's transform dialogs: the opener keeps copies of
// the notes it will change; each change of the dialog writes a preview over the model in one
// publish (the audio thread sees one snapshot per change); Apply puts the copies back, pushes the
// one undo step and writes the result; Cancel puts the copies back exactly and leaves the undo and
// redo lists alone. Notes deleted while a dialog is open are skipped by all of them.

// Each note written over the model's note of its id (ids no longer there skipped), one publish.
void writeNotesById (NoteSequence&, const std::vector<NoteData>& notes);

// Writes kept copies back over the model's notes of the same ids (notes gone since are left gone),
// publishing once.
void restoreNoteOriginals (NoteSequence&, const std::vector<NoteData>& originals);

// A preview: the kept copies back, then the preview notes written by id, all in one publish.
void previewOverOriginals (NoteSequence&, const std::vector<NoteData>& originals, const std::vector<NoteData>& preview);

// Apply: the kept copies back, one undo step holding the notes as they were before the dialog, then
// the result written by id in one publish.
void commitOverOriginals (NoteSequence&, const std::vector<NoteData>& originals, const std::vector<NoteData>& result);

// The running groove becomes g, and the sequence stores the four values its play engine reads.
void storeRunningGroove (NoteSequence&, GrooveSettings& running, const GrooveSettings& g);
// The sequence's stored groove values copied back into the running groove.
void loadRunningGroove (const NoteSequence&, GrooveSettings& running);

// A preview that replaces the kept sources by other notes: the last preview's notes go, the sources
// stay out, the new notes go in (fresh ids, returned), all in one publish.
std::vector<int> previewReplacement (NoteSequence&, const std::vector<NoteData>& sources,
                                     const std::vector<int>& previousIds, NoteSequence::NoteList replacement);
// The replacement's preview notes go and the sources come back with their own ids, one publish.
void restoreReplaced (NoteSequence&, const std::vector<NoteData>& sources, const std::vector<int>& previewIds);

// Teardown's step: what the Quantize dialog kept goes back, and what the Groove dialog kept goes
// back with the running groove it replaced. Both are forgotten afterwards.
void restoreDialogOriginals (NoteSequence&, DialogOriginals&, GrooveSettings& running,
                             const GrooveSettings& beforeDialog);

} // namespace quillotone
