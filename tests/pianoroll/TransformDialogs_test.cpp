// The Groove and Quantize dialogs on the roll rig: previews over kept notes, Cancel back exactly
// (undo and redo untouched), one undo step per commit, the scopes, Q, the locked CC lane, the
// undo keys waiting while a dialog previews, sizes and a look at both dialogs.

#include "pianoroll/RollRig.h"

#include "model/ChopNotes.h"
#include "model/LfoRebuild.h"
#include "pianoroll/core/QuantizeCommit.h"
#include "pianoroll/dialogs/ArpDialog.h"
#include "pianoroll/dialogs/ChopDialog.h"
#include "pianoroll/menus/ChopRhythm.h"
#include "pianoroll/dialogs/GrooveDialog.h"
#include "pianoroll/dialogs/QuantizeDialog.h"
#include "pianoroll/dialogs/SimplifyDialog.h"
#include "pianoroll/dialogs/UnisonDialog.h"
#include "pianoroll/keys/UnisonPreview.h"
#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/keys/KeyDispatch.h"
#include "pianoroll/menus/NoteMenu.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace quillotone;

namespace
{
// Runs the message loop for about 20 ms so that callbacks already queued are delivered before the
// next expectation. The tests call it after a dialog is told to close and before they check that
// it is gone.
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

// A press on the simplify panel's painted button, as the mouse gives it.
void pressSimplifyButton (SimplifyDialog& d, bool apply)
{
    // A juce::Image needs a real size, so both sides are raised to at least 1 in case the panel
    // has no bounds yet.
    juce::Image image (juce::Image::ARGB, std::max (1, d.getWidth()), std::max (1, d.getHeight()), true);
    juce::Graphics g (image);
    d.paintEntireComponent (g, true);
    // The hit rectangles are read after the paint above, so the press lands where the buttons were
    // just drawn.
    const auto at = (apply ? d.getHits().apply : d.getHits().cancel).getCentre();
    const auto now = juce::Time::getCurrentTime();
    // The event goes straight to mouseDown, in the panel's own coordinates, as a single left click
    // with no drag. No window or real pointer is needed.
    d.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                   juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &d, &d, now, at, now, 1, false));
}

// Four off-grid notes, a redo entry waiting (so Cancel can be seen to keep it), the first two selected.
struct Sketch
{
    rollrig::RollRig rig;
    // Ids in order of start beat: ids[i] is the note of pitch 60 + i. The tests index this list
    // instead of assuming id values.
    std::vector<int> ids;

    // The notes are written straight into the sequence. The push, move and undo then leave them
    // where they were added, with one redo entry holding the fourth note at pitch 70, beat 3.0.
    Sketch()
    {
        // The pitch is worked out from ids.size() before the push, so the four notes get 60, 61,
        // 62 and 63. Each is 0.2 beats long and none starts on a quarter of a beat.
        for (const double start : { 0.27, 0.52, 1.23, 1.76 })
            ids.push_back (rig.addNote (60 + (int) ids.size(), start, 0.2));
        rig.sequence.pushUndoState();
        rig.sequence.moveNote (ids[3], 70, 3.0);
        rig.sequence.undo();
        // The roll has not seen these direct edits to the sequence, so it is told to read it again
        // before anything is selected.
        rig->resyncFromSequence();
        select ({ ids[0], ids[1] });
    }
    // Replaces the whole selection. It sets the note ids but names no primary note, so a test that
    // depends on a particular primary note sets it after this call.
    void select (std::set<int> which)
    {
        auto& sel = rig->getState().selection;
        sel.clear();
        sel.noteIds = which;
    }
    // Returns a copy, so a value taken here stays as it was while the sequence changes. The lookup
    // is not checked: the id must be present, and tests that expect a note to be gone ask findNote
    // instead.
    NoteData note (int id) { return *rig.sequence.findNote (id); }
    // Copies the notes in the sequence's own order. Where a preview takes notes out and puts them
    // back, compare through byId, since the order may differ afterwards.
    std::vector<NoteData> notes()
    {
        const auto all = rig.sequence.getNotes();
        return { all.begin(), all.end() };
    }
};

// A running groove on division 4 with the given swing. The other fields keep their defaults, so
// two calls with the same amount give equal settings.
GrooveSettings swing (float amount)
{
    GrooveSettings g;
    g.running = true;
    g.division = 4;
    g.swing = amount;
    return g;
}

QuantizeSettings grid (int divisions, float strength)
{
    QuantizeSettings q;
    q.startDivisions = divisions;
    q.inferStartDivision = false;
    q.startStrength = strength;
    q.keepChordsTogether = false;
    return q;
}
} // namespace

TEST (GrooveDialogOnRoll, PreviewsThenCancelGiveBackNotesGrooveUndoAndRedo)
{
    Sketch s;
    const auto before = s.notes();
    const auto groove = s.rig->getGrooveSettings();
    const int depth = s.rig.sequence.getUndoDepth();
    // Without a waiting redo entry the check after Cancel would prove nothing.
    ASSERT_TRUE (s.rig.sequence.canRedo());

    s.rig->openGrooveDialog();
    auto* d = s.rig->getGrooveDialog();
    ASSERT_NE (d, nullptr);
    for (const float amount : { 0.5f, 1.0f, 1.5f })
    {
        // The version is read again on each pass, so every preview is measured by itself. A
        // preview that put the old notes back in one write and swung them in a second would count
        // 2.
        const auto version = s.rig.sequence.getVersion();
        s.rig->applyGroove (swing (amount));
        EXPECT_EQ (s.rig.sequence.getVersion(), version + 1) << "one snapshot per preview";
        EXPECT_TRUE (s.rig.sequence.getRunningGroove().active) << "the whole track's preview swings the grid";
    }
    // Makes sure that the previews really moved a note, otherwise the comparison after Cancel
    // would hold with nothing to restore.
    ASSERT_NE (s.note (s.ids[1]).startBeat, before[1].startBeat);
    d->pressButton ("Cancel");
    pump();

    // Exact equality of whole notes, not a tolerance: Cancel has to put back the kept copies,
    // since swinging in reverse could leave rounding errors.
    EXPECT_EQ (s.notes(), before);
    EXPECT_EQ (s.rig->getGrooveSettings(), groove);
    EXPECT_FALSE (s.rig.sequence.getRunningGroove().active);
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
    EXPECT_TRUE (s.rig.sequence.canRedo());
    EXPECT_EQ (s.rig->getGrooveDialog(), nullptr);
}

