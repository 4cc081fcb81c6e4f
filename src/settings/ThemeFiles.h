#pragma once

#include "settings/ThemeColours.h"

#include <juce_core/juce_core.h>

#include <vector>

// A theme the user saved under a name, as one "*.qoktheme" file in the Themes folder.
struct SavedTheme
{
    ThemeColours theme; // theme.name is the display name
    juce::File file;
    juce::String createdDate;
};

// The process-wide list of saved themes (empty until first refilled).
std::vector<SavedTheme>& getSavedThemeList();

// The "Themes" folder of the application-data folder (not created here).
juce::File getThemesFolder();

// Empties the list, creates the Themes folder when missing and lists its theme files.
void reloadSavedThemes (std::vector<SavedTheme>& list);

// Appends one entry per readable theme file of the folder, in listing order.
void listThemes (std::vector<SavedTheme>& list, const juce::File& folder);

// The saved theme of one file; an empty name when the file is not valid JSON.
SavedTheme readThemeFile (const juce::File& file);

// One colour member: hexadecimal digits of a string, or the low 32 bits of an integer; anything
// else gives the default.
juce::uint32 readThemeColourProperty (const juce::var& object, const juce::String& key, juce::uint32 defaultColour);

// The base file name for a theme name: only ASCII letters, digits, '_' and '-'; "theme" when nothing
// is left. Never leaves the Themes folder.
juce::String themeFileBaseName (const juce::String& name);

// Saves the active theme under the name and appends it to the list; returns the new entry's index.
size_t saveThemeFile (std::vector<SavedTheme>& list, const juce::String& name,
                      const ThemeRegistry& registry = ThemeRegistry::instance());

// Writes the file of a saved theme; refuses targets outside the Themes folder.
bool writeThemeFile (const SavedTheme& saved);

// The JSON text of a saved theme, on one line.
juce::String themeFileText (const SavedTheme& saved);

// Makes a saved theme the Custom theme and activates it.
void applySavedTheme (const SavedTheme& saved, ThemeRegistry& registry = ThemeRegistry::instance());

// Removes entry k; deletes its file only when that is a theme file inside the Themes folder.
void deleteSavedTheme (std::vector<SavedTheme>& list, size_t index);
