/*
 * Turns beats and pitches into pixels and back, and works out the scroll, canvas length and bar
 * layout those conversions read. Across, a beat goes through the pixels per beat; down, a pitch
 * first becomes a row position (0 at the top edge of the first row) and then a y through the row
 * height and scrollY. Folding changes the step between pitch and row, so setFoldedRows must fill
 * its table before folded pitches are converted.
 */
#include "pianoroll/core/RollView.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

float RollView::getPixelsPerBeat() const noexcept
{
    return (float) (width - keyColumnWidth) / ((float) canvasLengthBeats / zoomX);
}

float RollView::getRowHeight() const noexcept
{
    // The bottom bar and expression panel are not subtracted, so opening the panel covers rows
    // without changing their height.
    return (float) (height - noteAreaTop) / (128.0f / zoomY);
}

std::array<float, 4> RollView::getNoteArea() const noexcept
{
    const float t = expressionPanelReveal;
    // Smoothstep eases the reveal at both ends and the rounding keeps the edge on a whole pixel:
    // 0.25 of a 150 px panel gives 0.15625 * 168 = 26.25, so 26 px.
    const float s = t * t * (3.0f - 2.0f * t);
    const float revealed = std::round (s * (float) (expressionPanelHeight + 18)); // header of 18 px
    return { (float) keyColumnWidth, (float) noteAreaTop, (float) (width - keyColumnWidth),
             (float) (height - bottomBarHeight - noteAreaTop) - revealed };
}

float RollView::beatToX (double beat) const noexcept
{
    const double ppb = (double) getPixelsPerBeat();
    return (float) ((beat - (double) scrollX) * ppb) + (float) keyColumnWidth;
}

int RollView::beatToXInt (double beat) const noexcept
{
    const double x = (beat - (double) scrollX) * (double) getPixelsPerBeat() + (double) keyColumnWidth;
    const double lo = -(double) viewPixelMargin, hi = (double) width + viewPixelMargin;
    // A NaN beat lands on the left edge too.
    return (int) (x >= lo ? std::min (x, hi) : lo);
}

float RollView::groovedBeatToX (double beat, const GrooveSettings& groove) const noexcept
{
    const double grooved = applyGrooveToBeat (beat, groove);
    return (float) ((double) keyColumnWidth + (grooved - (double) scrollX) * (double) getPixelsPerBeat());
}

double RollView::xToBeat (float x) const noexcept
{
    return (double) ((x - (float) keyColumnWidth) / getPixelsPerBeat() + scrollX);
}

double RollView::pitchToRowPosition (double p) const noexcept
{
    if (!foldedRowsActive || foldedRows.empty())
        return 127.0 - p;
    if (p <= 0.0)
        return pitchToRowTable[0] - p;
    if (p >= 127.0)
        return pitchToRowTable[127] - (p - 127.0);
    // Here p lies between 0 and 127, so i + 1 stays within the table. With rows 72, 67, 60 a pitch
    // of 69.5 falls between 0.6 (69) and 0.4 (70), at row 0.5.
    const int i = (int) p;
    return pitchToRowTable[(size_t) i] + (pitchToRowTable[(size_t) i + 1] - pitchToRowTable[(size_t) i]) * (p - i);
}

double RollView::rowPositionToPitch (double r) const noexcept
{
    if (!foldedRowsActive || foldedRows.empty())
        return 127.0 - r;
    const int n = (int) foldedRows.size();
    // Past either end a row counts as one semitone, as in pitchToRowPosition. These two exits also
    // take a single folded row, so the interpolation below has a next row to read.
    if (r <= 0.0)
        return foldedRows.front() - r;
    if (r >= n - 1)
        return foldedRows.back() - (r - (n - 1));
    const int i = (int) r;
    return foldedRows[(size_t) i] - (foldedRows[(size_t) i] - foldedRows[(size_t) i + 1]) * (r - i);
}

int RollView::rowToNoteNumber (int k) const noexcept
{
    if (!foldedRowsActive || foldedRows.empty())
        return 127 - k;
    const int n = (int) foldedRows.size();
    if (k < 0)
        return foldedRows.front() - k;
    if (k < n)
        return foldedRows[(size_t) k];
    return foldedRows.back() - (k - (n - 1));
}

float RollView::pitchToY (double p) const noexcept
{
    return getRowHeight() * (float) (pitchToRowPosition (p) - (double) scrollY) + (float) noteAreaTop;
}

float RollView::noteNumberToY (int n) const noexcept
{
    if (foldedRowsActive && !foldedRows.empty())
        return pitchToY ((double) n);
    return getRowHeight() * ((float) (127 - n) - scrollY) + (float) noteAreaTop;
}

double RollView::yToPitch (float y) const noexcept
{
    const double r = (double) (y - (float) noteAreaTop) / (double) getRowHeight() + (double) scrollY;
    return rowPositionToPitch (r);
}

