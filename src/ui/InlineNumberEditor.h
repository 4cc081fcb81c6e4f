#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A small numeric field on a panel: made once and kept in the holder, later calls only update it.
// It takes digits and a point and shows the value with two decimals.
juce::TextEditor& showInlineNumberEditor (juce::Component& parent, std::unique_ptr<juce::TextEditor>& holder,
                                          const juce::String& name, double value);
