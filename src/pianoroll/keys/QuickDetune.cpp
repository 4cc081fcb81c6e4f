/*
 * Handles the pointer for the detune preview, whose state is shared in t.keys.unison.
 * startQuickDetune opens the preview and begins a pull, during which dragging sets the spread.
 * Releasing the button either cancels a spread near zero or leaves the preview armed. While armed,
 * presses go to the buttons, the panel, the points of the depth curve or the rail, and a press
 * elsewhere applies the preview. Changes to the spread, the voices or the curve are followed by a
 * rebuild of the preview.
 */
#include "pianoroll/keys/QuickDetune.h"

#include "pianoroll/keys/NoteKeys.h"
#include "pianoroll/keys/UnisonPreview.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
    constexpr float kPointReach = 8.0f;

    juce::String spreadText (double spread) { return juce::String (spread, 2); }

    void setHint (KeyTarget& t, const juce::String& text)
    {
        t.mouse.hint = text;
        t.roll.repaint();
    }

    // The rail's value at a height: 1 at its top, 0 at its bottom.
    double valueAt (const juce::Rectangle<float>& rail, float y)
    {
        const float h = rail.getHeight();
        // A rail without height gives 0 instead of a division by zero. Heights beyond the rail are
        // clamped, which matters because presses slightly outside it are accepted.
        return h > 0.0f ? juce::jlimit (0.0, 1.0, (double) (rail.getBottom() - y) / h) : 0.0;
    }

    // Reaches 6 pixels past the top and bottom so that values near 1 and 0 are easy to hit; the
    // width has no such margin.
    bool inRailReach (const juce::Rectangle<float>& rail, juce::Point<float> p)
    {
        const float w = std::max (rail.getWidth(), 0.0f), h = std::max (rail.getHeight() + 12.0f, 0.0f);
        return p.x >= rail.getX() && p.x <= rail.getX() + w && p.y >= rail.getY() - 6.0f && p.y <= rail.getY() - 6.0f + h;
    }

    void sortRail (std::vector<PitchPoint>& points)
    {
        std::stable_sort (points.begin(), points.end(), [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; });
    }

    // The spread is the distance in semitones between the pointer and the source note, the same
    // upwards or downwards, up to 12. It snaps to half semitones unless Ctrl is held: with the
    // source at 60 and the pointer at 58.7, 1.3 becomes 1.5.
    void pull (KeyTarget& t, const PointerEvent& e)
    {
        auto& u = t.keys.unison;
        // The centre of a key's row is that key exactly.
        const double p = t.roll.view.yToCentredPitch (e.y);
        double d = std::abs (p - u.sourceNote.exactPitch());
        if (!e.ctrl)
            d = std::round (2.0 * d) / 2.0;
        const double depth = juce::jlimit (0.0, 12.0, d);
        // Pointer moves that leave the spread practically unchanged skip the rebuild; the hint is
        // still refreshed.
        if (std::abs (depth - u.lastSpread) > 0.005)
        {
            u.spread = depth;
            rebuildUnisonPreview (t);
        }
        setHint (t, "Detune  " + spreadText (u.spread) + " st  |  " + juce::String (u.voices) + " voices (wheel)  |  Ctrl: free cents");
    }

    // Expects draggedPoint to be a valid index, which quickDetuneMouseDrag checks. The first and
    // last points change only in value and keep their time.
    void dragPoint (KeyTarget& t, const PointerEvent& e)
    {
        auto& u = t.keys.unison;
        auto& points = u.depthCurve;
        const int i = u.draggedPoint;
        const auto& rail = u.railRect;
        points[(size_t) i].value = valueAt (rail, e.y);
        const bool inner = i > 0 && i < (int) points.size() - 1;
        if (inner && rail.getWidth() > 0.0f)
        {
            // An inner point keeps 0.005 from its neighbours; when they leave no room the left one wins.
            double time = (double) (e.x - rail.getX()) / rail.getWidth();
            time = std::min (time, points[(size_t) i + 1].time - 0.005);
            time = std::max (time, points[(size_t) i - 1].time + 0.005);
            points[(size_t) i].time = time;
        }
        rebuildUnisonPreview (t);
    }
} // namespace

juce::String quickDetuneStartHint() { return "Pull for spread  |  wheel: voices  |  Ctrl: free cents"; }

juce::String quickDetuneArmedHint()
{
    return "Detune armed  |  drag rail points: depth  |  click rail: add  |  wheel: voices  |  Enter: apply  |  Esc: cancel";
}

// Returns the index of a point within reach, or -1. Where several overlap, last picks the highest
// index and otherwise the lowest is taken.
int quickDetunePointAt (const KeyTarget& t, juce::Point<float> p, bool last)
{
    const auto& positions = t.keys.unison.railPointPositions;
    int found = -1;
    for (int i = 0; i < (int) positions.size(); ++i)
        if (positions[(size_t) i].getDistanceFrom (p) <= kPointReach)
        {
            found = i;
            if (!last)
                break;
        }
    return found;
}

