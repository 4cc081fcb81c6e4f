#include "pianoroll/mouse/Release.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/menus/RightPress.h"
#include "pianoroll/mouse/Brush.h"
#include "pianoroll/mouse/GridPresses.h"
#include "pianoroll/mouse/NoteCreation.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/PointDrawing.h"

#include <algorithm>
#include <cmath>

namespace quillotone::release
{
    namespace
    {
        // The channel-16 previews end: the key preview's note-off, the drag preview's centre and
        // note-off, then All Sound Off and All Notes Off when one of them was sounding.
        void endPreviews (RollPointer& roll)
        {
            auto& g = roll.gestures();
            auto& audition = roll.audition();
            const bool pitchDrag = g.pointDragActive;
            const bool keySounding = audition.releaseKeyPreview() || g.keyPreviewSounding;
            g.keyPreviewSounding = false;
            const bool dragSounding = audition.releaseNote();
            audition.stopAuditionNotes();
            if (keySounding || (dragSounding && !pitchDrag))
                audition.allSoundAndNotesOff (PointerAudition::auditionChannel);
        }

        // The end of a note move or resize: the main note's length becomes the next drawn length, and a
        // curved note whose curve stops short of its end gets an end point there.
        void endMoveOrResize (RollPointer& roll)
        {
            auto& g = roll.gestures();
            const int mainId = g.resizeActive ? g.resizeNoteId : g.moveNoteId;
            if (const auto* n = roll.findLocal (mainId))
                g.lastUsedLength = std::max (create::kShortestDrawnLength, n->lengthBeats);

            const auto& snapshot = g.resizeActive ? g.resizeSnapshot : g.moveSnapshot;
            bool edited = false;
            for (const auto& [id, at] : snapshot)
            {
                const auto* n = roll.findLocal (id);
                if (n == nullptr || n->pitchPoints.empty())
                    continue;
                double last = 0.0;
                for (const auto& p : n->pitchPoints)
                    last = std::max (last, p.time);
                if (1.0 - last > 0.01 && !g.undoPending)
                {
                    roll.sequence().insertPitchPoint (id, 1.0, evaluatePitchPoints (n->pitchPoints, 1.0));
                    edited = true;
                }
            }
            if (edited)
                roll.resync();
        }
    } // namespace

