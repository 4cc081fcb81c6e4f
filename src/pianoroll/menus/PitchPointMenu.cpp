// The pitch-point menu and what its items do.
#include "pianoroll/menus/PitchPointMenu.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/mouse/Gestures.h"
#include "pianoroll/mouse/RollMouse.h"

#include <algorithm>
#include <map>

namespace quillotone::menus
{
namespace
{
    using E = MenuEntry;
    using Key = std::pair<int, int>;

#if JUCE_MAC
    constexpr const char* commandKey = "Cmd";
#else
    constexpr const char* commandKey = "Ctrl";
#endif

    // The points the delete and smoothing items act on: the whole selection in a group (or when
    // asked), else the clicked point alone.
    std::vector<Key> keysOf (const PitchPointMenu& m, bool wholeSelection)
    {
        if (wholeSelection)
            return { m.selection.begin(), m.selection.end() };
        return { { m.noteId, m.pointIndex } };
    }

    // A point's value as the curve plays it: an automatic end point takes the curve's value there.
    double playedValue (const std::vector<PitchPoint>& pts, int i)
    {
        const auto& p = pts[(size_t) i];
        return p.autoEndPoint ? evaluatePitchPoints (pts, p.time) : p.value;
    }

    // Deletes under one undo step. After a note loses its last point, the note is shortened to the
    // point that is now last, so deleting here can change a note's length as well as its curve.
    void deletePoints (MenuTarget& t, const PitchPointMenu& m, bool wholeSelection)
    {
        // `keysOf` returns a copy, so sorting it leaves the captured selection as it was. Selected
        // points 2 and 5 of one note go as 5, then 2.
        auto keys = keysOf (m, wholeSelection);
        // By note, highest index first: a deletion never shifts an index still to come.
        std::sort (keys.begin(), keys.end(), [] (const Key& a, const Key& b) { return a.first != b.first ? a.first < b.first : a.second > b.second; });
        auto& sequence = t.roll.sequence;
        sequence.pushUndoState();
        for (const auto& [id, index] : keys)
        {
            // The index test and the `last` test below read the roll's local notes, which must
            // already show the deletions of the earlier rounds.
            t.roll.resync();
            const auto* local = t.findLocal (id);
            if (local == nullptr || index < 0 || index >= (int) local->pitchPoints.size())
                continue;
            // When a selected tail goes highest index first, each of its points is the last one at
            // its turn, so the shortening below runs for each.
            const bool last = index == (int) local->pitchPoints.size() - 1;
            sequence.deletePitchPoint (id, index);
            // Point times are fractions of the note's length: a 4-beat note whose new last point
            // is at 0.75 becomes 3 beats. The floor of 0.125 beats keeps a note alive when its
            // only remaining point is at time 0.
            if (!last)
                continue;
            // The note now ends at its new last point.
            if (const auto after = sequence.findNote (id); after && !after->pitchPoints.empty())
                sequence.setNoteLength (id, std::max (after->lengthBeats * after->pitchPoints.back().time, 0.125));
        }
        // The selected indices named points of the old curves and may now name others or none.
        t.mouse.selectedPoints.clear();
        t.mouse.selectedSegments.clear();
        t.roll.resync();
        t.roll.repaint();
    }

