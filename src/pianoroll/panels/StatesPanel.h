#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// The States panel: a floating card over the note area listing the pattern's stored states as
// chips (number, thumbnail, name, note count), the DAW's "State" rail and the switch timing, opened
// by the clock side button. Painted immediate-mode; what it draws it records in RollPanels::states
// for the presses (PianoRollEditor::handleStatesPanelClick). Message thread; the painter takes the
// immutable states list once and never holds the sequence mutex while drawing.
namespace quillotone::statespanel
{
    constexpr int maxStates = NoteSequence::kMaxStates;

    // The row (0 = Off, 1..8) a "State" value selects: value x 8 rounded, halves away from zero.
    int stateIndexFromParameter (float value) noexcept;

    // What the panel shows of the model and the processor, read once per paint.
    struct Reads
    {
        NoteSequence::StateListPtr states;
        int currentId = 0, pendingId = 0;
        bool hasProcessor = false;
        float paramValue = 0.0f;
        int selectedRow = 0; // 0 Off
        int timing = 0;      // 0 Instant, 1 Next bar, 2 Next loop
    };
    Reads read (const RollFrame&);

    // The card's place and size for a number of states (the help box adds 78 x s).
    juce::Rectangle<float> panelBounds (const RollFrame&, int stateCount, bool helpOpen);

    // The status line under the header and its colour.
    juce::String statusText (const Reads&, bool playing);

    // The look of the roll's square side buttons.
    void drawSideButtonFace (juce::Graphics&, juce::Rectangle<float>);
    juce::Colour sideButtonIconColour();
    // The clock side button (the play colour while the panel is open).
    void drawStatesButton (juce::Graphics&, juce::Rectangle<float>, bool panelOpen, float uiScale);

    void drawStatesPanel (juce::Graphics&, const RollFrame&, HitZones&);

    // A note list drawn into a cleared image as bars (curved notes as polylines).
    void renderStateThumbnail (juce::Image& target, const NoteSequence::NoteList& notes, double totalBeats, juce::Colour);
    void renderStateThumbnail (juce::Image& target, const SharedNoteList& notes, double totalBeats, juce::Colour);

    // Hover texts of the help circle and the timing segments.
    juce::String helpHint();
    juce::String timingHint();
} // namespace quillotone::statespanel
