// The roll's Free Transform: started by Ctrl+T or the warp hint on the selection, its mesh dragged,
// sliced and stepped back with its own undo, the notes following live; Enter keeps them as one step
// of the sketch's history, Esc puts them back.
#include "pianoroll/RollRig.h"

#include "pianoroll/freetransform/FreeTransformOps.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace rollrig;
using namespace quillotone;
using MK = juce::ModifierKeys;

namespace
{
    juce::KeyPress ctrlKey (char c) { return juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) c), MK (MK::ctrlModifier), (juce::juce_wchar) (c - 'a' + 1)); }
    juce::KeyPress codeKey (int code) { return juce::KeyPress (code, MK(), 0); }

    struct WarpRoll
    {
        RollRig rig { 1200, 700 };
        int a = -1, b = -1;
        WarpRoll()
        {
            AppSettings::instance().freeTransformShortcut = true;
            AppSettings::instance().freeTransformSnapX2 = true;
            AppSettings::instance().freeTransformSnapY2 = true;
            AppSettings::instance().warpHintDismissed = false;
            a = rig.addNote (72, 1.0, 1.0);
            b = rig.addNote (76, 2.0, 1.0);
            rig->resyncFromSequence();
            rig->getState().selection.noteIds = {a, b};
            rig->getState().currentTool = 2; // Select: the note box and its hint show
        }
        FreeTransformTool& tool() { return rig->getState().freeTransform; }
        FreeTransformState& mesh() { return tool().mesh; }
        juce::Point<float> nodeOnScreen (int c, int r) { return freetransform::toScreen (rig.view(), mesh().node (c, r)); }
        juce::Point<float> screenOf (double beat, double pitch) { return freetransform::toScreen (rig.view(), {beat, pitch}); }
        NoteData note (int id)
        {
            rig->resyncFromSequence();
            for (const auto& n : rig->getLocalNotes())
                if (n.id == id)
                    return n;
            return {};
        }
        void dragBy (juce::Point<float> from, double beats, double semitones)
        {
            const auto at = freetransform::fromScreen (rig.view(), from);
            rig.dragGesture (from, screenOf (at.beat + beats, at.pitch + semitones));
        }
    };
} // namespace

TEST (FreeTransformTool, CtrlTWarpsTheSelectionLiveAndEnterKeepsItAsOneStep)
{
    WarpRoll w;
    const int depth = w.rig.sequence.getUndoDepth();
    ASSERT_TRUE (w.rig.key (ctrlKey ('t')));
    ASSERT_TRUE (w.rig->isFreeTransformActive());
    EXPECT_TRUE (w.rig->getMouse().hint.startsWith ("Free Transform  |  drag a node")) << w.rig->getMouse().hint;
    EXPECT_EQ (w.rig->checkEditBlocked(), juce::String ("Apply or cancel Free Transform first (Enter / Esc)"));
    EXPECT_DOUBLE_EQ (w.mesh().beatStart, 1.0);
    EXPECT_DOUBLE_EQ (w.mesh().beatEnd, 3.0);
    EXPECT_DOUBLE_EQ (w.mesh().pitchLow, 72.0);
    EXPECT_DOUBLE_EQ (w.mesh().pitchHigh, 76.0);
    EXPECT_EQ (w.mesh().nodes.size(), 4u);

    // The bottom-right node two beats later: the low note, on the bottom edge, stretches to twice its length.
    w.dragBy (w.nodeOnScreen (1, 0), 2.0, 0.0);
    EXPECT_NEAR (w.mesh().node (1, 0).beat, 5.0, 1e-9) << "the drag snaps to whole grid steps";
    EXPECT_NEAR (w.note (w.a).startBeat, 1.0, 1e-6);
    EXPECT_NEAR (w.note (w.a).lengthBeats, 2.0, 1e-6) << "the notes follow while the mesh moves";
    EXPECT_EQ (w.rig.sequence.getUndoDepth(), depth + 1) << "one step for the whole transform";

    // A drag inside the mesh moves it whole: two beats later, three semitones up.
    w.dragBy (w.screenOf (2.0, 74.0), 2.0, 3.0);
    EXPECT_NEAR (w.note (w.b).startBeat, 4.0, 1e-6);
    EXPECT_NEAR (w.note (w.a).startBeat, 3.0, 1e-6);
    EXPECT_EQ (w.note (w.b).noteNumber, 79);
    EXPECT_EQ (w.note (w.a).noteNumber, 75);

    ASSERT_TRUE (w.rig.key (codeKey (juce::KeyPress::returnKey)));
    EXPECT_FALSE (w.rig->isFreeTransformActive());
    EXPECT_TRUE (w.rig->getMouse().hint.isEmpty());
    EXPECT_TRUE (w.rig->checkEditBlocked().isEmpty());
    EXPECT_EQ (w.note (w.b).noteNumber, 79) << "Enter keeps the warped notes";
    EXPECT_EQ (w.rig.sequence.getUndoDepth(), depth + 1);
    w.rig.sequence.undo();
    EXPECT_DOUBLE_EQ (w.note (w.a).startBeat, 1.0);
    EXPECT_DOUBLE_EQ (w.note (w.a).lengthBeats, 1.0);
    EXPECT_EQ (w.note (w.b).noteNumber, 76) << "one undo takes the whole transform back";
}

