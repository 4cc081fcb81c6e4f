#include "editor/WindowKeyForwarder.h"

namespace quillotone
{
    WindowKeyForwarder::WindowKeyForwarder (juce::Component& editorToWatch, juce::Component& rollToFeed)
        : editor (editorToWatch), roll (rollToFeed)
    {
    }

    WindowKeyForwarder::~WindowKeyForwarder()
    {
        if (top != nullptr)
            top->removeKeyListener (this);
    }

    void WindowKeyForwarder::attach()
    {
        auto* now = editor.getTopLevelComponent();
        if (now == &editor) // nothing above the editor, so no window of ours to take the keys
            now = nullptr;
        if (now == top.getComponent())
            return;
        if (top != nullptr)
            top->removeKeyListener (this);
        top = now;
        if (top != nullptr)
            top->addKeyListener (this);
    }

    bool WindowKeyForwarder::keyPressed (const juce::KeyPress& key, juce::Component*)
    {
        // Only keys that no component inside the editor held: the framework offers a key to the
        // focused component and its parents first, and ends with the window's listeners, so a key a
        // component of the editor left alone arrives here too and must stay unused.
        auto* window = top.getComponent();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        const bool heldAboveTheEditor = focused == nullptr || focused->isParentOf (&editor);
        if (window == nullptr || !heldAboveTheEditor || !roll.isShowing() || roll.isCurrentlyBlockedByAnotherModalComponent())
            return false;
        roll.grabKeyboardFocus();
        for (auto* c = &roll; c != nullptr && c != window; c = c->getParentComponent())
            if (c->keyPressed (key))
                return true;
        return false;
    }
} // namespace quillotone
