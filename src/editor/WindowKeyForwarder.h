#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillotone
{
    // When a window gains the focus and nothing inside it had the keys before, the framework gives
    // them to the top-level window itself; the editor's tick hands them to the roll only later. A key
    // typed in between reached no one (a first Ctrl+A selected nothing). Listening on the top-level
    // window, this gives such a key to the roll at once and offers it up the roll's parents, as the
    // framework would have done had the roll held the focus. Message thread; the editor owns it.
    class WindowKeyForwarder : private juce::KeyListener
    {
    public:
        WindowKeyForwarder (juce::Component& editor, juce::Component& roll);
        ~WindowKeyForwarder() override;

        // Follows the editor's current top-level component: call when the editor's parents change.
        void attach();

    private:
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;

        juce::Component& editor;
        juce::Component& roll;
        juce::Component::SafePointer<juce::Component> top;
    };
} // namespace quillotone
