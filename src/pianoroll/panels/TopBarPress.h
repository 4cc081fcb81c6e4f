#pragma once

#include "pianoroll/mouse/RollPointer.h"

#include <optional>

namespace quillotone
{
    struct RollContext;
    struct DragStates;
    struct TransportPaint;
    struct TopBarRects;
}

// The top bar's presses: the tool buttons (each sets its tool and cursor, nothing else), the bar's
// other elements (playback bar, mode buttons, help and menu buttons as their painter recorded
// them; an empty part takes the press and does nothing), the right double-click erase stroke and
// the marker band under the ruler. Rows of the press chain call these. Message thread.
namespace quillotone::topbarpress
{
    // The tool strip as the top-bar region excludes it, both edges inside: 7 buttons of 36 x 24 (x the
    // interface scale) with 5 px gaps, 6 px from the right end, centred in the bar.
    bool onToolStrip (const RollPointer&, const PointerEvent&);
    // The tool button under the press (edges included), -1 for none.
    int toolButtonAt (const RollPointer&, const PointerEvent&);

    bool topBarRegion (RollPointer&, const PointerEvent&);
    bool topBarPress (RollPointer&, const PointerEvent&);
    // Tool buttons first; else a press in the 14 px band under the ruler within 13 px of the song
    // start or the end flag moves onto the ruler (later rows read it) and the walk goes on.
    bool toolButtonPress (RollPointer&, const PointerEvent&);
    bool inMarkerBand (const RollPointer&, const PointerEvent&);

    // A right double-click in the grid: the ghost stroke starts (one undo step, even on empty grid).
    bool rightDoubleClickStroke (RollPointer&, const PointerEvent&);

    // The ruler: the range's clear button and edge handles; with Highlight a press, with Pencil or
    // Point a right press or a double click, starts a time range; any other press puts the paste and
    // play cursor there and drags it. Beats are snapped unless Alt is held, never before 0.
    bool rulerPress (RollPointer&, const PointerEvent&);
    bool rulerDrag (RollPointer&, const PointerEvent&);
    // The loop flag and trigger cue drags: their move, and the drag event ends there.
    bool rulerArmedDrag (RollPointer&, const PointerEvent&);
    // The release: the cursor drag ends; a range ends its drag and, when it ended empty after a plain
    // Pencil or Point drag, goes.
    bool rulerRelease (RollPointer&, const PointerEvent&);
    // The ruler's lengths: the edit length (the loop range's end when one is set, else the notes'
    // end in whole bars or the sketch's set length), whether the sketch ends (a loop range, a set
    // length, or looping on), and where its end flag stands (the sketch's length while looping,
    // else the edit length; -1 without an end).
    double editLengthBeats (const RollContext&);
    bool hasBoundedLength (const RollContext&);
    double endFlagBeat (const RollContext&);
    // The open trigger list's working cues and selection, as the ruler paints them.
    void readTriggerList (TransportPaint&, const TopBarRects&);
    // The pointer's hover over the loop flags: the flag under p lit (the others not), the roll
    // repainted when that changes, and the pointing hand over a flag; none lit without a pointer
    // (it left the roll). True over a flag.
    bool loopFlagHover (RollContext&, std::optional<juce::Point<float>> pointer);
    // Whether a ruler gesture waits for its release (cursor, range, loop flag or trigger cue).
    bool rulerReleaseWanted (const DragStates&) noexcept;
    // The key column's right edge: a double click gives back the automatic width, a press starts the
    // width drag.
    bool keyColumnEdgePress (RollPointer&, const PointerEvent&);
    // The 6 px strip left of the note grid's edge, within the grid's height.
    bool overKeyColumnEdge (const RollPointer&, const PointerEvent&);
    // The width drag: the key column follows the pointer, 28..240 px (the release stores it).
    bool keyColumnDrag (RollPointer&, const PointerEvent&);
    // A right press on the keys: the row's settings.
    bool keyColumnRightPress (RollPointer&, const PointerEvent&);
    // A left press on a key sounds it on channel 16 (wheel, then note-on at velocity 100), the
    // previous key's note-off first; the release silences it.
    bool keyAuditionPress (RollPointer&, const PointerEvent&);
} // namespace quillotone::topbarpress

#include "pianoroll/menus/MenuEntries.h"

namespace quillotone
{
    struct RollContext;
    struct RollState;
}

namespace quillotone::topbarpress
{
    // The snapping menu: 1 Time Snapping, 2 Pitch Snapping, each "(On)" or "(Off)"; a choice toggles it.
    menus::MenuEntries buildSnappingMenu (const RollState&);
    void handleSnappingMenuResult (RollContext&, int id);
} // namespace quillotone::topbarpress
