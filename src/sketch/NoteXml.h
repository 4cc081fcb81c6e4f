#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The "Note" element: one NoteData under short keys. Used for the live notes, every pattern, every
// stored state and the notes clip. The writer leaves out values at or near their defaults; the
// reader puts the default into every absent field and brings every value it reads into the
// note's ranges, so a hand-edited or damaged file can never put an impossible note into the model.
namespace quillotone::xmltext
{
    class TextElement;
}

namespace quillotone
{
    // A new element the caller owns. Never fails; the note is not changed.
    std::unique_ptr<juce::XmlElement> noteToXml (const NoteData& note);

    // A new note from any element (its tag is not checked). The id keeps its default: notes get ids
    // when they are inserted into a sequence.
    NoteData noteFromXml (const juce::XmlElement& element);
    // The same from an element of the text reader (XmlTextReader.h).
    NoteData noteFromText (const xmltext::TextElement& element);

    // Sorts points by time (stable: points sharing a time keep their order). Returns, for every old
    // index, the new one; empty when the list was already in order.
    std::vector<int> sortPointsByTime (std::vector<PitchPoint>& points);
} // namespace quillotone
