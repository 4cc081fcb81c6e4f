#pragma once

#include "model/NoteSequence.h"

#include <functional>
#include <optional>
#include <vector>

// Small rules the roll's drags apply per note or per pointer step: fine-pitch steps, the target row of
// a vertical note drag, zoom drags, handle limits and slider fractions. Each is a pure function over the
// values it needs (the roll passes its view and settings in), plus thin forms that write the result
// through NoteSequence. Message thread.
namespace quillotone::drag
{
    // ---- Fine pitch ----------------------------------------------------------------------------------

    // What the fine-pitch rule reads of one note and of the drag.
    struct FinePitchInput
    {
        bool ctrlHeld = false;
        bool hasPitchPoints = false;
        bool hasPitchLfos = false;
        int noteNumber = 60;
        double microPitch = 0.0;
        std::optional<double> startOffset; // the note's pitch offset recorded at the press
        double delta = 0.0;                // the drag's fine-pitch delta, semitones
        double accumulatedCurveOffset = 0.0;
        bool twelveToneScaleSnap = false; // scale snapping on with a 12-tone grid: no stepping to neighbours
    };

    struct FinePitchResult
    {
        int noteNumber = 60;
        double microPitch = 0.0;
    };

    // The note number and micro-pitch a fine-pitch step leaves, or nothing when the rule does not apply
    // (Ctrl held, a pitch curve or pitch LFO on the note, a negative note number).
    std::optional<FinePitchResult> finePitchStep (const FinePitchInput& in) noexcept;

    // Applies finePitchStep to the stored note; false when it did not apply or the note is gone.
    bool applyFinePitchDelta (NoteSequence& sequence, int noteId, const FinePitchInput& dragValues);

    // Semitone snapping of a pitch onto the grid (identity on a 12-tone grid without pitch snap).
    using PitchSnap = std::function<double (double)>;
    using NoteSnap = std::function<int (int)>;

    // dragNoteToPitch: p = snap (base + micro + delta); the note number nearest p (0..127) is stored with
    // the start, then the micro-pitch p - note number.
    void dragNoteToPitch (NoteSequence& sequence, int noteId, int baseNote, double micro, double delta, double start,
                          const PitchSnap& snapPitchToDivision);

    // ---- Vertical note drag --------------------------------------------------------------------------

    // The target note number of a vertical drag by rowOffset rows. With tuned rows (rowNotes not empty,
    // ascending row order, startRow the row the drag began on) the row is looked up, past the table's
    // ends continued linearly; otherwise startNote + rowOffset. Clamped to 0..127, then scale-snapped.
    int dragNoteToRowOffset (int startNote, int rowOffset, const std::vector<int>& rowNotes, int startRow,
                             const NoteSnap& snapNoteToScale);

    // ---- Zoom drags ----------------------------------------------------------------------------------

    struct HorizontalView
    {
        double zoom = 1.0;   // visible beats = canvas beats / zoom
        double scroll = 0.0; // beats
    };

    // Zooms by (1 + factor) keeping the beat under anchorX where it is, unless the scroll clamp moves it.
    // canvasBeatsFor gives the canvas length for a zoom (the roll recomputes it when the zoom changes).
    HorizontalView zoomHorizontallyAt (HorizontalView view, double factor, double anchorX, double keyWidth,
                                       double gridWidth, const std::function<double (double zoom)>& canvasBeatsFor,
                                       bool viewBeforeBarOne);

    struct VerticalView
    {
        double zoom = 1.0;   // visible rows = 128 / zoom
        double scroll = 0.0; // rows
    };

    // anchorRowPosition: the row position of the note under the anchor; fraction: where the anchor lies
    // in the grid's height. The scroll range is [-v/4, rows - v + v/4]; an empty range gives its middle.
    VerticalView zoomVerticallyAt (VerticalView view, double factor, double anchorRowPosition, double fraction,
                                   int rowCount);

    // ---- Handles, sliders and points -----------------------------------------------------------------

    struct HandleVector
    {
        double dx = 0.0;
        double dy = 0.0;
    };

    // Scales the handle so that |dx| does not pass limit; a negative limit collapses it.
    HandleVector limitHandleLength (double dx, double dy, double limit) noexcept;

    // clamp ((x - rectX) / max (rectWidth, 1), 0, 1).
    double sliderFraction (double x, double rectX, double rectWidth) noexcept;

    // A point may be inserted after index i when i < 1 or point i - 1 lies before 0.999.
    bool canInsertAfter (const std::vector<PitchPoint>& points, int i) noexcept;
} // namespace quillotone::drag
