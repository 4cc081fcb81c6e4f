#pragma once

#include "processor/midi/RecordedNoteDrain.h"

#include <functional>

class NoteSequence;

namespace quillotone
{
    // What the clean-up of a freshly recorded note reads: the routines (tests count their calls),
    // the user's record settings and the roll's pitch grid for the polish (whole semitones without
    // a roll).
    struct RecordedNoteCleanup
    {
        TakeCleanup routines = TakeCleanup::standard();
        DrainSettings settings;
        std::function<double()> pitchStepSemitones;
        std::function<double (int note, double micro)> edoOffset;
        std::function<void (const juce::String&)> breadcrumb; // each step, for the drain's log

        // The vibrato capture's and the polish's parameters for an instrument or a sung take.
        static LfoCaptureParams captureParams (bool sungTake) noexcept;
        TakePolishParams polishParams (const NoteData&, bool sungTake) const;
    };

    // The one clean-up every note a recording has just made goes through (a MIDI or MPE take from the
    // drain, a printed sung take): on a copy of the note, vibrato into pitch LFOs when allowed and
    // "recordCaptureLFOs" is on, the recorded-curve smoothing, and the polish in mode 0 at full
    // strength (0.999); the copy is written back with one replaceNote (none when nothing changed),
    // its LFOs rendered over the curve. Capture and polish need a pitch curve to work on. No undo step: it belongs to the
    // recording's. Returns how many LFOs it captured; 0 when no note carries the id.
    int cleanUpRecordedNote (NoteSequence&, int noteId, bool sungTake, bool allowLfoCapture, const RecordedNoteCleanup&);
} // namespace quillotone
