#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quillotone
{

class ChopDialog;

// The chop dialog's whole state as a small JSON file (".qochop") in the documents folder's
// "Quillotone" / "Chop Presets". Message thread only.

// The presets folder, created with its parents; an empty File when the documents folder is not
// an absolute existing directory (nothing is then made under the working directory).
juce::File getChopPresetsFolder();
// The "*.qochop" files directly in it, sorted by full path ignoring case; none without a folder.
juce::Array<juce::File> listChopPresets();

// The dialog's state as the preset text: JUCE's multi-line JSON, 15 decimals, CR LF line ends.
juce::String chopPresetText (const ChopDialog&);
// A preset file read into the dialog, with the defaults and clamps of each key; an unknown user
// rhythm rescans the rhythm folder first. False, and nothing changed, when the file does not hold
// one JSON object.
bool loadChopPresetFile (ChopDialog&, const juce::File&);

// Where a name chosen in the save dialog writes: the name with the ".qochop" extension.
juce::File chopPresetTarget (const juce::File& chosen);
// True when the chosen name gained the extension and the file it now names exists: the chooser's
// own overwrite warning did not ask about it, so the save asks "Replace preset?" first.
bool chopPresetNeedsReplaceQuestion (const juce::File& chosen);
juce::String chopPresetReplaceText (const juce::File& target);

// Writes the text (the file's whole content); on success the open dialog (when given) shows the
// target's name. On failure, the "Couldn't save preset" warning and false.
bool writeChopPresetFile (ChopDialog* dialog, const juce::String& text, const juce::File& target);

// How the warning is shown: an asynchronous message box unless a test puts its own here.
extern std::function<void (const juce::String& title, const juce::String& text)> chopPresetWarning;

} // namespace quillotone
