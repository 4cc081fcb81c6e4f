#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/RollLanes.h"
#include "pianoroll/keys/KeyboardNotes.h"
#include "pianoroll/keys/MidiBacklog.h"
#include "pianoroll/settings/ShortcutOverlay.h"
#include "ui/DelayedCalls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace quillotone
{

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

// A two-line notice shown in the middle of the roll; it fades as it drifts up.
struct RollToast
{
    bool visible = false;
    float alpha = 0.0f, rise = 0.0f;
    juce::String title, subtitle;
};

// The Detuned Unison tool: the stacked voices of one note live in the model while the tool is
// open; each rebuild replaces the previous generation. Opened by a pull on the top- or
// bottom-middle handle of a single note's box; armed once that first pull ends.
struct UnisonPreviewState
{
    bool active = false;
    bool pulling = false;       // the first drag, which sets the spread, is running
    bool pulledFromTop = false; // it started at the top-middle handle
    NoteData sourceNote;
    int sourceNoteId = -1;
    std::vector<int> previewIds;
    int voices = 3;       // 2..9
    double spread = 0.0;  // semitones, 0..12
    // The depth envelope along the note: t 0..1, value 0..1 (a fraction of the spread), sorted by t;
    // starts as (0, 1), (1, 1). Passed on to the voice builder.
    std::vector<PitchPoint> depthCurve;
    double lastSpread = 0.0;
    int lastVoices = 0;
    int undoDepthAtOpen = 0; // after the tool's own step was pushed
    int draggedPoint = -1, hoveredPoint = -1; // indices into depthCurve
    // As the overlay was last painted (empty while it is not drawn); the hit tests read them.
    juce::Rectangle<float> railRect, panelRect, minusRect, plusRect, applyRect, cancelRect;
    std::vector<juce::Point<float>> railPointPositions;
};

// Key state answered by the operating system: whether a key (a JUCE key code) is down now.
using KeyStateSource = std::function<bool (int keyCode)>;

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
    KeyboardNoteState keyboard;
    MidiBacklog midi;
    RollToast toast;
    UnisonPreviewState unison;
    bool spaceToDaw = false; // Space belongs to the host ("DAW") or to the program ("PLUGIN")
    // Space down with the Stamp tool, before play / stop: false when the Stamp tool takes it.
    std::function<bool()> stampSpaceDown;

    // Auditions of the keyboard: notes moved by the arrows sound briefly.
    std::vector<std::pair<int, int>> transposeAudition; // (pitch, channel)
    std::uint32_t transposeGeneration = 0;

    bool holdEraseActive = false;
    int holdEraseKeyCode = 0;

    // The editor's save action (Ctrl+S); without one the export panel opens on its "SKETCH" tab.
    std::function<void()> saveAction;
    // Starts playback from a beat, or toggles it with 0.0 when the processor plays already.
    std::function<void (double startBeat)> transport;
    // Whether a key is still physically down (JUCE keeps the X11 key state; tests drive it).
    KeyStateSource isKeyDown = [] (int code) { return juce::KeyPress::isKeyCurrentlyDown (code); };
    // Runs a callback once after a delay (message thread); tests collect and run them. Unset, the
    // keys' own calls run it, so one still waiting goes with the roll.
    std::function<void (int ms, std::function<void()>)> callAfter;
    DelayedCalls ownCalls;
    void after (int ms, std::function<void()> f)
    {
        if (callAfter)
            callAfter (ms, std::move (f));
        else
            ownCalls.after (ms, std::move (f));
    }
    // The editor's two-line notice over the roll; without one the status line carries the notice.
    std::function<void (const juce::String& title, const juce::String& subtitle)> showToast;
    // Takes the groove fields a step of the model's history carries back into the roll's settings.
    std::function<void()> reloadGroove;
    // True while a dialog previews on the notes: undo and redo wait until it closes.
    std::function<bool()> previewDialogOpen;
    // The undo (false) or redo (true) key while a tool window is open; true when the window took
    // it (the sketch's own undo then does not run).
    std::function<bool (bool redo)> undoInToolWindow;
    // Escape while a tool window without key handling of its own is open; true when it closed one.
    std::function<bool()> escapeToolWindow;
    // Starts the roll's timer (count-in, a MIDI backlog).
    std::function<void()> wakeTimer;
    // Erases the note under the pointer now (Hold to Erase pressed over a note in hover mode).
    std::function<void()> eraseUnderPointer;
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
