#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// What a file action asks its chooser hook for; shared by the sketch and the note-file actions so
// one test double or window-side chooser serves both.
struct FileChooserRequest
{
    juce::String title;
    juce::File startFolder;
    juce::String filter;
    bool saveMode = false;
};

// Gets the choice: an empty File when the chooser was cancelled.
using FileChooserCallback = std::function<void (const juce::File&)>;

// Asks the user for a file and answers through the callback.
using ChooseFileHook = std::function<void (const FileChooserRequest&, FileChooserCallback)>;
