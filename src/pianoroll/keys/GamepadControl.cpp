// The game controller driving the roll, one poll at a time: the cursor (stick and D-pad with its
// repeat), note entry with A and its press-and-hold (move a pressed note, lengthen an entered one),
// delete, the left trigger's box selection and its menu, play/stop, re-centring, tool cycling, zoom
// and undo. Every time comes from the roll's wall clock, so tests script polls on a fake one.
#include "pianoroll/PianoRollEditor.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/core/ToolNumbers.h"
#include "pianoroll/keys/GamepadControl.h"
#include "pianoroll/keys/NoteKeys.h"
#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/mouse/NoteCreation.h"
#include "pianoroll/paint/NoteHitTests.h"
#include "services/GamepadManager.h"

#include <algorithm>
#include <cmath>

namespace
{
    using quillotone::GamepadRollState;

    // Indices into GamepadState::buttons, for the buttons whose held level is read here. The
    // others act through ButtonEdges alone.
    enum Button
    {
        buttonA = 0,
        buttonB = 1,
        dpadUp = 4,
        dpadDown = 5,
        dpadLeft = 6,
        dpadRight = 7
    };

    // The first repeat waits 350 ms and later ones 70 ms. A press at 1000 steps at once, then at
    // the first polls from 1350 and 1420 on. Each wait counts from the poll that fired, so a late
    // poll gives one step and no burst.
    constexpr std::int64_t repeatDelayMs = 350, repeatIntervalMs = 70;
    constexpr int holdChoosePoll = 11; // the hold's 12th poll picks move or length
    constexpr float triggerOn = 0.3f;
    constexpr int edgeMargin = 40;
    const char* const recentreMessage = "Sticks re-centred - keep them still for a moment";
    constexpr int recentreMessageMs = 1800;

    bool held (const quillotone::GamepadState& pad, int button) { return pad.buttons[(size_t) button]; }

    bool anyDpadEdge (const quillotone::ButtonEdges& e) { return e.dpadUp || e.dpadDown || e.dpadLeft || e.dpadRight; }

    // Rounds to the nearest multiple of step counted from beat 0, halves away from zero: with step
    // 0.25, beat 1.1 gives 1.0 and 1.125 gives 1.25.
    double snapToStep (double beat, double step) { return std::round (beat / step) * step; }

    // The pointer reaches into the list itself, so callers finish with it before
    // resyncFromSequence and keep only the id from one poll to the next.
    const NoteData* findLocal (const NoteSequence::NoteList& notes, int id)
    {
        const auto it = std::find_if (notes.begin(), notes.end(), [id] (const NoteData& n) { return n.id == id; });
        return it != notes.end() ? &*it : nullptr;
    }
} // namespace

// The bounds are strict except the last: exactly 200 pixels per beat gives 0.125, and exactly 6
// still gives 1.0.
double quillotone::gamepad::cursorStep (float pixelsPerBeat) noexcept
{
    if (pixelsPerBeat > 200.0f)
        return 0.0625;
    if (pixelsPerBeat > 100.0f)
        return 0.125;
    if (pixelsPerBeat > 40.0f)
        return 0.25;
    if (pixelsPerBeat >= 6.0f)
        return 1.0;
    return 4.0;
}

