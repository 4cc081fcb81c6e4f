/*
 * Answers what lies under a pointer position on the roll: a note, a pitch point, a curve segment,
 * a Bezier handle, a badge or an edge. Each test turns model values into pixels through the
 * RollView in the Scene, then compares them with (x, y), so nothing is cached and a change of
 * scroll or zoom takes effect at the next call. Curves are placed from the centre of the row at
 * the note's exactPitch, with offsets converted by pitchSpanToPixels. Tests over the whole list
 * settle overlaps by order: some let the current note win, some make a first pass over selected
 * notes, others keep the nearest, first or last match. A miss is -1 or (-1, -1), and the model is
 * only read.
 */
#include "pianoroll/paint/NoteHitTests.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/paint/CurveHandles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quillotone::notehits
{
namespace
{
float noteX (const RollView& v, const NoteData& n) { return v.beatToX (n.startBeat); }
float noteW (const RollView& v, const NoteData& n) { return (float) n.lengthBeats * v.getPixelsPerBeat(); }

// Whether a is drawn above b where both hold the point (the order of the painter, the current note first).
bool beats (const NoteData& a, size_t ia, const NoteData& b, size_t ib, const RollSelection& sel)
{
    const bool ac = a.id == sel.primaryNoteId, bc = b.id == sel.primaryNoteId;
    if (ac != bc)
        return ac;
    const bool as = sel.isSelected (a.id), bs = sel.isSelected (b.id);
    if (as != bs)
        return as;
    if (a.startBeat != b.startBeat)
        return a.startBeat > b.startBeat;
    if (a.noteNumber != b.noteNumber)
        return a.noteNumber > b.noteNumber;
    // With the same start and row the shorter note wins, so a short note lying on a long one can
    // still be picked.
    if (a.lengthBeats != b.lengthBeats)
        return a.lengthBeats < b.lengthBeats;
    // The list index settles what is left. Two different entries differ in index, so exactly one
    // of them beats the other.
    return ia > ib;
}

} // namespace

// An LFO whose points have not been generated does not count. getCurveBadgeRects and
// getNoteMoveHandleRects both ask this first, so a flat note gets neither a badge nor a grip.
bool hasDrawnCurve (const NoteData& n) noexcept
{
    return !n.pitchPoints.empty()
           || std::any_of (n.pitchLfos.begin(), n.pitchLfos.end(), [] (const PitchLfo& l) { return !l.generatedPoints.empty(); });
}

bool isOnNoteOrCurve (const RollView& v, const NoteData& n, float x, float y, bool bodyOnly)
{
    const float nx = noteX (v, n), w = noteW (v, n), rowH = v.getRowHeight();
    if (x < nx || x > nx + w)
        return false;
    const double base = n.exactPitch();
    const float rowTop = v.pitchToY (base);
    // A note without pitch points is tested against its whole row, even when it carries an LFO.
    if (n.pitchPoints.empty())
        return y >= rowTop && y <= rowTop + rowH;

    // The reach is half a row but at least 8 px: a 12 px row gives 8, a 24 px row gives 12. From
    // 16 px rows upward the band around the curve is therefore as tall as the row.
    const float tolerance = std::max (8.0f, rowH * 0.5f), centreY = rowTop + rowH * 0.5f;
    // The pointer's place as a fraction of the note. With nx 100, w 80 and x 140 it is 0.5, which
    // on a note from beat 4 of length 2 reads the curve at beat 5. A note of zero width takes 0
    // instead of dividing by it.
    const double u = w > 0.0f ? juce::jlimit (0.0, 1.0, (double) ((x - nx) / w)) : 0.0;
    // This compares height alone, at the pointer's own x, so on a steep bend a pointer close to
    // the line sideways can fail here and be caught only by the polyline below.
    if (std::abs (y - (centreY + v.pitchSpanToPixels (base, n.pitchOffsetAt (n.startBeat + u * n.lengthBeats)))) <= tolerance)
        return true;
    if (bodyOnly || n.pitchPoints.size() < 2)
        return false;
    // The straight polyline through the points, as the points are drawn without handles or LFO.
    const auto at = [&] (const PitchPoint& p) { return juce::Point<float> (nx + w * (float) p.time, centreY + v.pitchSpanToPixels (base, p.value)); };
    for (size_t i = 0; i + 1 < n.pitchPoints.size(); ++i)
    {
        const auto a = at (n.pitchPoints[i]), b = at (n.pitchPoints[i + 1]);
        const auto d = b - a;
        const float len2 = d.x * d.x + d.y * d.y;
        // Two points at nearly the same pixel have no direction to project on, and the division by
        // len2 below would blow up.
        if (len2 < 0.001f)
            continue;
        // The pointer is projected on the segment and clamped to its ends. For a (0, 0), b (10, 0)
        // and pointer (4, 3), k is 40 / 100 = 0.4, the nearest point is (4, 0) and the distance 3.
        const float k = juce::jlimit (0.0f, 1.0f, ((x - a.x) * d.x + (y - a.y) * d.y) / len2);
        if ((a + d * k).getDistanceFrom ({ x, y }) < tolerance)
            return true;
    }
    return false;
}

int findNoteIdAt (const Scene& s, float x, float y, bool includeGhosted, bool bodyOnly)
{
    const NoteData* best = nullptr;
    size_t bestIndex = 0;
    for (size_t i = 0; i < s.notes.size(); ++i)
    {
        const auto& n = s.notes[i];
        if ((n.ghosted && !includeGhosted) || !isOnNoteOrCurve (s.view, n, x, y, bodyOnly))
            continue;
        // beats() puts the current note above the rest, so the search can stop here.
        if (n.id == s.selection.primaryNoteId)
            return n.id;
        if (best == nullptr || beats (n, i, *best, bestIndex, s.selection))
        {
            best = &n;
            bestIndex = i;
        }
    }
    return best != nullptr ? best->id : -1;
}

// The index must be valid for pitchPoints, since it is not checked. The handle tests also anchor
// on this position, so points and handles move together.
juce::Point<float> pitchPointPosition (const RollView& v, const NoteData& n, int index)
{
    const auto& p = n.pitchPoints[(size_t) index];
    const double exact = n.exactPitch();
    // An auto end point takes its height from the evaluated curve, not from its stored value.
    const double value = p.autoEndPoint ? evaluatePitchPoints (n.pitchPoints, p.time) : p.value;
    return { noteX (v, n) + noteW (v, n) * (float) p.time, v.pitchToY (exact) + v.getRowHeight() * 0.5f + v.pitchSpanToPixels (exact, value) };
}

float pointHitRadius (float maxRadius, const juce::Point<float>* previous, juce::Point<float> point,
                      const juce::Point<float>* next, float uiScale) noexcept
{
    if (previous == nullptr && next == nullptr)
        return maxRadius;
    // Starting at the largest float lets a missing neighbour drop out of the minimum, so a first
    // or last point depends on its one neighbour.
    float d = std::numeric_limits<float>::max();
    if (previous != nullptr)
        d = std::min (d, previous->getDistanceFrom (point));
    if (next != nullptr)
        d = std::min (d, next->getDistanceFrom (point));
    // The cap is applied last, so it also limits the floor. With uiScale 1 and maxRadius 12, a
    // neighbour 20 px away gives 8, one 5 px away gives 5 (the floor) and one 100 px away gives
    // 12.
    return std::min (std::max (0.4f * d, 5.0f * uiScale), maxRadius);
}

std::pair<int, int> hitTestPitchPointsOfNote (const Scene& s, const NoteData& n, float x, float y, float maxRadius)
{
    const int count = (int) n.pitchPoints.size();
    if (count == 0)
        return { -1, -1 };
    // Points lie within the note's span (times 0..1): a pointer beyond it by more than the largest
    // reach hits none, which spares the positions of every other note on a long roll.
    const float nx = noteX (s.view, n), w = noteW (s.view, n);
    if (x < nx - maxRadius || x > nx + w + maxRadius)
        return { -1, -1 };
    juce::Rectangle<float> badge, hit;
    // The badge's hit area takes precedence over points that reach into it, so a press there is
    // left to hitTestCurveBadge.
    if (getCurveBadgeRects (s, n, badge, hit) && hit.contains (x, y))
        return { -1, -1 };
    const auto inRange = [&] (int i) { return s.lfoRange != nullptr && s.lfoRange->contains (n.id, n.pitchPoints[(size_t) i].time); };
    // The positions are worked out up front because each radius needs the neighbours on both
    // sides.
    std::vector<juce::Point<float>> at ((size_t) count);
    for (int i = 0; i < count; ++i)
        at[(size_t) i] = pitchPointPosition (s.view, n, i);
    for (int i = 0; i < count; ++i)
    {
        if (inRange (i))
            continue;
        // Points hidden by the LFO preview are passed over as neighbours too, or they would shrink
        // the reach of visible points. With points 0 to 3 and 1 and 2 in the range, the next
        // neighbour of point 0 is 3.
        int before = i - 1, after = i + 1;
        while (before >= 0 && inRange (before))
            --before;
        while (after < count && inRange (after))
            ++after;
        const auto* previous = before >= 0 ? &at[(size_t) before] : nullptr;
        const auto* next = after < count ? &at[(size_t) after] : nullptr;
        // The first match is enough: each radius is at most 0.4 of the distance to a neighbour, so
        // two circles do not overlap until the 5 px floor takes over. Where it does, the lower
        // index wins.
        if (at[(size_t) i].getDistanceFrom ({ x, y }) < pointHitRadius (maxRadius, previous, at[(size_t) i], next, s.uiScale))
            return { n.id, i };
    }
    return { -1, -1 };
}

std::pair<int, int> hitTestNote (const Scene& s, float x, float y, float maxRadius)
{
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& n : s.notes)
        {
            // Pass 0 takes the current and selected notes, pass 1 the rest, so a note is examined
            // in one pass only. Within a pass the earlier note in the list wins.
            const bool first = n.id == s.selection.primaryNoteId || s.selection.isSelected (n.id);
            if (n.ghosted || first != (pass == 0))
                continue;
            if (const auto hit = hitTestPitchPointsOfNote (s, n, x, y, maxRadius); hit.first >= 0)
                return hit;
        }
    return { -1, -1 };
}

