#pragma once

#include "model/Patterns.h"

#include <juce_core/juce_core.h>

#include <memory>

// The "Arrangement" section: every pattern of the bank with the notes, stored states and CC lanes
// of the sequence it owns, the playlist tracks with their clips and takes, and the markers.
namespace quillotone
{
    class DeferredNotes;

    // Reads each pattern's sequence through its own locked accessors; takes no lock on the bank.
    // With deferred, the owned sequences' notes sections are placeholders for it to encode later.
    std::unique_ptr<juce::XmlElement> writeArrangement (const PatternBank& bank, DeferredNotes* deferred = nullptr);

    // Clears the bank and rebuilds it from the element. A pattern marked "adopt" is bound to `live`.
    // Everything read is made usable: lengths at least a quarter beat, positions finite, marker time
    // signatures valid (4/4 otherwise), ids unique (a pattern, track or clip whose id is missing,
    // unusable or already taken gets the bank's next id), each track's clips sorted by start.
    // Making sure some pattern shows the live sequence afterwards is the caller's step.
    void readArrangement (PatternBank& bank, const juce::XmlElement& arrangement, NoteSequence& live);
} // namespace quillotone
