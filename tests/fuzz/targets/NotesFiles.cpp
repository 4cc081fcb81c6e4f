// What a drop or an import reads: standard MIDI files, ".mpe" sketch documents and notes clips,
// through the same readers the roll's drop path uses.
#include "FuzzTarget.h"

#include "export/MidiFileExport.h"
#include "export/MidiFileImport.h"
#include "export/MpeSketchFile.h"
#include "pianoroll/drop/DropReaders.h"
#include "pianoroll/menus/RhythmLibrary.h"

QUILLOTONE_FUZZ_TARGET (midi_file)
{
    juce::MemoryInputStream in (data, size, false);
    juce::MidiFile midi;
    if (!midi.readFrom (in, true))
        return;
    (void)quillotone::drop::readMidiNotes (midi);
    (void)::convertMidiFileToNotes (midi);
    (void)::readMidiFileTempo (fuzz::writeInput (data, size, ".mid"));
}

QUILLOTONE_FUZZ_TARGET (mpe_file)
{
    const auto file = fuzz::writeInput (data, size, ".mpe");
    juce::String problem;
    (void)::readNotesFile (file, &problem);
    (void)quillotone::drop::readNotesFile (file);
}

QUILLOTONE_FUZZ_TARGET (notes_clip)
{
    (void)quillotone::drop::readNotesClip (fuzz::writeInput (data, size, ".qonotes"));
}

// A file of the chop dialog's rhythm folder, as its list reads it.
QUILLOTONE_FUZZ_TARGET (chop_rhythm)
{
    (void)quillotone::rhythm::readPattern (data, size);
}
