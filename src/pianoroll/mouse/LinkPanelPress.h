#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/mouse/Gestures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class QuillotoneAudioProcessor;

// The presses of the Link panel and of the swap-synth card its SYNTH buttons open, the panel's
// header drag and the merge drag a thumbnail starts. They read the rectangles the panel's last
// paint recorded (paint/LinkPanel) and change the processor's links only through its link
// operations. Message thread.
namespace quillotone::linkpress
{
    struct Env
    {
        RollPanels& panels;
        QuillotoneAudioProcessor* processor = nullptr; // the presses need one; without it none is taken
        MouseGestures& gestures;
        std::function<void()> resync;       // the roll's copy from the model
        std::function<void()> repaint;
        std::function<void()> synthSwitch;  // the editor's, before a synth link changes (may be empty)
        std::function<void()> warningShown; // the roll's timer runs the warning's fade
    };

    // While the swap-synth card is open every press ends here: confirm swaps to the other
    // instance's synth or restores the own one, cancel and a press outside the card close it.
    bool pressSynthSwapCard (Env&, juce::Point<float>);

    // A press on the open panel: true when it lies inside the panel (every such press is taken,
    // whether or not it hits a control); false elsewhere, the panel staying open.
    bool pressPanel (Env&, juce::Point<float>);

    // The header drag moves the panel; the merge drag moves its card.
    void dragPanel (Env&, juce::Point<float>);

    // The cursor over the open panel while other instances are listed: the pointing hand over the
    // close button, EDIT, SYNTH and the eyes, the dragging hand over the thumbnails; nothing
    // elsewhere.
    std::optional<juce::MouseCursor::StandardCursorType> hoverCursor (const RollPanels&, juce::Point<float>);
    // The hover: that cursor, and over EDIT the roll's delayed tip ("Edit this instance", or
    // "Editing this instance" for the one being edited), taken down when the pointer leaves it.
    std::optional<juce::MouseCursor::StandardCursorType> hover (RollPanels&, QuillotoneAudioProcessor*, juce::Point<float>,
                                                                double nowMs);

    // Inserts copies of notes into the sequence as one undo step, inside one edit batch: each gets
    // a new id and leaves any stack group (the numbers are another instance's). Starts, lengths,
    // pitches and curves are kept. Returns the number inserted.
    int mergeLinkedNotes (NoteSequence&, const NoteSequence::NoteList&);
} // namespace quillotone::linkpress
