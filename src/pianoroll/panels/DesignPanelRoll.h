#pragma once

#include "pianoroll/panels/DesignPress.h"

class PianoRollEditor;
struct ThemeColours;

// The design panel wired to its roll: the roll's slot editor, display values, name entry, hex
// field, saved-theme menu and playhead picture chooser behind the panel's environment.
namespace quillotone::designpanel
{
    // Once, from the roll's constructor.
    void attachToRoll (PianoRollEditor&);
    Environment environmentFor (PianoRollEditor&);
    // The roll's per-sketch display values (playhead colour, opacity, size, note thickness,
    // point size) copied to the painters and the sketch.
    void displayValuesChanged (PianoRollEditor&);

    void pressInRoll (PianoRollEditor&, juce::Point<float> p, bool rightButton);
    void dragInRoll (PianoRollEditor&, juce::Point<float> p);
    void releaseInRoll (PianoRollEditor&);

    // A saved theme's 17 x 16 icon for its menu item: five bars (background, header, accent, note,
    // grid) inside a faint white frame.
    juce::Image themeSwatch (const ThemeColours&);
} // namespace quillotone::designpanel
