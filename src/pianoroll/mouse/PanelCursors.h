#pragma once

#include "pianoroll/mouse/HoverChain.h"

// The hover rows of the panels drawn over the grid that answer with a cursor: the export panel, the
// note design picker, the Stamp panel with its pattern browser and the Save as Pattern form. Each
// reads the rectangles its painter recorded last, asking the same hit tests its presses ask, so the
// cursor says what a press there would take. Message thread.
namespace quillotone::panelcursors
{
    // The open export panel: its area repaints on every move; tabs, options, rows and buttons show
    // the hand, the MIDI drag card the dragging hand. Outside it the cursor is left as it was.
    bool exportPanel (hoverchain::Target&, const hoverchain::Event&);

    // The open note design picker: inside, the colour square and hue bar take the crosshair, its
    // header the dragging hand, its other controls the hand; outside, the pitch band's edge the
    // up-down resize. Continues where neither is under the pointer.
    bool notePicker (hoverchain::Target&, const hoverchain::Event&);

    // The Stamp tool's panel under the pointer: the chord preview switch with its line, the header
    // (a grip), the tabs, chips and options, and in the Patterns tab the browser's search field,
    // chips, cards and buttons. False outside the panel.
    bool stampPanel (hoverchain::Target&, const hoverchain::Event&);

    // The chord ghost's "Add chord" button beside a placed root: it follows the pointer's highlight
    // on every move and shows the hand. False off the button.
    bool stampGhostButton (hoverchain::Target&, const hoverchain::Event&);

    // The open Save as Pattern form: the I-beam over its name field, the hand over its tag chips,
    // "+ Add" and its two buttons, the arrow elsewhere (on the form or beside it).
    bool saveStampForm (hoverchain::Target&, const hoverchain::Event&);

    // The chord preview switch's status lines.
    inline constexpr const char* chordPreviewOnLine = "Chord preview ON: the Stamp sounds its chords as they change and as the "
                                                      "playhead crosses the ghost. The song is not affected (click: off)";
    inline constexpr const char* chordPreviewOffLine = "Chord preview OFF: the Stamp makes no sound of its own. The song still "
                                                       "plays (click: on)";
} // namespace quillotone::panelcursors
