#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The order in which the pointer handlers consult the roll's hit tests, one function each: the
// hover stops at the first hit, which decides hint and cursor; the press resolves the curve and
// note targets. Pure queries: neither changes anything. Message thread.
namespace quillotone::hits
{
    enum class Target
    {
        none,
        smartCopyBadge,
        selectedLfo,
        noteDesignWidget,
        selectionBoxHandle,
        pitchPoint,
        curveBadge,
        noteStartEdge,
        bezierHandle,
        curveSegment,
        lfoSegment,
        note,
        pointBoxHandle,
    };

    struct Hit
    {
        Target target = Target::none;
        int noteId = -1;
        int index = -1; // point, segment or LFO index where the target has one
    };

    // Badges, the selected LFO, the note-design panel, the selection-box handles, then the note and
    // curve targets (pitch point, curve badge, start edge, Bezier handle, curve segment, segment under
    // an LFO, note), the point-box handles last.
    Hit hoverTarget (RollPointer&, float x, float y, bool selectionBoxShown);

    // Bezier handle, pitch point, curve segment, segment under an LFO, note.
    Hit pressTarget (RollPointer&, float x, float y);
} // namespace quillotone::hits
