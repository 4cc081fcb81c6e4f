/*
 * Turns drag movement into new note pitches, view zoom and scroll, handle vectors and slider
 * positions. Fine pitch runs in two stages: finePitchStep computes a note number and remainder
 * from plain values, and applyFinePitchDelta fills in the stored note's fields and writes the
 * result to the sequence. The zoom functions take a view by value and return a new one, so the
 * caller has to store it. No state is kept between calls.
 */
#include "pianoroll/mouse/DragOperations.h"

#include <algorithm>
#include <cmath>

namespace quillotone::drag
{
    std::optional<FinePitchResult> finePitchStep (const FinePitchInput& in) noexcept
    {
        if (in.ctrlHeld || in.hasPitchPoints || in.hasPitchLfos || in.noteNumber < 0)
            return std::nullopt;

        // With an offset recorded at the press, the result depends on that offset and the delta
        // alone; otherwise it starts from the note's current micro-pitch.
        double value = in.startOffset ? *in.startOffset + in.delta
                                      : in.delta - in.accumulatedCurveOffset + in.microPitch;
        int note = in.noteNumber;

        // On a 12-tone grid with scale snapping the note keeps its row; the scale decides rows there.
        if (!in.twelveToneScaleSnap)
        {
            // At most one semitone is stepped per call. An offset of 0.7 on note 60 gives note 61
            // at -0.3; 1.8 gives 61 with 0.8 left, which the final clamp cuts to 0.5. Note 127
            // cannot step up, so it stays and holds 0.5.
            if (value > 0.5 && note + 1 < 128)
            {
                ++note;
                value -= 1.0;
            }
            else if (value < -0.5 && note - 1 >= 0)
            {
                --note;
                value += 1.0;
            }
        }
        return FinePitchResult{note, std::clamp (value, -0.5, 0.5)};
    }

    bool applyFinePitchDelta (NoteSequence& sequence, int noteId, const FinePitchInput& dragValues)
    {
        if (dragValues.ctrlHeld)
            return false;
        const auto note = sequence.findNote (noteId);
        if (!note)
            return false;

        // The note's own fields replace whatever the caller put there, so only the drag's values,
        // Ctrl and the snap flag matter in dragValues.
        auto in = dragValues;
        in.hasPitchPoints = !note->pitchPoints.empty();
        in.hasPitchLfos = !note->pitchLfos.empty();
        in.noteNumber = note->noteNumber;
        in.microPitch = note->microPitch;
        const auto result = finePitchStep (in);
        if (!result)
            return false;

        // The batch opens only after the last early return, so each beginBatch meets its endBatch.
        sequence.beginBatch();
        if (result->noteNumber != note->noteNumber)
            sequence.moveNote (noteId, result->noteNumber, note->startBeat);
        sequence.setMicroPitch (noteId, result->microPitch);
        sequence.endBatch();
        return true;
    }

    void dragNoteToPitch (NoteSequence& sequence, int noteId, int baseNote, double micro, double delta, double start,
                          const PitchSnap& snapPitchToDivision)
    {
        double p = static_cast<double> (baseNote) + micro + delta;
        if (snapPitchToDivision)
            p = snapPitchToDivision (p);
        const int noteNumber = std::clamp (static_cast<int> (std::lround (p)), 0, 127);
        sequence.beginBatch();
        sequence.moveNote (noteId, noteNumber, start);
        // The remainder is measured from the rounded note: 60 + 0.2 + 0.5 gives p = 60.7, stored
        // as note 61 with -0.3.
        sequence.setMicroPitch (noteId, p - noteNumber);
        sequence.endBatch();
    }

