#pragma once

#include "pianoroll/keys/NoteKeys.h"

class ToolCatalog;

namespace quillotone
{

// Keys while the "ALL SHORTCUTS" overlay is open: search typing, edit mode and the capture of a
// new key for a binding. Every key is taken.
bool handleOverlayKey (KeyTarget&, ToolCatalog&, const juce::KeyPress&);

// Keys while a name is typed into the theme, design or gradient entry. Every key is taken.
bool handleNameEntryKey (KeyTarget&, const juce::KeyPress&);

} // namespace quillotone
