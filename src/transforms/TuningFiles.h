#pragma once

#include "transforms/Tunings.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace quillotone
{

// The user's tuning library: one ".qotune" file per tuning (one line of JSON) in the program's
// application-data folder, read afresh by every tuning picker. Pickers and saved sketches refer to
// a library tuning by its position after the catalogue, so the list keeps a fixed order: file names
// case-insensitively, then exactly. Files come from outside and are read defensively. Message thread.

// The library folder, "tunings" in the program's application-data folder; asks for it to be created
// (with missing parents) and ignores the outcome.
juce::File tuningLibraryFolder();

// The file a tuning is stored in: its name with space / \ : * ? " < > | replaced by "_", then ".qotune".
juce::String tuningFileName (const juce::String& tuningName);

// The one-line JSON text a tuning is stored as (no line break at the end).
juce::String tuningFileText (const TuningPreset&);

enum class TuningWriteResult
{
    written,
    folderNotWritable,
    writeFailed,
    nameClash // the file holds a tuning of another name (they differ only in replaced characters)
};

struct TuningWriteOutcome
{
    TuningWriteResult result = TuningWriteResult::writeFailed;
    juce::String storedName; // with nameClash: the name of the tuning the file holds now
};

// Writes the tuning into the library, replacing its file through a temporary sibling so a failed
// write leaves the old file whole. A file holding a tuning of another name is left alone and
// reported as a clash unless replaceOtherName says to replace it (the caller asked the user).
TuningWriteOutcome writeTuningFile (const TuningPreset&, bool replaceOtherName = false);

// "Could not save the tuning <name>: <reason>" for a write that did not happen; empty for a written one.
juce::String tuningWriteFailureMessage (const juce::String& tuningName, const TuningWriteOutcome&);
// The question before replacing a clashing tuning: "Replace the tuning <stored name>?".
juce::String tuningReplaceQuestion (const TuningWriteOutcome&);

// One library file as a record ("Custom", not built in), or nothing for a file that is not a
// regular file, is larger than 1 MB, does not parse, holds a list longer than 4,096 entries, more
// than 4,096 degrees or a number that is not finite.
std::optional<TuningPreset> readTuningFile (const juce::File&);

// Every "*.qotune" file directly in the library folder that reads, in listing order.
std::vector<TuningPreset> readTuningLibrary();

} // namespace quillotone
