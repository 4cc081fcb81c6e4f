#pragma once

#include "pianoroll/mouse/TriggerCueList.h"
#include "processor/ProcessorRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

class QuillotoneAudioProcessor;

namespace quillotone
{
    // The MIDI trigger dialog: a working copy of the processor's cues and trigger switches, edited
    // here and handed back by its host (the roll) through onChanged and onClose. The roll owns it,
    // docked as its child or shown in its pop-out window. Message thread.
    class MidiTriggerDialog : public juce::Component, public TriggerCueList
    {
    public:
        MidiTriggerDialog();

        std::vector<TriggerCue> cues;
        bool triggerEnabled = false;
        bool loopWhileHeld = true;
        bool tieAtLoop = false;
        int learnCueIndex = -1; // the cue waiting for a played key
        QuillotoneAudioProcessor* processor = nullptr;
        double playbackStartBeat = 0.0;
        double sketchLengthBeats = 16.0;
        bool poppedOut = false;

        std::function<void()> onClose, onPopOut, onChanged;
        std::function<std::pair<double, double>()> getSelectionRange;

        // 492 wide at the interface scale; as high as its cue rows need.
        void updateSize();

        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;

        std::vector<TriggerCue>& workingCues() override { return cues; }
        int selectedCue() const override { return selected; }
        void selectCue (int index) override { selected = index; }
        void cuesChanged() override;

    private:
        int selected = -1;
    };
} // namespace quillotone
