// The game controller's cursor over the roll, moved by the editor's forwarding of each poll.
#include "pianoroll/PianoRollEditor.h"

#include "services/GamepadManager.h"

void PianoRollEditor::handleGamepad (const quillotone::GamepadState& pad, const quillotone::ButtonEdges& edges, float stickScale)
{
    juce::ignoreUnused (edges);
    // Read before the move, so the poll on which the cursor goes inactive still repaints once and
    // wipes its last drawing.
    const bool wasActive = gamepadCursor.active;
    const float noteTop = (float) view.noteAreaTop;
    // Both visible edges become the nearest whole pitch, held to 0..127 even where the view
    // reaches past the end of the keyboard.
    const int topPitch = juce::jlimit (0, 127, (int) std::lround (view.yToPitch (noteTop)));
    const int bottomPitch = juce::jlimit (0, 127, (int) std::lround (view.yToPitch ((float) getHeight())));
    quillotone::moveGamepadCursor (gamepadCursor, {pad.leftX, pad.leftY, pad.connected}, juce::Time::currentTimeMillis(),
                                   view.xToBeat ((float) view.keyColumnWidth), view.xToBeat ((float) getWidth()), topPitch,
                                   bottomPitch, stickScale);
    if (gamepadCursor.active || wasActive)
        repaint();
}