double RollView::yToCentredPitch (float y) const noexcept
{
    if (foldedRowsActive && !foldedRows.empty())
        return (double) yToNoteNumber (y);
    // A row's top edge reads as its note n and its bottom edge as n - 1, so adding half a semitone
    // makes the row's centre read n.
    return yToPitch (y) + 0.5;
}

int RollView::yToNoteNumber (float y) const noexcept
{
    const float r = (y - (float) noteAreaTop) / getRowHeight() + scrollY;
    if (foldedRowsActive && !foldedRows.empty())
    {
        const int k = (int) std::floor (r);
        if (k < 0)
            return foldedRows.front();
        return foldedRows[(size_t) std::min (k, (int) foldedRows.size() - 1)];
    }
    return std::clamp (127 - (int) r, 0, 127);
}

float RollView::pitchSpanToPixels (double pitch, double delta) const noexcept
{
    if (foldedRowsActive && !foldedRows.empty())
        return pitchToY (pitch + delta) - pitchToY (pitch);
    return -(getRowHeight() * (float) delta);
}

double RollView::pixelsToPitchSpan (double pitch, float dy) const noexcept
{
    if (foldedRowsActive && !foldedRows.empty())
    {
        // The distance is added to the pitch's own y and converted back, because neighbouring
        // folded rows can be different intervals apart and one scale would not fit them.
        const double r = (double) (pitchToY (pitch) + dy - (float) noteAreaTop) / (double) getRowHeight()
                         + (double) scrollY;
        return rowPositionToPitch (r) - pitch;
    }
    return (double) (-dy / getRowHeight());
}

