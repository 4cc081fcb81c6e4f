/*
 * Turns Up and Down into steps of 1 and -1 before the text editor can use those keys to move its
 * caret.
 */
#include "pianoroll/adjusttiming/AdjField.h"

namespace quillotone
{
AdjField::AdjField() = default;
AdjField::~AdjField() = default;

bool AdjField::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (onStep)
            onStep (code == juce::KeyPress::upKey ? 1 : -1);
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}
} // namespace quillotone
