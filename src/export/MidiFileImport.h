#pragma once

#include "model/NoteData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// Reading notes and the tempo back from standard MIDI files made elsewhere. No GUI; any thread;
// no state kept between calls.

struct MidiImportResult
{
    std::vector<NoteData> notes; // in the order their note-offs were met (stuck notes last)
    int bentNoteCount = 0;       // notes that carry pitch-bend movement
    double bendRange = 0.0;      // semitones used for the last converted note; 0 without notes
};

// The notes of a standard MIDI file read with juce::MidiFile::readFrom, each with its pitch-bend
// movement as pitch points and its channel pressure / polyphonic aftertouch, CC 74 and CC 10 as
// pressure, slide and pan lanes. A positive time format counts ticks per quarter note (tempo events
// play no part); SMPTE-timed files go through seconds at the first usable tempo (120 BPM without
// one). All tracks are walked as one stream ordered by time. The file is not changed. Untrusted
// input: at most 200,000 notes, every field within the model's ranges, every time finite.
MidiImportResult convertMidiFileToNotes (const juce::MidiFile& file);

// Timed controller values met while one note sounded (beats, in time order) as a thinned curve of
// (note fraction, value) points from t = 0 to t = 1: a hold point after a silence in the stream,
// a last change close to the end moved onto it, then Ramer-Douglas-Peucker within tolerance.
std::vector<std::pair<double, double>> eventsToNoteCurve (double startBeat, double lengthBeats, double initialValue,
                                                          const std::vector<std::pair<double, double>>& events,
                                                          double tolerance);

// The first tempo event of the first track of a ".mid" / ".midi" file, in BPM kept within 20..999;
// nothing for other extensions, unreadable files, no track or no tempo event there.
std::optional<double> readMidiFileTempo (const juce::File& file);
