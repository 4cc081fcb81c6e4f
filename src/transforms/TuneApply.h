#pragma once

#include "model/NoteData.h"
#include "model/NoteSequence.h"
#include "transforms/Tunings.h"

#include <juce_core/juce_core.h>

#include <set>
#include <utility>
#include <vector>

// Applying a chosen tuning from the Tune dialog: whole notes and single pitch points, the typed
// reference pitch, the tuning a quick repeat re-applies, and a Scala scale saved as a custom tuning.
// Message thread; no interface.
namespace quillotone
{
using PitchPointRef = std::pair<int, int>; // (note id, point index)

struct TuneChoice
{
    TuningPreset tuning;
    bool autoRoot = true;      // roots from the notes instead of the root selector
    int rootPc = 0;            // the root selector's pitch class, 0..11
    double referenceHz = 440.0;
};

// The value a point of `owner` gets: its pitch rounded to a key k, then k plus the tuning's offset
// for that key, relative to the owner's note number.
double tunedPointValue (const NoteData& owner, double pointValue, const TuningPreset&, int root, double referenceHz) noexcept;

// Retunes the named whole notes and then the named points (of other notes) in one batch, so the
// audio thread never plays a half-retuned chord. Points take their root from the bass among
// `rootContext` when `pointRootsFromNotes` is set and the tuning depends on the root, else the
// choice's root. Points whose note or index no longer exists are skipped. The caller pushes the
// undo step before.
void applyTuneChoice (NoteSequence&, const std::set<int>& noteIds, const std::vector<PitchPointRef>& points,
                      const std::vector<NoteData>& rootContext, const TuneChoice&, bool pointRootsFromNotes);

// The reference pitch typed into the dialog: 200..600 Hz, one decimal; empty or not a number is 200.
double parseTuneReference (const juce::String& text);

// What the quick repeat remembers of the last applied tuning. A position in the list would silently
// name another tuning once a custom one is added or deleted, so it keeps the identity instead.
struct TuneMemory
{
    juce::String name, category;
    bool builtIn = true;
};
TuneMemory rememberTuning (const TuningPreset&);
// The first tuning of the list with the remembered identity, or null when it is gone.
const TuningPreset* findRememberedTuning (const std::vector<TuningPreset>& list, const TuneMemory&);

// A Scala scale saved into the library as a custom tuning (a count of 0 ends the reading and still
// saves a tuning without degrees). An unreadable file writes nothing and says why, naming it.
struct ScalaTuneImport
{
    bool written = false;
    juce::String tuningName;
    juce::String warning;
};
ScalaTuneImport importScalaAsCustomTuning (const juce::File&);

// The position of the first custom tuning of this name in a combined list, or -1: an imported name
// equal to a built-in one must select the import, not the built-in.
int findCustomTuningIndex (const std::vector<TuningPreset>& list, const juce::String& name);
} // namespace quillotone
