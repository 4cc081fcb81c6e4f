#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window and display report a plug-in writes a few seconds after it opens, so that support can
// see what size and scale a host gave it: the editor's size, scale and place, then every display.
juce::String writeWindowReport (const juce::Component& editor, float interfaceScale);

// The report, then the size fits the loop made and the scales the host set ("none" when empty).
juce::String startupWindowReportText (const juce::String& report, const juce::String& fitLog, const juce::String& hostScaleHistory);

// Writes text with CR LF line ends into the target through a temporary file that then replaces it;
// false when it could not be written (the old report stays).
bool writeWindowReportFile (const juce::File& target, const juce::String& text);
