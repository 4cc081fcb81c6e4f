/*
 * Keeps a note's LFO points in step with point and segment drags. Both functions branch on whether
 * the dialog is open on the dragged note: then it previews its session, otherwise the roll
 * rebuilds the points. A point drag may also write into the dialog's saved curve.
 */
#include "pianoroll/mouse/drags/LfoDialogLink.h"

#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/RollPointer.h"

#include <cmath>

namespace quillotone::drags
{
    void lfoAfterPointDrag (RollPointer& roll, int noteId, int index, double t, double value)
    {
        auto* dialog = roll.lfoDialog();
        if (dialog == nullptr || !dialog->isOpenOn (noteId))
        {
            roll.rebuildNoteLfoPoints (noteId);
            return;
        }
        dialog->previewSessionPoints();
        auto& saved = dialog->originalPoints();
        const int first = dialog->firstPoint(), last = dialog->lastPoint();
        // Matches a range end by time even when the index differs: with 0.500 saved, a drag to
        // 0.503 counts and one to 0.506 does not.
        const auto near = [&] (int i) { return i >= 0 && i < (int) saved.size() && std::abs (saved[(size_t) i].time - t) < 0.005; };
        bool copied = false;
        for (const int end : {first, last})
            if (end >= 0 && end < (int) saved.size() && (index == end || near (end)))
            {
                saved[(size_t) end].time = t;
                saved[(size_t) end].value = value;
                copied = true;
            }
        if (!copied || first < 0 || last < 0 || first >= (int) saved.size() || last >= (int) saved.size())
            return;
        dialog->setBaseCurve (saved);
        dialog->setRangeEndPoints (saved[(size_t) first].time, saved[(size_t) first].value, saved[(size_t) last].time,
                                   saved[(size_t) last].value);
    }

    void afterSegmentDrag (RollPointer& roll, int noteId, float x, float y)
    {
        auto& g = roll.gestures();
        // Beat and pitch must be read before the scroll changes the mapping; dy keeps the press's
        // pixel offset from its pitch line, which the trip through pitch could lose.
        const double beat = roll.xToBeat (g.pressX), pitch = roll.yToPitch (g.pressY);
        const float dy = g.pressY - roll.pitchToY (pitch);
        autoScrollNearEdges (roll, x, y, false);
        g.pressX = roll.beatToX (beat);
        g.pressY = roll.pitchToY (pitch) + dy;

        auto* dialog = roll.lfoDialog();
        if (dialog != nullptr && dialog->isOpenOn (noteId))
            dialog->previewSessionPoints();
        else
            roll.rebuildNoteLfoPoints (noteId);
    }
} // namespace quillotone::drags