    // Gives each point handles along the line between its neighbours, or takes the handles away.
    // The clicked point alone decides which, for a whole group, matching the label the item was
    // given.
    void smoothPoints (MenuTarget& t, const PitchPointMenu& m)
    {
        const auto keys = keysOf (m, m.group);
        auto& sequence = t.roll.sequence;
        // Every computation reads the curves as they were, so smoothing several points does not feed on itself.
        std::map<int, std::vector<PitchPoint>> before;
        for (const auto& [id, index] : keys)
            if (before.count (id) == 0)
                if (const auto n = sequence.findNote (id))
                    before[id] = n->pitchPoints;
        sequence.pushUndoState();
        std::set<int> touched;
        for (const auto& [id, index] : keys)
        {
            // A note gone since the menu opened has no entry here, and an index past the kept
            // curve is skipped, so `playedValue` gets indices in range.
            const auto it = before.find (id);
            if (it == before.end() || index < 0 || index >= (int) it->second.size())
                continue;
            touched.insert (id);
            if (m.clickedHasHandles)
            {
                sequence.setPitchPointHandles (id, index, 0.0, 0.0, 0.0, 0.0);
                sequence.setPitchPointBroken (id, index, false);
                continue;
            }
            const auto& pts = it->second;
            const int last = (int) pts.size() - 1;
            // At either end of the curve the missing neighbour is the point itself. That makes the
            // time difference on that side zero, and with it the handle there.
            const int prev = std::max (0, index - 1), next = std::min (last, index + 1);
            const double t0 = pts[(size_t) prev].time, t1 = pts[(size_t) index].time, t2 = pts[(size_t) next].time;
            const double vp = playedValue (pts, prev), v = playedValue (pts, index), vn = playedValue (pts, next);
            const bool inner = prev != index && next != index;
            // Only a point between a lower and a higher neighbour gets a slope. A peak, a valley,
            // a plateau or an end point gets a flat tangent, which keeps the curve from swinging
            // past it. The time test avoids dividing by zero when the neighbours coincide.
            const double slope = inner && (v - vp) * (vn - v) > 0.0 && t2 - t0 > 1e-9 ? (vn - vp) / (t2 - t0) : 0.0;
            // The slope was worked out from the played value, so an automatic end point has that
            // value written before its handles are.
            if (pts[(size_t) index].autoEndPoint)
                sequence.setPitchPointValue (id, index, v);
            sequence.setPitchPointBroken (id, index, false);
            // A handle reaches a third of the way to its neighbour. Points at times 0.1, 0.4, 0.7
            // with values 0, 1, 3 give slope 3 / 0.6 = 5, so the handles are (-0.1, -0.5) and
            // (0.1, 0.5).
            const double inX = -(t1 - t0) / 3.0, outX = (t2 - t1) / 3.0;
            sequence.setPitchPointHandles (id, index, inX, inX * slope, outX, outX * slope);
        }
        // The LFO points are rebuilt from the smoothed curves, once per note however many of its
        // points changed; the second resync then picks up the rebuilt ones.
        t.roll.resync();
        for (int id : touched)
            rebuildNoteLfoPoints (t.roll, id);
        t.roll.resync();
        t.roll.repaint();
    }
} // namespace

// Ids are handed out in the order items are added, so the same item can have different ids from
// one opening to the next: Set Pitch is 2, or 3 when the item for the selected points precedes it.
// Results must be compared with the fields of the menu that was shown.
PitchPointMenu buildPitchPointMenu (MenuTarget& t, int noteId, int pointIndex)
{
    PitchPointMenu m;
    m.noteId = noteId;
    m.pointIndex = pointIndex;
    m.selection = t.mouse.selectedPoints;
    const Key clicked { noteId, pointIndex };
    const bool inSelection = m.selection.count (clicked) != 0;
    const bool boxed = !m.selection.empty() && m.selection == t.mouse.gestures.pointsFromBox;
    const bool pointTool = t.roll.state.currentTool == 1;
    // Being in a selection of two or more is not enough: the selection must also be exactly what
    // the box gesture picked, or the point tool must be active with no segment selected. Otherwise
    // Delete means the clicked point, and the selection gets a separate item.
    m.group = m.selection.size() >= 2 && inSelection && (boxed || (pointTool && t.mouse.selectedSegments.empty()));
    if (const auto* n = t.findLocal (noteId); n != nullptr && pointIndex >= 0 && pointIndex < (int) n->pitchPoints.size())
        m.clickedHasHandles = n->pitchPoints[(size_t) pointIndex].hasHandles();

    const int count = (int) m.selection.size();
    auto& e = m.entries;
    e.push_back (E::item (m.deleteId, m.group ? "Delete " + juce::String (count) + " Points" : juce::String ("Delete Point")));
    int next = 2;
    if (!m.group && count >= 2 && inSelection)
    {
        m.deleteSelectionId = next++;
        e.push_back (E::item (m.deleteSelectionId, "Delete the " + juce::String (count) + " selected points"));
    }
    e.push_back (E::sep());
    m.setPitchId = next++;
    e.push_back (E::item (m.setPitchId, "Set Pitch..."));
    m.adjustTimingId = next++;
    e.push_back (E::item (m.adjustTimingId, juce::String ("Adjust Timing...  (") + commandKey + "+Shift+T)"));
    m.copyId = next++;
    e.push_back (E::item (m.copyId, "Copy Pitch"));
    m.pasteId = next++;
    e.push_back (E::item (m.pasteId, "Paste Pitch", t.menus.pitchClipboard >= 0.0));
    m.tuneId = next++;
    e.push_back (E::item (m.tuneId, "Tune Points..."));
    m.smoothId = next++;
    e.push_back (E::item (m.smoothId, m.clickedHasHandles ? "Remove Smoothing" : "Smooth"));

    // An LFO over the selected points when they all lie on one note: over their first run, else
    // from the lowest to the highest index.
    const bool oneNote = count >= 2 && std::all_of (m.selection.begin(), m.selection.end(), [&] (const Key& k) { return k.first == m.selection.begin()->first; });
    if (oneNote && m.selection.begin()->first >= 0)
    {
        m.lfoNoteId = m.selection.begin()->first;
        // Without neighbouring indices the lowest and highest stand: 1, 4, 7 gives 1 and 7.
        int low = 99999, high = -1;
        for (const auto& k : m.selection)
        {
            low = std::min (low, k.second);
            high = std::max (high, k.second);
        }
        m.lfoFirst = low;
        m.lfoLast = high;
        // The first run of two or more consecutive indices, when there is one: (its first, one past its last).
        for (const auto& k : m.selection)
            if (m.selection.count ({ m.lfoNoteId, k.second + 1 }) != 0)
            {
                // With 1, 3, 4, 5 selected, 1 has no successor, so the run starts at 3 and `end`
                // walks on to 5; `lfoFirst` is 3 and `lfoLast` is 6.
                int end = k.second + 1;
                while (m.selection.count ({ m.lfoNoteId, end + 1 }) != 0)
                    ++end;
                m.lfoFirst = k.second;
                m.lfoLast = end + 1;
                break;
            }
        m.addLfoId = next++;
        e.push_back (E::item (m.addLfoId, "Add LFO...")); // the LFO Generator is in the roll
    }
    return m;
}

void handlePitchPointMenuResult (MenuTarget& t, const PitchPointMenu& m, int id)
{
    // An item that was not shown has id 0, so a result of 0 must stop here or it would match
    // `deleteSelectionId`.
    if (id <= 0)
        return;
    auto& sequence = t.roll.sequence;
    if (id == m.deleteId || id == m.deleteSelectionId)
        return deletePoints (t, m, m.group || id == m.deleteSelectionId);
    if (id == m.smoothId)
        return smoothPoints (t, m);
    if (id == m.copyId)
    {
        if (m.selection.empty())
            return;
        // The set is ordered by note id, then index, so this is its lowest entry. The clipboard
        // holds an absolute pitch: note 60 with a point value of 0.5 stores 60.5.
        const auto [noteId, index] = *m.selection.begin();
        if (const auto* n = t.findLocal (noteId); n != nullptr && index >= 0 && index < (int) n->pitchPoints.size())
            t.menus.pitchClipboard = n->noteNumber + n->pitchPoints[(size_t) index].value;
        return;
    }
    if (id == m.pasteId)
    {
        // A negative clipboard means nothing was copied, the same test the Paste item was built
        // with.
        if (t.menus.pitchClipboard < 0.0)
            return;
        sequence.pushUndoState();
        // Each point keeps its time and gets the pitch relative to its own note: 64.5 pasted on
        // note 60 writes 4.5, on note 62 it writes 2.5.
        for (const auto& [noteId, index] : m.selection)
            if (const auto n = sequence.findNote (noteId); n && index >= 0 && index < (int) n->pitchPoints.size())
                sequence.movePitchPoint (noteId, index, n->pitchPoints[(size_t) index].time, t.menus.pitchClipboard - n->noteNumber);
        t.roll.resync();
        t.roll.repaint();
        return;
    }
    if (id == m.adjustTimingId)
    {
        // The entry point is given no points, so the clicked one is put into the live selection
        // when that is empty.
        if (t.mouse.selectedPoints.empty() && t.mouse.selectedSegments.empty())
            t.mouse.selectedPoints.insert ({ m.noteId, m.pointIndex });
        return t.runEntryPoint ("Adjust Timing");
    }
    // With nothing selected (a held press in the quick-delete mode selects nothing) the clicked
    // point is what Set Pitch and Tune Points act on.
    const auto points = m.selection.empty() ? std::set<Key> { { m.noteId, m.pointIndex } } : m.selection;
    if (id == m.setPitchId)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&t.roll.component))
            roll->openSetPitchPanel (points, {});
        return;
    }
    if (id == m.tuneId)
    {
        if (t.mouse.selectedPoints.empty() && t.mouse.selectedSegments.empty())
            t.mouse.selectedPoints = points;
        return t.runEntryPoint ("Tune Points");
    }
    if (id == m.addLfoId)
    {
        t.mouse.selectedPoints = m.selection; // the LFO dialog's opener reads the points it spans
        return t.runEntryPoint ("Add LFO");
    }
}

void showPitchPointMenu (MenuTarget& t, int noteId, int pointIndex)
{
    auto menu = buildPitchPointMenu (t, noteId, pointIndex);
    // The callback holds its own copy of the menu, so the captured ids and selection outlive this
    // call.
    auto entries = menu.entries;
    present (t, entries, [menu] (MenuTarget& target, int id) { handlePitchPointMenuResult (target, menu, id); });
}
} // namespace quillotone::menus