int hitTestNoteStartEdge (const Scene& s, float x, float y)
{
    const float rowH = s.view.getRowHeight();
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& n : s.notes)
        {
            const bool first = n.id == s.selection.primaryNoteId || s.selection.isSelected (n.id);
            if (first != (pass == 0))
                continue;
            const float nx = noteX (s.view, n), w = noteW (s.view, n);
            // The edge zone grows with the note's width: 10 px wide gives 3, 30 px gives 4.5 and
            // 100 px gives 6. It reaches equally far to both sides of the start.
            if (std::abs (x - nx) > juce::jlimit (3.0f, 6.0f, 0.15f * w))
                continue;
            const double base = n.exactPitch();
            const float top = s.view.pitchToY (base);
            if (n.pitchPoints.empty())
            {
                if (y >= top && y <= top + rowH)
                    return n.id;
                continue;
            }
            // The curve where the note starts (the offset at its own start beat, reference start and LFO included).
            const double offset = n.lengthBeats < 0.0001 ? 0.0 : n.pitchOffsetAt (n.startBeat);
            if (std::abs (y - (top + rowH * 0.5f + s.view.pitchSpanToPixels (base, offset))) <= rowH * 0.5f)
                return n.id;
        }
    return -1;
}

int hitTestEndHandle (const Scene& s, const RollState& state, float x, float y)
{
    if (s.selection.primaryNoteId < 0)
        return -1;
    int hit = -1; // the last in model order is drawn on top
    for (const auto& n : s.notes)
    {
        EndHandle handle;
        // The hover state is passed for each note, because endHandleFor takes it into account when
        // it fills the handle. The hit area is read only after it has returned true.
        if (!s.selection.isSelected (n.id) || !endHandleFor (s.view, n, state.endHandleHoverNote == n.id, handle))
            continue;
        if (handle.hitArea.contains (x, y))
            hit = n.id;
    }
    return hit;
}