    int dragNoteToRowOffset (int startNote, int rowOffset, const std::vector<int>& rowNotes, int startRow,
                             const NoteSnap& snapNoteToScale)
    {
        int target = startNote + rowOffset;
        if (!rowNotes.empty())
        {
            const int last = static_cast<int> (rowNotes.size()) - 1;
            // With rows {60, 62, 64} and startRow 1, an offset of 3 gives row 4, two past the
            // last, so 66; an offset of -3 gives row -2, so 58.
            const int row = startRow + rowOffset;
            if (row < 0)
                target = rowNotes.front() + row; // below the table: one note per row
            else if (row > last)
                target = rowNotes.back() + (row - last);
            else
                target = rowNotes[(size_t) row];
        }
        target = std::clamp (target, 0, 127);
        // Snapping comes after the clamp and its result is returned unchecked, so the callback
        // itself has to stay within 0..127.
        return snapNoteToScale ? snapNoteToScale (target) : target;
    }

    HorizontalView zoomHorizontallyAt (HorizontalView view, double factor, double anchorX, double keyWidth,
                                       double gridWidth, const std::function<double (double)>& canvasBeatsFor,
                                       bool viewBeforeBarOne)
    {
        const double canvasBeats = canvasBeatsFor (view.zoom);
        const double visibleBeats = canvasBeats / view.zoom;
        const double width = std::max (gridWidth, 1.0);
        // Dividing by pixels per beat gives the beat under the pointer. With 32 visible beats from
        // scroll 0 and the anchor 400 px into an 800 px grid, that is beat 16; if zooming leaves
        // 16 visible, scroll becomes 16 - 0.5 * 16 = 8.
        const double anchorBeat = (anchorX - keyWidth) / (width / visibleBeats) + view.scroll;

        HorizontalView next;
        next.zoom = std::clamp ((1.0 + factor) * view.zoom, 1.0, std::max (canvasBeats, 128.0));
        // The canvas length may change with the zoom, so it is asked for again before the new
        // scroll and its limits are worked out.
        const double newCanvas = canvasBeatsFor (next.zoom);
        const double newVisible = newCanvas / next.zoom;
        next.scroll = anchorBeat - std::clamp ((anchorX - keyWidth) / width, 0.0, 1.0) * newVisible;

        const double lower = viewBeforeBarOne ? -(newVisible / 4.0) : 0.0;
        // Keeps upper from falling below lower, which std::clamp requires.
        const double upper = std::max (newCanvas - newVisible, lower);
        next.scroll = std::clamp (next.scroll, lower, upper);
        return next;
    }

    VerticalView zoomVerticallyAt (VerticalView view, double factor, double anchorRowPosition, double fraction,
                                   int rowCount)
    {
        VerticalView next;
        next.zoom = std::clamp ((1.0 + factor) * view.zoom, 0.5, 42.0);
        const double visibleRows = 128.0 / next.zoom;
        next.scroll = anchorRowPosition - visibleRows * std::clamp (fraction, 0.0, 1.0);

        double lo = -visibleRows / 4.0;
        double hi = static_cast<double> (rowCount) - visibleRows + visibleRows / 4.0;
        // Happens when the rows fill less than half the view. For 100 rows and 256 visible, lo is
        // -64 and hi is -92; both become -78, which centres the rows.
        if (lo > hi)
            lo = hi = (lo + hi) / 2.0;
        next.scroll = std::clamp (next.scroll, lo, hi);
        return next;
    }

    HandleVector limitHandleLength (double dx, double dy, double limit) noexcept
    {
        const double ax = std::abs (dx);
        // The tiny threshold avoids dividing by a zero dx when limit is negative.
        if (ax > limit && ax > 1e-12)
        {
            // One scale for both parts keeps the handle's direction: (4, 2) with limit 2 becomes
            // (2, 1).
            const double scale = std::max (limit, 0.0) / ax;
            dx *= scale;
            dy *= scale;
        }
        return {dx, dy};
    }

    double sliderFraction (double x, double rectX, double rectWidth) noexcept
    {
        return std::clamp ((x - rectX) / std::max (rectWidth, 1.0), 0.0, 1.0);
    }

    bool canInsertAfter (const std::vector<PitchPoint>& points, int i) noexcept
    {
        if (i < 1)
            return true;
        // Checked before indexing; i equal to the point count still passes, as it refers to the
        // last point.
        if ((size_t) (i - 1) >= points.size())
            return false;
        return points[(size_t) (i - 1)].time < 0.999;
    }
} // namespace quillotone::drag
