#pragma once

#include <juce_core/juce_core.h>

class NoteSequence;

// Taking part of a sketch document: the incoming document is edited so that the ordinary loader,
// given the result, changes only what the user asked for.
namespace quillotone
{
    struct SelectiveLoadChoice
    {
        bool loadNotes = true;
        bool loadSynth = true;
        bool addToRoll = false;
        bool keepLook = false;
    };

    // Root attribute groups of the sketch document that travel with the song, the instrument and the
    // look (exact names; the prefixes "triggerModRoute" and "bis" belong to the song and the
    // instrument).
    bool isSongAttribute (const juce::String& name);
    bool isInstrumentAttribute (const juce::String& name);
    bool isLookAttribute (const juce::String& name);

    // Root sections that belong to the playing instrument: with "MIDI only" the current ones replace
    // the sketch's.
    const juce::StringArray& instrumentSectionNames();

    // Removes every note's design (custom colours, point and expression colouring, gradients) from
    // the children of a "Notes" element.
    void stripNoteDesigns (juce::XmlElement& notes);

    // Edits the incoming document in place for a load that is not a plain full load and not an add:
    // drops sections the choice leaves out, merges root attributes from the current document
    // (may be null when the current state could not be read) and carries the current instrument's
    // sections over.
    void prepareSelectiveDocument (juce::XmlElement& incoming, const juce::XmlElement* current,
                                   const SelectiveLoadChoice& choice);

    // Most notes a sequence takes from a sketch, in all (the loader uses the same bound).
    inline constexpr int kMaxSequenceNotes = 500000;

    // Inserts the notes of the document's "Notes" section into the sequence (fresh ids, stack group 0,
    // published once at the end) and raises its stack-group counter. Returns how many went in.
    int addSketchNotesToSequence (const juce::XmlElement& root, NoteSequence& sequence, bool keepLook);
} // namespace quillotone