TEST (FreeTransformTool, MeshStepsUndoAndRedoAndEscPutsTheNotesBack)
{
    WarpRoll w;
    w.rig.key (ctrlKey ('t'));
    const auto inside = w.screenOf (2.0, 74.0);
    w.dragBy (inside, 1.0, 0.0);
    w.dragBy (w.screenOf (3.0, 74.0), 0.0, 2.0);
    EXPECT_EQ (w.note (w.a).noteNumber, 74);
    EXPECT_EQ (w.mesh().undoSteps.size(), 2u);

    // A click that moves nothing leaves no step.
    w.rig.press (w.screenOf (3.0, 75.0));
    w.rig.release (w.screenOf (3.0, 75.0));
    EXPECT_EQ (w.mesh().undoSteps.size(), 2u);

    w.rig.statusMessages.clear();
    EXPECT_TRUE (w.rig.key (ctrlKey ('z')));
    EXPECT_EQ (w.note (w.a).noteNumber, 72) << "one mesh step back";
    EXPECT_NEAR (w.note (w.a).startBeat, 2.0, 1e-6);
    EXPECT_TRUE (w.rig.statusMessages.contains ("Undo (mesh step)"));
    EXPECT_TRUE (w.rig.key (ctrlKey ('y')));
    EXPECT_EQ (w.note (w.a).noteNumber, 74);
    EXPECT_TRUE (w.rig.statusMessages.contains ("Redo (mesh step)"));
    EXPECT_TRUE (w.rig.key (ctrlKey ('y')));
    EXPECT_TRUE (w.rig.statusMessages.contains ("Nothing to redo in this transform"));

    // Other keys wait for the transform; Space still goes on.
    w.rig->getState().currentTool = 2;
    EXPECT_TRUE (w.rig.key (juce::KeyPress ('b', MK(), 'b')));
    EXPECT_EQ (w.rig->getState().currentTool, 2) << "the Brush key is swallowed";
    EXPECT_TRUE (w.rig.key (codeKey (juce::KeyPress::tabKey)));
    EXPECT_EQ (w.mesh().transformMode, FreeTransformState::refit) << "Tab switches to REFIT";

    const int depth = w.rig.sequence.getUndoDepth();
    EXPECT_TRUE (w.rig.key (codeKey (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (w.rig->isFreeTransformActive());
    EXPECT_EQ (w.note (w.a).noteNumber, 72);
    EXPECT_DOUBLE_EQ (w.note (w.b).startBeat, 2.0);
    EXPECT_DOUBLE_EQ (w.note (w.b).lengthBeats, 1.0);
    EXPECT_EQ (w.rig.sequence.getUndoDepth(), depth);
    EXPECT_EQ (w.mesh().transformMode, FreeTransformState::refit) << "the mode stays for the next transform";
    w.mesh().transformMode = FreeTransformState::movePoints;

    // Nothing selected: it says so and starts nothing.
    w.rig->getState().selection.noteIds.clear();
    w.rig.statusMessages.clear();
    w.rig.key (ctrlKey ('t'));
    EXPECT_FALSE (w.rig->isFreeTransformActive());
    EXPECT_TRUE (w.rig.statusMessages.contains ("Select notes first - Free Transform works on a selection"));
    EXPECT_EQ (w.rig.sequence.getUndoDepth(), depth);
}

TEST (FreeTransformTool, AltClickOnABorderSlicesAndDeleteTakesTheSliceAway)
{
    WarpRoll w;
    w.rig.key (ctrlKey ('t'));
    const auto bottom = (w.nodeOnScreen (0, 0) + w.nodeOnScreen (1, 0)) * 0.5f;
    w.rig.press (bottom, MK (MK::leftButtonModifier | MK::altModifier));
    w.rig.release (bottom);
    ASSERT_EQ (w.mesh().xSlices.size(), 1u);
    EXPECT_NEAR (w.mesh().xSlices[0], 0.5, 0.05);
    EXPECT_EQ (w.mesh().nodes.size(), 6u);
    const auto before = w.note (w.b);
    EXPECT_DOUBLE_EQ (before.startBeat, 2.0) << "a slice changes no note";

    // Grabbing the new top node and pulling it up bends the notes under it.
    w.dragBy (w.nodeOnScreen (1, 1), 0.0, 2.0);
    EXPECT_FALSE (w.note (w.b).pitchPoints.empty()) << "the high note rises where the node went up";
    w.rig.statusMessages.clear();
    EXPECT_TRUE (w.rig.key (codeKey (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (w.rig.statusMessages.contains ("Slices removed"));
    EXPECT_TRUE (w.mesh().xSlices.empty());
    EXPECT_TRUE (w.rig.key (codeKey (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (w.rig.statusMessages.contains ("Delete removes the slices through the last node you grabbed (interior nodes)  |  or right-click a line or node"));
}

TEST (FreeTransformTool, TheWarpHintStartsItAndTheOverlayReplacesTheBox)
{
    WarpRoll w;
    w.rig.paint();
    const auto pill = w.rig->getPanels().warpHintChip;
    ASSERT_FALSE (pill.isEmpty()) << "the note box shows its warp hint";
    w.rig.press (pill.getCentre().translated (-10.0f, 0.0f));
    w.rig.release (pill.getCentre().translated (-10.0f, 0.0f));
    ASSERT_TRUE (w.rig->isFreeTransformActive());

    const auto image = w.rig.paint();
    w.rig.savePng (image, "free-transform.png");
    EXPECT_TRUE (w.rig->getPanels().warpHintChip.isEmpty()) << "no note box and no hint while the mesh is open";
    const auto corner = w.nodeOnScreen (0, 1);
    EXPECT_TRUE (nearColour (pixel (image, corner.x, corner.y), juce::Colours::white, 40)) << "a node is drawn on the corner";
    const auto buttons = freetransform::buttonRects (w.rig.view(), w.mesh());
    ASSERT_EQ (buttons.size(), (size_t) freetransform::buttonCount);

    // Hovering a node enlarges it; the REFIT button switches the mode; APPLY ends the transform.
    w.rig->mouseMove (w.rig.mouseAt (corner));
    EXPECT_EQ (w.tool().hoverNode, w.mesh().nodeIndex (0, 1));
    const auto hovered = w.rig.paint();
    EXPECT_TRUE (nearColour (pixel (hovered, corner.x, corner.y), juce::Colour (0xFFFBBF24u), 40));
    w.rig.press (buttons[freetransform::refitButton].getCentre());
    w.rig.release (buttons[freetransform::refitButton].getCentre());
    EXPECT_EQ (w.mesh().transformMode, FreeTransformState::refit);
    w.rig.press (buttons[freetransform::applyButton].getCentre());
    w.rig.release (buttons[freetransform::applyButton].getCentre());
    EXPECT_FALSE (w.rig->isFreeTransformActive());
}

TEST (FreeTransformTool, AltOnANodeGivesItHandlesThatBendTheEdges)
{
    WarpRoll w;
    w.rig.key (ctrlKey ('t'));
    const int corner = w.mesh().nodeIndex (0, 1); // top left
    w.rig.press (w.nodeOnScreen (0, 1), MK (MK::leftButtonModifier | MK::altModifier));
    w.rig.release (w.nodeOnScreen (0, 1));
    ASSERT_TRUE (w.mesh().handles[(size_t) corner].curved);
    EXPECT_TRUE (w.note (w.b).pitchPoints.empty()) << "handles on the chords' thirds change nothing yet";
    EXPECT_TRUE (freetransform::handleShown (w.mesh(), corner, 1)) << "out along the top edge";
    EXPECT_TRUE (freetransform::handleShown (w.mesh(), corner, 2)) << "in along the left edge";
    EXPECT_FALSE (freetransform::handleShown (w.mesh(), corner, 0)) << "no edge before the first column";

    // Pulling the top edge's handle up bows the top edge: the high note on it bends.
    const auto end = freetransform::toScreen (w.rig.view(), w.mesh().nodes[(size_t) corner]
                                                                + freetransform::handleOffset (w.mesh().handles[(size_t) corner], 1));
    const auto image = w.rig.paint();
    w.rig.savePng (image, "free-transform-handles.png");
    EXPECT_TRUE (nearColour (pixel (image, end.x, end.y), juce::Colour (0xFFFBBF24u), 60)) << "the handle end is drawn";
    w.dragBy (end, 0.0, 4.0);
    const auto bent = w.note (w.b);
    ASSERT_FALSE (bent.pitchPoints.empty());
    double highest = -1e9;
    for (const auto& p : bent.pitchPoints)
        highest = std::max (highest, p.value + bent.noteNumber);
    EXPECT_GT (highest, 76.2) << "the top edge rose under the note";
    w.rig.savePng (w.rig.paint(), "free-transform-bent.png");
    EXPECT_TRUE (w.rig.key (ctrlKey ('z')));
    EXPECT_TRUE (w.note (w.b).pitchPoints.empty()) << "one mesh step takes the bend back";
}
