#include "pianoroll/paint/NoteHitTests.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/paint/CurveHandles.h"

#include <algorithm>
#include <cmath>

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
    if (a.lengthBeats != b.lengthBeats)
        return a.lengthBeats < b.lengthBeats;
    return ia > ib;
}

// The top of the row a note covers at x: its curve's row for a bent note, else its own.
float rowTopAt (const RollView& v, const NoteData& n, float x)
{
    const double exact = n.exactPitch();
    if (!hasDrawnCurve (n))
        return v.pitchToY (exact);
    return v.pitchToY (exact) + v.pitchSpanToPixels (exact, n.pitchOffsetAt (v.xToBeat (x)));
}
} // namespace

bool hasDrawnCurve (const NoteData& n) noexcept
{
    return !n.pitchPoints.empty()
           || std::any_of (n.pitchLfos.begin(), n.pitchLfos.end(), [] (const PitchLfo& l) { return !l.generatedPoints.empty(); });
}

int findNoteIdAt (const Scene& s, float x, float y, bool includeGhosted)
{
    const float rowH = s.view.getRowHeight();
    const NoteData* best = nullptr;
    size_t bestIndex = 0;
    for (size_t i = 0; i < s.notes.size(); ++i)
    {
        const auto& n = s.notes[i];
        if (n.ghosted && !includeGhosted)
            continue;
        const float nx = noteX (s.view, n), w = std::max (1.0f, noteW (s.view, n));
        if (x < nx || x >= nx + w)
            continue;
        const float top = rowTopAt (s.view, n, x);
        if (y < top || y >= top + rowH)
            continue;
        if (best == nullptr || beats (n, i, *best, bestIndex, s.selection))
        {
            best = &n;
            bestIndex = i;
        }
    }
    return best != nullptr ? best->id : -1;
}

juce::Point<float> pitchPointPosition (const RollView& v, const NoteData& n, int index)
{
    const auto& p = n.pitchPoints[(size_t) index];
    const double exact = n.exactPitch();
    const double value = p.autoEndPoint ? evaluatePitchPoints (n.pitchPoints, p.time) : p.value;
    return { noteX (v, n) + noteW (v, n) * (float) p.time, v.pitchToY (exact) + v.getRowHeight() * 0.5f + v.pitchSpanToPixels (exact, value) };
}

std::pair<int, int> hitTestNote (const Scene& s, float x, float y, float radius)
{
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& n : s.notes)
        {
            if (n.ghosted || s.selection.isSelected (n.id) != (pass == 0))
                continue;
            for (int i = 0; i < (int) n.pitchPoints.size(); ++i)
                if (pitchPointPosition (s.view, n, i).getDistanceFrom ({ x, y }) <= radius)
                    return { n.id, i };
        }
    return { -1, -1 };
}

int hitTestNoteStartEdge (const Scene& s, float x, float y)
{
    const float rowH = s.view.getRowHeight();
    int other = -1;
    for (const auto& n : s.notes)
    {
        const float nx = noteX (s.view, n), w = std::max (1.0f, noteW (s.view, n));
        const float edge = std::min (6.0f, w * 0.25f);
        const float top = s.view.pitchToY (n.exactPitch());
        if (x < nx || x >= nx + std::max (1.0f, edge) || y < top || y >= top + rowH)
            continue;
        if (s.selection.isSelected (n.id))
            return n.id;
        if (other < 0)
            other = n.id;
    }
    return other;
}

int hitTestEndHandle (const Scene& s, const RollState& state, float x, float y)
{
    if (s.selection.primaryNoteId < 0)
        return -1;
    int hit = -1; // the last in model order is drawn on top
    for (const auto& n : s.notes)
    {
        EndHandle handle;
        if (!s.selection.isSelected (n.id) || !endHandleFor (s.view, n, state.endHandleHoverNote == n.id, handle))
            continue;
        if (handle.hitArea.contains (x, y))
            hit = n.id;
    }
    return hit;
}

