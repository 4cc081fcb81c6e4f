#pragma once

#include "ui/DelayedCalls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <utility>

class PianoRollEditor;

namespace quillotone
{
    // The Set Pitch panel's state: what it sets (copied when it opens), its A4 reference while open,
    // the pitch it shows as current and its three text fields, the only parts of it that are child
    // components of the roll. The panel itself is painted by paint/SetPitchModal and pressed through
    // the zones that paint records. Owned by the roll; message thread.
    struct SetPitchPanel
    {
        PianoRollEditor* roll = nullptr; // the owner
        std::set<std::pair<int, int>> points; // (note id, point index)
        std::set<int> notes;
        double reference = 440.0; // Hz
        double current = 60.0;    // semitones, 60 = "C5"
        std::unique_ptr<juce::TextEditor> noteField, frequencyField, referenceField;
        int hovered = -1; // the button or segment under the pointer (a tool modal control), -1 none
        // The fields' delayed focus: a call still waiting goes with the roll.
        DelayedCalls focusLater;
    };

    namespace setpitch
    {
        // Where each part of the panel lies in a roll of this size at this interface scale.
        struct Layout
        {
            juce::Rectangle<float> panel, title, close, currentLabel, currentBox, modeLabel, noteMode, frequencyMode, targetLabel,
                target, hint, referenceLabel, reference, hz, cancel, apply;
        };
        Layout layoutFor (juce::Rectangle<float> roll, float scale);

        // 2^((pitch - 69) / 12) x reference.
        double frequencyOf (double pitch, double referenceHz);
        // The line under the target field: the frequency example in mode 1, else the grid's names.
        juce::String hintText (int mode, int divisions);

        // A field of the panel's look holding text (no change notice), its text selected when it
        // gains the focus, shown as a child of the roll; the paint places it.
        std::unique_ptr<juce::TextEditor> makeSetPitchField (juce::Component& roll, const juce::String& text);

        // The pointer moved over the open panel: true when another button or segment is under it now.
        bool hoverMoved (PianoRollEditor&, juce::Point<float> p);
        // The field the focus goes to in the current mode (null when there is none).
        juce::TextEditor* focusTarget (PianoRollEditor&);
    } // namespace setpitch
} // namespace quillotone
