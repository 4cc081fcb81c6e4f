// The quick-action bar's commands on the roll: what a button press repeats or opens, the Join
// button's three ways, an open dialog only brought forward, the gears' dialogs and the current note
// standing in for an empty selection.

#include "ToolDialogSuite.h"

#include "pianoroll/core/QuickBarState.h"
#include "pianoroll/dialogs/QuantizeDialog.h"
#include "pianoroll/mouse/QuickBarPress.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

using namespace quillotone;
using toolsuite::DialogSketch;

namespace
{
// A press on an action button of the painted bar, as the user gives it.
void pressAction (DialogSketch& s, int action)
{
    // The button rectangles are read only after the resync and the paint, so the press lands on
    // the bar as it stands after the test's direct edits to the sequence.
    s.rig->resyncFromSequence();
    s.rig.paint();
    const auto r = s.rig->getPanels().quickBar.actions[(size_t) action];
    // A fatal assertion in a helper returns from the helper only: with no button to press the
    // failure is recorded, and the calling test still runs on to its own checks.
    ASSERT_FALSE (r.isEmpty()) << quickbar::actionName (action);
    s.rig.press (r.getCentre());
    s.rig.release (r.getCentre());
}

void settle() { ASSERT_TRUE (testenv::runPostedCalls (2)); }

// The open dialog of each action that has one to bring forward.
juce::Component* dialogOf (DialogSketch& s, int action)
{
    // An action without a case here reads as "no dialog open", so a check against nullptr would
    // pass for it whatever happened. An action that gains a dialog needs its case before a table
    // below can list it.
    switch (action)
    {
        case QuickBarState::ramp: return (juce::Component*) s.rig->getRampDialog();
        case QuickBarState::lfo: return (juce::Component*) s.rig->getLfoDialog();
        case QuickBarState::strum: return (juce::Component*) s.rig->getStrumDialog();
        case QuickBarState::join: return (juce::Component*) s.rig->getJoinSettingsDialog();
        case QuickBarState::chop: return (juce::Component*) s.rig->getChopDialog();
        case QuickBarState::detune: return (juce::Component*) s.rig->getUnisonDialog();
        case QuickBarState::arpeggiate: return (juce::Component*) s.rig->getArpDialog();
        case QuickBarState::quantize: return (juce::Component*) s.rig->getQuantizeDialog();
        default: return nullptr;
    }
}
} // namespace

TEST (QuickActions, JoinJoinsTwoNotesOrTwoPointsAndWithOneNoteSaysHow)
{
    std::vector<juce::String> toasts;
    {
        // One note: the toast, nothing changed.
        DialogSketch s;
        // Title and second line go into one string, so a single comparison checks both.
        s.rig->getKeys().showToast = [&] (const juce::String& t, const juce::String& sub) { toasts.push_back (t + " / " + sub); };
        s.select ({ s.ids[0] });
        // Content and history are compared separately: an undo step pushed without an edit would
        // leave the serialised text equal and show only in the depth.
        const auto before = s.serialised();
        const int depth = s.undoDepth();
        pressAction (s, QuickBarState::join);
        ASSERT_EQ (toasts.size(), 1u);
        EXPECT_EQ (toasts[0], "Join / Select two or more notes to join them.");
        EXPECT_EQ (s.serialised(), before);
        EXPECT_EQ (s.undoDepth(), depth);
    }
    {
        // Two notes: one note in their place, one undo step.
        DialogSketch s;
        s.select ({ s.ids[0], s.ids[1] });
        const auto count = s.rig.sequence.getNoteCount();
        const int depth = s.undoDepth();
        pressAction (s, QuickBarState::join);
        EXPECT_EQ (s.rig.sequence.getNoteCount(), count - 1);
        EXPECT_EQ (s.undoDepth(), depth + 1);
    }
    {
        // The Point tool with two points of one note and no note selected: the points merge.
        DialogSketch s;
        // Four points, of which the inner two, at 0.4 and 0.6, have the indices 1 and 2 that are
        // selected below. Merging them leaves three.
        s.rig.sequence.setPitchPoints (s.ids[4], { PitchPoint { 0.0, 0.0 }, PitchPoint { 0.4, 1.0 }, PitchPoint { 0.6, 3.0 }, PitchPoint { 1.0, 0.0 } });
        s.rig->resyncFromSequence();
        s.select ({});
        // An empty selection is not enough here, because the current note stands in for it; with
        // -1 there is no note left to act on and only the points remain.
        s.rig->getState().selection.primaryNoteId = -1;
        s.rig->setTool (1);
        s.rig->getMouse().selectedPoints = { { s.ids[4], 1 }, { s.ids[4], 2 } };
        // An unchanged note count tells the merging of points from a join of notes, which would
        // lower it.
        const auto count = s.rig.sequence.getNoteCount();
        pressAction (s, QuickBarState::join);
        EXPECT_EQ (s.rig.sequence.getNoteCount(), count);
        EXPECT_EQ (s.rig.sequence.findNote (s.ids[4])->pitchPoints.size(), 3u) << "two points became one";
        EXPECT_EQ (toasts.size(), 1u) << "no toast";
    }
}

