#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/paint/NavBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The pointer on the navigator (the docked mini-map strip or the floating "Navigation" popup):
// presses on its buttons and map, drags of the view window, its edges, the popup's title and grip,
// and the hover cursor. It reads the rectangles the painter recorded in NavBarState. Message thread.
namespace quillotone::navigator
{
    // The navigator's running drags, kept by the roll between events.
    struct DragState
    {
        bool titleDragging = false, resizing = false, viewportDragging = false, edgeDragging = false;
        juce::Point<float> titleGrabOffset, resizePress, viewportPress;
        juce::Rectangle<float> resizeStartBounds;
        float startScrollX = 0.0f, startScrollY = 0.0f;
        int edgeMode = 0; // 1 left, 2 right, 3 top, 4 bottom, 5 top-left, 6 top-right, 7 bottom-left, 8 bottom-right
        bool pressConsumed = false; // the navigator took this gesture's press
    };

    inline constexpr float minPopupWidth = 200.0f, maxPopupWidth = 800.0f;
    inline constexpr float minPopupHeight = 120.0f, maxPopupHeight = 500.0f;

    // Everything the navigator reads or changes of the roll.
    struct Target
    {
        RollView& view;
        NavBarState& nav;
        DragState& drag;
        bool shown = true;
        bool& floating;
        bool following = false; // the roll plays and follows the playhead
        const NoteSequence::NoteList& notes;
        float uiScale = 1.0f;
        float scrollEndBeat = 0.0f; // the end of horizontal scrolling
        std::function<void()> repaint;
        std::function<void()> relayout;       // the top bar's layout after docking or undocking
        std::function<void()> openTuningSnap; // the Tuning Snap panel
        std::function<void (juce::Rectangle<float>)> showSnapMenu;
    };

    // The map's pitch span: the unghosted notes' lowest and highest pitch widened by 5 (with their
    // curves and pitch LFOs unless notesOnly); `any` is false without unghosted notes.
    struct PitchSpan
    {
        int lower = 0, upper = 127;
        bool any = false;
        int rows() const noexcept { return upper - lower + 1; }
    };
    PitchSpan notePitchSpan (const NoteSequence::NoteList&, bool notesOnly);
    // The span the vertical drags use: the notes', else the rows in view widened by 2.
    PitchSpan dragPitchSpan (const RollView&, const NoteSequence::NoteList&, bool notesOnly);

    // Each returns true when the navigator took the event.
    bool mouseDown (Target&, juce::Point<float> p);
    bool mouseDrag (Target&, juce::Point<float> p);
    bool mouseUp (DragState&); // clears the drags; true when one ran

    // The cursor for the pointer over the navigator; nothing when it is elsewhere. Records the
    // hovered strip arrow (repainting the bar when it changed).
    std::optional<juce::MouseCursor::StandardCursorType> cursorAt (Target&, juce::Point<float> p);
} // namespace quillotone::navigator
