#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An editable label takes what was typed into its open editor only when the editor closes: on
// Return or when the focus moves, a message-loop turn later, and not at all on a click on a button
// that takes no focus. A dialog's confirm calls this first, so it acts on the fields as they stand.
inline void takeOpenLabelEdits (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isBeingEdited())
            label->hideEditor (false);
        else
            takeOpenLabelEdits (*child);
    }
}
