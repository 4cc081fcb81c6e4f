#pragma once

#include "pianoroll/mouse/Audition.h"
#include "pianoroll/mouse/Gestures.h"
#include "pianoroll/mouse/HoverGeometry.h"
#include "pianoroll/mouse/HoverState.h"
#include "pianoroll/mouse/Navigator.h"
#include "pianoroll/mouse/WheelState.h"
#include "pianoroll/mouse/ToolHint.h"
#include "pianoroll/mouse/ProbeFile.h"
#include "pianoroll/mouse/RollPointer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace quillotone
{
    struct RollContext;

    // The roll's pointer state: the gesture records, the audition, the point and segment selections,
    // the snapping grid of the note tools, and the hooks the pointer code reads (the Hold to Erase
    // key, the paint probe's file and clipboard). Owned by the roll; message thread.
    struct RollMouse
    {
        MouseGestures gestures;
        PointerAudition audition;
        std::set<std::pair<int, int>> selectedPoints;   // (note id, point index)
        std::set<std::pair<int, int>> selectedSegments; // (note id, first point index)
        int gridDivisionsPerBeat = 4;
        int hoveredNoteId = -1;
        hover::Decorations decorations; // what the hover left on the roll
        hover::HoverState hovering;     // the hover chain's values and its last answer
        toolhint::State toolHint;         // the modifier hint bubble beside the pointer
        toolhint::ModTipPoll modTipPoll;
        // The modifier keys and buttons as the framework tracks them from input events (its flags);
        // tests drive them. Not the realtime query: on X11 that marks the tracked state stale, and
        // the next queued key or motion event then takes the keys and buttons of the moment it is
        // read instead of its own (a Ctrl+A handled late arrives as a plain A, a drag's last motion
        // as a release).
        std::function<int()> liveModifiers = [] { return juce::ModifierKeys::currentModifiers.getRawFlags(); };
        // Where the roll's own events last put the pointer; the modifier poll builds the hint there,
        // so the hint and the hover that started the poll read the same point.
        juce::Point<float> pointerAt;
        // Whether the pointer is over the roll; unset, the framework's answer (tests set it).
        std::function<bool()> pointerOver;
        std::uint64_t versionAtLastExit = 0;
        juce::String hint;
        bool holdEraseHover = false;
        bool wheelZoomActive = false; // a wheel zoom ran: its momentum tail is dropped
        navigator::DragState navigator;  // the navigator's drags (the strip or its popup)
        wheel::StampWheel stampWheel;
        // The Brush panel as last painted, and where the user moved it from its home.
        BrushPanelLayout brushPanel;
        juce::Point<float> brushPanelOffset;
        // The scan panel's TRACE switch, and the active scan layer's start handle as last painted.
        bool traceMode = false;
        juce::Rectangle<float> scanAnchorHandle;

        // The Hold to Erase key: held while this says so (the keys set the hold; tests drive it).
        std::function<bool()> holdEraseKeyDown = [] { return false; };
        // Where the audition's MIDI goes when the roll keeps its own ordered queue to the processor;
        // unset, straight into the processor's interface ring.
        std::function<bool (const juce::MidiMessage&)> uiMidiOut;
        probe::Hooks probeHooks = probe::systemHooks();

        // "<name>: not available yet", shown for a feature another part of the program brings.
        static constexpr int notAvailableMs = 4000;
    };

    // The roll's mouse overrides hand their events here.
    void handleMouseDown (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e);
    void handleMouseDrag (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e);
    void handleMouseUp (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e);
    // The roll's double click (see DoubleClick.h), after both presses.
    void handleMouseDoubleClick (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e);
    void handleMouseMove (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e);
    void handleMouseExit (RollContext& ctx, RollMouse& mouse);
    // Before a paint: the repeat span follows the selection, its rectangles wait for the paint.
    void prepareOverlays (RollContext& ctx, RollMouse& mouse);
    // The pointer's share of the roll's timer (the segment hold); true while it needs the timer.
    bool tickPointer (RollContext& ctx, RollMouse& mouse);
    // The held right presses whose 250 ms have passed open their menus (rightpress::openHeldPressMenus).
    bool openHeldPressMenus (RollContext& ctx, RollMouse& mouse);
    // The pointer audition speaks to the roll's processor now (it may be set after the roll is made).
    void attachPointerAudition (RollContext& ctx, RollMouse& mouse);
    // The navigator's drag (drag entry 27); true while the navigator owns the gesture.
    bool navigatorDrag (RollContext& ctx, RollMouse& mouse, juce::Point<float> p);
    // The hint bubble from the pointer (roll pixels) and the live modifiers; the poll calls it too.
    void updateToolHint (RollContext& ctx, RollMouse& mouse, juce::Point<float> pointer);
    // The 33 ms modifier poll of the hint bubble, started while the pointer is over the roll.
    void startHintPoll (RollContext& ctx, RollMouse& mouse);
    // The navigator's cursor at p, when the navigator lies there.
    std::optional<juce::MouseCursor::StandardCursorType> navigatorCursorAt (RollContext& ctx, RollMouse& mouse, juce::Point<float> p);
} // namespace quillotone
