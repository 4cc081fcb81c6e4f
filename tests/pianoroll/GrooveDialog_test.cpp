// The painted Groove dialog on the roll: its knobs' ranges, detents and double-click, its pills and
// buttons by mode, the tooltips, the card's move, and how it paints; and the roll's named restores
// of what the quantize, groove and join dialogs kept.

#include "ToolDialogSuite.h"

#include "pianoroll/dialogs/GrooveDialog.h"
#include "pianoroll/dialogs/JoinSettingsDialog.h"
#include "pianoroll/dialogs/QuantizeDialog.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;
using toolsuite::DialogSketch;

namespace
{
// Synthesized input on the open dialog at a point of the dialog's own pixels.
struct DialogHand
{
    // Both members are references, so a hand is only good while the rig lives and the dialog is
    // open.
    rollrig::RollRig& rig;
    GrooveDialog& d;

    // The dialog's position is added to reach the roll's pixels, and the event is then turned back
    // into the dialog's own. The position is read on each call, so a hand still aims correctly
    // after the card has moved.
    juce::MouseEvent at (juce::Point<float> p, int clicks = 1) const
    {
        return rig.mouseAt (d.getPosition().toFloat() + p, juce::ModifierKeys::leftButtonModifier, clicks).getEventRelativeTo (&d);
    }
    // Press and release fall on the same point with no drag between them, so a click cannot turn a
    // knob or move the card.
    void click (juce::Point<float> p)
    {
        d.mouseDown (at (p));
        d.mouseUp (at (p));
    }
    // A press on a knob, drags up by `up` pixels (of the dialog) in steps, the release.
    void dragKnob (const juce::String& caption, float up, int steps = 5)
    {
        // The start point is taken once, before the press, so every later offset counts from the
        // press and not from the step before.
        const auto from = d.findControl (caption).getCentre();
        d.mouseDown (at (from));
        // Steps run from 1, so the first drag event already moves and the last covers the whole
        // distance: 50 pixels in 5 steps gives 10, 20, 30, 40 and 50. Smaller y is higher, hence
        // the minus.
        for (int i = 1; i <= steps; ++i)
            d.mouseDrag (at (from - juce::Point<float> (0.0f, up * (float) i / (float) steps)));
        // The release repeats the last drag position, so it adds no movement of its own.
        d.mouseUp (at (from - juce::Point<float> (0.0f, up)));
    }
};

// Opens the dialog on whatever is selected at that moment, so tests set the selection first. The
// reference ends with the dialog: getGrooveDialog turns null once it has closed.
GrooveDialog& openOn (DialogSketch& s)
{
    s.rig->openGrooveDialog();
    auto* d = s.rig->getGrooveDialog();
    EXPECT_NE (d, nullptr);
    return *d;
}

// Counts the pixels of the area that differ at all, each once, however large the colour
// difference. The area is in the pixels of the whole painted roll, so a control's rectangle has to
// be shifted by the dialog's position first.
int countDifferent (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}
} // namespace

