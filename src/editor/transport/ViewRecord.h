#pragma once

class PianoRollEditor;

namespace quillotone
{
    struct SketchSettings;

    // The roll's view restored from stored values, with its limits: the canvas from the notes (at
    // least a beat), the zoom within 1 .. max (canvas, 128), a stored vertical scroll of exactly 55.0
    // centring pitch 72, and a horizontal scroll from minus the lead-in (a quarter of the visible span
    // with "viewBeforeBarOne") to the last full view.
    void setViewState (PianoRollEditor& roll, float scrollX, float scrollY, float zoomX, float zoomY);

    // How far the view may scroll before beat 0.
    float getLeadInBeats (const PianoRollEditor& roll);

    // The sketch's per-sketch view and tool values into the roll (after a load, and when an editor
    // opens) and back (every tick, and when it closes). The caller holds the sketch state lock for
    // storeViewRecord; both run on the message thread.
    void restoreViewRecord (const SketchSettings& sketch, PianoRollEditor& roll);
    void storeViewRecord (PianoRollEditor& roll, SketchSettings& sketch);
} // namespace quillotone