TEST (GrooveDialogOnRoll, KeepLiveBakeAndTheSelectionScope)
{
    {
        SCOPED_TRACE ("Keep live on the whole track");
        Sketch s;
        const auto straight = s.notes();
        s.rig->openGrooveDialog();
        // The dialog's field and the roll's preview are set separately here because no control is
        // dragged. Both get the same groove, so the button commits what the preview shows.
        s.rig->getGrooveDialog()->settings = swing (1.0f);
        s.rig->applyGroove (swing (1.0f));
        // Taken after the preview, so the one extra step counted below belongs to the button
        // alone.
        const int depth = s.rig.sequence.getUndoDepth();
        s.rig->getGrooveDialog()->pressButton ("Keep live");
        pump();
        EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1);
        EXPECT_TRUE (s.rig->getGrooveSettings().running) << "the grid stays swung";
        EXPECT_TRUE (s.rig->getViewValues().grooveOn) << "and the sketch saves the groove";
        EXPECT_GT (s.note (s.ids[0]).startBeat, straight[0].startBeat);
        // The next opening grooves straight notes, not the swung ones.
        s.rig->openGrooveDialog();
        // The sequence now holds swung starts, as the check above shows, so the session has to
        // work from the straight positions. Taking the swung ones as straight would swing the
        // notes twice.
        const auto& session = s.rig->getGrooveSession();
        ASSERT_EQ (session.straight.size(), straight.size());
        for (size_t i = 0; i < straight.size(); ++i)
            EXPECT_NEAR (session.straight[i].startBeat, straight[i].startBeat, 1e-6);
        // The second opening is cancelled so that no preview is still open when the sketch is
        // destroyed.
        s.rig->cancelGrooveDialog();
        pump();
    }
    {
        SCOPED_TRACE ("Bake");
        Sketch s;
        const auto straight = s.notes();
        s.rig->openGrooveDialog();
        // No preview is written with these settings, so Bake has to take them from the dialog and
        // move the notes itself.
        s.rig->getGrooveDialog()->settings = swing (1.0f);
        s.rig->getGrooveDialog()->pressButton ("Bake");
        pump();
        EXPECT_FALSE (s.rig->getGrooveSettings().running);
        EXPECT_FALSE (s.rig.sequence.getRunningGroove().active);
        EXPECT_GT (s.note (s.ids[0]).startBeat, straight[0].startBeat) << "the notes keep the feel";
        s.rig.sequence.undo();
        // A single undo gives back the straight notes exactly, so the bake and everything written
        // before it count as one step.
        EXPECT_EQ (s.notes(), straight);
    }
    {
        SCOPED_TRACE ("the selection scope moves only its notes");
        Sketch s;
        const auto straight = s.notes();
        s.rig->openGrooveDialog();
        auto* d = s.rig->getGrooveDialog();
        ASSERT_TRUE (d->hasSelection);
        EXPECT_EQ (d->selectionTitle, "Selection - 2 notes");
        // The roll is painted first, as the control's rectangle is looked up right after and a
        // press must fall on the drawn layout.
        s.rig.paint();
        // findControl answers in the dialog's coordinates. The dialog's position is added to get a
        // point on the roll, and getEventRelativeTo then turns the event back into dialog
        // coordinates for the direct call. Index 1 is the second choice of the row.
        d->mouseDown (s.rig.mouseAt (d->getPosition().toFloat() + d->findControl ("APPLY TO", 1).getCentre()).getEventRelativeTo (d));
        EXPECT_EQ (d->scopeIndex, 1);
        d->settings = swing (1.0f);
        s.rig->applyGroove (swing (1.0f));
        EXPECT_FALSE (s.rig.sequence.getRunningGroove().active) << "the selection scope leaves the grid";
        d->pressButton ("Apply");
        pump();
        EXPECT_GT (s.note (s.ids[0]).startBeat, straight[0].startBeat);
        // Whole notes are compared, so any change to an unselected note would show, not just a
        // moved start.
        EXPECT_EQ (s.note (s.ids[2]), straight[2]);
        EXPECT_EQ (s.note (s.ids[3]), straight[3]);
    }
}

TEST (QuantizeDialogOnRoll, PreviewsThenApplyEqualOneCommitAndOneUndoRestoresAll)
{
    // Two identical sketches: one goes through the dialog, the other takes a single direct commit.
    // They are built by the same steps, so their note ids agree and the notes can be compared
    // whole.
    Sketch a, b;
    const auto before = a.notes();
    const int depth = a.rig.sequence.getUndoDepth();
    a.rig->openQuantizeDialog();
    auto* d = a.rig->getQuantizeDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (d->settings.timingOn);
    // The last preview uses the same grid as the direct commit on the other sketch. The results
    // can match in general only if each preview starts from the kept notes, because a chain of
    // previews would carry the half-strength step of the first grid into the others.
    for (const auto& q : { grid (2, 0.5f), grid (8, 1.0f), grid (4, 1.0f) })
    {
        const auto version = a.rig.sequence.getVersion();
        d->settings = q;
        a.rig->previewQuantize (q);
        EXPECT_EQ (a.rig.sequence.getVersion(), version + 1) << "one snapshot per preview";
    }
    EXPECT_EQ (a.rig.sequence.getUndoDepth(), depth) << "previews record nothing";
    // This note sits at 1.23 and a grid of 4 would pull it to 1.25, so equality shows that it was
    // left out.
    EXPECT_EQ (a.note (a.ids[2]), before[2]) << "only the selection is quantized";
    d->pressButton ("Apply");
    pump();
    EXPECT_EQ (a.rig->getQuantizeDialog(), nullptr);
    EXPECT_EQ (a.rig.sequence.getUndoDepth(), depth + 1);

    // The second sketch has had no previews, so these two copies still hold the starts 0.27 and
    // 0.52.
    b.rig->commitQuantize ({ b.note (b.ids[0]), b.note (b.ids[1]) }, grid (4, 1.0f));
    EXPECT_EQ (a.notes(), b.notes());
    EXPECT_DOUBLE_EQ (a.note (a.ids[0]).startBeat, 0.25);

    a.rig.sequence.undo();
    // Undo has to go back to the notes from before the dialog was opened. A step that recorded the
    // last preview would bring back quantized starts instead.
    EXPECT_EQ (a.notes(), before);
}

TEST (QuantizeDialogOnRoll, CancelGivesBackNotesUndoAndRedo)
{
    Sketch s;
    const auto before = s.notes();
    const int depth = s.rig.sequence.getUndoDepth();
    s.rig->openQuantizeDialog();
    for (const int div : { 1, 2, 4 })
        s.rig->previewQuantize (grid (div, 1.0f));
    // The last grid moved 0.27 to 0.25 and 0.52 to 0.5, so Escape has something to give back.
    ASSERT_NE (s.notes(), before);
    // The key is handed to the dialog itself. A true result means that it was consumed and would
    // not travel on to the roll.
    EXPECT_TRUE (s.rig->getQuantizeDialog()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump();
    EXPECT_EQ (s.rig->getQuantizeDialog(), nullptr);
    EXPECT_EQ (s.notes(), before);
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
    EXPECT_TRUE (s.rig.sequence.canRedo());
}

TEST (QuantizeDialogOnRoll, QOpensTheDialogRepeatsTheLastAndIsApplyWhileOpen)
{
    Sketch s;
    const juce::KeyPress q ('q', 0, 'q');
    s.rig.key (q);
    auto* d = s.rig->getQuantizeDialog();
    ASSERT_NE (d, nullptr) << "no last quantize: Q opens the dialog";
    d->settings = grid (4, 1.0f);
    s.rig->previewQuantize (d->settings);
    // Read with the preview already written, so the increase below is the step recorded by Q.
    const int depth = s.rig.sequence.getUndoDepth();
    // This press goes in through the rig, as the first one did, and not to the dialog, yet it has
    // to commit the open dialog instead of opening or repeating anything.
    s.rig.key (q);
    pump();
    EXPECT_EQ (s.rig->getQuantizeDialog(), nullptr) << "Q with the dialog open is its Apply";
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1);

    // A different pair is selected, so the repeat must take the current selection together with
    // the stored settings, not the notes of the last commit.
    s.select ({ s.ids[2], s.ids[3] });
    s.rig.key (q);
    EXPECT_EQ (s.rig->getQuantizeDialog(), nullptr) << "with a last quantize Q repeats it";
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 2);
    // On the stored grid of 4 divisions 1.23 goes up to 1.25 and 1.76 down to 1.75, so both
    // directions of snapping are covered.
    EXPECT_DOUBLE_EQ (s.note (s.ids[2]).startBeat, 1.25);
    EXPECT_DOUBLE_EQ (s.note (s.ids[3]).startBeat, 1.75);
}

