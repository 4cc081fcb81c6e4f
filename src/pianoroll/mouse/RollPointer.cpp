#include "pianoroll/mouse/LinkPanelPress.h"
#include "pianoroll/mouse/RollPointer.h"

#include "pianoroll/mouse/RollServices.h"
#include "settings/ToolCatalog.h"

#include <cmath>

namespace quillotone
{
    PointerEvent PointerEvent::from (const juce::MouseEvent& e)
    {
        PointerEvent p;
        p.x = static_cast<float> (e.x);
        p.y = static_cast<float> (e.y);
        p.shift = e.mods.isShiftDown();
        p.ctrl = e.mods.isCtrlDown();
        p.alt = e.mods.isAltDown();
        p.left = e.mods.isLeftButtonDown();
        p.right = e.mods.isRightButtonDown();
        p.middle = e.mods.isMiddleButtonDown();
        p.clicks = e.getNumberOfClicks();
        p.distanceFromPress = static_cast<float> (e.getDistanceFromDragStart());
        p.timeMs = static_cast<juce::uint32> (e.eventTime.toMilliseconds());
        return p;
    }

    std::pair<int, int> RollPointer::hitTestPitchCurve (float x, float y) const
    {
        constexpr float tolerance = 5.0f;
        std::pair<int, int> other{-1, -1};
        for (const auto& n : notes())
        {
            if (n.ghosted || n.pitchPoints.size() < 2 || n.lengthBeats <= 0.0)
                continue;
            const double beat = xToBeat (x);
            if (beat < n.startBeat || beat > n.endBeat())
                continue;
            const float curveY = pitchToY (n.exactPitch() + n.pitchOffsetAt (beat)) + rowHeight() * 0.5f;
            if (std::abs (curveY - y) > tolerance)
                continue;
            const double t = (beat - n.startBeat) / n.lengthBeats;
            int segment = (int) n.pitchPoints.size() - 2;
            for (size_t i = 0; i + 1 < n.pitchPoints.size(); ++i)
                if (n.pitchPoints[i].time - 1e-9 <= t && t <= n.pitchPoints[i + 1].time + 1e-9)
                {
                    segment = (int) i;
                    break;
                }
            // The current note's curve wins over others at the same place.
            if (n.id == currentNoteId())
                return {n.id, segment};
            if (other.first < 0)
                other = {n.id, segment};
        }
        return other;
    }

    int RollPointer::mergeLinkedNotes (const NoteSequence::NoteList& notes)
    {
        const int inserted = linkpress::mergeLinkedNotes (sequence(), notes);
        if (inserted > 0)
            resync();
        return inserted;
    }

    bool RollPointer::isBindingHeld (int binding, const PointerEvent& e) const
    {
        const int flags = (e.shift ? ToolCatalog::shiftFlag : 0) | (e.ctrl ? ToolCatalog::ctrlFlag : 0)
                          | (e.alt ? ToolCatalog::altFlag : 0);
        return ToolCatalog::instance().isModifierHeld (binding, flags);
    }

    void RollPointer::addPitchPointAt (int noteId, double t, double value)
    {
        auto& seq = sequence();
        const auto n = seq.findNote (noteId);
        if (!n)
            return;
        const bool wasEmpty = n->pitchPoints.empty();
        seq.beginBatch();
        seq.insertPitchPoint (noteId, t, value);
        if (wasEmpty && t > 0.01)
            seq.insertPitchPoint (noteId, 0.0, value);
        if (wasEmpty && t < 0.99)
            seq.insertPitchPoint (noteId, 1.0, value);
        seq.endBatch();
        // The note's LFOs over the new point; an open LFO edit on the note takes it into its base.
        // A curve that was empty had neither.
        if (!wasEmpty)
            rebuildNoteLfoPoints (noteId);
    }

    void RollPointer::logRestartAudition() { quillotone::logRestartAudition ({}); }

    const NoteData* RollPointer::findLocal (int id) const
    {
        for (const auto& n : notes())
            if (n.id == id)
                return &n;
        return nullptr;
    }

    std::vector<const NoteData*> RollPointer::localsOf (const std::set<int>& ids, int alsoId) const
    {
        std::vector<const NoteData*> out;
        out.reserve (ids.size() + 1);
        const auto add = [&] (int id) {
            if (const auto* n = findLocal (id))
                out.push_back (n);
        };
        if (alsoId >= 0)
            add (alsoId);
        for (const int id : ids)
            add (id);
        // One list, so its order is that of the addresses.
        std::sort (out.begin(), out.end());
        out.erase (std::unique (out.begin(), out.end()), out.end());
        return out;
    }

    void RollPointer::armHold (int kind, int noteId, int index, bool inHandle, const PointerEvent& e)
    {
        auto* h = handleHold();
        if (h == nullptr)
            return;
        const bool plainLeft = e.left && !e.right && !e.middle && !e.shift && !e.ctrl && !e.alt;
        if (hold::arm (*h, kind, noteId, index, inHandle, e.x, e.y, e.clicks, plainLeft, millisecondCounter()))
            takeFocusAndStartTimer(); // the roll's tick fires the hold
    }

    bool RollPointer::checkHoldMovement (float x, float y)
    {
        auto* h = handleHold();
        if (h == nullptr)
            return false;
        const bool wasArmed = h->armed();
        const bool waits = hold::checkMovement (*h, x, y);
        if (wasArmed && !waits)
            repaintRoll();
        return waits;
    }

    void RollPointer::cancelHold()
    {
        auto* h = handleHold();
        if (h == nullptr || h->kind == 0)
            return;
        *h = {};
        repaintRoll();
    }
} // namespace quillotone
