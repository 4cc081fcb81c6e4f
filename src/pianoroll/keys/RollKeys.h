#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/RollLanes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace quillotone
{

// The "ALL SHORTCUTS" overlay as the keys see it (its painting and presses live elsewhere).
struct ShortcutsOverlayState
{
    bool open = false;
    juce::String search;
    float scroll = 0.0f;
    bool editMode = false;
    bool captureArmed = false;
    int captureToolId = -1;
    bool captureAlternate = false;
    juce::String status;
};

// A name typed into an in-canvas entry: the theme name (24 characters at most) or a saved
// design or gradient name (20).
struct NameEntry
{
    enum Kind
    {
        none,
        theme,
        design,
        gradient
    };
    Kind kind = none;
    juce::String text;
    static constexpr int themeLimit = 24, designLimit = 20;
};

// The roll's keyboard state: its own note clipboard (never the system's), the transposed-copy
// memory, the overlay and name entries, the view toggles the keys flip, and the hooks into the
// editor and into features other parts of the program bring. Owned by the roll; message thread.
struct RollKeys
{
    std::vector<NoteData> clipboard; // starts relative to the copy origin

    // The lane clips: times 0..1 over the copied range.
    struct LaneClip
    {
        std::vector<PitchPoint> points;
        int source = -1;   // CC clip: the source lane id (-1 from a note lane); note clip: kind 1..4
        double span = 0.0; // beats from a CC lane, note fractions from a note lane
    };
    LaneClip ccClip, noteClip;
    RollLanes lanes;

    std::set<int> transposedSet;
    std::uint32_t transposedAtMs = 0;

    ShortcutsOverlayState overlay;
    NameEntry nameEntry;

    int previousTool = 0;
    bool runner = false;
    std::int64_t runnerValue = 0;
    int performWheelTarget = 0; // 0 none, 1 Pressure, 2 Slide, 3 Pan
    double performWheelValue = 0.0;
    bool keyboardMidiOn = false;
    bool holdEraseActive = false;
    int holdEraseKeyCode = 0;

    // The editor's save action (Ctrl+S); without one the export panel opens on its "SKETCH" tab.
    std::function<void()> saveAction;
    // Starts playback from a beat, or toggles it with 0.0 when the processor plays already.
    std::function<void (double startBeat)> transport;
    // Computer-keyboard notes: true when the key played or released a note.
    std::function<bool (const juce::KeyPress&)> keyboardNote;
    // Releases every held computer-keyboard note (note-offs included).
    std::function<void()> releaseKeyboardNotes;
    // Whether the Hold to Erase key is still physically down (tests drive it).
    std::function<bool (int keyCode)> isKeyDown = [] (int code) { return juce::KeyPress::isKeyCurrentlyDown (code); };
    // The settings store saves its "shortcuts" after a capture.
    std::function<void()> saveSettings;
    // A theme named in the design panel's entry is saved under that name; designs and gradients
    // named in the note design picker likewise (the counts give the default names).
    std::function<void (const juce::String& name)> saveTheme, saveDesign, saveGradient;
    std::function<int()> savedDesignCount = [] { return 0; }, savedGradientCount = [] { return 0; };
    // Commands whose dialogs other parts of the program build; unset ones say so in the status line.
    std::map<juce::String, std::function<void()>> commands;
    std::vector<juce::String> commandLog; // every command run, in order (diagnostics and tests)
};

} // namespace quillotone
