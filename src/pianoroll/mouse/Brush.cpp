/*
 * Handles the brush from press to finished notes, along with its floating panel. A press goes
 * first to the panel, then to curve editing, selection and tracing, and begins a stroke when none
 * of them takes it. The stroke lives in the roll's gesture state: the press stores the first
 * sample, the drag appends more, and commitBrushStroke() turns them into notes. The undo step is
 * pushed at the press, so the commit relies on that press having come first. The sound runs
 * alongside on the audition channel until endBrushAudition().
 */
#include "pianoroll/mouse/Brush.h"

#include "pianoroll/mouse/NotePress.h"
#include "settings/AppSettings.h"
#include "pianoroll/mouse/ScanGestures.h"
#include "pianoroll/mouse/DragChain.h"
#include "transforms/BrushFit.h"

#include <functional>

#include <algorithm>
#include <cmath>

namespace quillotone::press
{
    namespace
    {
        constexpr int highlightSelect = 0;

        void toggleInSelection (RollPointer& roll, int id)
        {
            auto& selected = roll.selectedNoteIds();
            if (selected.count (id) == 0)
            {
                selected.insert (id);
                roll.setCurrentNoteId (id);
                return;
            }
            selected.erase (id);
            // Removing the current note hands that role to the first id still selected, or to -1
            // when none is left.
            if (roll.currentNoteId() == id)
                roll.setCurrentNoteId (selected.empty() ? -1 : *selected.begin());
        }
    } // namespace

    BrushSample brushSampleAt (const RollPointer& roll, float x, float y)
    {
        const int row = roll.yToNoteNumber (y);
        const float rowTop = roll.pitchToY (row);
        // The offset is measured from the middle of the row, so a row top of 100 with 20 px rows
        // gives 0 at y = 110, and y above or below that becomes a fractional part of the pitch.
        const double pitch = row + roll.pixelsToPitchSpan (row, y - rowTop - roll.rowHeight() * 0.5f);
        return {roll.xToBeat (x), pitch};
    }

    // Any press inside the panel returns true, even on an empty spot, so it cannot start a stroke
    // underneath.
    bool brushPanelPress (RollPointer& roll, const PointerEvent& e)
    {
        const auto p = roll.brushPanelLayout();
        if (p.panel.isEmpty() || !p.panel.contains (e.x, e.y))
            return false;
        auto& settings = AppSettings::instance();
        auto& later = roll.gestures().later;
        if (p.simplifySlider.contains (e.x, e.y))
        {
            // A slider starting at 100 and 200 px wide, pressed at 150, gives f = 0.25 and a
            // simplify value of 0.2875. The minimum width of 1 avoids dividing by zero.
            const float f = std::clamp ((e.x - p.simplifySlider.getX()) / std::max (1.0f, p.simplifySlider.getWidth()), 0.0f, 1.0f);
            settings.setBrushSimplify (0.05f + 0.95f * f, false); // saved when the slider is let go
            later.brushSliderDragging = true;
        }
        else if (p.snapToggle.contains (e.x, e.y))
        {
            settings.brushSnapStart2 = !settings.brushSnapStart2;
            settings.save();
        }
        else if (p.clearColour.contains (e.x, e.y))
        {
            settings.setBrushColour (0);
        }
        else if (p.colourButton.contains (e.x, e.y))
        {
            roll.openBrushColourPicker();
        }
        else
        {
            bool chip = false;
            // Bounded by both lists, so neither is read past its end when the layout and the
            // settings differ in length.
            for (size_t i = 0; i < p.recentColours.size() && (int) i < settings.brushRecentColours.size(); ++i)
                if (p.recentColours[i].contains (e.x, e.y))
                {
                    // Through the setter: the chosen colour moves to the front of the list, saved.
                    settings.setBrushColour (settings.brushRecentColours[(int) i]);
                    chip = true;
                    break;
                }
            // The header is tested last, so a control lying within it is used instead of starting
            // a panel move.
            if (!chip && p.header.contains (e.x, e.y))
            {
                later.brushPanelMoving = true;
                later.brushPanelLastX = e.x;
                later.brushPanelLastY = e.y;
            }
        }
        roll.repaintRoll();
        return true;
    }

