#pragma once

#include <functional>
#include <vector>

struct PitchPoint;

namespace quillotone
{
    class RollPointer;
}

// Deleting pitch points by the quick right click, and the small point queries the releases use. The
// first and last points of a note are its start and end and are never deleted here. Message thread.
namespace quillotone::pointdelete
{
    // The clicked point, or every selected point when it is one of two or more selected: the inner
    // ones go, highest index first, in one undo step; the note's LFOs and chop keep naming the same
    // points (an LFO or chop anchored on a deleted point goes or is switched off). Only end points:
    // "End points define the note - delete the note instead", nothing deleted; some end points among
    // the others: "End points stay - they are the note's start and end".
    void deletePitchPoints (RollPointer&, int noteId, int pointIndex);

    // The point is one of the two points of a selected segment of its note.
    bool isPointOnSelectedSegment (RollPointer&, int noteId, int pointIndex);

    // A lane's segment from point i to i + 1 made straight: the handles facing into it go; each of the
    // two points stays broken only while its handle on the other side is left. Nothing without both.
    void straightenLaneSegment (std::vector<PitchPoint>& points, int i);
    // One handle of a lane's point i taken away (nothing for an invalid index); the point's handles
    // stay broken only while any handle is left on it.
    void removeLaneHandle (std::vector<PitchPoint>& points, int i, bool incoming);

    // One expression lane of a note (1 pressure, 2 slide, else pan) copied, edited and written back.
    void editExpressionLanePoints (RollPointer&, int noteId, int lane, const std::function<void (std::vector<PitchPoint>&)>& edit);
} // namespace quillotone::pointdelete