TEST (QuantizeDialogOnRoll, ACcPointUnderTwoMovedNotesMovesOnceWithTheFirst)
{
    rollrig::RollRig rig;
    // The notes span 1.1 to 2.1 and 1.3 to 2.3, so the point at 1.5 lies under both. On the grid
    // of 4 the first moves by -0.1 to 1.0 and the second by -0.05 to 1.25.
    const int a = rig.addNote (60, 1.1, 1.0), b = rig.addNote (64, 1.3, 1.0);
    const int lane = rig.sequence.addCCLane (1, "Mod", 0);
    rig.sequence.insertCCPoint (lane, 1.5, 0.5);
    rig.sequence.insertCCPoint (lane, 3.5, 0.5); // under no note
    rig->resyncFromSequence();
    // Two settings are needed for points to follow notes: the lock, and the id of the lane that it
    // applies to.
    rig->getNotePass().expression.lockToNotes = true;
    rig->getState().expressionCcLaneId = lane;
    const std::vector<NoteData> notes { *rig.sequence.findNote (a), *rig.sequence.findNote (b) };
    // The expected shifts come from a calculation on copies, which leaves the sequence alone until
    // the commit below.
    const auto expected = quantizeCopies (notes, grid (4, 1.0f), 120.0);
    ASSERT_EQ (expected.startShifts.size(), 2u);
    // With shifts of -0.1 and -0.05 the point ends at 1.4 if it follows the first note, at 1.45
    // with the second and at 1.35 if moved twice. Equal shifts would hide which note it followed.
    ASSERT_GT (std::abs (expected.startShifts[0] - expected.startShifts[1]), 0.01) << "the fixture must tell once from twice";

    rig->commitQuantize (notes, grid (4, 1.0f));
    const auto lanes = rig.sequence.getCCLanes();
    ASSERT_EQ (lanes.size(), 1u);
    ASSERT_EQ (lanes[0].points.size(), 2u);
    EXPECT_NEAR (lanes[0].points[0].time, 1.5 + expected.startShifts[0], 1e-9);
    EXPECT_DOUBLE_EQ (lanes[0].points[1].time, 3.5);

    // Unlocked, the points stay.
    rig.sequence.undo();
    // The undo above put the notes and the point back, so the copies in notes match the sequence
    // again and can be committed a second time.
    rig->getNotePass().expression.lockToNotes = false;
    const auto before = rig.sequence.getCCLanes()[0].points;
    rig->commitQuantize (notes, grid (4, 1.0f));
    EXPECT_EQ (rig.sequence.getCCLanes()[0].points, before);
}

// The locked lane's points moved with the notes carry its LFO along: the LFO is rendered again
// over the moved points.
TEST (QuantizeDialogOnRoll, TheLockedLanesLfoIsRenderedAgainOverTheMovedPoints)
{
    rollrig::RollRig rig;
    // The note spans 1.1 to 2.1 and snaps to 1.0, so it takes the point at 1.4 along, while the
    // one at 3.5 lies outside it. The LFO from 1.0 to 4.0 covers both points.
    const int a = rig.addNote (60, 1.1, 1.0);
    const int lane = rig.sequence.addCCLane (1, "Mod", 0);
    rig.sequence.insertCCPoint (lane, 1.4, 0.2);
    rig.sequence.insertCCPoint (lane, 3.5, 0.8);
    CCLaneLfo lfo;
    lfo.startTime = 1.0;
    lfo.endTime = 4.0;
    lfo.depth = 0.3;
    AutomationPoint stale;
    stale.time = 2.0;
    stale.value = 0.5;
    // Two identical points serve as a marker: if they are still there after the commit, the LFO
    // was not rendered again.
    lfo.generatedPoints = { stale, stale };
    rig.sequence.addCCLaneLfo (lane, lfo);
    ASSERT_EQ (rig.sequence.getCCLanes()[0].lfos.size(), 1u);
    rig->resyncFromSequence();
    rig->getNotePass().expression.lockToNotes = true;
    rig->getState().expressionCcLaneId = lane;
    const std::vector<NoteData> notes { *rig.sequence.findNote (a) };

    rig->commitQuantize (notes, grid (4, 1.0f));
    const auto after = rig.sequence.getCCLanes()[0];
    ASSERT_NE (after.points[0].time, 1.4) << "the point under the note moved";
    // The expected result starts from the lane as committed, with the stale marker put back, and
    // is then rendered by the model's own rebuild function. It therefore depends on the moved
    // points and not on what the commit stored in the LFO.
    auto expected = after;
    expected.lfos[0].generatedPoints = lfo.generatedPoints;
    rebuildCcLaneLfos (expected);
    // The rebuild must give something other than the marker, or the comparison below would also
    // hold for a commit that left the LFO alone.
    ASSERT_NE (expected.lfos[0].generatedPoints, lfo.generatedPoints);
    EXPECT_EQ (after.lfos[0].generatedPoints, expected.lfos[0].generatedPoints);
}

TEST (TransformDialogsOnRoll, UndoKeysWaitWhileADialogPreviews)
{
    Sketch s;
    s.rig->openQuantizeDialog();
    s.rig->previewQuantize (grid (4, 1.0f));
    // Taken with the preview in place: the keys must leave the previewed notes as they are,
    // neither undoing them nor bringing back the notes from before.
    const auto previewed = s.notes();
    const int depth = s.rig.sequence.getUndoDepth();
    // True although nothing is undone: the key counts as handled, so it does not go on to another
    // undo handler.
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
    EXPECT_TRUE (s.rig.sequence.canRedo());
    EXPECT_EQ (s.notes(), previewed);
    // The last message is read by index, so the list must not be empty.
    ASSERT_FALSE (s.rig.statusMessages.isEmpty());
    EXPECT_EQ (s.rig.statusMessages[s.rig.statusMessages.size() - 1], undoPausedText);
    s.rig->cancelQuantizeDialog();
    pump();
}

TEST (TransformDialogsOnRoll, SizesPlacesAndLooks)
{
    // The settings object is shared by the whole process, so a scale set here would carry over
    // into other tests until it is put back.
    auto& settings = AppSettings::instance();
    {
        Sketch s;
        settings.uiScale = settings.uiScalePlugin = 75;
        s.rig->openQuantizeDialog();
        s.rig->openGrooveDialog();
        // The full size is 568 by 300, and three quarters of that is 426 by 225.
        EXPECT_EQ (s.rig->getQuantizeDialog()->getBounds().getWidth(), 426);
        EXPECT_EQ (s.rig->getQuantizeDialog()->getBounds().getHeight(), 225);
        EXPECT_EQ (s.rig->getGrooveDialog()->getWidth(), 390);
        // Three quarters of 520 is 390. Three quarters of 286 is 214.5, which ends up as 214, so
        // the height is cut down and not rounded up.
        EXPECT_EQ (s.rig->getGrooveDialog()->getHeight(), 214);
        // The scale goes back to 100 before the next sketch, whose expected bounds are given at
        // full size. The checks above are EXPECTs, so a mismatch in them does not skip this line.
        settings.uiScale = settings.uiScalePlugin = 100;
        s.rig->cancelGrooveDialog();
        s.rig->cancelQuantizeDialog();
        pump();
    }
    Sketch s; // 1000 x 600
    s.rig->openGrooveDialog();
    auto* g = s.rig->getGrooveDialog();
    // The dialog is centred across the roll: (1000 - 520) / 2 = 240.
    EXPECT_EQ (g->getBounds(), juce::Rectangle<int> (240, 306, 520, 286)); // y = min (600 - 286 - 8, 372)
    g->hasChops = true;
    s.rig.savePng (s.rig.paint(), "groove-dialog.png");
    g->pressButton ("Cancel");
    pump();
    s.rig->openQuantizeDialog();
    auto* q = s.rig->getQuantizeDialog();
    // Centred again, (1000 - 568) / 2 = 216, with the bottom edge 8 above the roll's: 600 - 300 -
    // 8 = 292.
    EXPECT_EQ (q->getBounds(), juce::Rectangle<int> (216, 292, 568, 300));
    const auto image = s.rig.paint();
    s.rig.savePng (image, "quantize-dialog.png");
    // The Apply button is painted in the accent where its hit rectangle is.
    const auto apply = q->getHits().apply * q->getScale();
    ASSERT_FALSE (apply.isEmpty());
    // The hit rectangle is kept in unscaled dialog units. It is multiplied by the scale first, and
    // the dialog's position is added afterwards to reach a pixel of the roll's picture.
    const auto centre = apply.getCentre() + q->getPosition().toFloat();
    EXPECT_FALSE (rollrig::nearColour (rollrig::pixel (image, centre.x - 30.0f, centre.y), juce::Colour (0xFF0D1320)));
    q->pressButton ("Cancel");
    pump();
}

namespace
{
// Sorts a copy by id, so that two lists compare equal whatever order the sequence holds them in.
// This is needed where notes were removed and added again.
std::vector<NoteData> byId (std::vector<NoteData> notes)
{
    std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.id < b.id; });
    return notes;
}
} // namespace

