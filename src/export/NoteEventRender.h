#pragma once

#include "export/MidiFileExport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <set>
#include <vector>

// Notes turned into MIDI events for a file: the one renderer behind the File menu export and the
// roll's drag-out file. Event times are ticks (ticks per quarter × beats). No GUI; any thread.
namespace quillotone
{

// A note as it goes into the file: where it starts (from the range start when a range applies),
// how long it lasts there, and its channel.
struct ExportNote
{
    NoteData note;
    double exportStart = 0.0, exportLength = 0.0;
    int channel = 1;

    double exportEnd() const noexcept { return exportStart + exportLength; }
    // The note's own beat at an export time.
    double noteBeatAt (double exportTime) const noexcept { return exportTime - exportStart + note.startBeat; }
};

// The notes to write: played as they sound (chops expanded), ghosted, empty and sub-tick notes left
// out, cut at their cut-off beat and at the range end (a note starting outside the range is left
// out), sorted by export start (stable).
std::vector<ExportNote> collectExportNotes (const std::vector<NoteData>& notes, const MidiExportOptions&);

// Six controllers on a channel (clamped to 1..16), all at one time: 101 = 0, 100 = parameter,
// 6 = value (0..127), 38 = 0, then the null 101 = 127, 100 = 127.
void addRpnToSequence (juce::MidiMessageSequence&, int channel, int parameter, int value, double tickTime);

// Layout 0: every note on channel 1 at its key, note-offs with velocity 0; no bends.
void renderNotesOnly (juce::MidiMessageSequence&, const std::vector<ExportNote>&);
// Layout 1: channel 1, a bent note becomes a run of notes at the semitones its curve passes.
void renderSteppedNotes (juce::MidiMessageSequence&, const std::vector<ExportNote>&, const MidiExportOptions&);
// Layout 2: channel 1 with one bend lane led by the sounding note (a curved one first, then the latest).
void renderSharedBend (juce::MidiMessageSequence&, const std::vector<ExportNote>&, const MidiExportOptions&);
// Layout 4: each note on a free channel of the range, walking the range in rotation (a fixed output
// channel is kept); every used channel gets the bend range, then the notes with their curves.
std::set<int> assignExportChannels (juce::MidiMessageSequence&, std::vector<ExportNote>&, const MidiExportOptions&);

// Layout 3: the MPE lower zone (configuration and bend ranges at tick 0), one note per member
// channel 2..16 by rotation, per-note curves.
void renderMpe (juce::MidiMessageSequence&, std::vector<ExportNote>&, const MidiExportOptions&);

// The channel walk the per-note layouts share: the next free channel of [first, first + count)
// from the rotation, shared when all are busy. Multi-channel keeps a note's own output channel and
// counts each channel's sounding notes. The MPE zone ignores output channels and keeps one busy
// mark per slot: a shared slot is taken without marking it, and any note-off on it frees it.
struct ChannelWalk
{
    int first = 1, count = 1, rotation = 0;
    bool mpeSlots = false;
    std::vector<int> sounding = std::vector<int> (17, 0);

    int take (const NoteData&);
    void release (int channel);
};

// Note-ons and note-offs with per-note bend and enabled expression, sampled along each note.
void renderNoteCurves (juce::MidiMessageSequence&, std::vector<ExportNote>&, const MidiExportOptions&, ChannelWalk&);

// The CC automation lanes, each sampled from its first to its last point (cut to the range) on
// the steppedStepBeats grid, a value written only when it changed. usedChannels: the channels the
// multi-channel layout gave notes, which its all-channel controller lanes go to.
void renderCcLanes (juce::MidiMessageSequence&, const std::vector<CCAutomationLane>&, const MidiExportOptions&,
                    const std::set<int>& usedChannels);

// Writes one note's pitch bend, slide (CC 74), pressure and pan (CC 10) at an instant, each only
// when it changed since the note's last sample.
struct CurveSampler
{
    juce::MidiMessageSequence& out;
    const MidiExportOptions& options;
    const ExportNote& note;
    int bend = -1, slide = -1, pressure = -1, pan = -1;

    void emitCurveSample (double evaluationBeat, double emissionBeat);
};

// The 14-bit bend of a pitch offset (ties to even) and a 0..1 value as 7 bits.
int exportBendValue (double semitones, int bendRange) noexcept;
int exportUnitValue (double value) noexcept;

} // namespace quillotone
