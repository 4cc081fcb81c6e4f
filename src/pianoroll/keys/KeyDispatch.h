#pragma once

#include "pianoroll/keys/NoteKeys.h"

class ToolCatalog;

namespace quillotone
{

// The roll's key press: asks, in a fixed order, the open text entries and overlays, the modal
// panels, the computer-keyboard notes, Hold to Erase, and then the fixed keys and the rebindable
// bindings of the catalogue. True when the key was taken; any other goes on to the main editor.
bool dispatchRollKey (KeyTarget&, ToolCatalog&, const juce::KeyPress&);

// While the stamp panel's audition-key button waits: Escape keeps the key, a key the roll needs is
// refused with a toast, any other is stored and named with the shortcuts it shadows in Stamp.
// False when nothing waits (or the button is no longer shown, which ends the wait).
bool handleAuditionKeyCapture (KeyTarget&, const ToolCatalog&, const juce::KeyPress&);

// What the undo and redo keys show while a dialog previews on the notes.
inline constexpr const char* undoPausedText = "Undo is paused while this window is open - Cancel to revert";

// The catalogue's view of a key press. On X11 a Ctrl+letter press carries a control character as
// its text and the letter as its key code: the letter is what a binding is matched on.
juce::juce_wchar bindingCharacter (const juce::KeyPress&);

// Catalogue tool ids 0..6 as the roll's tool modes (Pencil, Point, Perform, Select, Cut, Brush, Stamp).
int toolModeForBinding (int bindingId);

} // namespace quillotone
