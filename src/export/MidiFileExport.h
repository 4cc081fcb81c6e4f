#pragma once

#include "model/CCAutomationLane.h"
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
    mpe = 3,         // MPE lower zone: manager channel 1, one note per member channel 2..16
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
    // The "Multi-channel" layout's rotation, 1-based: lo = min, hi = max of the two, each kept to 1..16.
    int multiChannelLow = 1, multiChannelHigh = 8;
    // A range is in force when rangeStart >= 0 and rangeEnd > rangeStart: only notes starting in it
    // are written, cut at its end and moved so that rangeStart is the file's tick 0.
    double rangeStart = -1.0, rangeEnd = -1.0;
    // Written as the track name (FF 03) when not empty.
    juce::String trackName;
    // Spacing in beats of the samples taken from curves: per-note curves (MPE, multi-channel), the
    // stepped notes' pitch and the CC lanes, and the shared bend lane.
    double curveStepBeats = 0.025;
    double steppedStepBeats = 0.05;
    double sharedBendStepBeats = 0.0125;
};

// The whole file, always format 1 at 480 ticks per quarter note: tempo, time signature and track
// name at tick 0, the notes in the layout, then the CC lanes. One track, or with oneTrackPerChannel
// a first track of the meta events and one track per channel used, named "Ch N". Ghosted notes
// are not written (they do not play); notes with non-finite places are skipped.
juce::MidiFile buildExportMidiFile (const std::vector<NoteData>& notes, const MidiExportOptions& options,
                                    const std::vector<CCAutomationLane>& ccLanes = {});

// Whether any note would be written (range and ghosting applied).
bool hasExportableNotes (const std::vector<NoteData>& notes, const MidiExportOptions& options);

// A file of the system's temporary folder (TMPDIR) that does not exist yet: baseName + "_" + the 32
// lower-case hex digits of a fresh UUID + ".mid". First removes the folder's export files
// ("Quillotone_*export*.mid") last written more than 7 days ago: a drop target may read a dragged
// file long after the drop, so they are never removed sooner, nor at exit.
juce::File makeExportTempFile (const juce::String& baseName);

// Writes the file in one go through a 16 KB buffer as format 1. True only when the file opened,
// the write succeeded and the stream is clean after the flush; on any failure the file is deleted.
bool writeMidiFileTo (const juce::File& file, const juce::MidiFile& midi);

// The export in a new temporary file named from "Quillotone_export" (see makeExportTempFile).
// Empty file when no note would be written (CC lanes alone make no file) or the write failed.
juce::File writeExportMidiTempFile (const std::vector<NoteData>& notes, const MidiExportOptions& options,
                                    const std::vector<CCAutomationLane>& ccLanes = {});

// Serialises a MIDI file as format 1 (the header says so also for one track); empty on failure.
juce::MemoryBlock midiFileToBytes (const juce::MidiFile& file);

// The one-line hover text of the roll's DRAG MIDI control, from what a drag would export.
struct DragMidiHoverInputs
{
    bool hasRenderableNotes = false;
    int selectedCount = 0;
    int exportRange = 0;        // "exportMidiRange": 0 whole sketch, 1 loop, 2 selection, 3 song
    bool loopExists = false;    // the loop range can be exported
    bool songExists = false;    // a processor whose playlist is on and not trivial
    int layout = 3;             // the layout in force, 0..4
    int bendRange = 48;         // "exportBendRange"
};
juce::String dragMidiHoverText (const DragMidiHoverInputs&);

// The path with its extension replaced by ext (".mid") unless it already has it in any letter case.
// The extension is the text from the last dot when that dot lies after the last path separator.
juce::String withForcedExtension (const juce::String& path, const juce::String& ext);