bool RollView::isBlackKey (int note) noexcept
{
    switch (note % 12) // a negative remainder never matches
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

bool RollView::isYOutsideRows (float y) const noexcept
{
    const int n = getRowCount();
    return y < noteNumberToY (rowToNoteNumber (0)) || y >= noteNumberToY (rowToNoteNumber (n - 1)) + getRowHeight();
}

float RollView::clampVerticalScroll (float s) const noexcept
{
    const float v = getVisibleRows();
    // A quarter of the view may lie past either end: 25 visible of 128 rows allow -6.25 to 109.25.
    // With few folded rows the bounds cross and their mean centres them: 5 rows give -6.25 and
    // -13.75, so -10.
    float lo = -0.25f * v;
    float hi = (float) getRowCount() - v + 0.25f * v;
    if (lo > hi)
        lo = hi = (lo + hi) * 0.5f;
    return s < lo ? lo : std::min (hi, s);
}

float RollView::clampHorizontalScroll (float s, float maxScrollX) const noexcept
{
    const float lo = viewBeforeBarOne ? -0.25f * getVisibleBeats() : 0.0f;
    return s < lo ? lo : std::min (std::max (maxScrollX, lo), s);
}

int RollView::computeCanvasLengthBeats (const std::vector<NoteData>& notes, double extraContentEnd)
{
    double e = 0.0;
    for (const auto& n : notes)
        e = std::max (e, n.startBeat + n.lengthBeats);
    return computeCanvasLengthBeatsFrom (e, extraContentEnd);
}

int RollView::computeCanvasLengthBeatsFrom (double notesEnd, double extraContentEnd)
{
    const double bar = beatsPerBar();
    const double e = std::max (notesEnd, extraContentEnd);

    // Leaves eight bars after the last content, rounded up to a whole bar: in 4/4 an end at 70.5
    // gives 32 + 71 = 103, so 104 beats. The bar length divides here and must be above zero.
    const int content = (int) std::ceil (std::ceil ((std::ceil (8.0 * bar) + std::ceil (e)) / bar) * bar);
    int w0 = 0;
    if (autoExpandTimeline)
        w0 = std::max (content, 64);
    else
        w0 = canvasLengthBeats >= 1 ? canvasLengthBeats : std::max (content, 64);

    // The canvas also reaches at least four beats past the view's right edge, so scrolling right
    // or zooming out can lengthen it; limit stops that growth at 1024 bars unless the content is
    // longer.
    const int viewEnd = (int) std::ceil (std::ceil ((std::ceil ((double) w0 / zoomX + scrollX) + 4.0) / bar) * bar);
    const int limit = std::max (content, (int) std::ceil (1024.0 * bar));
    const int length = std::max ({ content, std::min (limit, viewEnd), 64 });

    if (autoExpandTimeline)
        return length;
    // With auto-expand off the length does not drop below the mark, so deleting notes does not
    // change the pixels per beat.
    if (length <= canvasHighWater)
        return canvasHighWater;
    canvasHighWater = length;
    return length;
}

void RollView::setFoldedRows (std::vector<int> rows)
{
    std::sort (rows.begin(), rows.end(), std::greater<int>());
    rows.erase (std::unique (rows.begin(), rows.end()), rows.end());
    foldedRows = std::move (rows);
    foldedRowsActive = !foldedRows.empty();
    if (!foldedRowsActive)
        return;

    const int n = (int) foldedRows.size();
    for (int p = 0; p < 128; ++p)
    {
        double pos = 0.0;
        // Pitches beyond the folded range step one row per semitone: with rows 72, 67, 60, pitch
        // 74 sits at -2 and 58 at 4. In between, 64 lies 3/7 of the way from row 1 to row 2, at
        // about 1.43.
        if (p >= foldedRows.front())
            pos = foldedRows.front() - p;
        else if (p <= foldedRows.back())
            pos = (n - 1) + (foldedRows.back() - p);
        else
            for (int i = 0; i + 1 < n; ++i)
            {
                const int a = foldedRows[(size_t) i], b = foldedRows[(size_t) i + 1];
                if (p <= a && p >= b)
                {
                    pos = i + (double) (a - p) / (double) (a - b);
                    break;
                }
            }
        pitchToRowTable[(size_t) p] = pos;
    }
}

void RollView::clearFoldedRows()
{
    foldedRows.clear();
    foldedRowsActive = false;
}

float centredScrollFor (double rowPosition, float visibleRows, int rowCount) noexcept
{
    const double v = visibleRows;
    double lo = -v / 4.0, hi = rowCount - v + v / 4.0;
    if (hi < lo)
        lo = hi = (lo + hi) / 2.0;
    // The half row puts the row's middle, not its top edge, at mid-view: row 55 with 25 rows
    // visible gives 55 - 12.5 + 0.5 = 43.
    return (float) std::clamp (rowPosition - v / 2.0 + 0.5, lo, hi);
}

bool RollView::centreOnFirstUsableSize (bool& initialScrollDone)
{
    if (initialScrollDone || height <= 0 || !(getVisibleRows() > 1.0f))
        return false;
    // Set even when a restored scroll is kept, so a later resize does not centre the view again.
    initialScrollDone = true;
    if (scrollY != neverCentredScrollY)
        return false;
    scrollY = centredScrollFor (pitchToRowPosition (72.0), getVisibleRows(), getRowCount());
    return true;
}

void RollView::layoutTopBar (float uiScale, bool optionalRowShown)
{
    navBarHeight = (int) (40.0f * uiScale);
    timelineHeight = (int) (26.0f * uiScale);
    optionalRowHeight = optionalRowShown ? 22 : 0;
    noteAreaTop = navBarHeight + timelineHeight + optionalRowHeight;
}

bool RollView::isOverKeyboardResizeEdge (float x, float y, juce::Rectangle<float> buttons) const noexcept
{
    const auto area = getNoteArea();
    if (!(y >= (float) noteAreaTop && y < area[1] + area[3] && x >= (float) keyColumnWidth - 6.0f && x < (float) keyColumnWidth))
        return false;
    return !(buttons.getWidth() > 0.0f && buttons.getHeight() > 0.0f && buttons.contains (x, y));
}

void RollView::updateKeyColumnWidth (const std::vector<float>& customRowNameWidths, int userWidth) noexcept
{
    float w = 46.0f;
    for (float nameWidth : customRowNameWidths)
        w = std::max (w, nameWidth + 10.0f);
    keyColumnWidth = userWidth > 0 ? userWidth : (int) w;
}

int RollView::visibleTopNote() const noexcept
{
    if (foldedRowsActive && !foldedRows.empty())
        return rowToNoteNumber ((int) std::ceil (scrollY));
    // Gives the first row whose top is not cut off: a scrollY of 55.3 gives 71, as note 72 is
    // partly hidden. The result is not held to 0..127.
    return (int) std::floor (127.0f - scrollY);
}

int RollView::visibleBottomNote() const noexcept
{
    if (foldedRowsActive && !foldedRows.empty())
    {
        const int k = (int) std::ceil (scrollY);
        return rowToNoteNumber (k - 1 + (int) std::ceil (getVisibleRows()));
    }
    return visibleTopNote() - (int) std::ceil (128.0f / zoomY) + 1;
}

bool shouldFollowTransposition (const RollView& view, int followSetting, int oldLow, int oldHigh, int newLow,
                                int newHigh) noexcept
{
    if (followSetting == 0)
        return false;
    if (followSetting == 2)
        return true;
    const int top = view.visibleTopNote(), bottom = view.visibleBottomNote();
    if (newLow >= bottom && newHigh <= top)
        return false;
    if (oldLow >= bottom && oldHigh <= top)
        return true;
    // The old range was already partly outside, so the edge in the direction of travel decides:
    // with 48 to 72 in view, moving 40..60 to 45..65 does not scroll, as 65 is still below the
    // top.
    return newHigh <= oldHigh ? newLow < bottom : newHigh > top;
}

} // namespace quillotone
