#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <set>

namespace quillotone
{
struct KeyTarget;

// The computer keyboard as a MIDI keyboard: what it holds and where each held key sounds.
struct KeyboardNoteState
{
    int octave = 3;      // 0..8; note = octave x 12 + the key's offset
    int nextChannel = 2; // each new key takes the next of 2..15
    std::map<int, int> held;           // key code -> MIDI note
    std::map<int, int> channels;       // key code -> MIDI channel 1..16
    std::set<int> triggerKeys;         // keys pressed in TRIGGER playback: their notes go to the live input
    std::map<int, double> recordStarts; // key code -> beat the note started while recording
};

// The note a key plays in a "keyboardLayout" (0 QWERTY, 1 AZERTY, 2 QWERTZ) at an octave: two rows
// of 17 keys; -1 for a key outside the rows or a note above 127. On X11 the key code is the typed
// character, so letters match in either case and AZERTY's unshifted digit row (é " ( è ç à) counts
// as its digits.
int computerKeyToNote (int layout, int octave, int keyCode);

// A key press while the computer keyboard plays notes (no Ctrl, a processor present): '-' and '+'
// step the octave (silencing held notes), a note key starts its note. True when the key was used.
bool computerKeyDown (KeyTarget&, const juce::KeyPress&);

// After a key release: every held key the key state reports up ends its note (and, while the
// processor records, becomes a recorded note). True when any was released.
bool releaseUpKeyboardKeys (KeyTarget&);

// Silences and forgets every held keyboard note.
void releaseKeyboardNotes (KeyTarget&);

// One message of a held key: a trigger-routed key's notes go to the live input (its other messages
// are dropped), everything else to the interface ring.
void sendKeyboardMidi (KeyTarget&, int keyCode, const juce::MidiMessage&);
// The same rule for a new key, by the playback mode.
void routeKeyboardMidi (KeyTarget&, const juce::MidiMessage&);

} // namespace quillotone
