#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <vector>

// The ".mpe" sketch file: one-line UTF-8 JSON of format "Quillotone-MPE" version 2 carrying notes
// with their pitch, pressure, slide and pan curves, for exchange with other tools. No GUI.
namespace mpesketch
{
    inline constexpr const char* formatName = "Quillotone-MPE";
    inline constexpr int formatVersion = 2;

    // Limits for files from outside: a document asking for more is refused whole.
    inline constexpr int maxNotes = 100000;
    inline constexpr int maxPointsPerLane = 20000;
    inline constexpr juce::int64 maxFileBytes = 256 * 1024 * 1024;

    struct LoopValues
    {
        double loopEndBeat = -1.0;
        bool loopEndManual = false;
        double loopCount = 0.0;
    };

    // The document as a JSON value, members in the file's order. Non-finite numbers are written as 0
    // so that the text stays valid JSON.
    juce::var buildDocument (const std::vector<NoteData>& notes, const LoopValues& loop);
    juce::String documentText (const std::vector<NoteData>& notes, const LoopValues& loop);

    // Writes the text (no byte-order mark) through a temporary sibling and a rename.
    bool writeFile (const juce::File& file, const std::vector<NoteData>& notes, const LoopValues& loop);

    struct ReadResult
    {
        std::vector<NoteData> notes;
        // Why nothing was read (empty when notes were read, or the file simply holds none).
        juce::String problem;
        // Entries and points skipped because they were not objects or held non-finite values.
        int skippedEntries = 0;
    };

    // Notes of a parsed document. "format" and "version" are not examined. Refused whole (no notes,
    // problem set): not an object, no "notes" array, more than maxNotes notes or a lane with more
    // than maxPointsPerLane points. Otherwise each note is read and made safe for the model: note
    // numbers, velocities and places clamped to their ranges (a missing or too short length becomes
    // the shortest note), points with non-finite values dropped, curve times kept within 0..1 and
    // sorted, lane values within 0..1.
    ReadResult readDocument (const juce::var& document);

    // Appends the lane points of noteObject[key] to lane (nothing when it is missing or not an
    // array); bad points are skipped and counted in skipped.
    void readMpeLanePoints (const juce::var& noteObject, const juce::Identifier& key, std::vector<PitchPoint>& lane,
                            int* skipped = nullptr);
} // namespace mpesketch

// Notes of a file chosen for Import or Merge: an ".mpe" document when the extension is ".mpe" in
// any letter case, otherwise a standard MIDI file. The content is never sniffed. problem (when
// given) receives the reason when no notes come back.
std::vector<NoteData> readNotesFile (const juce::File& file, juce::String* problem = nullptr);
