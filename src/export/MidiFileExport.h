#pragma once

#include "model/NoteData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Standard MIDI files: writing the sketch's notes in one of the export layouts (reading them back:
// MidiFileImport.h). No GUI; any thread.

// How the notes are laid out on MIDI channels.
enum class MidiExportLayout
{
    notesOnly = 0,   // every note on channel 1, no expression
    noteSteps = 1,   // channel 1; a bent note becomes a run of notes at the semitones it passes
    bendLane = 2,    // channel 1 with one pitch-bend lane driven by the newest sounding note
    mpe = 3,         // MPE lower zone: manager channel 1, one note per member channel 2..15
    multiChannel = 4 // one note per channel within a channel range, without the MPE configuration
};

// "Notes only", "Note steps", "Bend lane", "MPE", "Multi-channel"; empty outside 0..4.
juce::String midiExportLayoutLabel (int layout);

// The layout in force: the "exportMidiFormat" setting when it is 0..4; otherwise automatic: MPE
// without a processor, "Bend lane" when the processor plays single-channel bend output
// ("midiOutputMode" 1), "Multi-channel" when its multi-channel output is on, else MPE.
int resolveMidiExportLayout (int exportMidiFormat, bool hasProcessor, int midiOutputMode, bool multiChannelOut);

struct MidiExportOptions
{
    static constexpr int ticksPerQuarterNote = 480;

    int layout = (int)MidiExportLayout::mpe;
    int bendRange = 48; // semitones of a full bend, 1..96
    bool includePressure = true, includeSlide = true, includePan = true;
    bool oneTrackPerChannel = false;
    double tempoBpm = 120.0;
    int timeSigNumerator = 4, timeSigDenominator = 4;
    int multiChannelLow = 1, multiChannelHigh = 8; // 1-based, the "Multi-channel" layout's channels
    // When rangeEnd > rangeStart only that stretch of beats is written, moved to the file's start.
    double rangeStart = 0.0, rangeEnd = -1.0;
    // Spacing of the samples taken from pitch and expression curves: per-note curves, the stepped
    // notes' pitch and the shared bend lane.
    double curveStepBeats = 1.0 / 32.0;
    double steppedStepBeats = 1.0 / 32.0;
    double sharedBendStepBeats = 1.0 / 32.0;
};

// The whole file: a first track with the tempo, time signature and (for MPE) the zone
// configuration, then the notes in one track, or one track per channel. Ghosted notes are not
// written (they do not play). Notes with non-finite places are skipped.
juce::MidiFile buildExportMidiFile (const std::vector<NoteData>& notes, const MidiExportOptions& options);

// Whether any note would be written (range and ghosting applied).
bool hasExportableNotes (const std::vector<NoteData>& notes, const MidiExportOptions& options);

// Writes the file to a new file in the system's temporary folder whose name begins with
// "Quillotone_export" (older such files are removed first). Empty file when there is nothing to
// write or the write failed.
juce::File writeExportMidiTempFile (const std::vector<NoteData>& notes, const MidiExportOptions& options);

// Serialises a MIDI file (type 0 for one track, else type 1); empty block on failure.
juce::MemoryBlock midiFileToBytes (const juce::MidiFile& file);

// The path with its extension replaced by ext (".mid") unless it already has it in any letter case.
// The extension is the text from the last dot when that dot lies after the last path separator.
juce::String withForcedExtension (const juce::String& path, const juce::String& ext);