TEST (QuickActions, ADialogAlreadyShownIsOnlyBroughtForward)
{
    struct Row
    {
        int action;
        std::function<void (DialogSketch&)> open;
    };
    // Quantize has no row because a press while its dialog is open applies and closes it, which
    // has a test of its own below.
    const std::vector<Row> rows {
        { QuickBarState::ramp, [] (DialogSketch& s) { s.rig->openRampDialog(); } },
        { QuickBarState::lfo, [] (DialogSketch& s) { s.rig->openLfoOnSelectedPoints(); } },
        { QuickBarState::strum, [] (DialogSketch& s) { s.rig->openStrumDialog(); } },
        { QuickBarState::chop, [] (DialogSketch& s) { s.rig->openChopDialog(); } },
        { QuickBarState::detune, [] (DialogSketch& s) { s.rig->openUnisonDialog(); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (quickbar::actionName (row.action).toStdString());
        DialogSketch s;
        // With an edit remembered, strum, chop and detune would repeat it if no dialog were open.
        // Setting the flags first therefore shows that the open dialog takes precedence over the
        // repeat.
        s.rig->getState().hasLastStrum = s.rig->getState().hasLastChop = s.rig->getState().hasLastUnison = true;
        row.open (s);
        testenv::runPostedCalls();
        auto* d = dialogOf (s, row.action);
        ASSERT_NE (d, nullptr);
        juce::Component cover; // something over the dialog that the press must bring it above
        cover.setBounds (d->getBounds());
        s.rig->addAndMakeVisible (cover);
        // The last child is the front one in JUCE. Unless the dialog is behind the cover at this
        // point, finding it in front afterwards would prove nothing.
        ASSERT_NE (s.rig->getIndexOfChildComponent (d), s.rig->getNumChildComponents() - 1);
        // Taken while the dialog is open, so the text includes whatever the dialog previews at
        // this moment.
        const auto shown = s.serialised();
        const int depth = s.undoDepth();
        // The roll's own button would be under the cover: the command as the bar calls it.
        s.rig->repeatLastEdit (row.action);
        // The same pointer is expected, so closing the dialog and opening another does not count
        // as bringing it forward.
        EXPECT_EQ (dialogOf (s, row.action), d);
        EXPECT_EQ (s.rig->getIndexOfChildComponent (d), s.rig->getNumChildComponents() - 1) << "in front";
        EXPECT_EQ (s.serialised(), shown) << "the preview is left as it is";
        EXPECT_EQ (s.undoDepth(), depth);
        // The cover is a local that the roll does not own, so it is taken out before the dialogs
        // close and the scope ends.
        s.rig->removeChildComponent (&cover);
        s.rig->cancelOpenToolDialogs();
        settle();
    }
}

TEST (QuickActions, ARememberedEditRepeatsAndWithoutOneTheDialogOpens)
{
    struct Row
    {
        int action;
        std::function<void (DialogSketch&)> remember; // empty: nothing remembered
        bool opensDialog;
    };
    const auto strum = [] (DialogSketch& s) { s.rig->getState().hasLastStrum = true; };
    const auto chop = [] (DialogSketch& s) { s.rig->getState().hasLastChop = true; };
    const auto unison = [] (DialogSketch& s) { s.rig->getState().hasLastUnison = true; };
    // The quantize needs settings as well as its flag: the repeat has to move something, or the
    // check at the end that the content changed would fail.
    const auto quantize = [] (DialogSketch& s)
    {
        auto& st = s.rig->getState();
        st.hasLastQuantize = true;
        st.lastQuantizeSettings.inferStartDivision = false;
        st.lastQuantizeSettings.startDivisions = 4;
        st.lastQuantizeSettings.startStrength = 1.0f;
    };
    // Strum, for example, has two rows: with nothing remembered the press opens the dialog and the
    // undo depth stays; with the flag set no dialog appears and the depth grows by one.
    const std::vector<Row> rows {
        { QuickBarState::ramp, nullptr, false }, // the ramp always repeats
        { QuickBarState::strum, nullptr, true },     { QuickBarState::strum, strum, false },
        { QuickBarState::chop, nullptr, true },      { QuickBarState::chop, chop, false },
        { QuickBarState::detune, nullptr, true },    { QuickBarState::detune, unison, false },
        { QuickBarState::quantize, nullptr, true },  { QuickBarState::quantize, quantize, false },
        { QuickBarState::arpeggiate, nullptr, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (quickbar::actionName (row.action).toStdString() + (row.remember ? " remembered" : ""));
        DialogSketch s;
        // The strum needs notes that sound together.
        s.rig.sequence.resizeNote (s.ids[1], 0.27, 0.3);
        s.rig.sequence.resizeNote (s.ids[3], 1.23, 0.3);
        s.rig->resyncFromSequence();
        if (row.remember)
            row.remember (s);
        // Taken after the resizes and the remembering, so the differences measured below come from
        // the press alone.
        const auto before = s.serialised();
        const int depth = s.undoDepth();
        pressAction (s, row.action);
        settle();
        if (row.opensDialog)
        {
            EXPECT_NE (dialogOf (s, row.action), nullptr);
            EXPECT_EQ (s.undoDepth(), depth) << "a dialog pushes nothing until it applies";
            s.rig->cancelOpenToolDialogs();
            settle();
            // Whatever the dialog previewed while it was open has to be gone after the cancel.
            EXPECT_EQ (s.serialised(), before);
        }
        else
        {
            EXPECT_EQ (dialogOf (s, row.action), nullptr);
            EXPECT_EQ (s.undoDepth(), depth + 1) << "the repeat is one undo step";
            // Together with the depth this rules out a repeat that pushes an undo step but edits
            // nothing.
            EXPECT_NE (s.serialised(), before);
        }
    }
}

TEST (QuickActions, TheCurrentNoteAloneIsActedOnAndBecomesSelected)
{
    DialogSketch s;
    s.select ({});
    // Set after the selection is emptied, so this note is the current one whatever the emptying
    // left there.
    s.rig->getState().selection.primaryNoteId = s.ids[2];
    pressAction (s, QuickBarState::chop);
    // No chop is remembered in a fresh sketch, so the press opens the dialog instead of repeating
    // an edit.
    ASSERT_NE (s.rig->getChopDialog(), nullptr);
    EXPECT_EQ (s.rig->getState().selection.noteIds, std::set<int> { s.ids[2] });
    EXPECT_TRUE (s.rig.sequence.findNote (s.ids[2])->chopOn) << "the chop previews on it";
    EXPECT_FALSE (s.rig.sequence.findNote (s.ids[1])->chopOn);
    s.rig->cancelOpenToolDialogs();
    settle();
}

TEST (QuickActions, QuantizeWhileItsDialogIsOpenAppliesWhatTheDialogShows)
{
    DialogSketch s;
    auto& st = s.rig->getState();
    // The remembered values, 1 and 0.1, differ on purpose from the 4 and 1.0 given to the dialog
    // below. A press that repeated the remembered edit instead of applying the dialog would then
    // not match the preview.
    st.hasLastQuantize = true;
    st.lastQuantizeSettings.inferStartDivision = false;
    st.lastQuantizeSettings.startDivisions = 1;
    st.lastQuantizeSettings.startStrength = 0.1f;
    s.rig->openQuantizeDialog();
    auto* d = s.rig->getQuantizeDialog();
    ASSERT_NE (d, nullptr);
    d->settings.startDivisions = 4;
    d->settings.startStrength = 1.0f;
    // Writing to the settings directly bypasses the dialog's controls, so the preview is requested
    // by hand before its result is recorded.
    d->onPreview (d->settings);
    const auto previewed = s.serialised();
    const int depth = s.undoDepth();
    pressAction (s, QuickBarState::quantize);
    // The dialog is closed from here on, so d must not be used any more; st refers to the roll's
    // state and stays good for the last check.
    settle();
    EXPECT_EQ (s.rig->getQuantizeDialog(), nullptr) << "applied and closed";
    EXPECT_EQ (s.serialised(), previewed);
    EXPECT_EQ (s.undoDepth(), depth + 1);
    EXPECT_EQ (st.lastQuantizeSettings.startDivisions, 4) << "the dialog's settings are remembered";
}

TEST (QuickActions, TheGearsOpenTheirDialogsAndWithNothingSelectedOnlyJoinsDoes)
{
    const std::vector<int> withDialogs { QuickBarState::ramp, QuickBarState::lfo, QuickBarState::strum, QuickBarState::join,
                                         QuickBarState::chop, QuickBarState::detune, QuickBarState::quantize };
    // Every pairing gets its own sketch and toast list, so no dialog or message carries over. The
    // selected rounds rely on the selection a new DialogSketch starts with.
    for (const bool selected : { true, false })
        for (const int action : withDialogs)
        {
            SCOPED_TRACE (quickbar::settingsName (action).toStdString() + (selected ? "" : " with nothing selected"));
            DialogSketch s;
            std::vector<juce::String> toasts;
            s.rig->getKeys().showToast = [&] (const juce::String& t, const juce::String& sub) { toasts.push_back (t + " / " + sub); };
            if (!selected)
            {
                s.select ({});
                s.rig->getState().selection.primaryNoteId = -1;
            }
            const auto before = s.serialised();
            s.rig->openEditSettings (action);
            settle();
            // With nothing selected, join gives true and strum gives false, which then expects
            // exactly one toast and no dialog.
            const bool opens = selected || action == QuickBarState::join;
            EXPECT_EQ (dialogOf (s, action) != nullptr, opens);
            if (opens)
                EXPECT_TRUE (toasts.empty());
            else
            {
                // Fatal because the next line indexes the list; a failure here ends the whole
                // test, including the rounds still to come.
                ASSERT_EQ (toasts.size(), 1u);
                EXPECT_EQ (toasts[0], "Select notes first / Its settings open on the notes they will change.");
            }
            s.rig->cancelOpenToolDialogs();
            settle();
            EXPECT_EQ (s.serialised(), before);
        }
}
