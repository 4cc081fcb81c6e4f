#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The MIDI generator's editor window: a desktop window with a native title bar, minimise and close
// buttons, that stays above all windows and does not take the keyboard focus. Its close button asks
// the owner (onClose), as the detached synth window's does; the owner deletes it. It owns its content
// (the editor, set with setContentOwned). Message thread.
class GenFloatWindow : public juce::DocumentWindow
{
public:
    explicit GenFloatWindow (const juce::String& title);
    ~GenFloatWindow() override;

    std::function<void()> onClose;
    void closeButtonPressed() override;
};