TEST (GrooveDialogKnobs, DragsStopAtTheirLimitsSnapToTheirDetentsAndPreviewEachStep)
{
    struct Row
    {
        const char* knob;
        // start is written straight into the settings, and up is in unscaled dialog pixels,
        // negative for down. The detent rows end near zero but not on it: SWING from 0.5 by -24 px
        // comes to 0.5 - 0.48 = 0.02, and TAIL by -1.5 px to -0.024; both are expected as 0.
        float start, up, expected;
    };
    // 50 px up on SWING is +100 %; TIGHTEN moves 0.008 a pixel, ACCENT and TAIL 0.016.
    const Row rows[] = {
        { "SWING", 0.0f, 50.0f, 1.0f },     { "SWING", 0.0f, 400.0f, 1.5f },   { "SWING", 0.0f, -400.0f, -1.0f },
        { "SWING", 0.0f, 1.0f, 0.0f },      { "SWING", 0.5f, -24.0f, 0.0f },  { "TIGHTEN", 0.0f, 50.0f, 0.4f },
        { "TIGHTEN", 0.0f, 400.0f, 1.0f },  { "TIGHTEN", 0.5f, -400.0f, 0.0f }, { "ACCENT", 0.0f, 25.0f, 0.4f },
        { "ACCENT", 0.0f, 1.0f, 0.0f },     { "ACCENT", 0.0f, -400.0f, -1.0f }, { "TAIL", 1.0f, 400.0f, 1.0f },
        { "TAIL", 1.0f, -400.0f, -1.0f },   { "TAIL", 0.0f, -1.5f, 0.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.knob) + " from " + juce::String (row.start) + " by " + juce::String (row.up));
        // Each row gets a fresh roll and dialog, so no knob value or preview carries over from the
        // row before.
        DialogSketch s;
        s.select ({});
        // The primary note is cleared along with the selected set, so that the dialog opens on the
        // whole track and its preview shows up in the roll's groove settings checked below.
        s.rig->getState().selection.primaryNoteId = -1;
        auto& d = openOn (s);
        // The order of the names must match both the choice of setting below and the knob numbers
        // that knobValue takes. A misspelt name gives -1 and would fall through to endFollow.
        const int knob = juce::StringArray { "SWING", "TIGHTEN", "ACCENT", "TAIL" }.indexOf (row.knob);
        (knob == 0 ? d.settings.swing : knob == 1 ? d.settings.curve : knob == 2 ? d.settings.velocityAccent : d.settings.endFollow) = row.start;
        int previews = 0;
        // The dialog's own handler is kept and called from the counting one; without that call the
        // roll would not hear of the drag and the grid check below would fail.
        const auto preview = d.onPreview;
        d.onPreview = [&] (const GrooveSettings& g) { ++previews; preview (g); };
        // The table's distances are unscaled while the hand works in the dialog's real pixels, so
        // at a scale of 2 a row of 50 is dragged over 100 pixels.
        DialogHand { s.rig, d }.dragKnob (row.knob, row.up * d.getScale());
        EXPECT_NEAR (d.knobValue (knob), row.expected, 1.0e-4);
        // The count equals the drag events exactly, so press and release preview nothing. A step
        // that leaves the knob at a limit or in its detent still previews, as in the row of SWING
        // by 1 px.
        EXPECT_EQ (previews, 5) << "one preview per drag step";
        EXPECT_NEAR (s.rig->getGrooveSettings().swing, d.settings.swing, 1.0e-6) << "the whole track's preview runs on the grid";
        EXPECT_EQ (d.getDraggedKnob(), GrooveDialog::noKnob) << "the release ends the drag";
        d.pressButton ("Cancel");
    }
}

TEST (GrooveDialogKnobs, ReadoutsAndADoubleClickBackToTheCentre)
{
    // The figure is 50 plus a sixth of 100 for each whole unit of swing: 1.0 gives 66.7, -1.0
    // gives 33.3 and 1.5 gives 75.0. Close to zero, as at 0.0009, the word replaces the number.
    EXPECT_EQ (GrooveDialog::mpcText (1.0f), juce::String::charToString ((juce::juce_wchar) 0x2248) + " MPC 66.7");
    EXPECT_TRUE (GrooveDialog::mpcText (-1.0f).endsWith ("MPC 33.3"));
    EXPECT_TRUE (GrooveDialog::mpcText (1.5f).endsWith ("MPC 75.0"));
    EXPECT_EQ (GrooveDialog::mpcText (0.0009f), "straight");
    // Knobs with their zero in the middle show a plus sign above it, and zero itself has no sign.
    EXPECT_EQ (GrooveDialog::knobText (GrooveDialog::swingKnob, 1.0f), "+100%");
    EXPECT_EQ (GrooveDialog::knobText (GrooveDialog::accentKnob, -0.42f), "-42%");
    EXPECT_EQ (GrooveDialog::knobText (GrooveDialog::tailKnob, 0.0f), "0%");
    EXPECT_EQ (GrooveDialog::knobText (GrooveDialog::tightenKnob, 0.6f), "60%") << "no sign on TIGHTEN";

    DialogSketch s;
    auto& d = openOn (s);
    // The tail has to start away from zero, or the double-click below would prove nothing.
    ASSERT_FLOAT_EQ (d.settings.endFollow, 1.0f) << "the running groove's tail";
    DialogHand hand { s.rig, d };
    const auto tail = d.findControl ("TAIL").getCentre();
    d.mouseDoubleClick (hand.at (tail, 2));
    EXPECT_FLOAT_EQ (d.settings.endFollow, 0.0f) << "the centre detent, not the default +100 %";
    // Set directly, with no drag and no preview, so that only the double-click can bring it back
    // to zero.
    d.settings.swing = 0.7f;
    d.mouseDoubleClick (hand.at (d.findControl ("SWING").getCentre(), 2));
    EXPECT_FLOAT_EQ (d.settings.swing, 0.0f);
    // Away from the knobs a double-click changes nothing.
    d.settings.velocityAccent = 0.5f;
    // Eight pixels from the left edge at half height lies beside the knobs.
    d.mouseDoubleClick (hand.at ({ 8.0f, (float) d.getHeight() * 0.5f }, 2));
    EXPECT_FLOAT_EQ (d.settings.velocityAccent, 0.5f);
    d.pressButton ("Cancel");
}