std::pair<int, int> hitTestPitchCurve (const Scene& s, float x, float y, float reach)
{
    std::pair<int, int> best { -1, -1 };
    float bestDistance = reach + 1.0f;
    const double beat = s.view.xToBeat (x);
    for (const auto& n : s.notes)
    {
        if (n.ghosted || n.pitchPoints.size() < 2 || n.lengthBeats <= 0.0 || beat < n.startBeat || beat > n.endBeat())
            continue;
        const double exact = n.exactPitch();
        const float curveY = s.view.pitchToY (exact) + s.view.getRowHeight() * 0.5f + s.view.pitchSpanToPixels (exact, n.pitchOffsetAt (beat));
        const float d = std::abs (curveY - y);
        if (d > reach)
            continue;
        const double t = (beat - n.startBeat) / n.lengthBeats;
        int segment = (int) n.pitchPoints.size() - 2;
        for (size_t i = 0; i + 1 < n.pitchPoints.size(); ++i)
            if (n.pitchPoints[i].time - 1e-9 <= t && t <= n.pitchPoints[i + 1].time + 1e-9)
            {
                segment = (int) i;
                break;
            }
        if (n.id == s.selection.primaryNoteId)
            return { n.id, segment };
        if (d < bestDistance)
        {
            bestDistance = d;
            best = { n.id, segment };
        }
    }
    return best;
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
            if (hx == 0.0 && hy == 0.0)
                return false;
            const juce::Point<float> end (at.x + w * (float) hx, at.y - rowH * (float) hy);
            return end.getDistanceFrom ({ x, y }) <= 11.0f;
        };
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
    if (tool != 0 && tool != 1 && tool != 4 && tool != 5)
        return { -1, -1 };
    std::pair<int, int> found { -1, -1 };
    for (const auto& n : s.notes)
    {
        if (found.first >= 0 && n.id != s.selection.primaryNoteId)
            continue;
        const bool hoveredHere = state.hoveredPointNote == n.id && state.hoveredPointIndex >= 0;
        const bool draggedHere = state.pointDragActive && s.selection.primaryNoteId == n.id;
        const float w = noteW (s.view, n), rowH = s.view.getRowHeight();
        for (int i = 0; i < (int) n.pitchPoints.size(); ++i)
        {
            const auto& p = n.pitchPoints[(size_t) i];
            const bool shown = selected.count ({ n.id, i }) > 0
                               || (hoveredHere && (i == state.hoveredPointIndex || i == state.hoveredPointIndex + 1));
            if (!p.hasHandles() || !shown || (draggedHere && (i == state.draggedPointIndex || i == state.draggedPointIndex + 1)))
                continue;
            const auto at = pitchPointPosition (s.view, n, i);
            for (const bool in : { true, false })
            {
                const double hx = in ? p.handleInX : p.handleOutX, hy = in ? p.handleInY : p.handleOutY;
                if ((hx != 0.0 || hy != 0.0)
                    && juce::Point<float> (at.x + w * (float) hx, at.y - rowH * (float) hy).getDistanceFrom ({ x, y }) <= 11.0f)
                {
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
    const double first = n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().value;
    const float curveY = v.pitchToY (exact) + v.getRowHeight() * 0.5f + v.pitchSpanToPixels (exact, first);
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
    const double halfStep = (divisions <= 0 || divisions == 12 ? 0.5 : 6.0 / divisions) - 1e-6;
    for (const auto& note : notes)
    {
        if (note.ghosted || std::abs (note.exactPitch() - pitch) > halfStep)
            continue;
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
    const double t0 = n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().time;
    const float x0 = noteX (s.view, n) + noteW (s.view, n) * (float) t0;
    const float y0 = s.view.pitchToY (exact) + s.view.getRowHeight() * 0.5f
                     + s.view.pitchSpanToPixels (exact, n.pitchOffsetAtFraction (t0));
    constexpr float size = 12.0f;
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
        if (it == notes.end() || index < 0 || index >= (int) it->pitchPoints.size())
            continue;
        const auto& p = it->pitchPoints[(size_t) index];
        const double beat = it->startBeat + p.time * it->lengthBeats, pitch = it->noteNumber + p.value;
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

bool armPendingPointClick (RollState& state, int kind, int targetId, int pointIndex, bool inHandle, float x, float y, int clicks,
                           bool plainLeft, std::uint32_t nowMs)
{
    state.handleHold = {};
    if (kind == 2 || kind == 4 || kind == 6 || kind < 1 || kind > 6 || clicks != 1 || !plainLeft || targetId < 0 || pointIndex < 0)
        return false;
    auto& h = state.handleHold;
    h.kind = kind;
    h.targetId = targetId;
    h.pointIndex = pointIndex;
    h.inHandle = inHandle;
    h.completed = false;
    h.startTime = nowMs;
    h.position = { x, y };
    return true;
}
} // namespace quillotone::notehits