// The steps run in a fixed order and later ones use what earlier ones settled: steering sets the
// snapped cursor, which the view, the A press and the box then read. Edges trigger single actions,
// while held levels drive the repeat and the hold. holdMode decides who gets the D-pad: the cursor
// in step 2 or the note in step 7.
void PianoRollEditor::handleGamepad (const quillotone::GamepadState& pad, const quillotone::ButtonEdges& edges, float stickScale)
{
    auto& g = state.gamepad;
    auto& cursor = g.cursor;
    g.connected = pad.connected;
    if (!pad.connected)
    {
        // What a held button or a running box did ends with the controller; the positions stay.
        if (g.active || cursor.active)
        {
            g.active = false;
            cursor.active = false;
            g.holdMode = GamepadRollState::holdNone;
            g.boxSelecting = false;
            repaint();
        }
        return;
    }

    const auto now = hooks.clocks.wallMs();
    // Fixed for the whole poll: a zoom change in step 5 reaches the cursor step on the next poll.
    const double step = quillotone::gamepad::cursorStep (view.getPixelsPerBeat());
    const bool stickMoved = std::abs (pad.leftX) > 0.01f || std::abs (pad.leftY) > 0.01f;

    // 1. Activity.
    if (stickMoved || held (pad, buttonA) || held (pad, buttonB) || edges.xPressed || edges.yPressed || anyDpadEdge (edges)
        || edges.leftShoulder || edges.rightShoulder || edges.leftStick || edges.rightStick || edges.start
        || pad.leftTrigger > triggerOn)
        g.active = true;

    // 2. Cursor steering, while A holds nothing.
    if (g.holdMode == GamepadRollState::holdNone)
    {
        const double leftBeat = view.xToBeat ((float) view.keyColumnWidth), rightBeat = view.xToBeat ((float) getWidth());
        // The top pitch is the higher number, as pitch falls while y grows. Both ends are clamped
        // to the MIDI range, since the view may show space beyond it.
        const int topPitch = juce::jlimit (0, 127, (int) std::lround (view.yToPitch ((float) view.noteAreaTop)));
        const int bottomPitch = juce::jlimit (0, 127, (int) std::lround (view.yToPitch ((float) getHeight())));
        // From rest, the D-pad starts at the middle of the view and still takes its step in this
        // poll: with beats 0 to 16 and pitches 72 to 48 showing, Up lands on beat 8, pitch 61.
        if (!cursor.active && anyDpadEdge (edges))
        {
            cursor.beat = (leftBeat + rightBeat) / 2.0;
            cursor.pitch = (topPitch + bottomPitch) / 2.0;
        }
        quillotone::moveGamepadCursor (cursor, { pad.leftX, pad.leftY, pad.connected }, now, leftBeat, rightBeat, topPitch,
                                       bottomPitch, stickScale);

        bool fire = false;
        if (anyDpadEdge (edges))
        {
            g.repeatAtMs = now + repeatDelayMs;
            fire = true;
        }
        else if ((held (pad, dpadUp) || held (pad, dpadDown) || held (pad, dpadLeft) || held (pad, dpadRight)) && now >= g.repeatAtMs)
        {
            g.repeatAtMs = now + repeatIntervalMs;
            fire = true;
        }
        // Each direction is tested by itself, so diagonals work, and a new press also moves along
        // any direction already held. Beats stop at 0 on the left but have no limit on the right.
        if (fire)
        {
            if (held (pad, dpadUp) || edges.dpadUp)
                cursor.pitch = std::min (127.0, cursor.pitch + 1.0);
            if (held (pad, dpadDown) || edges.dpadDown)
                cursor.pitch = std::max (0.0, cursor.pitch - 1.0);
            if (held (pad, dpadRight) || edges.dpadRight)
                cursor.beat += step;
            if (held (pad, dpadLeft) || edges.dpadLeft)
                cursor.beat = std::max (0.0, cursor.beat - step);
            // cursor.pitch may lie between rows, so the row is derived from it after every step:
            // 59.5 plus 1 is 60.5, which rounds to row 61.
            cursor.roundedPitch = juce::jlimit (0, 127, (int) std::lround (cursor.pitch));
            g.snappedBeat = snapToStep (cursor.beat, step);
            cursor.lastMotionMs = now;
            cursor.active = true;
        }
    }

    // 3. The entry length and the snapped cursor.
    g.newNoteLength = std::max (mouse.gestures.lastUsedLength, 0.125);
    // Repeated outside the steering block because the stick may have moved the beat without a
    // D-pad step, and a new zoom may have changed the step.
    g.snappedBeat = snapToStep (cursor.beat, step);

    // 4. The view follows the cursor.
    if (cursor.active)
    {
        // Near an edge the view scrolls by a fixed amount per poll, so it catches up with a
        // distant cursor over several polls instead of jumping.
        const float x = view.beatToX (g.snappedBeat), y = view.noteNumberToY (cursor.roundedPitch);
        if (x < (float) edgeMargin)
        {
            // A quarter of the visible width may show before beat 0 when the view allows it: with
            // 16 beats visible, scrolling stops at -4.
            const float lowest = view.viewBeforeBarOne ? -0.25f * view.getVisibleBeats() : 0.0f;
            view.scrollX = std::max (lowest, view.scrollX - 0.5f);
        }
        else if (x > (float) (getWidth() - edgeMargin))
            view.scrollX += 0.5f;
        if (y < (float) edgeMargin)
            view.scrollY = view.clampVerticalScroll (view.scrollY - 0.3f);
        else if (y > (float) (getHeight() - edgeMargin))
            view.scrollY = view.clampVerticalScroll (view.scrollY + 0.3f);
    }

    // 5. Zoom with the right stick.
    if (std::abs (pad.rightX) > 0.1f)
        view.zoomX = juce::jlimit (1.0f, view.getMaxZoomX(), view.zoomX + pad.rightX * 0.02f * view.zoomX);
    // The change is a share of the current zoom, so zooming feels even at any scale: at 10, a full
    // positive deflection gives 9.85 after one poll.
    if (std::abs (pad.rightY) > 0.1f)
        view.zoomY = juce::jlimit (1.0f, 42.0f, view.zoomY - pad.rightY * 0.015f * view.zoomY);

    auto& selection = state.selection;
    // Selected points and segments are kept in mouse, apart from the note selection, so both
    // places are cleared to leave just this note selected.
    const auto selectOnly = [this, &selection] (int id)
    {
        selection.clear();
        selection.primaryNoteId = id;
        selection.noteIds.insert (id);
        mouse.selectedPoints.clear();
        mouse.selectedSegments.clear();
    };

    // 6. A pressed: the note under the cursor, or a new one there.
    if (edges.aPressed && g.holdMode == GamepadRollState::holdNone)
    {
        g.holdFrames = 0;
        const float x = view.beatToX (g.snappedBeat);
        // Half a row is added so that the hit test probes inside the cursor's row and not on the
        // border between two rows.
        const float y = view.noteNumberToY (cursor.roundedPitch) + view.getRowHeight() * 0.5f;
        const int found = quillotone::notehits::findNoteIdAt ({ view, selection, model.localNotes }, x, y, false);
        if (const auto* note = found >= 0 ? findLocal (model.localNotes, found) : nullptr)
        {
            selectOnly (found);
            g.pressedNoteId = found;
            g.pressedNoteStart = note->startBeat;
            g.pressedNotePitch = note->noteNumber;
        }
        else
        {
            // The scale may shift the pitch off the cursor's row, so the cover check uses the
            // shifted pitch, where the note would land.
            const int pitch = snapNoteToScale (cursor.roundedPitch);
            // A row already sounding at that beat takes no second note.
            if (!quillotone::create::isCoveredByNote (model.localNotes, pitch, g.snappedBeat))
            {
                // Pushed before the note and its defaults are added, so that one undo takes back
                // the whole entry. The resync afterwards puts the note into localNotes, where step
                // 7 looks it up.
                sequence->pushUndoState();
                const int id = sequence->addNote (pitch, std::max (0.0, g.snappedBeat), g.newNoteLength);
                applyMpeDefaultsToNote (id);
                applyNoteDefaults (id);
                selectOnly (id);
                g.createdNoteId = id;
                g.createdNoteStart = g.snappedBeat;
                resyncFromSequence();
            }
            // Without a pressed note, the hold can choose only length, and only if a note was
            // entered. On a covered row it does nothing.
            g.pressedNoteId = -1;
        }
    }

    // 7. A held: after 12 polls the hold moves the pressed note or lengthens the entered one.
    if (held (pad, buttonA))
    {
        // Tested for equality before the count goes up, so the choice is made once per hold: the
        // press poll reads 0 and the twelfth reads 11. Until then the D-pad still steers the
        // cursor.
        if (g.holdFrames == holdChoosePoll)
        {
            if (g.pressedNoteId >= 0)
            {
                g.holdMode = GamepadRollState::holdMove;
                // One undo state covers every move made in this hold. Lengthening pushes none,
                // since the state pushed on entry already precedes the new note.
                sequence->pushUndoState();
            }
            else if (g.createdNoteId >= 0)
                g.holdMode = GamepadRollState::holdLength;
        }
        ++g.holdFrames;

        if (g.holdMode == GamepadRollState::holdMove)
        {
            // Only edges count here, so a held D-pad doesn't repeat: each press moves the note one
            // step, and a diagonal changes beat and pitch together.
            const double beatChange = edges.dpadLeft ? -step : edges.dpadRight ? step : 0.0;
            const int pitchChange = edges.dpadDown ? -1 : edges.dpadUp ? 1 : 0;
            const auto* note = findLocal (model.localNotes, g.pressedNoteId);
            if (note != nullptr && (beatChange != 0.0 || pitchChange != 0))
            {
                // The step is added to the note's own start without snapping, so an off-grid note
                // keeps its offset: 1.1 plus 0.25 is 1.35.
                const double start = std::max (note->startBeat + beatChange, 0.0);
                const int pitch = juce::jlimit (0, 127, note->noteNumber + pitchChange);
                sequence->moveNote (g.pressedNoteId, pitch, start);
                // Steering is off during the hold, so the cursor is carried along here and sits on
                // the note when A is released.
                cursor.beat = start;
                cursor.pitch = pitch;
                cursor.roundedPitch = pitch;
                g.snappedBeat = snapToStep (start, step);
                resyncFromSequence();
            }
        }
        else if (g.holdMode == GamepadRollState::holdLength && (edges.dpadLeft || edges.dpadRight))
        {
            if (const auto* note = findLocal (model.localNotes, g.createdNoteId))
            {
                // Shortening stops at one step: with step 0.25, a length of 0.375 goes to 0.25 and
                // not to 0.125.
                const double length = edges.dpadRight ? note->lengthBeats + step : std::max (note->lengthBeats - step, step);
                sequence->setNoteLength (g.createdNoteId, length);
                // Step 3 reads this on the next poll, so the next note entered gets the same
                // length.
                mouse.gestures.lastUsedLength = length;
                resyncFromSequence();
            }
        }
    }

    // 8. A released.
    if (edges.aReleased)
    {
        // Step 2 has already run in this poll, so the D-pad steers the cursor again from the next
        // one.
        g.holdMode = GamepadRollState::holdNone;
        g.holdFrames = 0;
        g.pressedNoteId = -1;
        g.createdNoteId = -1;
    }

    // 9. B deletes the selection.
    if (edges.bPressed)
    {
        // With no notes selected, B only drops the point and segment selection.
        if (selection.noteIds.empty())
        {
            selection.primaryNoteId = -1;
            mouse.selectedPoints.clear();
            mouse.selectedSegments.clear();
        }
        else
        {
            auto t = quillotone::menus::menuTargetOf (*this);
            quillotone::edits::deleteSelectedNotes (t);
        }
    }

    // 10. The left trigger's box, from the cursor where it went down to the cursor now.
    if (pad.leftTrigger > triggerOn)
    {
        // The anchor is set once, on the poll where the trigger passes the threshold, and stays
        // until the trigger falls back.
        if (!g.boxSelecting)
        {
            g.boxSelecting = true;
            g.boxAnchorBeat = g.snappedBeat;
            g.boxAnchorRow = cursor.roundedPitch;
        }
        const double lo = std::min (g.boxAnchorBeat, g.snappedBeat), hi = std::max (g.boxAnchorBeat, g.snappedBeat);
        const int low = std::min (g.boxAnchorRow, cursor.roundedPitch), high = std::max (g.boxAnchorRow, cursor.roundedPitch);
        // Rebuilt on every poll, so notes drop out again when the box shrinks. The first match in
        // list order becomes the primary note.
        selection.clear();
        for (const auto& n : model.localNotes)
            if (!n.ghosted && n.startBeat + n.lengthBeats > lo && n.startBeat < hi + 0.001 && n.noteNumber >= low && n.noteNumber <= high)
            {
                if (selection.primaryNoteId < 0)
                    selection.primaryNoteId = n.id;
                selection.noteIds.insert (n.id);
            }
    }
    else if (g.boxSelecting)
    {
        // The menu waits for the trigger's release, when the selection is final, and an empty box
        // opens none.
        g.boxSelecting = false;
        if (!selection.noteIds.empty())
            showGamepadSelectionMenu();
    }

    // 11. X plays or stops, through the roll's own Space.
    if (edges.xPressed)
        keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));

    // 12. Y opens the menu on the selection.
    if (edges.yPressed && !selection.noteIds.empty())
        showGamepadSelectionMenu();

    // 13. The touchpad re-centres the sticks.
    if (edges.touchpadClick)
    {
        // A callback, when set, replaces the shared manager's re-centring, and the message appears
        // either way.
        if (onGamepadRecentre)
            onGamepadRecentre();
        else
            quillotone::GamepadManager::getInstance().recentre();
        showStatusMessage (recentreMessage, recentreMessageMs);
    }

    // 14. The shoulders cycle Pencil, Point, Perform, Select, Cut, Brush (the tool catalogue's order).
    if (edges.leftShoulder || edges.rightShoulder)
    {
        const int catalogId = quillotone::tools::catalogIdForToolMode (state.currentTool);
        int next = 0;
        // A tool outside the six is treated as if Pencil were current: left gives 5, right gives
        // 1. In the cycle, adding 5 steps back without a negative remainder: (0 + 5) % 6 is 5.
        if (catalogId < 0 || catalogId > 5)
            next = edges.leftShoulder ? 5 : 1;
        else
            next = edges.leftShoulder ? (catalogId + 5) % 6 : (catalogId + 1) % 6;
        state.currentTool = quillotone::tools::toolModeForCatalogId (next);
        if (hooks.showToolCursor)
            hooks.showToolCursor();
    }

    // 15. The stick presses undo and redo, as the keys do.
    if (edges.leftStick || edges.rightStick)
    {
        menus.pops.images.clear();
        // If both sticks are pressed in one poll, undo runs first and redo follows.
        withKeys ([&edges] (quillotone::KeyTarget& t)
                  {
                      if (edges.leftStick)
                          quillotone::undoOrRedo (t, false);
                      if (edges.rightStick)
                          quillotone::undoOrRedo (t, true);
                      return true;
                  });
    }

    // 16.
    repaint();
}