// The same search as hitTestCurveSegment. Only the default reach differs, 5 px here against 12 px
// there.
std::pair<int, int> hitTestPitchCurve (const Scene& s, float x, float y, float reach)
{
    return hitTestCurveSegment (s, x, y, reach);
}

int hitTestBezierHandle (const Scene& s, int noteId, float x, float y, bool& inHandle)
{
    const auto it = std::find_if (s.notes.begin(), s.notes.end(), [noteId] (const NoteData& n) { return n.id == noteId; });
    if (it == s.notes.end())
        return -1;
    const auto& n = *it;
    const float w = noteW (s.view, n), rowH = s.view.getRowHeight();
    for (int i = 0; i < (int) n.pitchPoints.size(); ++i)
    {
        const auto& p = n.pitchPoints[(size_t) i];
        const auto at = pitchPointPosition (s.view, n, i);
        const auto near = [&] (double hx, double hy) {
            // A handle of (0, 0) means there is none. Without this check its end would fall on the
            // point itself and a press on the point would count as a handle.
            if (hx == 0.0 && hy == 0.0)
                return false;
            // Handle x is in note widths and y in rows, upwards positive, hence the minus. With w
            // 200 and 16 px rows, a handle of (0.1, 2) ends 20 px right of the point and 32 px
            // above it.
            const juce::Point<float> end (at.x + w * (float) hx, at.y - rowH * (float) hy);
            return end.getDistanceFrom ({ x, y }) <= 11.0f;
        };
        // The incoming handle is tried first, so it wins where both ends are in reach. inHandle is
        // written only on a hit, so callers must look at the result before reading it.
        if (near (p.handleInX, p.handleInY))
        {
            inHandle = true;
            return i;
        }
        if (near (p.handleOutX, p.handleOutY))
        {
            inHandle = false;
            return i;
        }
    }
    return -1;
}