TEST (ArpDialogOnRoll, PreviewsThenCancelGiveBackTheSourcesUndoAndRedo)
{
    Sketch s;
    // Sorted by id, as the sources are removed during a preview and may come back at another place
    // in the sequence.
    const auto before = byId (s.notes());
    const int depth = s.rig.sequence.getUndoDepth();
    s.rig->openArpDialog();
    auto* d = s.rig->getArpDialog();
    ASSERT_NE (d, nullptr);
    for (const int pattern : { 1, 2, 5 })
    {
        auto a = d->settings;
        a.pattern = pattern;
        // A short rate gives the two 0.2-beat sources more steps than there were notes, which the
        // size check after the loop relies on.
        a.rate = 0.0625;
        const auto version = s.rig.sequence.getVersion();
        s.rig->previewArp (a);
        EXPECT_EQ (s.rig.sequence.getVersion(), version + 1) << "one snapshot per preview";
        EXPECT_FALSE (s.rig.sequence.findNote (s.ids[0])) << "the sources make way for the arpeggio";
        const auto& sel = s.rig->getState().selection;
        // Must hold before the next line, because note() does not check that the id exists. It
        // also shows that the primary id was renewed with the new arpeggio and does not point at a
        // note of the previous one.
        ASSERT_TRUE (s.rig.sequence.findNote (sel.primaryNoteId));
        EXPECT_DOUBLE_EQ (s.note (sel.primaryNoteId).startBeat, 0.27) << "the arpeggio's first note is the current one";
    }
    EXPECT_GT (s.notes().size(), before.size());
    d->pressButton ("Cancel");
    pump();
    EXPECT_EQ (byId (s.notes()), before);
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
    // Selection and primary note go back to the sources. Ids of arpeggio notes left here would
    // point at notes that no longer exist.
    EXPECT_EQ (s.rig->getState().selection.noteIds, (std::set<int> { s.ids[0], s.ids[1] }));
    EXPECT_EQ (s.rig->getState().selection.primaryNoteId, s.ids[0]);
    // The redo list is the one from before: redo still moves the fourth note.
    ASSERT_TRUE (s.rig.sequence.canRedo());
    // canRedo alone could be true for a wrong entry. Running the redo shows that it is the
    // sketch's own: the fourth note goes to pitch 70 at 3.0 and no arpeggio note comes back with
    // it.
    s.rig.sequence.redo();
    EXPECT_EQ (s.note (s.ids[3]).noteNumber, 70);
    EXPECT_DOUBLE_EQ (s.note (s.ids[3]).startBeat, 3.0);
    EXPECT_EQ (s.notes().size(), before.size());
}

TEST (ArpDialogOnRoll, TheMenuOpensItOnceAndApplyIsOneUndoStep)
{
    Sketch s;
    const auto before = byId (s.notes());
    auto t = menus::menuTargetOf (*s.rig);
    // Result 2, given for the first note, is the menu choice that leads to the arpeggio dialog.
    menus::handleNoteMenuResult (t, s.ids[0], 2);
    auto* d = s.rig->getArpDialog();
    ASSERT_NE (d, nullptr);
    int dialogs = 0;
    // Counts the dialogs among the roll's children, since getArpDialog returns just one and would
    // not show a second left beside it.
    for (auto* c : s.rig->getChildren())
        dialogs += dynamic_cast<ArpDialog*> (c) != nullptr ? 1 : 0;
    EXPECT_EQ (dialogs, 1);
    // The right edge stays 20 inside the 1000-wide roll, and x does not go below 10 when the
    // dialog is too wide for that.
    EXPECT_EQ (d->getX(), std::max (10, 1000 - d->getWidth() - 20));

    // The list is sorted by id, so its first two entries are the selected notes, still as they
    // were before the preview.
    const auto sources = std::vector<NoteData> { before[0], before[1] };
    const auto expected = generateArpeggio (sources, d->settings);
    const int depth = s.rig.sequence.getUndoDepth();
    EXPECT_TRUE (d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    pump();
    EXPECT_EQ (s.rig->getArpDialog(), nullptr);
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1);
    const auto& sel = s.rig->getState().selection;
    EXPECT_EQ (sel.noteIds.size(), expected.size()) << "the arpeggio is selected";
    ASSERT_TRUE (s.rig.sequence.findNote (sel.primaryNoteId));
    EXPECT_DOUBLE_EQ (s.note (sel.primaryNoteId).startBeat, expected.front().startBeat);
    auto after = s.notes();
    // The two unselected notes are dropped, and what is left is the arpeggio. Its order in the
    // sequence is then compared step by step with the generated one.
    std::erase_if (after, [&] (const NoteData& n) { return n.id == s.ids[2] || n.id == s.ids[3]; });
    ASSERT_EQ (after.size(), expected.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (after[i].startBeat, expected[i].startBeat);
        EXPECT_EQ (after[i].noteNumber, expected[i].noteNumber);
    }
    s.rig.sequence.undo();
    EXPECT_EQ (byId (s.notes()), before);
}

TEST (ArpDialogOnRoll, SwitchingTheModelPutsTheSourcesBackFirst)
{
    Sketch s;
    const auto before = byId (s.notes());
    const int depth = s.rig.sequence.getUndoDepth();
    s.rig->openArpDialog();
    ASSERT_NE (s.rig->getArpDialog(), nullptr);
    // No previewArp call is needed: opening the dialog already replaces the sources with a first
    // arpeggio.
    ASSERT_FALSE (s.rig.sequence.findNote (s.ids[0]));
    NoteSequence other;
    s.rig->setNoteSequence (&other, 4.0);
    // Checked without pumping: the dialog has to be gone by the time setNoteSequence returns.
    EXPECT_EQ (s.rig->getArpDialog(), nullptr);
    EXPECT_EQ (byId (s.notes()), before) << "the preview left with the model it was written into";
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
    // The other sequence is declared after the sketch and so is destroyed before it. The roll is
    // pointed back at its own model first, so that it does not outlast the one it shows.
    s.rig->setNoteSequence (&s.rig.sequence, 0.0);
    pump();
    // A later dialog starts clean on the notes as they are.
    s.select ({ s.ids[2] });
    s.rig->openArpDialog();
    ASSERT_NE (s.rig->getArpDialog(), nullptr);
    s.rig->getArpDialog()->pressButton ("Cancel");
    pump();
    EXPECT_EQ (byId (s.notes()), before);
}

namespace
{
// The dialogs that preview on the notes, each opened on a sketch with one preview written.
struct PreviewingDialog
{
    const char* name;
    // Opens the dialog on a fresh sketch and writes a preview that differs from the starting
    // notes, which the tests assert before going on.
    std::function<void (Sketch&)> openAndPreview;
    // Asks the roll for its dialog, so it can be called only while the roll exists.
    std::function<bool (Sketch&)> isOpen;
};

// Builds a new list on each call, so a test can add rows of its own without changing what the
// others run.
std::vector<PreviewingDialog> previewingDialogs()
{
    return {
        { "groove",
          [] (Sketch& s)
          {
              s.rig->openGrooveDialog();
              s.rig->applyGroove (swing (1.0f));
          },
          [] (Sketch& s) { return s.rig->getGrooveDialog() != nullptr; } },
        { "quantize",
          [] (Sketch& s)
          {
              s.rig->openQuantizeDialog();
              s.rig->previewQuantize (grid (4, 1.0f));
          },
          [] (Sketch& s) { return s.rig->getQuantizeDialog() != nullptr; } },
        { "unison",
          [] (Sketch& s)
          {
              // Unison works on the primary note, which the sketch's own selection does not name.
              s.rig->getState().selection.primaryNoteId = s.ids[1];
              s.rig->openUnisonDialog();
              s.rig->getUnisonDialog()->voices = 4;
              s.rig->getUnisonDialog()->rebuildVoices();
          },
          [] (Sketch& s) { return s.rig->getUnisonDialog() != nullptr; } },
        { "chop",
          [] (Sketch& s)
          {
              s.rig->openChopDialog();
              s.rig->getChopDialog()->setSlices (6);
              s.rig->applyChopPreview (false);
          },
          [] (Sketch& s) { return s.rig->getChopDialog() != nullptr; } },
    };
}
} // namespace