TEST (GrooveDialogPresses, PairsScopeButtonsAndTheMoveByMode)
{
    DialogSketch s;
    auto& d = openOn (s);
    DialogHand hand { s.rig, d };
    // The sketch comes with its four notes selected. The dialog still starts on the whole track,
    // which is why Bake has a place until the second APPLY TO pill is clicked.
    ASSERT_TRUE (d.hasSelection);
    EXPECT_EQ (d.selectionTitle, "Selection - 4 notes");

    hand.click (d.findControl ("pairs", 0).getCentre());
    EXPECT_EQ (d.settings.division, 2);
    EXPECT_EQ (s.rig->getGrooveSettings().division, 2) << "previewed at once";
    hand.click (d.findControl ("pairs", 1).getCentre());
    EXPECT_EQ (d.settings.division, 4);

    std::vector<bool> scopes;
    const auto scope = d.onScopeChanged;
    // Records the call and then passes it on, so the dialog's real scope change still happens and
    // the calls can be counted.
    d.onScopeChanged = [&] (bool selectionOnly) { scopes.push_back (selectionOnly); scope (selectionOnly); };
    EXPECT_FALSE (d.findControl ("Bake").isEmpty());
    hand.click (d.findControl ("APPLY TO", 1).getCentre());
    hand.click (d.findControl ("APPLY TO", 1).getCentre()); // already chosen: no second call
    EXPECT_EQ (scopes, std::vector<bool> { true });
    EXPECT_TRUE (d.findControl ("Bake").isEmpty()) << "no Bake on the selection";
    EXPECT_TRUE (d.findControl ("Keep live").isEmpty());
    EXPECT_FALSE (d.findControl ("Apply").isEmpty());
    // pressButton reports false for a button that the current mode does not have, which matches
    // its empty rectangle above.
    EXPECT_FALSE (d.pressButton ("Bake"));
    // getHits and tooltipAt share unscaled coordinates, so the centre goes in as it is.
    // findControl answers in scaled pixels, the ones that the hand takes.
    EXPECT_EQ (d.tooltipAt (d.getHits().apply.getCentre()), "Write the groove into the selected notes");
    hand.click (d.findControl ("APPLY TO", 0).getCentre());
    EXPECT_EQ (scopes, (std::vector<bool> { true, false }));
    EXPECT_TRUE (d.tooltipAt (d.getHits().apply.getCentre()).startsWith ("Keep the groove running"));

    // A press on an empty part moves the card, within the roll.
    const auto was = d.getPosition();
    // This point must miss every control and the close mark, or the press would not start a move.
    const juce::Point<float> empty (d.getWidth() * 0.3f, 14.0f * d.getScale());
    d.mouseDown (hand.at (empty));
    EXPECT_TRUE (d.isMoving());
    // The event is made while the card is still in its old place and is used again for the
    // release, so its coordinates stay those from before the move.
    const auto e = s.rig.mouseAt (d.getPosition().toFloat() + empty + juce::Point<float> (-30.0f, -20.0f)).getEventRelativeTo (&d);
    d.mouseDrag (e);
    d.mouseUp (e);
    EXPECT_FALSE (d.isMoving());
    EXPECT_NE (d.getPosition(), was);
    EXPECT_EQ (d.getDraggedKnob(), GrooveDialog::noKnob);

    // The close mark cancels; the dialog goes after its handler.
    hand.click (d.getHits().close.getCentre() * d.getScale());
    // The dialog closes some time after the click returns, so the test waits for it. From here on
    // neither d nor hand may be used.
    EXPECT_TRUE (testenv::waitFor ([&] { return s.rig->getGrooveDialog() == nullptr; }));
}

