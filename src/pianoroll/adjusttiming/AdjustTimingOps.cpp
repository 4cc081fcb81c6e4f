// The life of one Adjust Timing edit on the roll: open on a snapshot, preview into the model in one
// batch per change, apply as one undo step or write the snapshot back.
#include "pianoroll/adjusttiming/AdjustTimingSession.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/expression/ExpressionPresses.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "pianoroll/paint/RollPaint.h"
#include "settings/AppSettings.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::adjusttiming
{
namespace
{
    constexpr int messageMs = 4000;

    AdjustTimingSession& session (PianoRollEditor& roll) { return roll.getAdjustTiming(); }
    bool isOpen (PianoRollEditor& roll) { return roll.getPanels().adjustTimingOpen; }

    // Each note written over the model's note of the same id; a note gone meanwhile is skipped.
    void writeNotes (NoteSequence& sequence, const std::vector<NoteData>& notes)
    {
        for (const auto& n : notes)
            sequence.editNote (n.id, [&n] (NoteData& stored) { stored = n; });
    }

    double earliestStart (const std::vector<NoteData>& notes)
    {
        // The huge start value loses to any real note; with no notes the result is 0 instead.
        double a = 1e18;
        for (const auto& n : notes)
            a = std::min (a, n.startBeat);
        return notes.empty() ? 0.0 : a;
    }

    double latestEnd (const std::vector<NoteData>& notes)
    {
        double e = 0.0;
        for (const auto& n : notes)
            e = std::max (e, n.startBeat + n.lengthBeats);
        return e;
    }

    // The overlay gets its own copy of the snapshot, or an empty list when hiding. The revision
    // goes up either way, so a reader comparing revisions sees both changes.
    void showGhosts (PianoRollEditor& roll, bool on)
    {
        auto& o = roll.getNotePass().overlays;
        auto& s = session (roll);
        o.adjustTimingOpen = on;
        o.adjustTimingMode = (int) s.target;
        o.adjustTimingKept = on ? s.originals : std::vector<NoteData> {};
        ++o.revision;
    }

    void removeField (PianoRollEditor& roll)
    {
        auto& s = session (roll);
        if (s.field != nullptr)
        {
            // The roll lets go of the child before the field is deleted.
            roll.removeChildComponent (s.field.get());
            s.field.reset();
        }
    }

    void makeField (PianoRollEditor& roll)
    {
        auto& s = session (roll);
        removeField (roll);
        s.field = std::make_unique<AdjField>();
        auto& f = *s.field;
        const auto accent = juce::Colour (currentRollColours().accent);
        f.setFont (juraMediumFont (15.0f));
        f.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF05080Eu));
        f.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        f.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF334155u));
        f.setColour (juce::TextEditor::focusedOutlineColourId, accent);
        f.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x4C));
        f.setJustification (juce::Justification::centred);
        f.setSelectAllWhenFocused (true);
        // The callbacks can run after the roll is gone, above all the ones posted to the message
        // loop, so they hold a pointer that turns null with it.
        juce::Component::SafePointer<PianoRollEditor> safe (&roll);
        f.onTextChange = [safe]
        {
            if (safe != nullptr)
                onFieldTextChanged (*safe);
        };
        // Return and Escape close the panel, which deletes the field: from the message loop, not
        // from inside the field's own callback.
        const auto closeLater = [safe] (bool apply)
        {
            juce::MessageManager::callAsync ([safe, apply]
                                             {
                                                 if (safe != nullptr)
                                                     close (*safe, apply);
                                             });
        };
        f.onReturnKey = [closeLater] { closeLater (true); };
        f.onEscapeKey = [closeLater] { closeLater (false); };
        f.onStep = [safe] (int direction)
        {
            if (safe != nullptr)
                step (*safe, direction);
        };
        roll.addAndMakeVisible (f);
    }

    juce::String positionText (PianoRollEditor& roll, double beats)
    {
        auto& s = session (roll);
        return formatAdjustTimingPosition (beats, s.params.positionFormat, s.clock());
    }
} // namespace