std::pair<int, int> hitTestShownBezierHandle (const Scene& s, const RollState& state, const std::set<std::pair<int, int>>& selected,
                                              float x, float y, bool& inHandle)
{
    const int tool = state.currentTool;
    // With other tools there is nothing to hit, and inHandle keeps the caller's value.
    if (tool != 0 && tool != 1 && tool != 4 && tool != 5)
        return { -1, -1 };
    std::pair<int, int> found { -1, -1 };
    for (const auto& n : s.notes)
    {
        // Once some note has a hit, only the current note can still replace it, so the others are
        // skipped.
        if (found.first >= 0 && n.id != s.selection.primaryNoteId)
            continue;
        const bool hoveredHere = state.hoveredPointNote == n.id && state.hoveredPointIndex >= 0;
        const bool draggedHere = state.pointDragActive && s.selection.primaryNoteId == n.id;
        const float w = noteW (s.view, n), rowH = s.view.getRowHeight();
        for (int i = 0; i < (int) n.pitchPoints.size(); ++i)
        {
            const auto& p = n.pitchPoints[(size_t) i];
            // hoveredPointIndex names the first point of a segment, so the points at i and i + 1
            // both show their handles.
            const bool shown = selected.count ({ n.id, i }) > 0
                               || (hoveredHere && (i == state.hoveredPointIndex || i == state.hoveredPointIndex + 1));
            // While a segment of the current note is dragged, the handles at both its ends are
            // left out, even for selected points.
            if (!p.hasHandles() || !shown || (draggedHere && (i == state.draggedPointIndex || i == state.draggedPointIndex + 1)))
                continue;
            const auto at = pitchPointPosition (s.view, n, i);
            for (const bool in : { true, false })
            {
                const double hx = in ? p.handleInX : p.handleOutX, hy = in ? p.handleInY : p.handleOutY;
                if ((hx != 0.0 || hy != 0.0)
                    && juce::Point<float> (at.x + w * (float) hx, at.y - rowH * (float) hy).getDistanceFrom ({ x, y }) <= 11.0f)
                {
                    // The flag and the pair are set together so that they describe the same
                    // handle. A hit on a note other than the current one does not end the loops:
                    // within that note the last matching handle stands. The current note returns
                    // at its first match.
                    inHandle = in;
                    found = { n.id, i };
                    if (n.id == s.selection.primaryNoteId)
                        return found;
                }
            }
        }
    }
    return found;
}