// Each previewing dialog, open with a preview written, when the roll is switched to another model:
// the notes come back in the model they were written into, its undo and redo lists and running
// groove as before, and the next model (holding a note of a kept id) is left untouched.
TEST (TransformDialogsOnRoll, SwitchingTheModelPutsEachPreviewBackFirst)
{
    const auto rows = previewingDialogs();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Sketch s;
        const auto before = byId (s.notes());
        const auto runningBefore = s.rig.sequence.getRunningGroove();
        const int depth = s.rig.sequence.getUndoDepth();
        row.openAndPreview (s);
        ASSERT_TRUE (row.isOpen (s));
        ASSERT_NE (byId (s.notes()), before) << "the preview is in the model";

        // A fresh sequence hands out ids from the start, so its first note gets an id that a note
        // of the sketch has too. Kept notes written back by id into the wrong model would then
        // change this note, and the checks below would show it.
        NoteSequence other;
        const int otherId = other.addNote (40, 8.0, 1.0);
        ASSERT_TRUE (std::any_of (before.begin(), before.end(), [&] (const NoteData& n) { return n.id == otherId; }))
            << "the next model holds a note of a kept id";
        const auto otherBefore = other.getNotes();
        s.rig->setNoteSequence (&other, 4.0);
        pump();
        EXPECT_FALSE (row.isOpen (s));
        EXPECT_EQ (byId (s.notes()), before) << "the preview went back with the model it was written into";
        EXPECT_EQ (s.rig.sequence.getRunningGroove().active, runningBefore.active);
        EXPECT_FLOAT_EQ (s.rig.sequence.getRunningGroove().swing, runningBefore.swing);
        // The put-back must not cost an undo step, though it happens outside the dialog's own
        // buttons.
        EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
        EXPECT_TRUE (s.rig.sequence.canRedo());
        EXPECT_EQ (other.getNotes(), otherBefore) << "nothing kept was written into the next model";
        // A write recorded in the next model would show here even if its notes ended up the same.
        EXPECT_EQ (other.getUndoDepth(), 0);
        s.rig->setNoteSequence (&s.rig.sequence, 0.0);
        pump();
    }
}

// The roll deleted while a dialog previews: its notes go back through the dialog's own Cancel
// before the roll's members go (the groove with the groove from before), no undo step left behind.
TEST (TransformDialogsOnRoll, DeletingTheRollPutsEachPreviewBackFirst)
{
    auto rows = previewingDialogs();
    // The arpeggiator is added for this test alone; switching the model has a test of its own for
    // it.
    rows.push_back ({ "arpeggiator",
                      [] (Sketch& s)
                      {
                          s.rig->openArpDialog();
                          auto a = s.rig->getArpDialog()->settings;
                          a.rate = 0.0625;
                          s.rig->previewArp (a);
                      },
                      [] (Sketch& s) { return s.rig->getArpDialog() != nullptr; } });
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Sketch s;
        s.rig->setGrooveSettings (swing (0.4f)); // an earlier groove the groove dialog must give back
        // Taken after the earlier groove is set, so the state to return to is already swung and
        // has an active running groove. Falling back to no groove at all would fail below.
        const auto before = byId (s.notes());
        const auto runningBefore = s.rig.sequence.getRunningGroove();
        const int depth = s.rig.sequence.getUndoDepth();
        // Recorded and not assumed to be true, because the groove was set after the sketch had
        // left its redo entry.
        const bool couldRedo = s.rig.sequence.canRedo();
        row.openAndPreview (s);
        ASSERT_TRUE (row.isOpen (s));
        ASSERT_NE (byId (s.notes()), before) << "the preview is in the model";
        // Only the roll is destroyed. The sequence belongs to the rig and lives on, so the notes
        // can still be read, but from here on nothing may go through s.rig->.
        s.rig.roll.reset();
        // Lets callbacks still queued from the dialog run with the roll already gone, which they
        // have to survive.
        pump();
        EXPECT_EQ (byId (s.notes()), before);
        EXPECT_EQ (s.rig.sequence.getRunningGroove().active, runningBefore.active);
        EXPECT_FLOAT_EQ (s.rig.sequence.getRunningGroove().swing, runningBefore.swing);
        EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
        EXPECT_EQ (s.rig.sequence.canRedo(), couldRedo);
    }
}

// An Esc that reaches the roll, not the dialog, cancels the previewing dialog as its Cancel does.
TEST (TransformDialogsOnRoll, EscapeOnTheRollCancelsEachPreviewingDialog)
{
    for (const auto& row : previewingDialogs())
    {
        SCOPED_TRACE (row.name);
        Sketch s;
        const auto before = byId (s.notes());
        const int depth = s.rig.sequence.getUndoDepth();
        row.openAndPreview (s);
        ASSERT_TRUE (row.isOpen (s));
        ASSERT_NE (byId (s.notes()), before);
        // Sent through the rig to the roll, unlike the quantize test, where the dialog itself gets
        // the key.
        EXPECT_TRUE (s.rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
        pump();
        EXPECT_FALSE (row.isOpen (s));
        EXPECT_EQ (byId (s.notes()), before);
        EXPECT_FALSE (s.rig.sequence.getRunningGroove().active);
        EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
        EXPECT_TRUE (s.rig.sequence.canRedo());
    }
}

TEST (UnisonDialogOnRoll, PreviewsCancelAndApply)
{
    {
        SCOPED_TRACE ("three previews leave the last voices; Cancel brings the note back alone, undo and redo as before");
        Sketch s;
        s.rig->getState().selection.primaryNoteId = s.ids[1];
        const auto before = byId (s.notes());
        const int depth = s.rig.sequence.getUndoDepth();
        s.rig->openUnisonDialog();
        auto* d = s.rig->getUnisonDialog();
        ASSERT_NE (d, nullptr);
        // Opening is enough to replace the note, so Cancel has something to undo even if no
        // control is touched.
        EXPECT_FALSE (s.rig.sequence.findNote (s.ids[1])) << "the voices stand in for the note from the start";
        for (const int voices : { 2, 5, 3 })
        {
            d->voices = voices;
            d->detune = 0.2;
            d->rebuildVoices();
        }
        // Of the 4 notes one is replaced by 3 voices, which makes 6. Voices left over from the
        // passes with 2 and 5 would raise the count.
        EXPECT_EQ (s.notes().size(), before.size() - 1 + 3);
        // An unrelated note drawn while the dialog is open survives Cancel.
        const int drawn = s.rig.addNote (80, 6.0, 1.0);
        d->pressButton ("Cancel");
        pump();
        auto after = byId (s.notes());
        ASSERT_EQ (after.size(), before.size() + 1);
        EXPECT_TRUE (s.rig.sequence.findNote (drawn));
        std::erase_if (after, [&] (const NoteData& n) { return n.id == drawn; });
        EXPECT_EQ (after, before);
        EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
        EXPECT_TRUE (s.rig.sequence.canRedo());
        EXPECT_EQ (s.rig->getState().selection.primaryNoteId, s.ids[1]);
        // Two notes were selected before the dialog; afterwards the selection is the unison's note
        // alone.
        EXPECT_EQ (s.rig->getState().selection.noteIds, std::set<int> { s.ids[1] });
    }
    {
        SCOPED_TRACE ("Apply straight after opening keeps the shown voices; 35 cents stored as 0.35");
        Sketch s;
        s.rig->getState().selection.primaryNoteId = s.ids[0];
        const int depth = s.rig.sequence.getUndoDepth();
        s.rig->openUnisonDialog();
        auto* d = s.rig->getUnisonDialog();
        d->inCents = true;
        d->detune = 35.0;
        d->voices = 3;
        // Built from the same fields that Apply will read, without rebuildVoices, so the count
        // also holds for settings that were never previewed.
        const auto shown = d->buildVoices();
        d->pressButton ("Apply");
        pump();
        EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1);
        EXPECT_FALSE (s.rig.sequence.findNote (s.ids[0]));
        EXPECT_EQ (s.notes().size(), 4u - 1u + shown.size());
        // The dialog may be showing cents, but the remembered value is in semitones: 35 / 100 =
        // 0.35. Stored as 35 it would be repeated a hundred times too wide.
        EXPECT_DOUBLE_EQ (s.rig->getState().lastUnisonDetune, 0.35);
        EXPECT_EQ (s.rig->getState().selection.noteIds.size(), shown.size());
        s.rig.sequence.undo();
        EXPECT_TRUE (s.rig.sequence.findNote (s.ids[0]));
        EXPECT_EQ (s.notes().size(), 4u);
    }
    {
        SCOPED_TRACE ("quick repeat on two notes: one Undo brings both back");
        Sketch s;
        // The remembered unison is filled in by hand, so the repeat runs without a dialog having
        // been opened first.
        s.rig->getState().hasLastUnison = true;
        s.rig->getState().lastUnisonVoices = 3;
        s.rig->getState().lastUnisonDetune = 0.3;
        const auto before = byId (s.notes());
        const int depth = s.rig.sequence.getUndoDepth();
        s.rig->repeatLastUnison();
        EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1);
        // The two unselected notes stay and each of the two selected ones becomes 3 voices: 2 + 2
        // * 3 = 8.
        EXPECT_EQ (s.notes().size(), 2u + 6u);
        EXPECT_EQ (s.rig->getState().selection.noteIds.size(), 6u);
        // A std::set is ordered, so begin() is the lowest id among the new voices.
        EXPECT_EQ (s.rig->getState().selection.primaryNoteId, *s.rig->getState().selection.noteIds.begin());
        s.rig.sequence.undo();
        EXPECT_EQ (byId (s.notes()), before);
    }
}