std::uint32_t selectionTarget (PianoRollEditor& roll)
{
    // A single selected pitch point or segment is enough to choose points over notes.
    const auto& m = roll.getMouse();
    return m.selectedPoints.empty() && m.selectedSegments.empty() ? notes : pitchPoints;
}

void open (PianoRollEditor& roll, std::uint32_t target)
{
    auto& s = session (roll);
    // An edit still open is cancelled first, which puts its notes back. Otherwise the new snapshot
    // would take previewed positions for the originals.
    if (isOpen (roll))
        close (roll, false);
    s.target = std::min<std::uint32_t> (target, lanePoints);
    s.noteIds.clear();
    s.points.clear();
    const auto& m = roll.getMouse();
    if (s.target == notes)
    {
        const auto& selection = roll.getState().selection;
        s.noteIds.insert (selection.noteIds.begin(), selection.noteIds.end());
        if (selection.primaryNoteId >= 0)
            s.noteIds.insert (selection.primaryNoteId);
    }
    else if (s.target == pitchPoints)
    {
        s.points = m.selectedPoints;
        // A segment stands for the points at both its ends: segments 3 and 4 of one note add
        // points 3, 4 and 5, the shared one once.
        for (const auto& [id, index] : m.selectedSegments)
        {
            s.points.insert ({ id, index });
            s.points.insert ({ id, index + 1 });
        }
        for (const auto& point : s.points)
            s.noteIds.insert (point.first);
    }
    else
    {
        const auto& e = roll.getNotePass().expression;
        // A lane outside 1 to 3 falls back to lane 1.
        s.lane = e.lane >= 1 && e.lane <= 3 ? (std::uint32_t) e.lane : 1u;
        for (int index : e.lanePointSelection)
            s.points.insert ({ e.lanePointSelectionNoteId, index });
        if (e.lanePointSelectionNoteId >= 0)
            s.noteIds.insert (e.lanePointSelectionNoteId);
    }
    roll.resyncFromSequence();
    s.originals.clear();
    for (const auto& n : roll.getLocalNotes())
        if (s.noteIds.count (n.id) > 0)
            s.originals.push_back (n);
    // Leaves with the panel still closed, which is how repeat learns that there was nothing to
    // adjust.
    if (s.originals.empty())
    {
        roll.showStatusMessage ("Select notes or points first.", messageMs);
        return;
    }
    readAdjustTimingLast (AppSettings::instance().adjustTimingLast, s.params);
    // Move to begins at the earliest start of this selection, not at the position remembered from
    // the last edit. In Move by the remembered text is replaced only when empty.
    if (s.params.mode == 1 || s.params.positionText.isEmpty())
        s.params.positionText = positionText (roll, earliestStart (s.originals));
    s.error.clear();
    s.info.clear();
    s.dragging = false;
    makeField (roll);
    roll.getPanels().adjustTimingOpen = true;
    showGhosts (roll, true);
    syncField (roll);
    preview (roll);
    // Focus is taken a little later, from a timer. The panel may have closed by then, so both the
    // flag and the field are checked again.
    s.focusField.call = [&roll]
    {
        if (roll.getPanels().adjustTimingOpen && roll.getAdjustTiming().field != nullptr)
            roll.getAdjustTiming().field->grabKeyboardFocus();
    };
    s.focusField.startTimer (50);
}

void syncField (PianoRollEditor& roll)
{
    auto& s = session (roll);
    if (s.field == nullptr)
        return;
    const bool moveTo = s.params.mode == 1;
    // Only Move by accepts a minus sign. A position is typed without one, and the colon is allowed
    // only in position format 0.
    s.field->setInputRestrictions (24, !moveTo ? "-0123456789." : s.params.positionFormat == 1 ? "0123456789." : "0123456789.:");
    // The false keeps the editor from reporting this as a change, so filling the field does not
    // start a preview; callers run it themselves.
    s.field->setText (moveTo ? s.params.positionText : formatTrimmedNumber (s.params.amount, 4), false);
}