juce::Rectangle<float> smartCopyBadge (const RollView& v, const NoteData& n)
{
    const auto a = v.getNoteArea();
    const float startX = a[0] + (float) (n.startBeat - v.scrollX) * v.getPixelsPerBeat();
    const double exact = n.exactPitch();
    // The height comes from the stored value of the first point, without any LFO, and a note
    // without points uses its row centre.
    const double first = n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().value;
    const float curveY = v.pitchToY (exact) + v.getRowHeight() * 0.5f + v.pitchSpanToPixels (exact, first);
    // With the note's start at x 100 the square runs from 76 to 96.
    return { startX - 4.0f - 20.0f, curveY - 10.0f, 20.0f, 20.0f };
}

int hitTestSmartCopyBadge (const Scene& s, float x, float y)
{
    if (s.view.getPixelsPerBeat() < 8.0f)
        return -1;
    for (const auto& n : s.notes)
        if (!n.ghosted && n.stackGroup > 0 && smartCopyBadge (s.view, n).contains (x, y))
            return n.id;
    return -1;
}

bool isCoveredByNote (const NoteSequence::NoteList& notes, double pitch, double beat, int divisions)
{
    // Half a step in semitones: 0.5 for 12 divisions, 0.25 for 24; zero or negative divisions
    // count as 12. Taking off 1e-6 leaves a pitch exactly midway between two rows covered by
    // neither.
    const double halfStep = (divisions <= 0 || divisions == 12 ? 0.5 : 6.0 / divisions) - 1e-6;
    for (const auto& note : notes)
    {
        if (note.ghosted || std::abs (note.exactPitch() - pitch) > halfStep)
            continue;
        // The span is half open: a note from beat 1 to 2 covers 1 but not 2, so another can start
        // right where it ends.
        if (!(note.startBeat <= beat && beat < note.endBeat()))
            continue;
        // A bent note has left its row; drawing under the bend is allowed.
        if (!note.pitchPoints.empty() && std::abs (note.pitchOffsetAt (beat)) > 1.0)
            continue;
        return true;
    }
    return false;
}

bool getNoteMoveHandleRects (const Scene& s, const NoteData& n, juce::Rectangle<float>& a, juce::Rectangle<float>& b)
{
    if (!s.selection.isSelected (n.id) || !hasDrawnCurve (n))
        return false;
    const double exact = n.exactPitch();
    // A curve made by an LFO alone has no first point, so its grip sits at the note's start.
    const double t0 = n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().time;
    const float x0 = noteX (s.view, n) + noteW (s.view, n) * (float) t0;
    const float y0 = s.view.pitchToY (exact) + s.view.getRowHeight() * 0.5f
                     + s.view.pitchSpanToPixels (exact, n.pitchOffsetAtFraction (t0));
    constexpr float size = 12.0f;
    // The grip is centred 10 px left of the curve's start: with x0 100 it covers 84 to 96, and the
    // press area b covers 80 to 100. Both rectangles are left untouched when the result is false.
    a = { x0 - 10.0f - size * 0.5f, y0 - size * 0.5f, size, size };
    b = a.expanded (4.0f);
    return true;
}

