#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillotone
{
// The Adjust Timing panel's one real child: the number field. Up and Down step the value (taken
// even while the text is selected and even without a step callback); every other key is the text
// editor's. Owned by the roll's Adjust Timing session while the panel is open; message thread.
class AdjField : public juce::TextEditor
{
public:
    AdjField();
    ~AdjField() override;

    std::function<void (int direction)> onStep;

    bool keyPressed (const juce::KeyPress&) override;
};
} // namespace quillotone
