#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A small numeric field on a card: made once and kept in the holder, later calls only replace its
// text (the value with two decimals, listeners told). It takes at most maxChars of digits and a
// point, so no negative number can be typed, and never takes the keyboard focus by itself. The
// caller places it while painting its card and deletes it when the card closes.
juce::TextEditor& showInlineNumberEditor (juce::Component& parent, std::unique_ptr<juce::TextEditor>& holder,
                                          const juce::String& name, double value, int maxChars = 7, float fontHeight = 15.0f);
