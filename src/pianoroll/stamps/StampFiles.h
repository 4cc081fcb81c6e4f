#pragma once

#include "pianoroll/stamps/Stamp.h"

#include <juce_core/juce_core.h>

#include <vector>

// A stamp on disk: one ".qokstamp" file holding one line of JSON ("version" 1). The reader takes
// files from outside: at most 4 MB of a regular file, at most 10,000 notes and 4,096 points per
// curve, every number finite and in the model's ranges (a note carrying a non-finite number is
// skipped). GUI-free; message thread (no shared state).
namespace quillotone
{
    inline constexpr const char* stampFileExtension = ".qokstamp";
    inline constexpr juce::int64 maxStampFileBytes = 4 * 1024 * 1024;
    inline constexpr int maxStampNotes = 10000;
    inline constexpr int maxStampCurvePoints = 4096;
    // The latest beat offset and the longest note a file may hold; a note beyond them is skipped.
    inline constexpr double maxStampBeats = 65536.0;
    inline constexpr double minStampNoteLength = 1.0 / 64.0;

    // The stamp as one line of JSON: keys in the file's order, "microPitch" only when not 0, curves
    // only when they have points, handles only when one of them exceeds 0.0001, "brk" only with
    // handles, "org" 1 only on an automatic end point.
    juce::String stampJsonText (const Stamp&);
    // Replaces the stamp's file with that text through a temporary sibling; false when the file is
    // unset or the write failed (the old file is then untouched).
    bool writeStampJson (const Stamp&);
    // One file as a stamp: never throws; anything unreadable gives a stamp without notes (which the
    // library drops). Missing keys take their defaults, "version" is not read, a missing "name" is
    // the file's stem, and the bounds are recomputed from the notes.
    Stamp readStampJson (const juce::File&, bool isFactory);
    // The same from text already in memory (the file only names the stamp).
    Stamp readStampJsonText (const juce::String& text, const juce::File& file, bool isFactory);

    // A pressure, slide or pan lane as its JSON array ("t", "v", handles by the same rule) and back;
    // points read back carry neither the broken nor the end-point flag, times within 0..1 and values
    // within 0..1. A non-array gives no points. `finite` turns false when some number was not finite.
    juce::var writeStampLanePoints (const std::vector<PitchPoint>&);
    std::vector<PitchPoint> readStampLanePoints (const juce::var&, bool* finite = nullptr);
} // namespace quillotone