PointBox getPointBoxBounds (const NoteSequence::NoteList& notes, const std::set<std::pair<int, int>>& selected)
{
    PointBox box;
    bool any = false;
    for (const auto& [id, index] : selected)
    {
        const auto it = std::find_if (notes.begin(), notes.end(), [id = id] (const NoteData& n) { return n.id == id; });
        // The selection holds plain id and index pairs, which can outlive a deleted note or point.
        // Such entries are skipped.
        if (it == notes.end() || index < 0 || index >= (int) it->pitchPoints.size())
            continue;
        const auto& p = it->pitchPoints[(size_t) index];
        // Point times are fractions of the note: start 4, length 2 and time 0.25 give beat 4.5. A
        // value of 1.5 on note number 60 gives pitch 61.5.
        const double beat = it->startBeat + p.time * it->lengthBeats, pitch = it->noteNumber + p.value;
        // The first valid point sets all four sides. Growing the box from its zero defaults would
        // stretch it to beat 0 and pitch 0.
        if (!any)
        {
            box = { beat, beat, pitch, pitch };
            any = true;
            continue;
        }
        box.earliestBeat = std::min (box.earliestBeat, beat);
        box.latestBeat = std::max (box.latestBeat, beat);
        box.lowestPitch = std::min (box.lowestPitch, pitch);
        box.highestPitch = std::max (box.highestPitch, pitch);
    }
    return box;
}

std::pair<int, int> hitTestCurveSegment (const Scene& s, float x, float y, float reach)
{
    std::pair<int, int> best { -1, -1 };
    // Starting at reach makes it the limit as well: a sample must be strictly nearer, and on equal
    // distances the earlier segment stays.
    float bestDistance = reach;
    const float rowH = s.view.getRowHeight();
    for (const auto& n : s.notes)
    {
        if (n.ghosted || n.pitchPoints.size() < 2)
            continue;
        const float nx = noteX (s.view, n), w = noteW (s.view, n);
        if (x < nx - 2.0f || x > nx + w + 2.0f)
            continue;
        juce::Rectangle<float> badge, hit;
        if (getCurveBadgeRects (s, n, badge, hit) && hit.contains (x, y))
            continue;
        const double base = n.exactPitch();
        const float centreY = s.view.pitchToY (base) + rowH * 0.5f;
        // curveY follows the note's full offset, while the straight distance between the two
        // points serves only to choose the number of samples.
        const auto curveY = [&] (double t) { return centreY + s.view.pitchSpanToPixels (base, n.lengthBeats < 0.0001 ? 0.0 : n.pitchOffsetAtFraction (t)); };
        for (size_t i = 0; i + 1 < n.pitchPoints.size(); ++i)
        {
            const auto& a = n.pitchPoints[i];
            const auto& b = n.pitchPoints[i + 1];
            // A segment is dropped if any part of it lies in the previewed range. With a range of
            // 0.25 to 0.5, a segment from 0.4 to 0.8 is skipped and one from 0.5 to 0.8 stays.
            if (s.lfoRange != nullptr && s.lfoRange->noteId == n.id && b.time > s.lfoRange->t0 + 0.0001 && a.time < s.lfoRange->t1 - 0.0001)
                continue;
            const juce::Point<float> pa (nx + w * (float) a.time, centreY + s.view.pitchSpanToPixels (base, a.value));
            const juce::Point<float> pb (nx + w * (float) b.time, centreY + s.view.pitchSpanToPixels (base, b.value));
            // About one step per 4 px, held between 40 and 200: 100 px gives 40, 400 px gives 100
            // and 2000 px gives 200. The lower bound keeps short segments with a lively curve
            // finely sampled.
            const int steps = std::min (std::max ((int) (pa.getDistanceFrom (pb) / 4.0f), 40), 200);
            for (int k = 0; k <= steps; ++k)
            {
                const double t = a.time + (b.time - a.time) * (double) k / steps;
                const float d = juce::Point<float> (nx + w * (float) t, curveY (t)).getDistanceFrom ({ x, y });
                if (d < bestDistance)
                {
                    bestDistance = d;
                    best = { n.id, (int) i };
                }
            }
        }
    }
    return best;
}

