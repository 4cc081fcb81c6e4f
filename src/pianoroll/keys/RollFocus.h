#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillotone
{
struct KeyTarget;

// Hold to Erase from the key side: the hold starts on the binding's key (not under a modal panel
// or the shortcuts overlay) and ends when the key state says the key is up, on focus loss, or when
// a panel opens meanwhile.
void startHoldErase (KeyTarget&, int keyCode);
juce::MouseCursor eraserCursor();
void endHoldErase (KeyTarget&);
// Held while active, its key still down and no modal panel or overlay open; otherwise the hold ends.
bool holdEraseKeyHeld (KeyTarget&);

// The roll's Component reactions: a key release (the hold, then the keyboard notes; true when
// keyboard notes were released), changed modifiers, focus loss and being hidden.
bool rollKeyStateChanged (KeyTarget&, bool isKeyDown);
void rollModifierKeysChanged (KeyTarget&, const juce::ModifierKeys&);
void rollFocusLost (KeyTarget&);
void rollVisibilityChanged (KeyTarget&, bool visible);

// Notes moved by the arrow keys sound briefly (on channels 2..9, at most eight, each ended by its
// own timer unless a newer audition or a stop took over).
void auditionTransposedNotes (KeyTarget&);
void stopTransposeAudition (KeyTarget&);

// Silences every audition the roll started and the keyboard notes.
void stopAllAuditions (KeyTarget&);

} // namespace quillotone
