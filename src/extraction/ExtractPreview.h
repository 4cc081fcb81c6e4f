#pragma once

// The notes an extraction result previews as, ready for insertion, and the warnings about curves
// that bend further than the receiving instrument can follow. Message thread; rebuilt whole from
// the held result on every call, so a notes-mode change never analyses again.

#include "extraction/ExtractJob.h"
#include "model/NoteData.h"

#include <string>
#include <vector>

namespace quillotone::extract
{
    // 0 straight (the note number only), 1 straight keeping the extracted tuning as micro-pitch,
    // 2 bent (the extracted curve as pitch points). Other values are clamped into this range.
    enum ExtractNotesMode : int
    {
        notesStraight = 0,
        notesKeepTuning = 1,
        notesBent = 2,
    };

    // The mode the panel's controls make: STRAIGHT keeps or drops the tuning, BENT stays bent.
    int notesModeFor (bool bent, bool keepTuning) noexcept;

    struct ExtractPreview
    {
        std::vector<NoteData> notes;
        std::vector<std::string> warnings; // bend warnings first, then the result's own
    };

    // bendRangeSemitones is the receiver's (at least 1 is used).
    ExtractPreview buildExtractPreview (const ExtractionResult& result, int notesMode, int bendRangeSemitones);

    // The micro-pitch "Keep tuning" takes from a note: its offset without a curve, a single point's
    // value, else the median of the curve from 20 % to 80 % of the note (semitones).
    double keptTuningSemitones (const ExtractedNote& note);
} // namespace quillotone::extract
