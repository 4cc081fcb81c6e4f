// The edits the note menu does itself on the notes it was opened on: duplicates, following, the
// copied pitch, Align Note-On, the clicked note's LFO and chop, the note underneath, opacity and
// output channel. Each is one undo step pushed before its first change and written in one batch;
// an edit that would change nothing pushes none.
#include "pianoroll/menus/NoteEdits.h"

#include "model/ChopNotes.h"
#include "pianoroll/menus/ChopBake.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillotone::edits
{
    namespace
    {
        void finish (MenuTarget& t)
        {
            t.roll.resync();
            t.roll.repaint();
        }

        void status (MenuTarget& t, const juce::String& text, int ms)
        {
            if (t.roll.hooks.statusMessage)
                t.roll.hooks.statusMessage (text, ms);
        }

        // Replaces the selection, with the first id as primary, so the order of the list matters.
        // An empty list leaves nothing selected and the primary at -1.
        void selectIds (MenuTarget& t, const std::vector<int>& ids)
        {
            auto& selection = t.roll.state.selection;
            selection.clear();
            selection.noteIds.insert (ids.begin(), ids.end());
            selection.primaryNoteId = ids.empty() ? -1 : ids.front();
        }
    } // namespace

    // Works on a copy, so the roll's own selection stays as it is. Selection {3, 5} with note 8
    // clicked gives {3, 5, 8}; a negative id adds nothing.
    std::set<int> selectionPlus (MenuTarget& t, int clickedId)
    {
        auto ids = t.selection();
        if (clickedId >= 0)
            ids.insert (clickedId);
        return ids;
    }

    // A click on a note that is already selected keeps the whole selection; a click on another
    // note replaces it.
    void selectOnly (MenuTarget& t, int clickedId)
    {
        if (t.selection().count (clickedId) != 0)
            return;
        selectIds (t, {clickedId});
    }

    // Mode 3 together with followedNoteId means following a note. Chosen on note 15 while 12 is
    // followed, it switches to 15; chosen on 15 again, it turns following off. This is view state,
    // so no undo step is pushed.
    void toggleFollowNote (MenuTarget& t, int clickedId)
    {
        auto& state = t.roll.state;
        if (state.followPlayhead != 3 || state.followedNoteId != clickedId)
        {
            state.followPlayhead = 3;
            state.followedNoteId = clickedId;
        }
        else
        {
            state.followPlayhead = 0;
            state.followedNoteId = -1;
        }
        t.roll.repaint();
    }

    // Unlike selectionPlus, a selection is used as it stands, and the clicked note counts only
    // when nothing is selected. The copies keep their spacing and end up selected in place of
    // their sources.
    bool duplicateTargets (MenuTarget& t, int clickedId, bool linked)
    {
        const std::set<int> targets = t.selection().empty() ? std::set<int> {clickedId} : t.selection();
        std::vector<NoteData> sources;
        double minStart = 1.0e18, maxEnd = -1.0e18;
        for (const auto& n : t.roll.model.localNotes)
            if (targets.count (n.id) != 0)
            {
                sources.push_back (n);
                minStart = std::min (minStart, n.startBeat);
                maxEnd = std::max (maxEnd, n.startBeat + n.lengthBeats);
            }
        // This also catches targets whose span has no length, which would otherwise give copies
        // lying on their sources.
        if (sources.empty() || maxEnd <= minStart)
            return false;
        // Without a ruler range the copies follow directly after the block: notes at 2 to 3 and 4
        // to 6 give an offset of 4, so the copies start at 6 and 8. With an active range starting
        // at 10 the offset is 8, and the earliest copy lands on 10.
        const auto& ruler = t.roll.state.rulerRange;
        if (ruler.active)
            maxEnd = ruler.start;
        const double offset = maxEnd - minStart;
        auto& sequence = t.roll.sequence;
        sequence.pushUndoState();
        std::vector<int> made;
        {
            ModelBatch batch (sequence);
            for (auto copy : sources)
            {
                // The copy still carries its source's id here, so the group is requested for the
                // source and then shared. An unlinked copy drops whatever group it was copied
                // with.
                copy.stackGroup = linked ? sequence.ensureStackGroup (copy.id) : 0;
                copy.startBeat = std::max (0.0, copy.startBeat + offset);
                made.push_back (sequence.insertNote (std::move (copy)));
            }
        }
        selectIds (t, made);
        finish (t);
        return true;
    }

    // Pitch point values are offsets from the note number, so note 60 with a first point of 0.5 is
    // stored as 60.5. An unknown id leaves the earlier copied pitch in place.
    void copyPitchOf (MenuTarget& t, int clickedId)
    {
        if (const auto* n = t.findLocal (clickedId))
            t.menus.pitchClipboard = n->noteNumber + (n->pitchPoints.empty() ? 0.0 : n->pitchPoints.front().value);
    }

    // A note without pitch points is moved to the nearest whole pitch, so 60.5 becomes 61. A note
    // with points keeps its number and has its whole curve flattened onto the pitch: on note 64
    // each point becomes -3.5.
    bool pasteCopiedPitch (MenuTarget& t, int clickedId)
    {
        const double pitch = t.menus.pitchClipboard;
        if (pitch < 0.0)
            return false;
        const auto ids = selectionPlus (t, clickedId);
        auto& sequence = t.roll.sequence;
        const auto notes = sequence.getNotes();
        bool pushed = false;
        {
            ModelBatch batch (sequence);
            for (int id : ids)
            {
                const auto n = std::find_if (notes.begin(), notes.end(), [id] (const NoteData& d) { return d.id == id; });
                if (n == notes.end())
                    continue;
                // The exchange lets the undo step through once, before the first change. If none
                // of the ids is in the sequence, nothing is pushed and the result is false.
                if (!std::exchange (pushed, true))
                    sequence.pushUndoState();
                if (n->pitchPoints.empty())
                    sequence.moveNote (id, juce::jlimit (0, 127, (int) std::round (pitch)), n->startBeat);
                else
                    for (int i = 0; i < (int) n->pitchPoints.size(); ++i)
                        sequence.setPitchPointValue (id, i, pitch - n->noteNumber);
            }
        }
        if (pushed)
            finish (t);
        return pushed;
    }

    bool alignNoteOn (MenuTarget& t, int clickedId)
    {
        const auto ids = selectionPlus (t, clickedId);
        auto& sequence = t.roll.sequence;
        // Asked before anything is pushed, so that notes with nothing to rebase leave no empty
        // undo step. One note with a non-zero step is enough to go on, and the rebase is then
        // called for each id.
        const bool any = std::any_of (ids.begin(), ids.end(), [&t] (int id)
        {
            const auto* n = t.findLocal (id);
            return n != nullptr && curveStartRebaseSteps (*n) != 0;
        });
        if (!any)
            return false;
        sequence.pushUndoState();
        {
            ModelBatch batch (sequence);
            for (int id : ids)
                sequence.rebasePitchOnCurveStart (id);
        }
        finish (t);
        return true;
    }

    bool bakeOrDeleteLfo (MenuTarget& t, int clickedId, int lfoIndex, bool bake)
    {
        // The resync comes before the lookup, so that the index is checked against the note's
        // current LFO list and not one from before an earlier edit.
        t.roll.resync();
        const auto* n = t.findLocal (clickedId);
        if (n == nullptr || lfoIndex < 0 || lfoIndex >= (int) n->pitchLfos.size())
            return false;
        auto& sequence = t.roll.sequence;
        sequence.pushUndoState();
        if (bake)
            sequence.bakePitchLfo (clickedId, lfoIndex);
        else
            sequence.removePitchLfo (clickedId, lfoIndex);
        finish (t);
        return true;
    }

    // Finds the pitch points an LFO spans, as indices into the note's points. Returns {-1, -1}
    // when the note or LFO does not exist or the note has no points.
    std::pair<int, int> lfoAnchors (MenuTarget& t, int clickedId, int lfoIndex)
    {
        t.roll.resync();
        const auto* n = t.findLocal (clickedId);
        if (n == nullptr || lfoIndex < 0 || lfoIndex >= (int) n->pitchLfos.size() || n->pitchPoints.empty())
            return {-1, -1};
        const auto& lfo = n->pitchLfos[(size_t) lfoIndex];
        const auto& points = n->pitchPoints;
        // Each end falls back on its own to the end of the curve when no point matches. With
        // points at 0, 0.25, 0.5 and 1, an LFO from 0.25 to 0.5 gives {1, 2}; one from 0.3 to 0.5
        // gives {0, 2}.
        int first = 0, last = (int) points.size() - 1;
        for (int i = 0; i < (int) points.size(); ++i)
        {
            // Times are compared with a tolerance because exact equality is unreliable for
            // floating-point values. If several points lie this close, the last one wins.
            if (std::abs (points[(size_t) i].time - lfo.startTime) < 0.005)
                first = i;
            if (std::abs (points[(size_t) i].time - lfo.endTime) < 0.005)
                last = i;
        }
        return {first, last};
    }

    bool bakeChopFromMenu (MenuTarget& t, int clickedId)
    {
        const auto* n = t.findLocal (clickedId);
        if (n == nullptr || !n->chopOn)
            return false;
        auto& sequence = t.roll.sequence;
        sequence.pushUndoState();
        std::set<int> made;
        {
            // Baking and thinning share the batch, so no snapshot is published with the slices
            // still unthinned. The set is declared outside because the selection needs it
            // afterwards.
            ModelBatch batch (sequence);
            made = bakeChop (sequence, clickedId);
            menus::thinBakedSlices (sequence, made);
        }
        // The set is ordered, so the slice with the lowest id becomes the primary note.
        selectIds (t, {made.begin(), made.end()});
        finish (t);
        return true;
    }

    bool deleteChopOf (MenuTarget& t, int clickedId)
    {
        const auto* n = t.findLocal (clickedId);
        if (n == nullptr || !n->chopOn)
            return false;
        t.roll.sequence.pushUndoState();
        t.roll.sequence.clearChop (clickedId);
        finish (t);
        return true;
    }

    // Changes only the selection, so there is no undo step and no resync. An id that no longer
    // names a note leaves the selection alone.
    void selectUnderneath (MenuTarget& t, int underneathId)
    {
        if (underneathId < 0 || t.findLocal (underneathId) == nullptr)
            return;
        selectIds (t, {underneathId});
        status (t, "Selected the note underneath (it draws on top while selected)", 4000);
        t.roll.repaint();
    }

    namespace
    {
        // One undo step before the first listed note that exists, then fn on each, in one batch.
        template <typename Fn>
        bool editEach (MenuTarget& t, const std::set<int>& ids, Fn&& fn)
        {
            auto& sequence = t.roll.sequence;
            bool pushed = false;
            {
                ModelBatch batch (sequence);
                for (int id : ids)
                {
                    // Ids of notes that are gone are skipped before the undo step, so a stale set
                    // alone pushes nothing.
                    if (t.findLocal (id) == nullptr)
                        continue;
                    if (!std::exchange (pushed, true))
                        sequence.pushUndoState();
                    fn (sequence, id);
                }
            }
            if (pushed)
                finish (t);
            // True means at least one id named a note, not that its value differed from before.
            return pushed;
        }
    } // namespace

    bool setOpacity (MenuTarget& t, const std::set<int>& ids, float opacity)
    {
        // Limited once, before the edits: 1.3 is stored as 1.
        const float value = juce::jlimit (0.0f, 1.0f, opacity);
        return editEach (t, ids, [value] (NoteSequence& s, int id) { s.editNote (id, [value] (NoteData& n) { n.opacity = value; }); });
    }

    bool setOutputChannel (MenuTarget& t, const std::set<int>& ids, int channel)
    {
        const bool changed = editEach (t, ids, [channel] (NoteSequence& s, int id) { s.setOutputChannel (id, channel); });
        if (!changed)
            return false;
        // Remembered only when a note took the channel, so a failed call keeps the last choice.
        t.menus.lastOutputChannel = channel;
        // The hint is for a numbered channel while multi-channel output is off; channel 0 is Auto
        // and needs none. The edit has already been made either way.
        if (channel > 0 && t.roll.processor != nullptr && !t.roll.processor->isMultiChannelOutput())
            status (t, "Channel " + juce::String (channel) + " set  -  it plays once Multi-channel is on (click the MPE pill in the header)", 5000);
        return true;
    }
} // namespace quillotone::edits
