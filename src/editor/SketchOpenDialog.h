#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

// The card shown after the user picked a sketch file: take everything, only the notes ("MIDI only")
// or only the synth ("Synth only"), with two switches. It delivers one result through onResult and
// loads nothing; the owner removes and deletes it.
class SketchOpenDialog : public juce::Component
{
public:
    enum Result
    {
        cancelled = 0,
        everything = 1,
        midiOnly = 2,
        synthOnly = 3
    };

    explicit SketchOpenDialog (juce::String name = {}, float interfaceScale = 1.0f);

    juce::String sketchName;
    std::function<void (int)> onResult;
    bool addToRoll = false;
    bool keepLook = false;

    int getHoverItem() const noexcept { return hoverItem; }
    bool hasSentResult() const noexcept { return resultSent; }
    float getInterfaceScale() const noexcept { return scale; }

    juce::Rectangle<int> getPanelBounds() const;
    juce::Rectangle<int> getChoiceBounds (int index) const;
    juce::Rectangle<int> getToggleBounds (int index) const;
    juce::Rectangle<int> getCancelBounds() const;

    // -1 none, 0..2 the choices, 3 Cancel, 4 and 5 the switches.
    int itemAt (juce::Point<int> position) const;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    void deliver (int result);
    int scaled (double units) const { return (int)std::lround (units * scale); }

    float scale = 1.0f;
    int hoverItem = -1;
    bool resultSent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SketchOpenDialog)
};