TEST (UnisonPreviewOnRoll, EscapeBringsTheNoteBackAndKeepsTheRedoList)
{
    Sketch s;
    auto t = menus::menuTargetOf (*s.rig);
    // This test drives the preview functions through the key target, without the unison dialog.
    auto keys = t.keyTarget();
    const auto before = byId (s.notes());
    const int depth = s.rig.sequence.getUndoDepth();
    ASSERT_EQ (s.rig.sequence.getRedoDepth(), 1) << "the sketch's undone move waits";
    // The third note is not in the selection: the preview takes the id that it is given.
    ASSERT_TRUE (openUnisonPreview (keys, s.ids[2]));
    keys.keys.unison.spread = 0.3;
    rebuildUnisonPreview (keys);
    EXPECT_FALSE (s.rig.sequence.findNote (s.ids[2]));
    clearUnisonPreview (keys);
    EXPECT_EQ (byId (s.notes()), before);
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
    EXPECT_EQ (s.rig.sequence.getRedoDepth(), 1) << "the redo list is as it was before the preview";
    // The waiting entry was recorded with all four notes present. Had the preview put its own
    // state into the history, this redo could bring back a sequence without the third note.
    s.rig.sequence.redo();
    EXPECT_TRUE (s.rig.sequence.findNote (s.ids[2])) << "Redo cannot delete the note Cancel brought back";
    EXPECT_EQ (s.note (s.ids[3]).startBeat, 3.0) << "it redoes the move that waited";
}

TEST (FlipsOnRoll, EachFlipIsOneUndoStepAndNothingSelectedPushesNone)
{
    Sketch s;
    auto t = menus::menuTargetOf (*s.rig);
    const int depth = s.rig.sequence.getUndoDepth();
    const auto before = byId (s.notes());
    s.rig->getKeys().commands["Flip Horizontal"]();
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1);
    // Notes at 0.27 and 0.52 (0.2 long) over 0.27..0.72 swap places.
    EXPECT_NEAR (s.note (s.ids[0]).startBeat, 0.52, 1e-12);
    // A flipped start is the span's two ends added together minus the note's old end: 0.27 + 0.72
    // - 0.47 = 0.52 for the first note and 0.27 + 0.72 - 0.72 = 0.27 for the second.
    EXPECT_NEAR (s.note (s.ids[1]).startBeat, 0.27, 1e-12);
    s.rig->getKeys().commands["Flip Vertical"]();
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 2);
    // Pitches are mirrored between the lowest and highest selected: 60 + 61 - 60 = 61 and 60 + 61
    // - 61 = 60.
    EXPECT_EQ (s.note (s.ids[0]).noteNumber, 61);
    EXPECT_EQ (s.note (s.ids[1]).noteNumber, 60);
    s.rig.sequence.undo();
    s.rig.sequence.undo();
    EXPECT_EQ (byId (s.notes()), before);

    // With nothing selected the edits return false and must not push, since an empty step would
    // make the next Undo appear to do nothing.
    s.select ({});
    EXPECT_FALSE (edits::reverseSelectionInTime (t));
    EXPECT_FALSE (edits::invertSelectionPitch (t));
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
}

TEST (ChopDialogOnRoll, OpeningWritesTheUnchoppedNotesFirstThenEveryChange)
{
    Sketch s;
    ChopSettings own;
    own.sliceCount = 7;
    own.gap = 0.3;
    own.cutPositions = { 0.0, 0.5, 1.0 };
    // The second selected note is the chopped one and the first is plain, so the dialog has to
    // look past the first note to find settings to load.
    s.rig.sequence.editNote (s.ids[1], [&] (NoteData& n) { n.chopOn = true, n.chop = own; });
    s.rig->resyncFromSequence();
    s.rig->openChopDialog();
    auto* d = s.rig->getChopDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_EQ ((int) d->slices, 7) << "settings loaded from the chopped note";
    EXPECT_TRUE (s.note (s.ids[0]).chopOn);
    EXPECT_EQ (s.note (s.ids[0]).chop.sliceCount, 7);
    // The whole record is compared, with its gap and cut positions, so opening must not rewrite it
    // even with values that look the same in the dialog.
    EXPECT_EQ (s.note (s.ids[1]).chop, own) << "the chopped note is left as it was";
    d->setSlices (3);
    s.rig->applyChopPreview (false);
    EXPECT_EQ (s.note (s.ids[1]).chop.sliceCount, 3) << "the first change writes both";
    EXPECT_EQ (s.note (s.ids[0]).chop.sliceCount, 3);
    d->pressButton ("Cancel");
    pump();
    // The two notes go back to different states, one to its own chop and one to none, so Cancel
    // has to keep a copy for each.
    EXPECT_EQ (s.note (s.ids[1]).chop, own);
    EXPECT_FALSE (s.note (s.ids[0]).chopOn);
    EXPECT_EQ (s.note (s.ids[0]).chop, ChopSettings {});
}

TEST (ChopDialogOnRoll, PreviewsThenCancelLeaveTheSketchUndoAndRedo)
{
    Sketch s;
    const auto before = s.notes();
    const int depth = s.rig.sequence.getUndoDepth();
    s.rig->openChopDialog();
    auto* d = s.rig->getChopDialog();
    for (const int n : { 2, 5, 8 })
    {
        d->setSlices (n);
        const auto version = s.rig.sequence.getVersion();
        s.rig->applyChopPreview (false);
        // Both selected notes are written in the one version step, not one step per note.
        EXPECT_EQ (s.rig.sequence.getVersion(), version + 1) << "one snapshot per preview";
    }
    d->pressButton ("Cancel");
    pump();
    EXPECT_EQ (s.rig->getChopDialog(), nullptr);
    EXPECT_EQ (s.notes(), before);
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
    EXPECT_TRUE (s.rig.sequence.canRedo());
}

