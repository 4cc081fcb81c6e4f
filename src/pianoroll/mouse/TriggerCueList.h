#pragma once

#include "processor/ProcessorRecords.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quillotone
{
    // The open MIDI trigger list as the ruler edits it: the list's working cues and its selected cue
    // (-1 none). The list registers itself with the roll's top bar, which holds it weakly, so a
    // closed list leaves the ruler's trigger presses inert. Message thread.
    class TriggerCueList
    {
    public:
        virtual ~TriggerCueList() = default;
        virtual std::vector<TriggerCue>& workingCues() = 0;
        virtual int selectedCue() const = 0;
        virtual void selectCue (int index) = 0;
        // The ruler changed the cues or the selection: the list shows it.
        virtual void cuesChanged() {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (TriggerCueList)
    };
} // namespace quillotone
