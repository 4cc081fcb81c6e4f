#include "pianoroll/mouse/Brush.h"

#include "pianoroll/mouse/NotePress.h"
#include "settings/AppSettings.h"
#include "pianoroll/mouse/ScanGestures.h"

#include <algorithm>
#include <cmath>

namespace quillotone::press
{
    namespace
    {
        constexpr int highlightSelect = 0;
        constexpr double kShortest = 0.03125;
        constexpr size_t kMostPoints = 64;

        // The pitch under the pointer, fractional within the row (its centre is the note number).
        std::pair<double, double> sampleAt (RollPointer& roll, float x, float y)
        {
            const int row = roll.yToNoteNumber (y);
            const float rowTop = roll.pitchToY (row);
            const double pitch = row + roll.pixelsToPitchSpan (row, y - rowTop - roll.rowHeight() * 0.5f);
            return {roll.xToBeat (x), pitch};
        }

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
            if (roll.currentNoteId() == id)
                roll.setCurrentNoteId (selected.empty() ? -1 : *selected.begin());
        }
    } // namespace

    bool brushPanelPress (RollPointer& roll, const PointerEvent& e)
    {
        const auto p = roll.brushPanelLayout();
        if (p.panel.isEmpty() || !p.panel.contains (e.x, e.y))
            return false;
        auto& settings = AppSettings::instance();
        auto& later = roll.gestures().later;
        if (p.simplifySlider.contains (e.x, e.y))
        {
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
            settings.brushColour = 0;
        }
        else if (p.colourButton.contains (e.x, e.y))
        {
            roll.runEntryPoint ("Brush Colour");
        }
        else
        {
            bool chip = false;
            for (size_t i = 0; i < p.recentColours.size() && (int) i < settings.brushRecentColours.size(); ++i)
                if (p.recentColours[i].contains (e.x, e.y))
                {
                    settings.brushColour = settings.brushRecentColours[(int) i];
                    chip = true;
                    break;
                }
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

        if (traceStrokePress (roll, e))
            return true;
        auto& g = roll.gestures();
        roll.sequence().pushUndoState();
        g.brushActive = true;
        g.dragMode = DragMode::brush;
        g.brushPoints.clear();
        g.brushPoints.push_back (sampleAt (roll, e.x, e.y));
        auto& audition = roll.audition();
        if (audition.isAttached())
        {
            const int rounded = std::clamp (static_cast<int> (std::lround (g.brushPoints.front().second)), 0, 127);
            audition.startNote (rounded, 0.0, PointerAudition::drawing, -1);
        }
        roll.setPointerCursor (juce::MouseCursor::CrosshairCursor);
        roll.repaintRoll();
        return true;
    }

    int commitBrushStroke (RollPointer& roll)
    {
        auto& g = roll.gestures();
        auto samples = g.brushPoints;
        g.brushPoints.clear();
        g.brushActive = false;
        if (samples.empty())
            return -1;

        // The stroke runs forward in time: samples that go back are passed over.
        std::vector<std::pair<double, double>> forward;
        for (const auto& s : samples)
            if (forward.empty() || s.first > forward.back().first + 1e-9)
                forward.push_back (s);
        const double start = std::max (0.0, roll.snapBeat (std::max (0.0, forward.front().first)));
        const double end = std::max (start + kShortest, forward.back().first);
        const int noteNumber = std::clamp (static_cast<int> (std::lround (forward.front().second)), 0, 127);
        const double range = std::max (1, roll.bendRange());

        std::vector<PitchPoint> points;
        const size_t stride = std::max<size_t> (1, (forward.size() + kMostPoints - 1) / kMostPoints);
        for (size_t i = 0; i < forward.size(); i += stride)
        {
            PitchPoint p;
            p.time = std::clamp ((forward[i].first - start) / (end - start), 0.0, 1.0);
            p.value = std::clamp (forward[i].second - noteNumber, -range, range);
            p.value = std::clamp (p.value, -(double) noteNumber, 127.0 - noteNumber);
            if (points.empty() || p.time > points.back().time + 1e-6)
                points.push_back (p);
        }

        auto& seq = roll.sequence();
        seq.beginBatch();
        const int id = seq.addNote (noteNumber, start, end - start);
        // A straight stroke stays a plain note; a curved one keeps its shape.
        bool bent = false;
        for (const auto& p : points)
            bent |= std::abs (p.value) > 0.05;
        if (bent && points.size() >= 2)
            seq.setPitchPoints (id, points);
        seq.endBatch();
        roll.finishNewNote (id, noteNumber);
        roll.resync();
        roll.setCurrentNoteId (id);
        roll.selectedNoteIds() = {id};
        return id;
    }
} // namespace quillotone::press

namespace quillotone::drags
{
    bool brushSlider (RollPointer& roll, const PointerEvent& e)
    {
        const auto slider = roll.brushPanelLayout().simplifySlider;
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
        const int row = roll.yToNoteNumber (e.y);
        const double pitch = row + roll.pixelsToPitchSpan (row, e.y - roll.pitchToY (row) - roll.rowHeight() * 0.5f);
        g.brushPoints.emplace_back (roll.xToBeat (e.x), pitch);
        auto& audition = roll.audition();
        if (audition.auditionNote >= 0)
            audition.bendAuditionToPitch (pitch, -1);
        roll.repaintRoll();
        return true;
    }
} // namespace quillotone::drags