TEST (ChopDialogOnRoll, SaveIsOneStepAndTheQuickRepeatCutsAnotherNoteWithIt)
{
    Sketch s;
    const auto before = s.notes();
    const int depth = s.rig.sequence.getUndoDepth();
    s.rig->openChopDialog();
    auto* d = s.rig->getChopDialog();
    d->setSlices (4);
    d->setGapFraction (0.1);
    s.rig->applyChopPreview (false);
    d->pressButton ("Save");
    pump();
    EXPECT_EQ (s.rig->getChopDialog(), nullptr);
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_TRUE (s.note (s.ids[0]).chopOn);
    EXPECT_EQ (s.note (s.ids[0]).chop.sliceCount, 4);
    ASSERT_TRUE (s.rig->getState().hasLastChop);
    s.rig.sequence.undo();
    EXPECT_EQ (s.notes(), before) << "the step holds the notes from before the dialog";
    // The redo brings the saved chop and its undo step back, so the next commit is counted from
    // depth + 1.
    s.rig.sequence.redo();

    // The chop key alone on another note: four real slices in one undo step.
    s.select ({ s.ids[2] });
    // Copied now because the chop deletes the note, and its start and length are needed for the
    // expected slices.
    const NoteData source = s.note (s.ids[2]);
    s.rig->getKeys().commands["Repeat Chop"]();
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 2);
    EXPECT_FALSE (s.rig.sequence.findNote (s.ids[2]));
    const auto& sel = s.rig->getState().selection.noteIds;
    ASSERT_EQ (sel.size(), 4u);
    double expectedStart = source.startBeat;
    // The set runs in ascending id order, and the expectation is that ids rise with time. The
    // 0.2-beat note gives steps of 0.05 from 1.23, and the gap of 0.1 leaves each slice 0.05 * 0.9
    // = 0.045 long.
    for (const int id : sel)
    {
        const auto n = s.note (id);
        EXPECT_NEAR (n.startBeat, expectedStart, 1e-9);
        EXPECT_NEAR (n.lengthBeats, source.lengthBeats / 4.0 * 0.9, 1e-9);
        expectedStart += source.lengthBeats / 4.0;
    }

    // A stored chop that cuts nothing pushes no step.
    s.rig->getState().lastChop.speedEnvelope = { PitchPoint {}, PitchPoint {} };
    s.select ({ s.ids[3] });
    s.rig->repeatLastChop();
    // Still the count from before this repeat, and the note is still there: the chop has to find
    // out that it cuts nothing before it pushes.
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 2);
    EXPECT_TRUE (s.rig.sequence.findNote (s.ids[3]));
}

TEST (ChopDialogOnRoll, PlacedAtTheFloorOnANarrowRollAndRhythmsReloadWhileOpen)
{
    rollrig::RollRig rig (300, 900);
    const int id = rig.addNote (60, 0.0, 2.0);
    rig->resyncFromSequence();
    rig->getState().selection.noteIds = { id };
    rig->openChopDialog();
    auto* d = rig->getChopDialog();
    ASSERT_NE (d, nullptr);
    // On a roll 300 wide the 520-wide dialog cannot fit. It keeps its width and stops at x = 10
    // instead of going to a negative position.
    EXPECT_EQ (d->getX(), 10);
    EXPECT_EQ (d->getWidth(), 520);
    // 900 - 734 - 70 = 96, which is above the floor of 30.
    EXPECT_EQ (d->getY(), std::max (30, 900 - 734 - 70));

    const auto folder = rhythm::rhythmsFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile ("Offbeat Test.mid");
    ASSERT_TRUE (rhythm::writeRhythmFile (file, { { { 0.5, 0.9 }, { 1.5, 1.9 } }, 4.0 }));
    // The file was written after the dialog had read the folder, so its name is missing until the
    // refresh command runs.
    EXPECT_FALSE (d->rhythmNames.contains ("Offbeat Test"));
    rig->getKeys().commands["Refresh Chop Rhythms"]();
    EXPECT_TRUE (d->rhythmNames.contains ("Offbeat Test")) << "saved while the dialog is open";
    // The rhythms folder is a real one on disk that later dialogs read too, so the file is taken
    // out again.
    file.deleteFile();
    rig->cancelChopDialog();
    pump();
}

