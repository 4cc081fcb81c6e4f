#pragma once

#include "model/PitchPoint.h"

#include <utility>
#include <vector>

namespace quillotone
{
    class RollPointer;
}

// What the pitch-point drags ask of the LFO dialog while it is open on the dragged note: the range of
// the note's curve the LFO rides on (its first and last point, saved at the dialog's opening), the
// base curve and range end points the dialog draws, and a preview of the session's points. The dialog
// itself is another part of the program; the roll hands its link in (none while it is closed).
// Message thread.
namespace quillotone::drag
{
    class LfoDialogLink
    {
    public:
        virtual ~LfoDialogLink() = default;

        virtual bool isOpenOn (int noteId) const = 0;
        virtual int noteId() const { return -1; }
        virtual int firstPoint() const = 0;
        virtual int lastPoint() const = 0;
        virtual std::vector<PitchPoint>& originalPoints() = 0; // the curve saved when the dialog opened
        // A point of the saved curve added or taken out inside the range: its last index follows.
        virtual void setLastPoint (int) {}
        // The further runs (first, last) an Apply also covers, on the same saved curve.
        virtual std::vector<std::pair<int, int>>* extraRanges() { return nullptr; }
        // The saved curve's point a base-curve drag holds, drawn marked (-1 none).
        virtual void markBasePoint (int) {}
        // The pitch LFO the dialog edits on its note (-1 a new one): rebuilds leave it to the dialog.
        virtual int editedLfoIndex() const { return -1; }

        // The dialog keeps the range ends' outer handles tied to the note's.
        virtual bool tiedEnds() const { return false; }

        virtual void setBaseCurve (const std::vector<PitchPoint>& curve) = 0;
        virtual void setRangeEndPoints (double firstT, double firstValue, double lastT, double lastValue) = 0;
        virtual void previewSessionPoints() = 0;
    };
} // namespace quillotone::drag

namespace quillotone::drags
{
    // After a pitch point of the note moved to (t, value) at index: with the dialog open on the note, its
    // preview, and when the point is the range's first or last one, the saved curve, base curve and
    // range ends follow; with no dialog on the note, the note's LFO points are rebuilt.
    void lfoAfterPointDrag (RollPointer& roll, int noteId, int index, double t, double value);

    // After a segment drag event: the view scrolls near the edges with the press point kept on the
    // same beat and pitch (so the segment stays under the pointer), then the open dialog's preview
    // follows, or without a dialog on the note its LFO points are rebuilt.
    void afterSegmentDrag (RollPointer& roll, int noteId, float x, float y);
} // namespace quillotone::drags
