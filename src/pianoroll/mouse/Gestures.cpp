/*
 * Puts gesture records back to idle at two moments: resetStaleGestures when a press finds
 * leftovers of a lost release, clearNoteGestures as the common ending of a release. Both finish
 * the curve and CC records through clearCurveRecords, so a field added there is reset on either
 * path. They differ in reach: only the first touches pan, handle, right-erase and panel drags, and
 * only the second empties the press snapshots and dragMode.
 */
#include "pianoroll/mouse/Gestures.h"

namespace quillotone
{
    bool MouseGestures::resetStaleGestures() noexcept
    {
        // With nothing stale no record changes. A pending click or an armed segment hold alone
        // does not count as stale and is left as it is.
        if (!anyStaleGesture())
            return false;
        pointDragActive = false;
        pointIndex = -1;
        segmentDragActive = false;
        segmentNoteId = segmentIndex = -1;
        moveActive = false;
        moveIndex = -1;
        moveCopy = false;
        resizeActive = false;
        resizeAccumulated = 0.0;
        resizeFromStart = false;
        resizeIndex = -1;
        panActive = false;
        handleDragActive = false;
        curveBendActive = false;
        exprPointDrag = exprValueDrag = exprPointAlt = exprValueAlt = false;
        rightEraseArmed = rightEraseActive = false;
        loopControlPressed = loopStartFlagDrag = cueDrag = false;
        shortcutsScrollDrag = false;
        segmentHoldArmed = segmentHoldActive = false;
        pendingClickNoteId = -1;
        boxActive = razorActive = false;
        scanOffset = {};
        trace = {};
        // Reset field by field, because later.clear() would also wipe fields the stale test does
        // not look at, such as scanAudioOpen.
        later.scanLayerDragActive = later.traceActive = false;
        // A panel dragged by its header whose release was lost would follow every later drag.
        later.helpOverlayMoving = later.timingPanelMoving = later.linkPanelMoving = later.brushPanelMoving = false;
        later.recordModalMoving = false;
        // This press's own pending segment click is taken before the reset runs; it stays.
        const int segmentNote = pendingSegmentNoteId, segmentIndex = pendingSegmentIndex;
        // This sets the pending segment pair to -1, hence the copies taken before it and put back
        // after it. The local segmentIndex hides the member of that name, which stays at -1.
        clearCurveRecords();
        pendingSegmentNoteId = segmentNote;
        pendingSegmentIndex = segmentIndex;
        return true;
    }

    void MouseGestures::clearNoteGestures() noexcept
    {
        pointDragActive = false;
        pointIndex = -1;
        lfoAnchorPointDrag = false;
        segmentDragActive = false;
        segmentNoteId = segmentIndex = -1;
        segmentPointsAtPress.clear();
        moveActive = false;
        moveIndex = -1;
        moveCopy = false;
        copiesMade = false;
        moveNoteId = -1;
        moveSnapshot.clear();
        resizeActive = false;
        resizeAccumulated = 0.0;
        resizeIndex = -1;
        resizeNoteId = -1;
        resizeSnapshot.clear();
        edgeEndOffsets.clear();
        edgeAddedEndPoints.clear();
        newNoteActive = false;
        newNoteId = -1;
        segmentHoldArmed = segmentHoldActive = false;
        segmentHold = {};
        pendingClickNoteId = -1;
        boxActive = razorActive = false;
        // Unlike the stale reset, this ending keeps no pending segment click, so a release must
        // have used it before calling here.
        clearCurveRecords();
        dragMode = DragMode::none;
    }

    void MouseGestures::clearCurveRecords() noexcept
    {
        curvePrepared = false;
        endPointMove.clear();
        pendingPointDragActive = false;
        pendingPointNoteId = pendingPointIndex = -1;
        pendingSegmentNoteId = pendingSegmentIndex = -1;
        pointBoxActive = pointBoxFromRight = false;
        brushActive = false;
        brushPoints.clear();
        ccPointsUnderNotes.clear();
        bodyStarted = false;
        // Only this gesture's share of the carried rest is zeroed. carriedNoteId and
        // carriedFraction stay, since the next snapped drag of that note still has to take the
        // rest out.
        carriedAtPress = pointsShiftApplied = 0.0;
        ccShiftApplied = 0.0;
        duplicateArmed = ccCopiesDone = false;
        moveHandleNoteId = -1;
        // Assigning empty records also frees the notes and points copied at the press and returns
        // their ids and handles to -1.
        lfoRange = {};
        selectionBox = {};
        pointBoxGrab = {};
        later.noteBoxDragActive = later.pointBoxDragActive = false;
    }
} // namespace quillotone
