#pragma once

#include "pianoroll/freetransform/FreeTransformTool.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the roll's keys, pointer and entry points do with the Free Transform tool.
namespace quillotone::freetransform
{
    // Starts on the selection, or applies a transform already open. The LFO Generator being open
    // refuses it, as does an empty selection (each with its message). True when it started.
    bool start (RollContext&, RollMouse&, bool lfoGeneratorOpen);
    // Writes every captured note carried through the mesh into the model, one publish for them all;
    // a note deleted meanwhile is skipped.
    void applyToNotes (RollContext&, RollMouse&);
    void apply (RollContext&, RollMouse&);
    void cancel (RollContext&, RollMouse&);
    // While a transform is open: its keys (every key but Space is taken).
    bool handleKey (RollContext&, RollMouse&, const juce::KeyPress&);

    // The pointer while a transform is open; each is true when the transform took the event.
    bool press (RollContext&, RollMouse&, juce::Point<float>, const juce::ModifierKeys&);
    bool drag (RollContext&, RollMouse&, juce::Point<float>, const juce::ModifierKeys&);
    bool release (RollContext&, RollMouse&, juce::Point<float>);
    bool hover (RollContext&, RollMouse&, juce::Point<float>, const juce::ModifierKeys&);
} // namespace quillotone::freetransform
