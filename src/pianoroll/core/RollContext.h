#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/RollHooks.h"
#include "pianoroll/core/RollModel.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"

#include <juce_gui_basics/juce_gui_basics.h>

class NoteSequence;
class QuillotoneAudioProcessor;

namespace quillotone
{

// What a concern of the roll (mouse, keys, tick, paint preparation) works on, instead of friend
// access to the component: the view, the local copies, the shared state, the last frame's hit
// zones, the hooks and the model. Built by the roll for each call; message thread only.
struct RollContext
{
    juce::Component& component;
    NoteSequence& sequence;
    QuillotoneAudioProcessor* processor; // may be null: every use tests it
    RollView& view;
    RollModel& model;
    RollState& state;
    RollPanels& panels;
    RollHooks& hooks;
    HitZones& zones; // as the last paint recorded them

    void repaint() const { component.repaint(); }
    void repaint (juce::Rectangle<int> r) const { component.repaint (r); }
    bool resync() const
    {
        // Lane edits raise only the CC version: both copies are looked at.
        const bool notes = model.resyncFromSequence (sequence);
        return model.resyncCCLanes (sequence) || notes;
    }
};

} // namespace quillotone