    void endBrushPanelDrags (RollPointer& roll)
    {
        auto& later = roll.gestures().later;
        // Dragging the slider changes the setting without saving; this is the single save for the
        // whole drag.
        if (later.brushSliderDragging)
            AppSettings::instance().save();
        later.brushSliderDragging = later.brushPanelMoving = false;
    }

    bool brush (RollPointer& roll, const PointerEvent& e)
    {
        if (brushPanelPress (roll, e))
            return true;
        if (e.left && roll.curveLayer() == 0)
        {
            // A point or Bezier handle claims the press by itself, but the bare curve does so just
            // with Alt, so strokes can start on top of existing curves. Returning false leaves the
            // press for other handling.
            bool onCurve = roll.hitTestPitchPoint (e.x, e.y).first >= 0 || (e.alt && roll.hitTestPitchCurve (e.x, e.y).first >= 0);
            for (const auto& n : roll.notes())
                if (!onCurve && roll.hitTestBezierHandle (n.id, e.x, e.y).index >= 0)
                    onCurve = true;
            if (onCurve)
                return false;
        }

        if (roll.isBindingHeld (highlightSelect, e))
        {
            // The brush's own selection: a curve under the press is not to become the selection too.
            roll.gestures().pendingSegmentNoteId = roll.gestures().pendingSegmentIndex = -1;
            const int id = roll.findNoteIdAt (e.x, e.y, false);
            if (id < 0)
                beginBoxSelection (roll, e, !e.shift);
            else
                toggleInSelection (roll, id);
            roll.repaintRoll();
            return true;
        }

        // Asked before the undo push, so a press it takes adds no undo step here.
        if (traceStrokePress (roll, e))
            return true;
        auto& g = roll.gestures();
        roll.sequence().pushUndoState();
        g.brushActive = true;
        g.dragMode = DragMode::brush;
        g.brushPoints.clear();
        // Storing the first sample now gives the audition code below its front() and the drag a
        // sample to compare with.
        g.brushPoints.push_back (brushSampleAt (roll, e.x, e.y));
        auto& audition = roll.audition();
        if (audition.isAttached())
        {
            // The stroke sounds on the audition channel from a centred wheel; the drag bends it.
            const int n = std::clamp (static_cast<int> (std::lround (g.brushPoints.front().pitch)), 0, 127);
            audition.send (juce::MidiMessage::pitchWheel (PointerAudition::auditionChannel, 8192));
            audition.sendPreviewExpression (PointerAudition::auditionChannel);
            if (audition.preferences.previewOnDraw && audition.isAuditionAllowed())
                audition.send (juce::MidiMessage::noteOn (PointerAudition::auditionChannel, n, (juce::uint8) 80));
            // Recorded even when the note-on was held back, so the drag still bends the channel
            // and endBrushAudition() still centres the wheel.
            g.brushAuditionNote = n;
        }
        roll.setPointerCursor (juce::MouseCursor::CrosshairCursor);
        roll.repaintRoll();
        return true;
    }

    void endBrushAudition (RollPointer& roll)
    {
        auto& g = roll.gestures();
        auto& audition = roll.audition();
        // The -1 marker makes a repeated call harmless. Below, the note-off goes out before the
        // wheel is centred, so the held note is not heard jumping back.
        if (g.brushAuditionNote < 0)
            return;
        if (audition.isAttached())
        {
            audition.send (juce::MidiMessage::noteOff (PointerAudition::auditionChannel, g.brushAuditionNote, (juce::uint8) 0));
            audition.send (juce::MidiMessage::pitchWheel (PointerAudition::auditionChannel, 8192));
        }
        g.brushAuditionNote = -1;
    }

