#pragma once

#include "model/NoteSequence.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

class QuillotoneAudioProcessor;

// The piano roll: a component bound to one pattern's NoteSequence, which it copies whenever the
// sequence's version moves on. Message thread only; the editor owns it and destroys it before the
// processor. The processor may be null (tests, previews): then nothing is sent to the audio side.
// The roll's work lives in the concern folders beside this file; this class coordinates them.
class PianoRollEditor : public juce::Component
{
public:
    PianoRollEditor (NoteSequence& sequence, QuillotoneAudioProcessor* processor);
    ~PianoRollEditor() override;

    void paint (juce::Graphics&) override;

    // Copies the sequence's notes when its version differs from the cached one; true when it did.
    bool resyncFromSequence();

    NoteSequence& getSequence() noexcept { return sequence; }
    QuillotoneAudioProcessor* getProcessor() const noexcept { return processor; }
    const NoteSequence::NoteList& getLocalNotes() const noexcept { return localNotes; }

    // Where the roll's status text goes (the editor's status bar).
    std::function<void (const juce::String& text, int durationMs)> onStatusMessage;

private:
    NoteSequence& sequence;
    QuillotoneAudioProcessor* processor = nullptr;
    NoteSequence::NoteList localNotes;
    std::uint64_t cachedVersion = ~std::uint64_t{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollEditor)
};
