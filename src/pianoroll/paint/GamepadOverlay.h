#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/GamepadCursor.h"
#include "pianoroll/core/RollView.h"

#include <juce_graphics/juce_graphics.h>

// The game controller's marks over the notes: its pulsing cursor cell with a crosshair through it,
// the note an A hold lengthens with its length, the hold's mode label under the cell, and the left
// trigger's box with the count of notes it selects. Plain inputs, so tests paint it into an image.
// Message thread.
namespace quillotone::overlays
{
    struct GamepadPaintInputs
    {
        const GamepadRollState& pad;
        const RollView& view;
        int selectedCount = 0;
        const NoteData* lengthenedNote = nullptr; // the note an A hold lengthens (null: none)
        juce::Colour accent { 0xFF22C55Eu };
    };

    // Where each mark went (empty when not drawn).
    struct GamepadMarks
    {
        juce::Rectangle<float> cell, lengthBar, modeLabel, box, countLabel;
        juce::String modeText, countText, lengthText;
    };

    inline constexpr const char* gamepadMoveLabel = "MOVE  (D-pad)";
    inline constexpr const char* gamepadLengthLabel = "LENGTH  (D-pad \xe2\x86\x90\xe2\x86\x92)";

    // Nothing while the controller is disconnected; the cursor only while it is shown.
    GamepadMarks paintGamepadOverlay (juce::Graphics&, const GamepadPaintInputs&);
} // namespace quillotone::overlays
