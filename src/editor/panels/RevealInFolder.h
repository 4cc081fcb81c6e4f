#pragma once

#include <juce_core/juce_core.h>

// Opens the folder that holds a file in the system's file browser. X11 file browsers take a folder
// and select nothing, so the folder is what shows. The path goes to the opener as one argument of
// its own (no shell reads it); "QUILLOTONE_FOLDER_OPENER" names another opener than xdg-open.
// Message thread; returns at once.
namespace quillotone
{
    bool revealInFolder (const juce::File& file);
} // namespace quillotone
