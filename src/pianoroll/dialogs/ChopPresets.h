#pragma once

#include "export/FileChooserRequest.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

// The presets menu: one item per file (id = place + 1, its name, ticked when it is the name the
// dialog shows), or the disabled "No presets yet - set up a chop and hit Save"; then "Save current
// as preset..." and "Open presets folder".
constexpr int chopPresetSaveItem = 9001, chopPresetOpenFolderItem = 9002;
juce::PopupMenu chopPresetMenu (const juce::Array<juce::File>& files, const juce::String& currentName);
// The menu's answer, for a dialog that may have gone meanwhile (nothing then): the save command,
// the folder opened, or the chosen file loaded; 0 (dismissed) and ids past the list do nothing.
void chopPresetMenuChosen (ChopDialog* dialog, int result, const juce::Array<juce::File>& files,
                           const std::function<void()>& save, const std::function<void()>& openFolder);

// The save command: the chooser ("Save Chop Preset" in the presets folder, "*.qochop", save mode)
// through the hook, the replace question through `askReplace` when the chosen name gained the
// extension over an existing preset, then the write. A dialog closed meanwhile still gets its
// file written; only the name it shows is skipped. Without a presets folder: the warning.
using AskReplace = std::function<void (const juce::String& title, const juce::String& text, std::function<void (bool)> answer)>;
void writeChopPreset (ChopDialog& dialog, const ChooseFileHook& choose, const AskReplace& askReplace);

// How the warning is shown: an asynchronous message box unless a test puts its own here.
extern std::function<void (const juce::String& title, const juce::String& text)> chopPresetWarning;

} // namespace quillotone