std::pair<int, int> hitTestSegmentUnderLfo (const Scene& s, float x, float y)
{
    std::pair<int, int> best { -1, -1 };
    // This is 12 px squared. Distances are compared as squares here, which saves a root per
    // sample.
    float bestSquared = 144.0f;
    const float rowH = s.view.getRowHeight();
    for (const auto& n : s.notes)
    {
        if (n.pitchLfos.empty() || n.pitchPoints.size() < 2)
            continue;
        const double base = n.exactPitch();
        const float centreY = s.view.pitchToY (base) + rowH * 0.5f;
        // A cheap rejection before any sampling: a pointer more than six rows from the note's own
        // row centre skips the note, however far its curve bends.
        if (std::abs (y - centreY) > 6.0f * rowH)
            continue;
        const float nx = noteX (s.view, n), w = noteW (s.view, n);
        for (const auto& lfo : n.pitchLfos)
        {
            if (lfo.generatedPoints.empty())
                continue;
            const float x0 = nx + (float) lfo.startTime * w, x1 = nx + (float) lfo.endTime * w;
            // The margin equals the 12 px hit distance, so samples inside the LFO's span that
            // could still be hit are not cut off.
            if (x < x0 - 12.0f || x > x1 + 12.0f)
                continue;
            for (size_t i = 0; i + 1 < n.pitchPoints.size(); ++i)
            {
                const double ta = n.pitchPoints[i].time, tb = n.pitchPoints[i + 1].time;
                // Segments that merely touch the LFO, or miss it by up to 0.01 of the note, still
                // count. For an LFO from 0.5 to 0.8, a segment ending at 0.495 is kept and one
                // ending at 0.48 is not.
                if (tb < lfo.startTime - 0.01 || ta > lfo.endTime + 0.01)
                    continue;
                const float sx0 = nx + (float) ta * w, sx1 = nx + (float) tb * w;
                if (x < sx0 - 12.0f || x > sx1 + 12.0f)
                    continue;
                // One step per 8 px, at least 6: a 96 px segment takes 12 steps and a 20 px one
                // takes 6.
                const int steps = std::max ((int) ((sx1 - sx0) / 8.0f), 6);
                for (int k = 0; k <= steps; ++k)
                {
                    const double t = ta + (tb - ta) * (double) k / steps;
                    const juce::Point<float> p (nx + (float) t * w,
                                                centreY + s.view.pitchSpanToPixels (base, evaluatePitchPoints (n.pitchPoints, t)));
                    const float d2 = p.getDistanceSquaredFrom ({ x, y });
                    if (d2 < bestSquared)
                    {
                        bestSquared = d2;
                        best = { n.id, (int) i };
                    }
                }
            }
        }
    }
    return best;
}

bool getCurveBadgeRects (const Scene& s, const NoteData& n, juce::Rectangle<float>& badge, juce::Rectangle<float>& hit)
{
    // Both rectangles are written only when the result is true, so callers must test it before
    // using them.
    if (n.id != s.selection.primaryNoteId && !s.selection.isSelected (n.id))
        return false;
    if (!hasDrawnCurve (n))
        return false;
    const float rowH = s.view.getRowHeight();
    const float size = std::min (rowH + 2.0f, 24.0f);
    const double base = n.exactPitch();
    const float endY = s.view.pitchToY (base) + rowH * 0.5f + s.view.pitchSpanToPixels (base, n.pitchOffsetAt (n.endBeat()));
    const float bx = noteX (s.view, n) + noteW (s.view, n) + 12.0f, by = endY - size * 0.5f;
    badge = { bx, by, size, size };
    // The padding brings small badges up to a 28 px high hit area. A 16 px row gives size 18, pad
    // 5 and height 28; a 30 px row gives size 24, pad 4 and height 32.
    const float pad = std::max ((28.0f - size) * 0.5f, 4.0f);
    // Towards the note the area grows by 1 px only, which leaves 11 px free between the note's end
    // and the badge's hit area.
    hit = { bx - 1.0f, by - pad, size + pad + 1.0f, size + 2.0f * pad };
    return true;
}

int hitTestCurveBadge (const Scene& s, float x, float y)
{
    for (const auto& n : s.notes)
    {
        juce::Rectangle<float> badge, hit;
        if (getCurveBadgeRects (s, n, badge, hit) && hit.contains (x, y))
            return n.id;
    }
    return -1;
}
} // namespace quillotone::notehits