namespace
{
    // The field's text into the parameters.
    void takeFieldText (AdjustTimingSession& s)
    {
        if (s.field == nullptr)
            return;
        // A position is kept as typed and parsed only when it is used, while an amount becomes a
        // number at once.
        if (s.params.mode == 1)
            s.params.positionText = s.field->getText();
        else
            s.params.amount = leadingDecimal (s.field->getText());
    }
} // namespace

void onFieldTextChanged (PianoRollEditor& roll)
{
    auto& s = session (roll);
    if (s.field == nullptr)
        return;
    takeFieldText (s);
    preview (roll);
}

// Each preview starts again from the snapshot, so changes do not add up: typing 1 and then 2 moves
// the notes by 2, not 3. When the values cannot be computed, the notes simply show their original
// timing and the message goes to the error text.
void preview (PianoRollEditor& roll)
{
    auto& s = session (roll);
    std::vector<NoteData> result;
    juce::String message;
    const bool ok = computeAdjustTiming (s.params, s.clock(), s.input(), result, message);
    s.error = ok ? juce::String() : message;
    // A success can still carry the mark that the move was cut short; that is shown as
    // information, not as an error.
    s.info = ok && message == stoppedMark ? juce::String ("Stopped at the neighbouring points.") : juce::String();
    auto& sequence = roll.getSequence();
    sequence.beginBatch();
    writeNotes (sequence, s.originals);
    if (ok)
        writeNotes (sequence, result);
    sequence.endBatch();
    roll.resyncFromSequence();
    roll.repaint();
}

void step (PianoRollEditor& roll, int direction)
{
    if (!isOpen (roll))
        return;
    auto& s = session (roll);
    const auto clock = s.clock();
    if (s.params.mode == 1)
    {
        double position = 0.0;
        // Text that does not parse is left alone, as there is no position to step from.
        if (!parseAdjustTimingPosition (s.params, clock, position))
            return;
        // With a grid step of 0.25, Up takes 1.0 to 1.25, and Down from 0.1 stops at 0.
        s.params.positionText = positionText (roll, std::max (0.0, position + direction * clock.gridStepBeats));
    }
    else
    {
        const double amount = s.params.amount + direction * (s.params.unit == 1 ? 10.0 : 1.0);
        // Four decimals are what the field shows, so rounding here keeps the stored amount equal
        // to the visible one and drops floating-point residue.
        s.params.amount = std::round (amount * 10000.0) / 10000.0;
    }
    syncField (roll);
    preview (roll);
}

void setMode (PianoRollEditor& roll, int mode)
{
    auto& s = session (roll);
    const auto m = (std::uint32_t) std::clamp (mode, 0, 1);
    // Choosing the current mode again must not overwrite a position already typed.
    if (m == s.params.mode)
        return;
    s.params.mode = m;
    if (m == 1)
    {
        // When note ends move, the position offered is the latest end: notes at 1 to 2 and 3 to 5
        // give 5, where the other choices give 1.
        const bool ends = s.target == notes && s.params.whatMoves == 2;
        s.params.positionText = positionText (roll, ends ? latestEnd (s.originals) : earliestStart (s.originals));
    }
    syncField (roll);
    preview (roll);
}

void setUnit (PianoRollEditor& roll, int unit)
{
    // The amount keeps its number and is only read in the new unit, so 10 stays 10.
    session (roll).params.unit = (std::uint32_t) std::clamp (unit, 0, 5);
    preview (roll);
}

void setWhatMoves (PianoRollEditor& roll, int whatMoves)
{
    session (roll).params.whatMoves = (std::uint32_t) std::clamp (whatMoves, 0, 2);
    preview (roll);
}

void setPositionFormat (PianoRollEditor& roll, int format)
{
    auto& s = session (roll);
    const auto f = (std::uint32_t) std::clamp (format, 0, 1);
    if (f == s.params.positionFormat)
        return;
    double position = 0.0;
    // The text has to be parsed before the format changes, because it was written in the old one.
    // The same beat is then printed in the new format; unparsable text stays as it is.
    const bool parsed = parseAdjustTimingPosition (s.params, s.clock(), position);
    s.params.positionFormat = f;
    if (parsed)
        s.params.positionText = positionText (roll, position);
    syncField (roll);
    preview (roll);
}