    Outcome run (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        Outcome out;
        out.click = isClick (g.maxTravel, e.distanceFromPress);

        // Export button: a press that stayed on it opens the export on its MIDI tab.
        if (g.later.exportButtonDraggedOff || roll.isExportButtonArmed())
        {
            const bool open = !g.later.exportButtonDraggedOff && roll.exportButtonBounds().contains (e.x, e.y);
            g.later.exportButtonDraggedOff = false;
            roll.setExportButtonArmed (false);
            if (open)
                roll.runEntryPoint (exportEntryPoint);
            roll.repaintRoll();
            out.ended = "exportButton";
            return out;
        }

        g.erase.lastValid = false;
        roll.setHint ({});

        // Scrub audition.
        if (g.scrubActive)
        {
            g.scrubActive = false;
            g.scrubX = -1.0f;
            roll.audition().stopDragAudition();
            roll.audition().stopScrubAudition();
            roll.repaintRoll();
            out.ended = "scrub";
            return out;
        }

        // Hold to Erase stroke.
        if (g.erase.strokeActive)
        {
            erase::endStroke (g.erase, roll.holdEraseHoverMode());
            if (!roll.isHoldEraseKeyDown())
            {
                g.erase.holdActive = false;
                g.erase.holdUndo = false;
                roll.setPointerCursor (juce::MouseCursor::NormalCursor); // the eraser goes with the hold
            }
            roll.repaintRoll();
            out.ended = "eraseStroke";
            return out;
        }

        // The common ending.
        endPreviews (roll);

        if (g.resizeActive && g.resizeSnapshot.size() == 1)
            if (const auto* n = roll.findLocal (g.resizeNoteId))
                g.lastUsedLength = std::max (create::kShortestDrawnLength, n->lengthBeats);

        if (g.handleDragActive || g.curveBendActive)
        {
            g.handleDragActive = g.curveBendActive = false;
            g.handleNoteId = g.handlePointIndex = g.bendNoteId = g.bendSegmentIndex = -1;
            out.ended = "curveHandle";
        }
        else if (g.brushActive)
        {
            press::commitBrushStroke (roll);
            out.ended = "brushStroke";
        }
        else if (g.pointBoxActive)
        {
            press::applyPointBox (roll, e.x, e.y);
            out.ended = "pointBox";
        }
        else if (g.boxActive)
        {
            press::applyBoxSelection (roll, e.x, e.y);
            out.ended = "boxSelection";
        }
        else if (g.razorActive)
        {
            if (std::hypot (g.razorX1 - g.razorX0, g.razorY1 - g.razorY0) > 5.0f)
                roll.notAvailableYet ("Cut");
            out.ended = "razor";
        }
        else if (g.panActive)
        {
            g.panActive = false;
            out.ended = "pan";
        }
        else if (g.newNoteActive)
        {
            // The press drew the note and recorded its step; a click adds nothing more.
            if (const auto* n = roll.findLocal (g.newNoteId))
                g.lastUsedLength = std::max (create::kShortestDrawnLength, n->lengthBeats);
            out.ended = "newNote";
        }
        else if (g.moveActive || g.resizeActive)
        {
            endMoveOrResize (roll);
            out.ended = g.resizeActive ? "resize" : "move";
        }
        else if (g.pointDragActive || g.segmentDragActive)
        {
            out.ended = g.segmentDragActive ? "segmentDrag" : "pointDrag";
        }
        else if (rightpress::release (roll, e, out.click))
            out.ended = "rightPress";
        else if (g.pendingAltClickNoteId >= 0 && out.click)
        {
            press::addPointAtAltClick (roll, e);
            out.ended = "altClick";
        }
        g.pendingAltClickNoteId = -1;
        if (out.click && *out.ended == 0)
            press::finishPendingSegmentClick (roll, e);

        g.clearNoteGestures();
        g.undoPending = false;
        roll.setPointerCursor (juce::MouseCursor::NormalCursor);
        roll.repaintRoll();
        return out;
    }

    bool cursorNeedsRefresh (const MouseGestures& g, bool rightButton, const juce::MouseCursor& shown)
    {
        using C = juce::MouseCursor;
        return rightButton || g.erase.strokeActive || g.later.ghostStrokeActive || g.newNoteActive || g.pointDragActive
               || g.moveActive || g.resizeActive || g.curveBendActive || g.panActive || shown == C (C::CrosshairCursor)
               || shown == C (C::DraggingHandCursor) || shown == C (C::LeftRightResizeCursor);
    }

    int dropCarriedNotes (RollPointer& roll, NoteSequence::NoteList& carried, const PointerEvent& e)
    {
        int inserted = 0;
        if (roll.noteArea().contains (e.x, e.y) && !carried.empty())
        {
            auto& seq = roll.sequence();
            seq.pushUndoState();
            for (auto note : carried)
            {
                note.stackGroup = 0;
                seq.insertNote (note);
                ++inserted;
            }
            roll.resync();
        }
        carried.clear();
        roll.repaintRoll();
        return inserted;
    }

    void exitStep (RollPointer& roll, std::uint64_t& versionAtLastExit)
    {
        auto& seq = roll.sequence();
        const auto version = seq.getVersion();
        const int current = roll.currentNoteId();
        if (current >= 0 && version != versionAtLastExit)
            if (const auto* n = roll.findLocal (current); n != nullptr && n->stackGroup > 0)
            {
                seq.rebasePitchOnFirstPoint (current);
                seq.syncStackGroup (current);
                roll.resync();
                roll.repaintRoll();
            }
        versionAtLastExit = seq.getVersion();
        roll.audition().stopAuditionNotes();
    }
} // namespace quillotone::release
