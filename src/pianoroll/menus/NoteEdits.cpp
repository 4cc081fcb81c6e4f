/*
 * Carries out the note menu's edits on the selection and plays the pop animation for deleted
 * notes. An edit first checks that it has something to do, then pushes one undo step, changes the
 * sequence inside a ModelBatch, and finally resyncs and repaints the roll. The batch's scope
 * closes before the resync, so the roll picks up the finished change. Pops are captured before the
 * notes go, then driven by a timer held in the menus' state. Setting a pitch goes through a prompt
 * whose answer comes later.
 */
#include "pianoroll/menus/NoteEdits.h"

#include "model/CurveEvaluation.h"
#include "model/NoteSequence.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/menus/NoteSolo.h"
#include "pianoroll/menus/PitchText.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/paint/PointMarkers.h"
#include "pianoroll/paint/RollPaint.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone::edits
{
    namespace
    {
        // A JUCE timer that runs a stored function. step must be set before the timer starts,
        // since calling an empty std::function throws.
        struct PopTimer final : juce::Timer
        {
            std::function<void()> step;
            void timerCallback() override { step(); }
        };

        // Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where floor
        // (v + 0.5) alone would give -2.
        double roundHalfAway (double v) { return v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5); }

        // Points are selected by note id and index, so the selection has to go when its notes are
        // removed; -1 stands for none.
        void clearPointSelection (MenuTarget& t)
        {
            t.mouse.selectedPoints.clear();
            t.mouse.selectedSegments.clear();
            t.roll.state.selectedPointNote = -1;
            t.roll.state.selectedPointIndex = -1;
        }

        // The pointers lead into the roll's local note list and are valid just until that list
        // changes, so use them before a resync.
        std::vector<const NoteData*> selectedLocal (MenuTarget& t)
        {
            std::vector<const NoteData*> out;
            for (const auto& n : t.roll.model.localNotes)
                if (t.selection().count (n.id) != 0)
                    out.push_back (&n);
            return out;
        }

        int pitchDivisions (const MenuTarget& t) { return t.roll.view.isEdoMode() ? t.roll.view.edoDivisions : 12; }
    } // namespace

    void showConfirmDialog (MenuTarget& t, const ConfirmRequest& request)
    {
        // A hook takes the whole request and no window is opened.
        if (t.menus.confirmDialog)
        {
            t.menus.confirmDialog (request);
            return;
        }
        // Not freed here: the last argument of enterModalState makes JUCE delete the window once
        // it is dismissed. The callback runs before that, so it can still read the text field.
        auto* window = new juce::AlertWindow (request.title, request.message, juce::MessageBoxIconType::NoIcon, &t.roll.component);
        window->addTextEditor ("field", request.initialText, request.fieldLabel);
        window->addButton (request.confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        juce::Component::SafePointer<juce::Component> roll (&t.roll.component);
        // Copied because the request is a reference to the caller's object, which may be gone when
        // the button is pressed.
        auto onConfirm = request.onConfirm;
        window->enterModalState (true, juce::ModalCallbackFunction::create ([window, roll, onConfirm] (int result)
                                 {
                                     const auto text = window->getTextEditorContents ("field");
                                     // 1 is the confirm button or Return, 0 is Cancel or Escape.
                                     // The roll must still exist, as onConfirm may hold a plain
                                     // pointer to it.
                                     if (result == 1 && roll != nullptr && onConfirm)
                                         onConfirm (text);
                                 }),
                                 true);
    }

    // ---- Pops ----

    void startDeleteFxForIds (MenuTarget& t, const std::set<int>& ids)
    {
        // Paints the notes into images and starts the animation. The notes must still be in the
        // local list, so call this before removing them.
        auto& settings = AppSettings::instance();
        const auto style = currentNotePaintStyle (t.roll.state, readRollSettings().uiScale);
        NotePainter painter { t.roll.view, t.roll.state, style };
        const auto& selection = t.roll.state.selection;
        PopCapture capture { t.roll.view };
        capture.componentWidth = t.roll.component.getWidth();
        capture.componentHeight = t.roll.component.getHeight();
        capture.nowMs = (double) t.roll.hooks.clocks.millisecondCounter();
        capture.deviceScale = (float) juce::Component::getApproximateScaleFactorForComponent (&t.roll.component);
        capture.deleteAnimation = settings.deleteAnimation;
        capture.showing = t.menus.isShowing ? t.menus.isShowing() : t.roll.component.isShowing();
        capture.soloActive = solo::isSoloActive (t);
        const bool pointsHidden = t.roll.state.pointsHidden;
        const auto metrics = getNotePaintMetrics (t.roll.view);
        // Draws a note with its pitch points, which are left out when the roll hides them. It
        // refers to locals of this function, so the capture must not outlive the call.
        capture.paintNote = [&painter, &t, &style, &metrics, pointsHidden] (juce::Graphics& g, const NoteData& n, bool selected)
        {
            painter.renderNote (g, n, selected);
            if (!pointsHidden)
            {
                g.setFont (juce::Font (9.0f));
                drawNotePitchPoints (g, t.roll.view, t.roll.state, style, n, metrics, false, true, nullptr);
            }
        };
        capture.isSelected = [&selection] (int id) { return selection.isSelected (id); };
        const std::vector<int> list (ids.begin(), ids.end());
        // With nothing captured there is nothing to animate, and no timer is made or started.
        if (snapshotNotesImage (t.menus.pops, capture, t.roll.model.localNotes, list) == 0)
            return;
        if (t.menus.popTimer == nullptr)
        {
            auto timer = std::make_unique<PopTimer>();
            auto& menus = t.menus;
            auto& view = t.roll.view;
            auto& component = t.roll.component;
            auto& clocks = t.roll.hooks.clocks;
            // The timer outlives this call, so it refers to the roll's own parts and not to t,
            // which may be a short-lived local as in the pitch prompt's callback.
            timer->step = [&menus, &view, &component, &clocks]
            {
                // Repaints just the areas the pops report. When the tick says that none are left,
                // the timer stops itself; the next deletion starts it again.
                if (!tickNotePops (menus.pops, view, (double) clocks.millisecondCounter(), [&component] (juce::Rectangle<int> r) { component.repaint (r); }))
                    menus.popTimer->stopTimer();
            };
            t.menus.popTimer = std::move (timer);
        }
        // startTimer on a running timer would restart its interval, so quick deletions in a row
        // could hold back the next tick.
        if (!t.menus.popTimer->isTimerRunning())
            t.menus.popTimer->startTimer (NotePops::timerMs);
        t.roll.repaint();
    }

    void startDeleteFxForNote (MenuTarget& t, int id) { startDeleteFxForIds (t, {id}); }

    // Advances the animation by one step without waiting for the timer. Before the first pop there
    // is no timer and nothing happens.
    void tickPops (MenuTarget& t)
    {
        if (auto* timer = dynamic_cast<PopTimer*> (t.menus.popTimer.get()))
            timer->step();
    }

    bool popTimerRunning (const MenuTarget& t) { return t.menus.popTimer != nullptr && t.menus.popTimer->isTimerRunning(); }

    // ---- Edits ----

    void deleteSelectedNotes (MenuTarget& t)
    {
        // A copy, because the selection is cleared below while the ids are still the list of what
        // to delete.
        const auto ids = t.selection();
        if (ids.empty())
            return;
        auto& sequence = t.roll.sequence;
        sequence.pushUndoState();
        // Has to come before the removal, as the images are painted from the notes themselves.
        startDeleteFxForIds (t, ids);
        {
            ModelBatch batch (sequence);
            for (int id : ids)
                sequence.removeNote (id);
        }
        t.roll.state.selection.clear();
        clearPointSelection (t);
        t.roll.resync();
        t.roll.repaint();
    }

    void toggleGhostSelection (MenuTarget& t)
    {
        const auto notes = selectedLocal (t);
        if (notes.empty())
            return;
        // A mixed selection becomes uniform: if one of three notes is ghosted, the first press
        // un-ghosts all three and the next ghosts them all.
        const bool anyGhosted = std::any_of (notes.begin(), notes.end(), [] (const NoteData* n) { return n->ghosted; });
        auto& sequence = t.roll.sequence;
        sequence.pushUndoState();
        {
            ModelBatch batch (sequence);
            for (int id : t.selection())
                sequence.setGhosted (id, !anyGhosted);
        }
        t.roll.resync();
        t.roll.repaint();
    }

    void resetColours (MenuTarget& t)
    {
        if (t.selection().empty())
            return;
        auto& sequence = t.roll.sequence;
        sequence.pushUndoState();
        {
            ModelBatch batch (sequence);
            for (int id : t.selection())
                sequence.clearNoteColours (id);
        }
        t.roll.resync();
        t.roll.repaint();
    }

    // Replaces each selected note that has pitch points by a row of plain notes, one for each
    // stretch of constant rounded pitch. Selected notes without points are not altered, but they
    // drop out of the selection, which ends up holding just the new pieces.
    void convertToStandardMidi (MenuTarget& t)
    {
        auto& sequence = t.roll.sequence;
        std::vector<NoteData> kept;
        // Copies are kept because the loop below removes each original before its curve has been
        // sampled.
        for (const auto& n : sequence.getNotes())
            if (t.selection().count (n.id) != 0 && !n.pitchPoints.empty())
                kept.push_back (n);
        if (kept.empty())
            return;
        sequence.pushUndoState();
        t.roll.state.selection.clear();
        clearPointSelection (t);
        std::vector<int> inserted;
        {
            ModelBatch batch (sequence);
            for (const auto& n : kept)
            {
                sequence.removeNote (n.id);
                // At least 1, since a MIDI note-on with velocity 0 means note-off.
                const int velocity = juce::jlimit (1, 127, n.velocity);
                const double end = n.endBeat();
                // The bend is added to the note number and rounded to a key: 60 with an offset of
                // 1.5 gives 61.5 and so 62.
                auto pitchAt = [&n] (double beat)
                { return juce::jlimit (0, 127, (int) roundHalfAway (n.noteNumber + n.pitchOffsetAt (beat))); };
                std::vector<std::pair<double, int>> samples;
                for (int k = 0;; ++k)
                {
                    // Twenty samples per beat. Each position is computed from the start and not
                    // from the previous sample, so rounding errors do not add up.
                    const double at = n.startBeat + 0.05 * k;
                    if (at >= end)
                        break;
                    samples.push_back ({at, pitchAt (at)});
                }
                // The last sample closes the final run at the note's own end.
                samples.push_back ({end, pitchAt (end - 0.001)});
                // A run needs a start and an end sample.
                if (samples.size() < 2)
                    continue;
                // Collects samples of equal pitch into runs. A note from beat 0 to 0.2 with
                // pitches 60, 60, 61, 61 and a closing 61 gives note 60 from 0 to 0.1, then note
                // 61 from 0.1 to 0.2.
                size_t runStart = 0;
                for (size_t i = 1; i < samples.size(); ++i)
                {
                    // The closing sample ends the open run even when its pitch is the same;
                    // without this the last stretch would get no note.
                    const bool last = i + 1 == samples.size();
                    if (samples[i].second == samples[runStart].second && !last)
                        continue;
                    const double length = samples[i].first - samples[runStart].first;
                    // Slivers of a hundredth of a beat or less are dropped, such as a pitch change
                    // right before the note's end.
                    if (length > 0.01)
                    {
                        NoteData piece;
                        piece.noteNumber = samples[runStart].second;
                        piece.startBeat = samples[runStart].first;
                        piece.lengthBeats = length;
                        piece.velocity = velocity;
                        piece.customColours = n.customColours;
                        piece.colourA = n.colourA;
                        piece.colourB = n.colourB;
                        piece.outputChannel = n.outputChannel;
                        piece.colourStops = n.colourStops;
                        inserted.push_back (sequence.insertNote (std::move (piece)));
                    }
                    runStart = i;
                }
            }
        }
        // The old selection was cleared above, so this selects the pieces; the first one becomes
        // the primary note, or -1 if there is none.
        for (int id : inserted)
            t.selection().insert (id);
        t.roll.state.selection.primaryNoteId = inserted.empty() ? -1 : inserted.front();
        t.roll.resync();
        t.roll.repaint();
    }

    // Returns false, with no undo step, when the text is not a pitch or lies below note 0. True
    // means the text was accepted; ids that no longer exist are passed over.
    bool applySetPitchToNotes (MenuTarget& t, const std::set<int>& ids, const juce::String& text)
    {
        const auto parsed = pitchtext::parsePitch (text.trim(), pitchDivisions (t));
        if (!parsed || *parsed < 0.0) // notes start at note 0
            return false;
        const double target = *parsed;
        auto& sequence = t.roll.sequence;
        sequence.pushUndoState();
        {
            // One batch: no block hears a note number without its micro-pitch.
            ModelBatch batch (sequence);
            for (int id : ids)
            {
                const auto found = sequence.findNote (id);
                if (!found)
                    continue;
                const auto& n = *found;
                // A note with points keeps its number and its point times. Each point moves to the
                // same offset, which flattens the curve at the target: exact pitch 60 and target
                // 62.5 give 2.5 for each.
                if (!n.pitchPoints.empty())
                {
                    for (int i = 0; i < (int) n.pitchPoints.size(); ++i)
                        sequence.movePitchPoint (id, i, n.pitchPoints[(size_t) i].time, target - n.exactPitch());
                    continue;
                }
                // Without points the target is split into the nearest note and a remainder: 62.7
                // becomes note 63 with a micro-pitch of -0.3.
                const int rounded = juce::jlimit (0, 127, (int) roundHalfAway (target));
                sequence.editNote (id, [&] (NoteData& d)
                {
                    double lo = 0.0, hi = 0.0;
                    for (const auto& p : d.pitchPoints)
                    {
                        lo = std::min (lo, p.value);
                        hi = std::max (hi, p.value);
                    }
                    const int low = juce::jlimit (0, 127, (int) std::ceil (-lo));
                    const int high = juce::jlimit (0, 127, (int) std::floor (127.0 - hi));
                    d.noteNumber = juce::jlimit (low, std::max (low, high), rounded);
                    d.startBeat = std::max (d.startBeat, 0.0);
                    // The limit matters at the top of the range: 127.8 is held to note 127, and
                    // the remaining 0.8 is cut to 0.5.
                    d.microPitch = juce::jlimit (-0.5, 0.5, target - rounded);
                });
            }
        }
        // The moved curves' LFOs take the new levels.
        for (int id : ids)
            if (const auto n = sequence.findNote (id); n && !n->pitchLfos.empty())
                rebuildNoteLfoPoints (t.roll, id);
        t.roll.resync();
        t.roll.repaint();
        return true;
    }

    void openSetPitchPrompt (MenuTarget& t) { openSetPitchPrompt (t, t.selection()); }

    void openSetPitchPrompt (MenuTarget& t, const std::set<int>& ids)
    {
        const int divisions = pitchDivisions (t);
        juce::String initial = "C5";
        // The field starts with the pitch of the first matching note in list order, taken at its
        // first point if it has one. "C5" remains when no id matches.
        for (const auto& n : t.roll.model.localNotes)
            if (ids.count (n.id) != 0)
            {
                initial = pitchtext::formatPitchName (n.exactPitch() + (n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().value), divisions);
                break;
            }
        ConfirmRequest request;
        request.title = "Set Pitch";
        request.message = "Target pitch for all points in " + juce::String ((int) ids.size()) + " notes " + pitchtext::setPitchHint (divisions);
        request.fieldLabel = "Note + cents";
        request.initialText = initial;
        request.confirmText = "Set";
        // The callback keeps the component and a copy of the ids, not t, which may be gone by
        // then. The pitch therefore goes to the notes chosen at opening, even if the selection
        // changes meanwhile.
        auto* component = &t.roll.component;
        request.onConfirm = [component, ids] (const juce::String& text)
        {
            // A fresh menu target is built from the editor; for a component of another type the
            // answer has no effect.
            if (auto* roll = dynamic_cast<PianoRollEditor*> (component))
            {
                auto target = menus::menuTargetOf (*roll);
                applySetPitchToNotes (target, ids, text);
            }
        };
        showConfirmDialog (t, request);
    }
} // namespace quillotone::edits