// The rhythm mode's hits: the pattern stretched over the note once per repeat (the rate), cut at
// the note's end, as note fractions; the slice boundaries and the record follow them.
TEST (ChopDialogRhythms, WaltzHitsAtTwoRatesTheBoundariesAndTheRecord)
{
    ChopDialog d;
    ASSERT_EQ (d.builtInRhythmCount, 9);
    // Names and rhythms are parallel lists: an index found by name is used directly in the other,
    // so they must have the same length.
    ASSERT_EQ (d.rhythms.size(), (size_t) d.rhythmNames.size());
    EXPECT_EQ (d.rhythmNames[0], "Dotted 8th");
    EXPECT_EQ (d.rhythms[0].hits.size(), 8u);
    EXPECT_NEAR (d.rhythms[0].hits.back().end, 3.9625, 1e-9);
    EXPECT_EQ (d.rhythmNames[8], "Travel Rhythm");
    d.rhythmIndex = d.rhythmNames.indexOf ("Waltz");
    ASSERT_GE (d.rhythmIndex, 0);
    EXPECT_TRUE (d.computeRhythmEvents().empty()) << "nothing in the slices mode";
    d.mode = 1;

    struct Row
    {
        double rate;
        std::vector<ChopSettings::SliceRange> hits;
    };
    // The pattern is 3 beats long, so at rate 1 the hit from 1.0 to 1.6 becomes 0.3333 to 0.5333.
    // At 1.5 a repeat takes two thirds of the note: the second starts at 0.6667, its hit from
    // 0.8889 to 1.0222 is cut at 1.0, and the next, at 1.1111, is dropped.
    const std::vector<Row> rows {
        { 1.0, { { 0.0, 0.2833 }, { 0.3333, 0.5333 }, { 0.6667, 0.8667 } } },
        { 1.5, { { 0.0, 0.1889 }, { 0.2222, 0.3556 }, { 0.4444, 0.5778 }, { 0.6667, 0.8556 }, { 0.8889, 1.0 } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        d.rate = row.rate;
        const auto hits = d.computeRhythmEvents();
        ASSERT_EQ (hits.size(), row.hits.size());
        for (size_t i = 0; i < hits.size(); ++i)
        {
            EXPECT_NEAR (hits[i].start, row.hits[i].start, 1e-4) << i;
            EXPECT_NEAR (hits[i].end, row.hits[i].end, 1e-4) << i;
        }
    }
    d.rate = 1.0;
    const auto cuts = d.computeSlicePositions();
    // The start and end of each hit, closed by the note's end at 1.0 because the last hit stops at
    // 0.8667.
    const std::vector<double> boundaries { 0.0, 0.2833, 0.3333, 0.5333, 0.6667, 0.8667, 1.0 };
    ASSERT_EQ (cuts.size(), boundaries.size());
    for (size_t i = 0; i < cuts.size(); ++i)
        EXPECT_NEAR (cuts[i], boundaries[i], 1e-4) << i;
    const auto record = d.makeRecord (0.0, 1.0, -1, -1);
    EXPECT_EQ (record.mode, 1);
    EXPECT_EQ (record.sliceRanges, d.computeRhythmEvents());
    EXPECT_DOUBLE_EQ (record.rhythmLength, 3.0);
    // The seven boundaries enclose six stretches, but the rests between hits do not count as
    // slices, so three remain.
    EXPECT_EQ (chopSliceCount (record), 3u);

    // An index past the end of the list has to give no hits instead of reading beyond it.
    d.rhythmIndex = 99;
    EXPECT_TRUE (d.computeRhythmEvents().empty()) << "no usable rhythm, no hits";
}

// A rhythm written by "Save as Chop Rhythm" reads back with the same hits (to a tick) and its
// length in whole bars; a file that does not read is left out of the list.
TEST (ChopDialogRhythms, SavedRhythmsReadBackAndUnreadableFilesAreSkipped)
{
    const auto folder = rhythm::rhythmsFolder();
    folder.createDirectory();
    const auto saved = folder.getChildFile ("Read Back.mid"), broken = folder.getChildFile ("Broken.mid");
    ASSERT_TRUE (rhythm::writeRhythmFile (saved, { { { 0.25, 0.5 }, { 1.0, 1.75 }, { 4.5, 5.0 } }, 8.0 }));
    // These four bytes are just the tag that opens a MIDI file, with no header length or tracks
    // after it, so the file exists but cannot be parsed.
    ASSERT_TRUE (broken.replaceWithData ("MThd", 4));
    // Made after both files are on disk, because the dialog has no roll here to send it a refresh.
    ChopDialog d;
    EXPECT_FALSE (d.rhythmNames.contains ("Broken"));
    const int i = d.rhythmNames.indexOf ("Read Back");
    // Rhythms from the folder come after the built-in ones, so a found index must be at least the
    // built-in count.
    ASSERT_GE (i, d.builtInRhythmCount);
    const auto& r = d.rhythms[(size_t) i];
    const std::vector<ChopSettings::SliceRange> expected { { 0.25, 0.5 }, { 1.0, 1.75 }, { 4.5, 5.0 } };
    ASSERT_EQ (r.hits.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_NEAR (r.hits[k].start, expected[k].start, 1.0 / 960.0) << k;
        EXPECT_NEAR (r.hits[k].end, expected[k].end, 1.0 / 960.0) << k;
    }
    // The last hit ends at 5.0, so the 8.0 has to come from the stored length and not from the end
    // of the hits.
    EXPECT_DOUBLE_EQ (r.lengthBeats, 8.0);
    saved.deleteFile();
    broken.deleteFile();
}

TEST (SimplifyDialogOnRoll, CancelAfterLaneAndCcPreviewsRestoresPointsAndHandles)
{
    Sketch s;
    std::vector<PitchPoint> lane;
    // Forty points from time 0 to 1, on a wave between 0.2 and 0.8 that thinning has to
    // approximate. The handles are not zero, so a Cancel that restored just times and values would
    // fail the comparison.
    for (int i = 0; i < 40; ++i)
    {
        PitchPoint p;
        p.time = i / 39.0;
        p.value = 0.5 + 0.3 * std::sin (i * 0.4);
        p.handleOutX = 0.01;
        p.handleOutY = 0.02;
        lane.push_back (p);
    }
    s.rig.sequence.setPressurePoints (s.ids[0], lane);
    const int cc = s.rig.sequence.addCCLane (1, "Mod", 0);
    s.rig.sequence.setCCLanePoints (cc, lane);
    s.rig->resyncFromSequence();
    const auto before = s.notes();
    const auto ccBefore = s.rig.sequence.getCCLanes()[0].points;
    const int depth = s.rig.sequence.getUndoDepth();

    auto& lanes = s.rig->getKeys().lanes;
    // The simplify commands work on the lane that is shown, so the panel must be open with its
    // kind chosen before they run.
    lanes.panelOpen = true;
    lanes.shownKind = RollLanes::pressure;
    s.rig->getKeys().commands["Simplify Expression"]();
    auto* d = s.rig->getSimplifyDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->budget, 30) << "0.75 x 40 with no remembered budget";
    EXPECT_EQ (s.note (s.ids[0]).pressurePoints.size(), 30u);
    // The budget goes down to 4 and then up to 20. Twenty points can come out only if each preview
    // thins the kept forty, as thinning the previous preview would leave no more than 4.
    for (const int b : { 10, 4, 20 })
        s.rig->applySimplifyBudget (b);
    EXPECT_EQ (s.note (s.ids[0]).pressurePoints.size(), 20u);
    pressSimplifyButton (*d, false);
    pump();
    EXPECT_EQ (s.notes(), before);

    lanes.shownKind = RollLanes::cc;
    lanes.shownCCLane = cc;
    s.rig->getKeys().commands["openExpressionSimplify"]();
    ASSERT_NE (s.rig->getSimplifyDialog(), nullptr);
    // The budget of the last preview is remembered although that dialog was cancelled, so it is
    // used here instead of three quarters of the points.
    EXPECT_EQ (s.rig->getSimplifyDialog()->budget, 20) << "the remembered budget";
    s.rig->applySimplifyBudget (5);
    EXPECT_LE (s.rig.sequence.getCCLanes()[0].points.size(), 5u);
    s.rig->cancelSimplifyDialog();
    pump();
    EXPECT_EQ (s.rig.sequence.getCCLanes()[0].points, ccBefore);
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
    EXPECT_TRUE (s.rig.sequence.canRedo());

    // Apply keeps one step from the points as they were.
    lanes.shownKind = RollLanes::pressure;
    s.rig->openExpressionSimplify();
    s.rig->applySimplifyBudget (12);
    const auto previewed = s.note (s.ids[0]).pressurePoints;
    EXPECT_LE (previewed.size(), 12u);
    // More than two points must remain, so the preview is a real thinning of the lane and not
    // merely its ends.
    EXPECT_GT (previewed.size(), 2u);
    pressSimplifyButton (*s.rig->getSimplifyDialog(), true);
    pump();
    // One step for the Apply alone: the two cancelled sessions before it left nothing in the
    // history.
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_EQ (s.note (s.ids[0]).pressurePoints, previewed);
    s.rig.sequence.undo();
    EXPECT_EQ (s.notes(), before);
}

TEST (SimplifyDialogOnRoll, TooFewPitchPointsMoveToTheExpressionLane)
{
    Sketch s;
    std::vector<PitchPoint> four (4);
    for (size_t i = 0; i < 4; ++i)
        four[i].time = (double) i / 3.0, four[i].value = 0.2 * (double) i;
    s.rig.sequence.setPressurePoints (s.ids[0], four);
    s.rig->resyncFromSequence();
    s.rig->getKeys().commands["Simplify"]();
    EXPECT_EQ (s.rig.statusMessages[s.rig.statusMessages.size() - 1], "Pitch is already simple - opening Expression Simplify");
    // The message is given even so; the expression side then has no lane to work on, as the panel
    // has not been opened yet.
    EXPECT_EQ (s.rig->getSimplifyDialog(), nullptr) << "no lane shown: nothing opens";
    s.rig->getKeys().lanes.panelOpen = true;
    s.rig->getKeys().lanes.shownKind = RollLanes::pressure;
    s.rig->getKeys().commands["Simplify"]();
    // The same command now finds the pressure lane shown, and its four points are enough for the
    // dialog to open.
    ASSERT_NE (s.rig->getSimplifyDialog(), nullptr);
    s.rig->cancelSimplifyDialog();
    pump();
}

// A look at the other dialogs on a roll tall enough for the chop dialog.
TEST (TransformDialogsOnRoll, TheOtherDialogsLook)
{
    rollrig::RollRig rig (1000, 900);
    std::vector<int> ids;
    // All three start together, as a chord of 60, 64 and 68.
    for (const double start : { 1.0, 1.0, 1.0 })
        ids.push_back (rig.addNote (60 + 4 * (int) ids.size(), start, 2.0));
    rig->resyncFromSequence();
    rig->getState().selection.noteIds = { ids.begin(), ids.end() };
    rig->openArpDialog();
    ASSERT_NE (rig->getArpDialog(), nullptr);
    rig.savePng (rig.paint(), "arp-dialog.png");
    // Each dialog is cancelled and pumped before the next one opens, so every picture shows a
    // single dialog over the original notes.
    rig->cancelArpDialog();
    pump();
    rig->getState().selection.primaryNoteId = ids[0];
    rig->openUnisonDialog();
    ASSERT_NE (rig->getUnisonDialog(), nullptr);
    rig.savePng (rig.paint(), "unison-dialog.png");
    rig->cancelUnisonDialog();
    pump();
    rig->openChopDialog();
    ASSERT_NE (rig->getChopDialog(), nullptr);
    // The right edge is 20 inside the roll: 1000 - 520 - 20 = 460. The y is the 900 - 734 - 70 =
    // 96 of the narrow roll.
    EXPECT_EQ (rig->getChopDialog()->getBounds(), juce::Rectangle<int> (460, 96, 520, 438));
    rig.savePng (rig.paint(), "chop-dialog.png");
    rig->cancelChopDialog();
    pump();
    std::vector<PitchPoint> lane (10);
    for (size_t i = 0; i < lane.size(); ++i)
        lane[i].time = (double) i / 9.0, lane[i].value = (double) (i % 3) / 2.0;
    rig.sequence.setSlidePoints (ids[1], lane);
    rig->resyncFromSequence();
    // The unison's Cancel leaves just its own note selected, so the whole chord is selected again
    // before the simplify panel opens.
    rig->getState().selection.noteIds = { ids.begin(), ids.end() };
    rig->getKeys().lanes.panelOpen = true;
    rig->getKeys().lanes.shownKind = RollLanes::slide;
    rig->openExpressionSimplify();
    auto* d = rig->getSimplifyDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getWidth(), 340);
    EXPECT_EQ (d->getHeight(), 196);
    rig.savePng (rig.paint(), "simplify-dialog.png");
    rig->cancelSimplifyDialog();
    pump();
}
