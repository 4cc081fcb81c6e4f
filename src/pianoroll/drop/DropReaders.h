#pragma once

#include "model/NoteData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

// Reading the files dropped on the roll: their kind by extension, and the notes of MIDI files,
// ".mpe" sketches and notes clips, each refused before decoding when larger than its reader takes.
// Message thread (the files are small and read whole).
namespace quillotone::drop
{
    // The text from the last "." after the last "/" or "\\", in lower case; empty without one.
    juce::String extensionOf (const juce::String& path);

    bool isNoteFile (const juce::String& ext);  // ".mid", ".midi", ".mpe"
    bool isAudioFile (const juce::String& ext); // ".wav", ".mp3", ".ogg", ".flac", ".aiff", ".aif"
    bool isImageFile (const juce::String& ext); // ".png", ".jpg", ".jpeg", ".bmp", ".gif"
    // Every kind above plus ".qo" and ".qonotes"; ".svg" only while the design panel is open.
    bool isAccepted (const juce::String& ext, bool designPanelOpen);

    // Largest files read: notes files as their readers allow, pictures of 64 MiB and 64 megapixels.
    inline constexpr juce::int64 maxMidiFileBytes = 64 * 1024 * 1024;
    inline constexpr juce::int64 maxClipFileBytes = 256 * 1024 * 1024;
    inline constexpr juce::int64 maxImageFileBytes = 64 * 1024 * 1024;
    inline constexpr juce::int64 maxImagePixels = 64 * 1024 * 1024;

    struct NotesRead
    {
        std::vector<NoteData> notes;
        bool midi = false;          // read as a standard MIDI file
        int withExpression = 0;     // notes that carry their own bend
        double bendRange = 0.0;     // semitones of the bends read (MIDI)
        juce::String problem;       // why nothing was read; empty when the file simply holds none
    };

    // The notes of a standard MIDI file through the one MIDI reader (convertMidiFileToNotes), sorted
    // by start: withExpression is its count of bent notes, bendRange the range of its last note.
    NotesRead readMidiNotes (const juce::MidiFile&);
    // ".mid"/".midi" through the MIDI reader, ".mpe" through the sketch document reader.
    NotesRead readNotesFile (const juce::File&);
    // A notes clip: root "QuillotoneNotes" of format "quillotone-notes/v1"; anything else is refused.
    NotesRead readNotesClip (const juce::File&);

    // Whether a picture file is small enough to decode: its size on disk, and the dimensions its
    // header declares (PNG, GIF, BMP, JPEG) within the limits. problem says why not.
    bool pictureWithinLimits (const juce::File&, juce::String& problem);
} // namespace quillotone::drop