    int commitBrushStroke (RollPointer& roll)
    {
        auto& g = roll.gestures();
        // The samples are taken out and the stroke state reset before any early return. The
        // clear() matters because a moved-from vector has no guaranteed contents.
        const auto samples = std::move (g.brushPoints);
        g.brushPoints.clear();
        g.brushActive = false;
        // A click without movement has one sample and makes no note.
        if (samples.size() < 2)
            return -1;

        auto& settings = AppSettings::instance();
        std::function<double (double)> snapFirst;
        if (settings.brushSnapStart2)
            snapFirst = [&roll] (double beat) { return roll.snapBeat (beat); };
        const auto planned = brushStrokeToNotes (samples, roll.pixelsPerBeat(), settings.brushSimplify, snapFirst);

        auto& selected = roll.selectedNoteIds();
        // The stroke's notes replace the previous selection.
        selected.clear();
        auto& seq = roll.sequence();
        int last = -1;
        // The press pushed the stroke's one undo step; the notes publish together.
        seq.beginBatch();
        for (const auto& note : planned)
        {
            const int id = seq.addNote (note.noteNumber, note.start, note.length);
            // A refused note is skipped before its id reaches the colour, curve or selection
            // steps.
            if (id < 0)
                continue;
            roll.finishNewNote (id, note.noteNumber);
            // Colour 0, which the panel's clear button sets, means the brush applies no colour of
            // its own.
            if (settings.brushColour != 0)
                seq.setNoteColours (id, settings.brushColour, settings.brushColour);
            seq.setPitchPoints (id, note.points);
            selected.insert (id);
            last = id;
        }
        // Pairs with beginBatch(), so the loop must not return early. The current note and the
        // resync follow once the batch is closed.
        seq.endBatch();
        if (last >= 0)
            roll.setCurrentNoteId (last);
        roll.resync();
        return last;
    }
} // namespace quillotone::press

namespace quillotone::drags
{
    bool brushSlider (RollPointer& roll, const PointerEvent& e)
    {
        const auto slider = roll.brushPanelLayout().simplifySlider;
        // Just x is read, so the pointer may wander above or below the slider, and past its ends
        // the value holds at 0.05 or 1.
        if (!slider.isEmpty())
        {
            const float f = std::clamp ((e.x - slider.getX()) / std::max (1.0f, slider.getWidth()), 0.0f, 1.0f);
            AppSettings::instance().setBrushSimplify (0.05f + 0.95f * f, false);
            roll.repaintRoll();
        }
        return true;
    }

    bool brushPanelMove (RollPointer& roll, const PointerEvent& e)
    {
        auto& l = roll.gestures().later;
        // Moves by the distance since the last event: from x 100 to 104 is 4 px. The stored
        // position must then be updated, or the same distance would be applied again.
        roll.moveBrushPanel ({e.x - l.brushPanelLastX, e.y - l.brushPanelLastY});
        l.brushPanelLastX = e.x;
        l.brushPanelLastY = e.y;
        roll.setPointerCursor (juce::MouseCursor::DraggingHandCursor);
        return true;
    }

    bool brushStrokeTest (RollPointer& roll, const PointerEvent&) { return roll.gestures().brushActive; }

    bool brushStroke (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        // Scrolling comes before sampling, so the sample is read from the view as it stands after
        // the scroll.
        autoScrollNearEdges (roll, e.x, e.y, false);
        auto sample = press::brushSampleAt (roll, e.x, e.y);
        // Shift, or the right button joining in, holds the line at the last sample's whole note.
        if ((e.shift || roll.rightButtonHeldNow()) && !g.brushPoints.empty())
            sample.pitch = std::round (g.brushPoints.back().pitch);
        // Tiny movements are dropped: after beat 4.0 and pitch 60.0, a sample at 4.005 and 60.03
        // is ignored, while 4.02 at the same pitch is kept.
        if (g.brushPoints.empty() || std::abs (sample.beat - g.brushPoints.back().beat) > 0.01
            || std::abs (sample.pitch - g.brushPoints.back().pitch) > 0.05)
            g.brushPoints.push_back (sample);
        auto& audition = roll.audition();
        // The bend is relative to the note struck at the press, so pitch 62 over note 60 is +2
        // semitones. It is sent even when the sample itself was dropped.
        if (audition.isAttached() && g.brushAuditionNote >= 0 && !g.brushPoints.empty())
            audition.send (juce::MidiMessage::pitchWheel (PointerAudition::auditionChannel,
                                                          audition.wheelFor (sample.pitch - g.brushAuditionNote)));
        roll.repaintRoll();
        return true;
    }
} // namespace quillotone::drags