// Begins only from handle 1 or 5, with no preview open, no tool window and a single note: the one
// selected, or the primary note if none is. The note must be in localNotes. Nothing in the state
// is changed until those checks have passed and the preview has opened.
bool startQuickDetune (KeyTarget& t, int handle, const QuickDetuneStart& in)
{
    auto& u = t.keys.unison;
    if (u.active || u.pulling || (handle != 1 && handle != 5) || in.toolWindowOpen)
        return false;
    const auto& sel = t.roll.state.selection;
    if (sel.noteIds.size() > 1)
        return false;
    const int id = sel.noteIds.size() == 1 ? *sel.noteIds.begin() : sel.primaryNoteId;
    if (id < 0 || in.selectionPitchSpan > 1.001)
        return false;
    const auto& notes = t.roll.model.localNotes;
    if (std::none_of (notes.begin(), notes.end(), [id] (const NoteData& n) { return n.id == id; }))
        return false;
    if (!openUnisonPreview (t, id))
        return false;
    u.pulling = true;
    u.pulledFromTop = handle == 1;
    setHint (t, quickDetuneStartHint());
    return true;
}

// The tests run from the smallest targets to the largest, and the first hit takes the press. True
// means the press was used up here.
bool quickDetuneMouseDown (KeyTarget& t, const PointerEvent& e)
{
    auto& u = t.keys.unison;
    if (!u.active)
        return false;
    if (u.pulling)
        return true; // another button during the first pull
    const juce::Point<float> p (e.x, e.y);
    if (u.applyRect.contains (p))
        return applyUnisonPreview (t), true;
    if (u.cancelRect.contains (p))
        return clearUnisonPreview (t), true;
    // Tested before the panel below, which swallows any press inside it. The voice count stays
    // between 2 and 9.
    if (u.minusRect.contains (p) || u.plusRect.contains (p))
    {
        u.voices = u.minusRect.contains (p) ? std::max (u.voices - 1, 2) : std::min (u.voices + 1, 9);
        rebuildUnisonPreview (t);
        return true;
    }
    if (u.panelRect.contains (p))
        return true;

    // Points come before the rail, since a press on a point would otherwise add a second one
    // there.
    if (const int hit = quickDetunePointAt (t, p, false); hit >= 0)
    {
        if (e.right || e.alt)
        {
            // The ends hold the envelope's span: they stay.
            if (hit > 0 && hit < (int) u.depthCurve.size() - 1)
            {
                u.depthCurve.erase (u.depthCurve.begin() + hit);
                // Indices after the erased point have shifted, so the remembered ones are dropped.
                u.hoveredPoint = u.draggedPoint = -1;
                rebuildUnisonPreview (t);
            }
        }
        else
            u.draggedPoint = hit;
        t.roll.repaint();
        return true;
    }

    const auto& rail = u.railRect;
    if (inRailReach (rail, p) && rail.getWidth() > 0.0f)
    {
        PitchPoint point;
        // Kept off 0 and 1, the two edges of the rail.
        point.time = juce::jlimit (0.001, 0.999, (double) (p.x - rail.getX()) / rail.getWidth());
        point.value = valueAt (rail, p.y);
        u.depthCurve.push_back (point);
        sortRail (u.depthCurve);
        // Sorting may have moved the new point, so its index is found again by its time. The same
        // press can then go on dragging it.
        for (int i = 0; i < (int) u.depthCurve.size(); ++i)
            if (std::abs (u.depthCurve[(size_t) i].time - point.time) <= 1e-9)
                u.draggedPoint = i;
        rebuildUnisonPreview (t);
        return true;
    }

    // A press outside everything applies the preview and returns false, the same answer as with no
    // preview open.
    applyUnisonPreview (t);
    return false;
}

bool quickDetuneMouseDrag (KeyTarget& t, const PointerEvent& e)
{
    auto& u = t.keys.unison;
    if (!u.active)
        return false;
    if (u.pulling)
        pull (t, e);
    else if (u.draggedPoint >= 0 && u.draggedPoint < (int) u.depthCurve.size())
        dragPoint (t, e);
    // While the preview is open the drag counts as handled even when no point is held.
    return true;
}

bool quickDetuneMouseUp (KeyTarget& t)
{
    auto& u = t.keys.unison;
    if (!u.active)
        return false;
    if (u.pulling)
    {
        u.pulling = false;
        // Ending a pull with practically no spread cancels. Without Ctrl, distances under a
        // quarter semitone snap to 0 and end here.
        if (u.spread < 0.01)
            return clearUnisonPreview (t), true;
        t.mouse.hint = quickDetuneArmedHint();
    }
    u.draggedPoint = -1;
    t.roll.repaint();
    return true;
}

bool quickDetuneMouseMove (KeyTarget& t, juce::Point<float> p)
{
    auto& u = t.keys.unison;
    // Hovering is left alone during the pull; it matters once the preview is armed.
    if (!u.active || u.pulling)
        return false;
    // Stored even when it is -1, which clears the earlier hover as the pointer leaves a point.
    u.hoveredPoint = quickDetunePointAt (t, p, true);
    const bool over = u.hoveredPoint >= 0 || u.railRect.contains (p) || u.panelRect.contains (p);
    t.roll.component.setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    t.roll.repaint();
    return over;
}

} // namespace quillotone
