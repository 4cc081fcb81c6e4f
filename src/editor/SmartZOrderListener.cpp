#include "editor/SmartZOrderListener.h"

#include "mixer/HostedPluginEditor.h"

SmartZOrderListener::SmartZOrderListener (juce::Component& e, HostedPluginEditor& p) : editor (e), panel (p) {}

void SmartZOrderListener::mouseEnter (const juce::MouseEvent&)
{
    // An unpinned floating window goes behind the main window while the pointer is over the roll.
    if (auto* top = editor.getTopLevelComponent())
        panel.lowerFloatWindow (*top);
}

void SmartZOrderListener::mouseExit (const juce::MouseEvent&)
{
    panel.raiseFloatWindow();
}