// Cancelling writes the snapshot back, applying goes on to write the result; both end in discard.
// The result is computed before any note is touched.
void close (PianoRollEditor& roll, bool apply)
{
    auto& s = session (roll);
    if (!isOpen (roll))
        return;
    std::vector<NoteData> result;
    if (apply)
    {
        // The field tells the session of typed keys only on the next message-loop turn; a click
        // on APPLY right after them still acts on the text as it stands.
        takeFieldText (s);
        juce::String message;
        if (!computeAdjustTiming (s.params, s.clock(), s.input(), result, message))
        {
            // The panel stays open with the message and the session intact, so the values can be
            // corrected. Callers can tell from the open flag that nothing was applied.
            s.error = message;
            roll.repaint();
            return;
        }
    }
    auto& sequence = roll.getSequence();
    sequence.beginBatch();
    // Both ways pass through here. Applying needs it too, since the notes still hold the preview
    // and the undo step would otherwise record that.
    writeNotes (sequence, s.originals);
    sequence.endBatch();
    if (apply)
    {
        sequence.pushUndoState(); // the step holds the notes as they were before the panel opened
        sequence.beginBatch();
        writeNotes (sequence, result);
        sequence.endBatch();
        // This follow-up work is done only for an applied edit, not in previews, and after the
        // batch so that it reads the final notes. Which LFO data is rebuilt depends on the kind of
        // points moved.
        for (const auto& n : result)
        {
            sequence.syncStackGroup (n.id);
            if (s.target == pitchPoints)
                rebuildNoteLfoPoints (sequence, n.id, lfoIndexLeftToDialog (roll, n.id));
            else if (s.target == lanePoints)
                expression::rebuildNoteExpressionLfos (sequence, n.id);
        }
        auto& settings = AppSettings::instance();
        // Only an applied edit is remembered; open reads it back and repeat depends on it.
        settings.adjustTimingLast = writeAdjustTimingLast (s.params);
        settings.save();
    }
    discard (roll);
}

// Ends the session without writing any note, so whoever wants the snapshot back must go through
// close. Calling it with nothing open does nothing. The parameters are kept, and repeat still
// reads them afterwards.
void discard (PianoRollEditor& roll)
{
    auto& s = session (roll);
    if (!isOpen (roll) && s.field == nullptr)
        return;
    roll.getPanels().adjustTimingOpen = false;
    showGhosts (roll, false);
    removeField (roll);
    s.originals.clear();
    s.error.clear();
    s.info.clear();
    s.dragging = false;
    roll.resyncFromSequence();
    // The field that may have held the keyboard focus is gone, so the roll takes it, but a
    // component that is not showing cannot.
    if (roll.isShowing())
        roll.grabKeyboardFocus();
    roll.repaint();
}

// Runs a whole session in one go: open on the current selection with the remembered values, then
// close with apply. It returns true only when the edit went through.
bool repeat (PianoRollEditor& roll)
{
    if (AppSettings::instance().adjustTimingLast.isEmpty())
    {
        roll.showStatusMessage ("Adjust timing once first (right-click a note).", messageMs);
        return false;
    }
    open (roll, selectionTarget (roll));
    if (!isOpen (roll))
        return false;
    auto& s = session (roll);
    // The mode is known only once open has read the remembered values, so a Move to edit is
    // cancelled here with the notes put back.
    if (s.params.mode == 1)
    {
        close (roll, false);
        roll.showStatusMessage ("Repeat works with Move by - open Adjust timing for Move to.", messageMs);
        return false;
    }
    close (roll, true);
    // Still open means the values could not be computed; the panel is left up with its error.
    if (isOpen (roll))
        return false;
    // The unit is limited to the last label, so a larger remembered value cannot index past the
    // end.
    roll.showStatusMessage ("Adjusted timing by " + formatTrimmedNumber (s.params.amount, 4) + " "
                                + unitLabels[std::min<std::size_t> (s.params.unit, unitLabels.size() - 1)],
                            messageMs);
    return true;
}
} // namespace quillotone::adjusttiming