TEST (GrooveDialogPresses, BakeOnAnEmptyTrackIsInertAndItsTooltipSaysWhy)
{
    // A bare rig has no notes, unlike the sketch of the other tests.
    rollrig::RollRig rig;
    rig->openGrooveDialog();
    auto* d = rig->getGrooveDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_FALSE (d->hasNotes);
    // Taken before the click, so that a bake that wrote an empty undo step would show as well.
    const auto depth = rig.sequence.getUndoDepth();
    DialogHand { rig, *d }.click (d->findControl ("Bake").getCentre());
    EXPECT_EQ (rig->getGrooveDialog(), d) << "still open";
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth);
    EXPECT_TRUE (d->tooltipAt (d->getHits().bake.getCentre()).startsWith ("Nothing to bake yet"));
    EXPECT_TRUE (d->tooltipAt (d->getHits().knobs[GrooveDialog::tailKnob].getCentre()).startsWith ("How much of a note's END"));
    EXPECT_TRUE (d->tooltipAt (d->getHits().knobs[GrooveDialog::swingKnob].getCentre()).contains ("\n\nLowest:  -100%"));
    EXPECT_EQ (d->tooltipAt (d->getHits().cancel.getCentre()), "Close and put everything back (Esc)");
    EXPECT_TRUE (d->tooltipAt ({ 8.0f, 60.0f }).isEmpty());
    // Returning false lets JUCE offer the key to the parent component, so Ctrl+Z is left for the
    // roll while the dialog has the focus.
    EXPECT_FALSE (d->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0))) << "the roll's keys reach the roll";
    // Only a bare Escape closes; with Shift held the dialog does not take the key.
    EXPECT_FALSE (d->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (d->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (testenv::waitFor ([&] { return rig->getGrooveDialog() == nullptr; }));
}

TEST (GrooveDialogPaint, ModesButtonsAndTheChopNoteAsPainted)
{
    DialogSketch s;
    auto& d = openOn (s);
    const auto area = d.getBounds();
    // Painted with notes selected but the scope still on the whole track, so this picture has the
    // Bake button in it.
    const auto selection = s.rig.paint();
    s.rig.savePng (selection, "groove-selection.png");
    // The two modes paint different button rows: Bake's place changes.
    DialogHand { s.rig, d }.click (d.findControl ("APPLY TO", 1).getCentre());
    const auto applyMode = s.rig.paint();
    s.rig.savePng (applyMode, "groove-apply-mode.png");
    // In selection mode Bake has no rectangle of its own, so its place is worked out from Cancel:
    // same size, starting 8 units to the right. It is scaled and rounded first and then shifted to
    // the roll's pixels.
    const auto bakePlace = (d.getHits().cancel.withX (d.getHits().cancel.getRight() + 8.0f) * d.getScale()).toNearestInt() + area.getPosition();
    // Asking for more than 40 changed pixels keeps a few stray ones from passing as a missing
    // button.
    EXPECT_GT (countDifferent (selection, applyMode, bakePlace), 40) << "Bake is gone in selection mode";
    d.pressButton ("Cancel");
    // The first dialog has to be gone before the next one is opened, so that openOn cannot hand
    // back the old one.
    ASSERT_TRUE (testenv::waitFor ([&] { return s.rig->getGrooveDialog() == nullptr; }));

    // Without a selection: the track line in place of the pills, and the chop note when asked for.
    s.select ({});
    s.rig->getState().selection.primaryNoteId = -1;
    auto& t = openOn (s);
    EXPECT_FALSE (t.hasSelection);
    EXPECT_TRUE (t.findControl ("APPLY TO", 0).isEmpty()) << "the track line in their place";
    const auto plain = s.rig.paint();
    // Setting the flag directly keeps everything else in the dialog equal, so a difference between
    // the two pictures inside the note's rectangle comes from the note.
    t.hasChops = true;
    const auto chops = s.rig.paint();
    s.rig.savePng (chops, "groove-track-chops.png");
    // Asked for only after the flag is set. area still holds the bounds of the first dialog, so
    // this counts on the second one opening in the same place.
    const auto note = t.findControl (GrooveDialog::chopsNote).toNearestInt() + area.getPosition();
    ASSERT_FALSE (note.isEmpty());
    EXPECT_GT (countDifferent (plain, chops, note), 40) << "the chop note is drawn";
    // The SWING knob's arc follows the value.
    const auto knob = t.findControl ("SWING").toNearestInt() + area.getPosition();
    t.settings.swing = 1.5f;
    const auto full = s.rig.paint();
    // Compared with the picture that already has the chop note, so the swing value is the only
    // thing changed between the two.
    EXPECT_GT (countDifferent (chops, full, knob), 40);
    t.pressButton ("Cancel");
}

TEST (ToolDialogRestores, EachNamedRestorePutsTheKeptNotesBackByIdInOnePublish)
{
    {
        SCOPED_TRACE ("quantize");
        DialogSketch s;
        const auto before = s.notes();
        s.rig->openQuantizeDialog();
        ASSERT_NE (s.rig->getQuantizeDialog(), nullptr);
        // A copy of the dialog's settings, so the dialog's own values stay as they were.
        auto q = s.rig->getQuantizeDialog()->settings;
        // With inference off, the division given on the next line is the one used.
        q.inferStartDivision = false;
        q.startDivisions = 2;
        q.startStrength = 1.0f;
        s.rig->previewQuantize (q);
        // The preview must have changed some note, or the restore would have nothing to put back.
        ASSERT_NE (s.notes(), before);
        s.rig.sequence.removeNote (s.ids[1]);
        const int added = s.rig.addNote (40, 5.0, 1.0);
        // Read after the removal and the addition, both of which may publish, so the difference of
        // one belongs to the restore alone.
        const auto version = s.rig.sequence.getVersion();
        s.rig->restoreQuantizeOriginals();
        EXPECT_EQ (s.rig.sequence.getVersion(), version + 1);
        EXPECT_FALSE (s.rig.sequence.findNote (s.ids[1]).has_value()) << "a deleted note stays deleted";
        EXPECT_TRUE (s.rig.sequence.findNote (added).has_value()) << "a note added since stays";
        // before was taken ahead of the preview. The removed note is skipped because looking it up
        // gives an empty result that must not be dereferenced.
        for (const auto& n : before)
        {
            if (n.id != s.ids[1])
            {
                EXPECT_EQ (*s.rig.sequence.findNote (n.id), n);
            }
        }
        s.rig->cancelQuantizeDialog();
    }
    {
        SCOPED_TRACE ("groove");
        DialogSketch s;
        const auto before = s.notes();
        auto& d = openOn (s);
        d.settings.swing = 1.0f;
        // Calls the handler directly, as a knob drag would, to get swung notes without any mouse
        // input.
        d.onPreview (d.settings);
        ASSERT_NE (s.notes(), before);
        const auto version = s.rig.sequence.getVersion();
        s.rig->restoreGrooveOriginals();
        EXPECT_EQ (s.rig.sequence.getVersion(), version + 1);
        EXPECT_EQ (s.notes(), before);
        d.pressButton ("Cancel");
    }
    {
        SCOPED_TRACE ("join");
        DialogSketch s;
        // The serialised form is compared here because joining changes which notes exist, not just
        // where they lie.
        const auto before = s.serialised();
        s.rig->openJoinSettingsDialog();
        ASSERT_NE (s.rig->getJoinSettingsDialog(), nullptr);
        ASSERT_NE (s.serialised(), before) << "the join preview took the selection's place";
        const auto version = s.rig.sequence.getVersion();
        // The selection is emptied first, so the ids checked below can only have come from the
        // restore.
        s.rig->getState().selection.clear();
        s.rig->restoreJoinOriginals();
        EXPECT_EQ (s.rig.sequence.getVersion(), version + 1);
        EXPECT_EQ (s.serialised(), before);
        EXPECT_EQ (s.rig->getState().selection.noteIds, (std::set<int> { s.ids[0], s.ids[1], s.ids[2], s.ids[3] }));
        EXPECT_EQ (s.rig->getState().selection.primaryNoteId, s.ids[0]);
        s.rig->closeJoinSettingsDialog (false);
        // Closing after a restore must not change the notes a second time.
        EXPECT_EQ (s.serialised(), before);
    }
}
