#pragma once

#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class PianoRollEditor;

// Files dragged onto the roll: the ghost preview of a MIDI, ".mpe" or notes clip file while it
// hovers, and on the drop, first match wins: a sketch (".qo") or a notes clip (".qonotes") goes
// to its callback, a picture over the open design panel becomes the playhead picture, a picture
// the reference image, an audio file starts a scan, and notes are inserted as one undo step.
// Message thread.
namespace quillotone::drop
{
    struct DropState
    {
        bool dropDragActive = false;
        bool dropPreviewVisible = false;
        std::vector<NoteData> dropPreviewNotes; // shifted so the earliest starts at beat 0
        double dropPreviewBeat = 0.0;           // where the earliest lands (snapped, never below 0)
        int dropPreviewTranspose = 0;           // whole octaves
        int dropPreviewBasePitch = 127;         // the lowest note number of the preview
        int dropPointerX = 0, dropPointerY = 0;
        // Steps an animated reference image through its frames while it shows.
        std::unique_ptr<juce::Timer> animation;
    };

    // The animated reference image's frame for a time since its start (its delays repeat).
    int gifFrameAt (const std::vector<int>& delaysMs, double elapsedMs);

    // Where dropped notes land: the snapped beat under x (never below 0) and the whole-octave
    // shift that puts the lowest note (base) in the octave of the row under y.
    struct Placement
    {
        double beat = 0.0;
        int transpose = 0;
    };
    Placement placementAt (PianoRollEditor&, int basePitch, int x, int y);
    int lowestNoteNumber (const std::vector<NoteData>&); // 127 for none

    bool isInterested (PianoRollEditor&, const juce::StringArray& paths);
    void enter (PianoRollEditor&, const juce::StringArray& paths, int x, int y);
    void move (PianoRollEditor&, const juce::StringArray& paths, int x, int y);
    void exit (PianoRollEditor&, const juce::StringArray& paths);
    void dropped (PianoRollEditor&, const juce::StringArray& paths, int x, int y);

    // Inserts notes at a placement: moved so the earliest starts at its beat, shifted by its
    // octaves (each clamped to 0..127), one undo step, one batch. Returns how many.
    int insertNotes (PianoRollEditor&, const std::vector<NoteData>&, Placement);

    // A notes clip opened from a drop: its notes placed like a MIDI drop at the last drop's
    // placement, one undo step; a clip of another format or version is refused with a notice.
    void importNotesClip (PianoRollEditor&, const juce::File&);

    // The wash and the ghost notes (or the hint) while a drag is over the roll; painted last.
    void paintDropOverlay (juce::Graphics&, PianoRollEditor&);

    // The roll's two-line notice.
    void showNotice (PianoRollEditor&, const juce::String& title, const juce::String& subtitle);
} // namespace quillotone::drop
