#pragma once

#include "model/NoteData.h"
#include "transforms/Quantize.h"

#include <vector>

class NoteSequence;

namespace quillotone
{

// The Quantize dialog's side on the model: its previews over the kept notes and the one-step
// commit that Apply and the Q key share. Message thread.

// The quantized copies of the notes (seeded by their ids, so the same notes vary the same way).
QuantizeResult quantizeCopies (const std::vector<NoteData>& notes, const QuantizeSettings&, double tempoBpm);

// The kept notes back, then their quantized copies written over the model, one publish; returns
// the result (its divisions are the ones the dialog shows).
QuantizeResult previewQuantizeOver (NoteSequence&, const std::vector<NoteData>& kept, const QuantizeSettings&,
                                    double tempoBpm);

// Quantizes the notes into the model as one undo step, pushed after computing and before the first
// write, all writes in one publish. With a CC lane id >= 0 (the expression panel's lane, locked to
// the notes) the lane's points under each moved note move with it: a point under several moved
// notes goes with the first of them in result order. Nothing for no notes.
void commitQuantize (NoteSequence&, const std::vector<NoteData>& notes, const QuantizeSettings&, double tempoBpm,
                     int lockedCcLaneId);

} // namespace quillotone
