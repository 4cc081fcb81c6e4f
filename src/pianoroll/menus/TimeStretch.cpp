/*
 * Rescales the selected notes in time by the ratio of two tempos, around the earliest selected
 * start, and can carry the shown CC lane's points along. A small modal window collects the two
 * tempos and hands them to the stretch when confirmed. The stretch checks its input, copies the
 * notes and collects the affected point times before it edits, because both are worked out from
 * the old positions. Notes and points share one undo step, and the roll is resynced at the end.
 */
#include "pianoroll/menus/NoteEdits.h"
#include "model/LfoRebuild.h"

#include "model/NoteSequence.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/menus/NoteMenu.h"
#include "settings/SafeFiles.h"

#include <algorithm>

namespace quillotone::edits
{
    bool stretchSelectionByTempo (MenuTarget& t, double source, double target)
    {
        // Written as a negation so that NaN is refused too.
        if (!(source >= 10.0 && source <= 999.0 && target >= 10.0 && target <= 999.0))
            return false;
        const auto& ids = t.selection();
        if (ids.empty())
            return false;
        // From 90 to 120 the factor is 0.75: with the earliest start at beat 4, a note at beat 8
        // of length 2 moves to beat 7 with length 1.5.
        const double factor = source / target;
        if (!(factor > 0.0))
            return false;
        auto& sequence = t.roll.sequence;
        // Copies, so every new position is computed from the old one while the sequence's own
        // notes change.
        std::vector<NoteData> kept;
        for (const auto& n : sequence.getNotes())
            if (ids.count (n.id) != 0)
                kept.push_back (n);
        if (kept.empty())
            return false;
        double t0 = kept.front().startBeat;
        for (const auto& n : kept)
            t0 = std::min (t0, n.startBeat);

        sequence.pushUndoState();
        const auto& lanes = t.keys.lanes;
        const int laneId = lanes.showsCCLane() ? lanes.shownCCLane : -1;
        // Gathered while the notes are still at their old places, since their old spans decide
        // which points follow. Overlapping notes can list the same time more than once.
        std::vector<double> pointTimes;
        if (t.menus.ccPointsFollowNotes && laneId >= 0)
            for (const auto& n : kept)
                for (const auto& ref : sequence.findCCPointsInRange (laneId, n.startBeat, n.endBeat()))
                    pointTimes.push_back (ref.time);
        {
            ModelBatch batch (sequence);
            for (const auto& n : kept)
                sequence.editNote (n.id, [&] (NoteData& d)
                {
                    d.startBeat = (n.startBeat - t0) * factor + t0;
                    // The model's shortest note, as every other edit keeps it.
                    d.lengthBeats = std::max (n.lengthBeats * factor, NoteData::kMinLengthBeats);
                });
        }
        if (!pointTimes.empty())
            sequence.editCCLane (laneId, [&] (CCAutomationLane& lane)
            {
                std::vector<bool> moved (lane.points.size(), false);
                for (double time : pointTimes)
                    for (size_t i = 0; i < lane.points.size(); ++i)
                        if (!moved[i] && std::abs (lane.points[i].time - time) <= 1e-9)
                        {
                            lane.points[i].time = std::max ((time - t0) * factor + t0, 0.0);
                            moved[i] = true;
                            break;
                        }
                // Moved points can pass points that stayed, so time order is restored before the
                // LFOs are rebuilt. Points at equal times keep their order.
                std::stable_sort (lane.points.begin(), lane.points.end(), [] (const auto& a, const auto& b) { return a.time < b.time; });
                rebuildCcLaneLfos (lane);
            });
        t.roll.resync();
        t.roll.model.resyncCCLanes (sequence);
        t.roll.repaint();
        return true;
    }

    void openTimeStretchWindow (MenuTarget& t)
    {
        auto* window = new juce::AlertWindow ("Time-Stretch Selection",
                                              "Match a take recorded at another tempo to this timeline. Stretches from the selection's start; factor = source / target.",
                                              juce::MessageBoxIconType::NoIcon, &t.roll.component);
        window->addTextEditor ("src", "120", "Selection's source BPM:");
        window->addTextEditor ("dst", "120", "Target BPM (this project):");
        window->addButton ("Stretch", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // The window outlives this call, so the roll may be gone by the time it is answered.
        juce::Component::SafePointer<juce::Component> roll (&t.roll.component);
        window->enterModalState (true, juce::ModalCallbackFunction::create ([window, roll] (int result)
                                 {
                                     if (result != 1 || roll == nullptr)
                                         return;
                                     auto* editor = dynamic_cast<PianoRollEditor*> (roll.getComponent());
                                     if (editor == nullptr)
                                         return;
                                     // The target is built afresh on confirmation, so the stretch
                                     // uses the selection and lane of that moment. The caller's t
                                     // is not captured, as it may no longer exist.
                                     auto target = menus::menuTargetOf (*editor);
                                     // The result is ignored: a tempo outside 10 to 999 closes the
                                     // window and changes nothing. The window deletes itself only
                                     // after this callback, so its fields can still be read.
                                     stretchSelectionByTempo (target, safefiles::decimalOf (window->getTextEditorContents ("src")),
                                                              safefiles::decimalOf (window->getTextEditorContents ("dst")));
                                 }),
                                 true);
    }
} // namespace quillotone::edits
