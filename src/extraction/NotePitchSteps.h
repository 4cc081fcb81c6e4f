#pragma once

// Notes of a fast run that the segmenter took as one: the pitch track inside a note steps from one
// steady level to another and stays there. Each such step becomes a boundary between two notes,
// each with the pitch of its own level.

#include "extraction/NoteFragments.h"
#include "extraction/YinPitchTracker.h"

#include <vector>

namespace quillotone::extract
{
    // Splits the notes whose decoded pitch (one fractional MIDI pitch per evidence frame, below 0
    // unvoiced) steps between two steady levels; notes and facts stay parallel. Each part lasts at
    // least minNoteSec.
    void splitNotesAtPitchSteps (std::vector<ExtractedNote>& notes, std::vector<SegmentedNoteFacts>& facts,
                                 const PitchEvidence& evidence, const std::vector<double>& pitch, double tempoBpm,
                                 double startBeat, double minNoteSec);
} // namespace quillotone::extract
