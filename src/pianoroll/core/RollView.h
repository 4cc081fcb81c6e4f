#pragma once

#include "model/GrooveMap.h"

#include "model/NoteData.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quillotone
{

// The roll's view onto its canvas: size, zoom, scroll, folded rows and the bars that frame the note
// area, with every conversion between pixels and beats or pitches. Pixels are float, beats and
// pitches double; the rounding of each formula is part of what keeps paint and mouse in step.
// A plain value owned by the roll; message thread only.
struct RollView
{
    // Component size in pixels (the roll copies its bounds here in resized).
    int width = 0, height = 0;

    int keyColumnWidth = 46;
    int noteAreaTop = 88;
    int navBarHeight = 40, timelineHeight = 26, optionalRowHeight = 22;
    float zoomX = 2.0f;
    float zoomY = 5.12f;
    float scrollX = 0.0f;
    float scrollY = 55.0f; // also marks a view that was never centred
    int canvasLengthBeats = 64;
    int canvasHighWater = 64;
    int edoDivisions = 12;

    bool foldedRowsActive = false;
    std::vector<int> foldedRows; // MIDI notes, top row first, strictly descending
    std::array<double, 128> pitchToRowTable{};

    float expressionPanelReveal = 0.0f;
    int expressionPanelHeight = 150;
    int bottomBarHeight = 40;
    int numerator = 4, denominator = 4;

    // Settings the formulas read, copied in by the roll.
    bool viewBeforeBarOne = true;
    bool autoExpandTimeline = false;

    static constexpr float neverCentredScrollY = 55.0f;

    //==============================================================================================
    double beatsPerBar() const noexcept { return numerator * 4.0 / denominator; }
    float getPixelsPerBeat() const noexcept;
    float getRowHeight() const noexcept;
    float getVisibleBeats() const noexcept { return (float) canvasLengthBeats / zoomX; }
    float getVisibleRows() const noexcept { return 128.0f / zoomY; }
    int getRowCount() const noexcept { return foldedRowsActive ? (int) foldedRows.size() : 128; }
    float getHeightF() const noexcept { return (float) height; }

    // x, y, width, height of the note grid (the expression panel's reveal takes its share).
    std::array<float, 4> getNoteArea() const noexcept;

    float beatToX (double beat) const noexcept;
    // The whole-pixel x of a beat, worked out in double and held to the view and a margin of
    // viewPixelMargin on each side: a beat far outside (a host position, a stale playhead) gives the
    // edge rather than an int the conversion cannot hold.
    int beatToXInt (double beat) const noexcept;
    static constexpr int viewPixelMargin = 64;
    // The x of a straight beat moved by the running groove.
    float groovedBeatToX (double beat, const GrooveSettings& groove) const noexcept;
    double xToBeat (float x) const noexcept;

    float pitchToY (double pitch) const noexcept;
    float noteNumberToY (int note) const noexcept;
    double yToPitch (float y) const noexcept;
    double yToCentredPitch (float y) const noexcept;
    int yToNoteNumber (float y) const noexcept;
    int rowToNoteNumber (int row) const noexcept;
    double rowPositionToPitch (double rowPos) const noexcept;
    double pitchToRowPosition (double pitch) const noexcept;

    float semitoneSpanToPixels (double semitones) const noexcept { return (float) -semitones * getRowHeight(); }
    float pitchSpanToPixels (double pitch, double delta) const noexcept;
    double pixelsToSemitones (float dy) const noexcept { return (double) (-dy / getRowHeight()); }
    double pixelsToPitchSpan (double pitch, float dy) const noexcept;

    bool isEdoMode() const noexcept { return edoDivisions >= 2 && edoDivisions != 12; }
    double getPitchStepSemitones() const noexcept { return isEdoMode() ? 12.0 / edoDivisions : 1.0; }
    static double getEdoReferencePitch() noexcept { return 60.0; }
    static bool isBlackKey (int note) noexcept;
    bool isYOutsideRows (float y) const noexcept;

    float clampVerticalScroll (float s) const noexcept;
    float clampHorizontalScroll (float s, float maxScrollX) const noexcept;
    float getMaxZoomX() const noexcept { return (float) std::max (canvasLengthBeats, 128); }

    // The canvas length for these notes and extra content end (playhead, host position, scan audio,
    // in beats); raises canvasHighWater unless the timeline auto-expands. Does not store the length.
    int computeCanvasLengthBeats (const std::vector<NoteData>& notes, double extraContentEnd);
    // The same from the notes' latest end (start + length), already known.
    int computeCanvasLengthBeatsFrom (double notesEnd, double extraContentEnd);

    // Builds the folded rows: `rows` (any order) sorted top first, and the pitch-to-row table.
    void setFoldedRows (std::vector<int> rows);
    void clearFoldedRows();

    // The first usable size centres MIDI 72; a restored scroll stays. True when it centred.
    bool centreOnFirstUsableSize (bool& initialScrollDone);

    // The three top-bar rows for the interface scale; the optional row only when shown.
    void layoutTopBar (float uiScale, bool optionalRowShown);

    // The 6 px grab band at the key column's right edge, inside the note rows, not over the bottom
    // strip's buttons (tested only when they have a size).
    bool isOverKeyboardResizeEdge (float x, float y, juce::Rectangle<float> bottomBarButtons) const noexcept;
    // The key column's width: 46, widened for custom row names (their widths given), replaced by a
    // user width above 0.
    void updateKeyColumnWidth (const std::vector<float>& customRowNameWidths, int userWidth) noexcept;

    // Top and bottom notes visible (unfolded rows or folded row notes).
    int visibleTopNote() const noexcept;
    int visibleBottomNote() const noexcept;
};

// The scroll that centres row position p in a view of R rows over N rows, clamped as the vertical
// scroll is clamped; when the bounds cross, their mean.
float centredScrollFor (double rowPosition, float visibleRows, int rowCount) noexcept;

// Whether a transposed range should be followed by scrolling ("transposeFollow": 0 never, 2 always).
bool shouldFollowTransposition (const RollView&, int followSetting, int oldLow, int oldHigh, int newLow,
                                int newHigh) noexcept;

} // namespace quillotone
