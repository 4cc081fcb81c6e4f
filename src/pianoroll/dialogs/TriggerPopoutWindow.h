#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillotone
{
    // The floating window the trigger dialog moves into when popped out. It never owns the dialog
    // (the roll does); its close button only asks onClose, which docks the dialog back. Message thread.
    class TriggerPopoutWindow : public juce::DocumentWindow
    {
    public:
        static constexpr const char* title = "MIDI Triggers - Quillotone";

        // Native title bar, close button only, not resizable, never taking keyboard focus; on top of
        // other windows when asked ("detachedSynthOnTop").
        explicit TriggerPopoutWindow (bool alwaysOnTop);
        ~TriggerPopoutWindow() override;

        std::function<void()> onClose;

        void closeButtonPressed() override;
    };
} // namespace quillotone
