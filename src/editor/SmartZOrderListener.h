#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HostedPluginEditor;

// Keeps a floating plug-in window out of the way while the pointer works in the editor: entering
// any of the editor's components puts the floating window behind the editor's top-level window,
// leaving lifts it again. Pinned ("detachedSynthOnTop"), an open modal or the panel's hold flag
// leave it where it is; a docked panel is never touched. Message thread; the editor owns it and
// listens with it on all its nested children.
class SmartZOrderListener : public juce::MouseListener
{
public:
    SmartZOrderListener (juce::Component& editor, HostedPluginEditor& panel);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    juce::Component& editor;
    HostedPluginEditor& panel;
};
