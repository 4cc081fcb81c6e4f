// The roll's Free Transform: started by Ctrl+T or the warp hint on the selection, its mesh dragged,
// sliced and stepped back with its own undo, the notes following live; Enter keeps them as one step
// of the sketch's history, Esc puts them back.
#include "pianoroll/RollRig.h"

#include "pianoroll/freetransform/FreeTransformOps.h"
#include "pianoroll/menus/NoteMenu.h"
#include "model/CurveEvaluation.h"
#include "pianoroll/freetransform/FreeTransformPaint.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

using namespace rollrig;
using namespace quillotone;
using MK = juce::ModifierKeys;

namespace
{
    // The key code is the capital letter, while the text character is the control code that Ctrl
    // makes of it: 't' gives code 'T' and character 't' - 'a' + 1 = 20. Pass lower-case letters,
    // since a capital would put the character below 1.
    juce::KeyPress ctrlKey (char c) { return juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) c), MK (MK::ctrlModifier), (juce::juce_wchar) (c - 'a' + 1)); }
    juce::KeyPress codeKey (int code) { return juce::KeyPress (code, MK(), 0); }

    // The starting point of most tests here: note a at pitch 72 on beats 1 to 2, note b at 76 on
    // beats 2 to 3, both selected, so a transform opens on beats 1 to 3 by pitches 72 to 76. The
    // constructor also sets the shared settings it relies on, so a test that left snapping off
    // does not disturb the next one.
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
            // The notes were added to the sequence; the roll works on its own local list, which
            // this brings up to date before the selection names them.
            rig->resyncFromSequence();
            rig->getState().selection.noteIds = {a, b};
            rig->getState().currentTool = 2; // Select: the note box and its hint show
        }
        FreeTransformTool& tool() { return rig->getState().freeTransform; }
        FreeTransformState& mesh() { return tool().mesh; }
        // Worked out from the mesh and the view as they are at the call, so ask again after a drag
        // or a pan instead of keeping the point.
        juce::Point<float> nodeOnScreen (int c, int r) { return freetransform::toScreen (rig.view(), mesh().node (c, r)); }
        juce::Point<float> screenOf (double beat, double pitch) { return freetransform::toScreen (rig.view(), {beat, pitch}); }
        // Refreshes the local list first, so it shows what the sequence holds now, and returns a
        // copy. An unknown id gives a default NoteData and no failure, which is why tests about
        // removed notes ask the sequence itself.
        NoteData note (int id)
        {
            rig->resyncFromSequence();
            for (const auto& n : rig->getLocalNotes())
                if (n.id == id)
                    return n;
            return {};
        }
        // Takes the distance in music: the start point is turned into beat and pitch, shifted, and
        // mapped back to the screen, so tests need not know the zoom. The tool's own snapping
        // still acts on the result.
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
    // The box is the extent of the selection: earliest start 1, latest end 2 + 1 = 3, lowest pitch
    // 72, highest 76. Without slices it has two columns and two rows, hence four nodes.
    EXPECT_DOUBLE_EQ (w.mesh().beatStart, 1.0);
    EXPECT_DOUBLE_EQ (w.mesh().beatEnd, 3.0);
    EXPECT_DOUBLE_EQ (w.mesh().pitchLow, 72.0);
    EXPECT_DOUBLE_EQ (w.mesh().pitchHigh, 76.0);
    EXPECT_EQ (w.mesh().nodes.size(), 4u);

    // The bottom-right node two beats later: the low note, on the bottom edge, stretches to twice its length.
    w.dragBy (w.nodeOnScreen (1, 0), 2.0, 0.0);
    EXPECT_NEAR (w.mesh().node (1, 0).beat, 5.0, 1e-9) << "the drag snaps to whole grid steps";
    // The low note takes up the left half of the bottom edge. That edge now runs from 1 to 5, so
    // the note's end lands on 1 + 0.5 × 4 = 3 while its start stays at 1.
    EXPECT_NEAR (w.note (w.a).startBeat, 1.0, 1e-6);
    EXPECT_NEAR (w.note (w.a).lengthBeats, 2.0, 1e-6) << "the notes follow while the mesh moves";
    EXPECT_EQ (w.rig.sequence.getUndoDepth(), depth + 1) << "one step for the whole transform";

    // A drag inside the mesh moves it whole: two beats later, three semitones up.
    w.dragBy (w.screenOf (2.0, 74.0), 2.0, 3.0);
    // The high note lies on the top edge, which the first drag did not touch, so it moves from 2
    // to 4 with its length unchanged; the low note goes from 1 to 3.
    EXPECT_NEAR (w.note (w.b).startBeat, 4.0, 1e-6);
    EXPECT_NEAR (w.note (w.a).startBeat, 3.0, 1e-6);
    EXPECT_EQ (w.note (w.b).noteNumber, 79);
    EXPECT_EQ (w.note (w.a).noteNumber, 75);

    ASSERT_TRUE (w.rig.key (codeKey (juce::KeyPress::returnKey)));
    EXPECT_FALSE (w.rig->isFreeTransformActive());
    EXPECT_TRUE (w.rig->getMouse().hint.isEmpty());
    EXPECT_TRUE (w.rig->checkEditBlocked().isEmpty());
    EXPECT_EQ (w.note (w.b).noteNumber, 79) << "Enter keeps the warped notes";
    // Enter adds no step of its own: the depth is still one above the start, so the single undo
    // below goes straight back to the untouched notes.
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
    // The first drag moved the mesh to beats 2 to 4, so its middle is now at beat 3 and the second
    // drag has to start there to be inside.
    w.dragBy (w.screenOf (3.0, 74.0), 0.0, 2.0);
    EXPECT_EQ (w.note (w.a).noteNumber, 74);
    EXPECT_EQ (w.mesh().undoSteps.size(), 2u);

    // A click that moves nothing leaves no step.
    w.rig.press (w.screenOf (3.0, 75.0));
    w.rig.release (w.screenOf (3.0, 75.0));
    EXPECT_EQ (w.mesh().undoSteps.size(), 2u);

    w.rig.statusMessages.clear();
    EXPECT_TRUE (w.rig.key (ctrlKey ('z')));
    // While the transform runs, Ctrl+Z works on the mesh's own steps. The pitch drag is taken
    // back, 74 to 72, but the start stays at 2 because the earlier time drag is still in place.
    EXPECT_EQ (w.note (w.a).noteNumber, 72) << "one mesh step back";
    EXPECT_NEAR (w.note (w.a).startBeat, 2.0, 1e-6);
    EXPECT_TRUE (w.rig.statusMessages.contains ("Undo (mesh step)"));
    EXPECT_TRUE (w.rig.key (ctrlKey ('y')));
    EXPECT_EQ (w.note (w.a).noteNumber, 74);
    EXPECT_TRUE (w.rig.statusMessages.contains ("Redo (mesh step)"));
    // With no mesh step left to redo, the key is still taken and answered with a message; it is
    // not passed on to the sketch's history.
    EXPECT_TRUE (w.rig.key (ctrlKey ('y')));
    EXPECT_TRUE (w.rig.statusMessages.contains ("Nothing to redo in this transform"));

    // Other keys wait for the transform; Space still goes on.
    w.rig->getState().currentTool = 2;
    // A true result means that the key was consumed, not that it did something; the unchanged tool
    // below shows that nothing else acted on it.
    EXPECT_TRUE (w.rig.key (juce::KeyPress ('b', MK(), 'b')));
    EXPECT_EQ (w.rig->getState().currentTool, 2) << "the Brush key is swallowed";
    EXPECT_TRUE (w.rig.key (codeKey (juce::KeyPress::tabKey)));
    EXPECT_EQ (w.mesh().transformMode, FreeTransformState::refit) << "Tab switches to REFIT";

    // Read while the transform is running, so it already counts the step added at its start.
    // Cancelling restores the notes without adding or removing a step.
    const int depth = w.rig.sequence.getUndoDepth();
    EXPECT_TRUE (w.rig.key (codeKey (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (w.rig->isFreeTransformActive());
    EXPECT_EQ (w.note (w.a).noteNumber, 72);
    EXPECT_DOUBLE_EQ (w.note (w.b).startBeat, 2.0);
    EXPECT_DOUBLE_EQ (w.note (w.b).lengthBeats, 1.0);
    EXPECT_EQ (w.rig.sequence.getUndoDepth(), depth);
    EXPECT_EQ (w.mesh().transformMode, FreeTransformState::refit) << "the mode stays for the next transform";
    // Put back by hand, since the mode outlives the transform that set it.
    w.mesh().transformMode = FreeTransformState::movePoints;

    // Nothing selected: it says so and starts nothing.
    w.rig->getState().selection.noteIds.clear();
    w.rig.statusMessages.clear();
    w.rig.key (ctrlKey ('t'));
    EXPECT_FALSE (w.rig->isFreeTransformActive());
    EXPECT_TRUE (w.rig.statusMessages.contains ("Select notes first - Free Transform works on a selection"));
    // Without a selection the start has to stop before it adds its history step, or an undo would
    // later do nothing visible.
    EXPECT_EQ (w.rig.sequence.getUndoDepth(), depth);
}

TEST (FreeTransformTool, AltClickOnABorderSlicesAndDeleteTakesTheSliceAway)
{
    WarpRoll w;
    w.rig.key (ctrlKey ('t'));
    // The middle of the bottom border. A slice made from there runs up the mesh, so it counts as a
    // column slice at 0.5 and turns two columns into three: 3 × 2 = 6 nodes.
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
    // A second Delete finds no slice. It still has to be consumed, with an explanation, so that it
    // does not reach the roll, where the notes are selected.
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
    // The layout is computed from the view, the mesh and the tip's state, so a test can ask for
    // the button places without painting. Passing another tip state than the setting holds would
    // give places that do not match the picture.
    const auto buttons = freetransform::toolbarLayout (w.rig.view(), w.mesh(), AppSettings::instance().shiftScaleHintDismissed2).buttons;
    EXPECT_FALSE (buttons[freetransform::applyButton].isEmpty());

    // Hovering a node enlarges it; the REFIT button switches the mode; APPLY ends the transform.
    w.rig->mouseMove (w.rig.mouseAt (corner));
    EXPECT_EQ (w.tool().hoverNode, w.mesh().nodeIndex (0, 1));
    const auto hovered = w.rig.paint();
    EXPECT_TRUE (nearColour (pixel (hovered, corner.x + 7.5f, corner.y), juce::Colour (0xFFFBBF24u), 60)) << "its ring turns amber";
    // The same spot in the picture taken before the hover, so the amber is shown to come from the
    // hover and not from an edge or a note that was there already.
    EXPECT_FALSE (nearColour (pixel (image, corner.x + 7.5f, corner.y), juce::Colour (0xFFFBBF24u), 60)) << "not before";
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
    // Row 0 is the bottom one and column 0 the left one. The index stays good for the whole test
    // because no slice is added, which would renumber the nodes.
    const int corner = w.mesh().nodeIndex (0, 1); // top left
    const auto node = w.nodeOnScreen (0, 1);
    const auto alt = MK (MK::leftButtonModifier | MK::altModifier);
    // An Alt+click on a straight node changes nothing and leaves no step.
    w.rig.press (node, alt);
    w.rig.release (node);
    EXPECT_FALSE (w.mesh().handles[(size_t) corner].curved);
    EXPECT_TRUE (w.mesh().undoSteps.empty());

    // Held within 4 px, the press has given the node handles on the chords' thirds.
    w.rig.press (node, alt);
    w.rig.dragTo (node + juce::Point<float> (3.0f, -2.0f));
    // A reference into the mesh, not a copy: the check after the later drag reads the new offset
    // through it.
    const auto& h = w.mesh().handles[(size_t) corner];
    ASSERT_TRUE (h.curved);
    // The top edge runs two beats to the right and the left edge four semitones down, so a third
    // of each is 2/3 beat and -4/3 semitones. Handles are offsets from their node, not places in
    // the roll.
    EXPECT_NEAR (h.outH.beat, 2.0 / 3.0, 1e-9);
    EXPECT_NEAR (h.inV.pitch, -4.0 / 3.0, 1e-9);
    // A cubic whose inner points lie on the thirds of its chord is that chord, run through at even
    // speed. Giving a node such handles therefore changes no note until one of them is pulled.
    EXPECT_TRUE (w.note (w.b).pitchPoints.empty()) << "handles on the chords' thirds change nothing yet";
    EXPECT_TRUE (freetransform::handleShown (w.mesh(), corner, 1)) << "out along the top edge";
    EXPECT_TRUE (freetransform::handleShown (w.mesh(), corner, 2)) << "in along the left edge";
    EXPECT_FALSE (freetransform::handleShown (w.mesh(), corner, 0)) << "no edge before the first column";
    const auto end = freetransform::toScreen (w.rig.view(), w.mesh().nodes[(size_t) corner] + h.outH);
    const auto image = w.rig.paint();
    w.rig.savePng (image, "free-transform-handles.png");
    EXPECT_TRUE (nearColour (pixel (image, end.x, end.y), juce::Colour (0xFFF97316u), 60)) << "the handle end is drawn";

    // Moving on to the right pulls the right handle out; up to four semitones above the edge it
    // bows the top edge: the high note on it bends.
    w.rig.dragTo (node + juce::Point<float> (6.0f, 0.0f));
    w.rig.dragTo (w.screenOf (w.mesh().node (0, 1).beat + 0.5, 80.0));
    w.rig.release (w.screenOf (w.mesh().node (0, 1).beat + 0.5, 80.0));
    // The pointer is let go at pitch 80 and the node sits at 76, so the handle's offset is 4.
    EXPECT_NEAR (h.outH.pitch, 4.0, 1e-9);
    const auto bent = w.note (w.b);
    ASSERT_FALSE (bent.pitchPoints.empty());
    // Pitch points hold semitones relative to the note number, so the number is added to get the
    // pitch that sounds. The loop looks for the highest point and asks for clearly more than the
    // flat 76.
    double highest = -1e9;
    for (const auto& p : bent.pitchPoints)
        highest = std::max (highest, p.value + bent.noteNumber);
    EXPECT_GT (highest, 76.2) << "the top edge rose under the note";
    w.rig.savePng (w.rig.paint(), "free-transform-bent.png");
    // Making the handles and pulling one of them out belong to the same press, so they are undone
    // together.
    EXPECT_EQ (w.mesh().undoSteps.size(), 1u);
    EXPECT_TRUE (w.rig.key (ctrlKey ('z')));
    EXPECT_FALSE (w.mesh().handles[(size_t) corner].curved);
    EXPECT_TRUE (w.note (w.b).pitchPoints.empty()) << "one mesh step takes the bend back";
    EXPECT_TRUE (w.rig.key (ctrlKey ('y')));
    ASSERT_FALSE (w.note (w.b).pitchPoints.empty());

    // Alt+click on the curved node straightens it, as one mesh step.
    const auto steps = w.mesh().undoSteps.size();
    w.rig.press (w.nodeOnScreen (0, 1), alt);
    w.rig.release (w.nodeOnScreen (0, 1));
    EXPECT_FALSE (w.mesh().handles[(size_t) corner].curved);
    EXPECT_TRUE (w.note (w.b).pitchPoints.empty()) << "the top edge is straight again";
    EXPECT_EQ (w.mesh().undoSteps.size(), steps + 1);
    w.rig.key (ctrlKey ('z'));
    EXPECT_TRUE (w.mesh().handles[(size_t) corner].curved) << "and the step brings the curve back";
}

// ---- The mesh's hit test on a plain screen map: a beat is 100 px, a semitone 20 px ----

namespace
{
    using Pos = FreeTransformState::Pos;
    // Pitch 80 is at y = 0 and y grows as the pitch falls: the corner at beat 0, pitch 60 lands on
    // (0, 400) and the top border at pitch 64 on y = 320. The hit tests take a map like this in
    // place of a view, so their pixel distances can be worked out by hand.
    juce::Point<float> plainMap (Pos p) { return {(float) (p.beat * 100.0), (float) ((80.0 - p.pitch) * 20.0)}; }

    // Four beats from 0 by four semitones from 60, sliced once each way: node (1, 1) is inner, at (200, 360).
    FreeTransformState slicedMesh()
    {
        // The slices are given as fractions of the box: 0.5 of four beats is beat 2, 0.5 of four
        // semitones is pitch 62. With both in, columns and rows run from 0 to 2, row 0 at the
        // bottom.
        FreeTransformState m;
        m.setBox (0.0, 4.0, 60.0, 64.0);
        m.addSlice (true, 0.5);
        m.addSlice (false, 0.5);
        return m;
    }
} // namespace

TEST (FreeTransformHits, NodesRingsAndLinesByTheirReach)
{
    const auto m = slicedMesh();
    const freetransform::ScreenMap map = plainMap;
    ASSERT_EQ (plainMap (m.node (0, 0)), juce::Point<float> (0.0f, 400.0f));
    ASSERT_EQ (plainMap (m.node (1, 1)), juce::Point<float> (200.0f, 360.0f));
    // Places the point 8.5 px from the node at 45 degrees, about 6 px along each axis. That keeps
    // it off both slice lines too, which are no longer hit at 6 px.
    const float diagonal = 8.5f / std::sqrt (2.0f);
    // -1 stands for no hit. The cases close in on the limits from both sides: a corner is caught
    // at 8.5 px, and at 9 px the rotate zone has begun; that zone still holds at 26 px and is over
    // at 27; an inner node is caught at 7.5 px and not at 8.5; a line at 5 px and not at 6. A node
    // hit leaves inside false, even at (207.5, 360), which lies within the mesh.
    const struct
    {
        const char* what;
        juce::Point<float> at;
        int nodeColumn, nodeRow, columnLine, rowLine;
        bool rotate, inside;
    } cases[] = {
        {"8.5 px left of a corner", {-8.5f, 400.0f}, 0, 0, -1, -1, false, false},
        {"8.5 px off an inner node, inside", {200.0f + diagonal, 360.0f + diagonal}, -1, -1, -1, -1, false, true},
        {"7.5 px off an inner node", {207.5f, 360.0f}, 1, 1, -1, -1, false, false},
        {"9 px outside a corner", {-9.0f, 400.0f}, -1, -1, -1, -1, true, false},
        {"26 px outside a corner", {-26.0f, 400.0f}, -1, -1, -1, -1, true, false},
        {"27 px outside a corner", {-27.0f, 400.0f}, -1, -1, -1, -1, false, false},
        {"15 px inside from a corner", {10.6f, 389.4f}, -1, -1, -1, -1, false, true},
        {"5 px above the top border", {100.0f, 315.0f}, -1, -1, -1, 2, false, false},
        {"6 px above the top border", {100.0f, 314.0f}, -1, -1, -1, -1, false, false},
    };
    for (const auto& c : cases)
    {
        // The -1 says that no node is active, so no handles take part in the test.
        const auto hit = freetransform::hitTest (map, m, -1, c.at);
        EXPECT_EQ (hit.nodeColumn, c.nodeColumn) << c.what;
        EXPECT_EQ (hit.nodeRow, c.nodeRow) << c.what;
        EXPECT_EQ (hit.columnLine, c.columnLine) << c.what;
        EXPECT_EQ (hit.rowLine, c.rowLine) << c.what;
        EXPECT_EQ (hit.rotateZone, c.rotate) << c.what;
        EXPECT_EQ (hit.inside, c.inside) << c.what;
        // The rotating cases all lie to the left of the bottom-left corner, hence column 0 and row
        // 0.
        if (c.rotate)
        {
            EXPECT_EQ (hit.rotateCornerColumn, 0) << c.what;
            EXPECT_EQ (hit.rotateCornerRow, 0) << c.what;
        }
    }
}

TEST (FreeTransformHits, ARowLineTakesOverOnlyWhenStrictlyNearer)
{
    // Node (2, 1) pulled over to x = 200 + dx: the right edge of row line 1 runs beside column line 1,
    // both 3 px from the point when dx is 0.
    const juce::Point<float> at (203.0f, 340.0f);
    const struct
    {
        const char* what;
        double dx;
        int columnLine, rowLine;
    } cases[] = {
        {"equally near: the column line keeps it", 0.0, 1, -1},
        {"the row line strictly nearer", 1.0, -1, 1},
        {"the column line nearer", -1.0, 1, -1},
    };
    for (const auto& c : cases)
    {
        auto m = slicedMesh();
        // The moved node lands on (200 + dx, 300), so the row edge climbs from (200, 360) beside
        // the column line at x = 200. With dx = 1 it passes the height of the point at about x =
        // 200.3, some 2.7 px away against the column's 3; with dx = -1 it is about 3.3 px away.
        m.nodes[(size_t) m.nodeIndex (2, 1)] = {2.0 + c.dx / 100.0, 65.0};
        const auto hit = freetransform::hitTest (plainMap, m, -1, at);
        EXPECT_EQ (hit.nodeColumn, -1) << c.what;
        EXPECT_EQ (hit.columnLine, c.columnLine) << c.what;
        EXPECT_EQ (hit.rowLine, c.rowLine) << c.what;
    }
    auto m = slicedMesh();
    m.nodes[(size_t) m.nodeIndex (2, 1)] = {2.0, 65.0};
    // Shows that the tie in the first case is a real one: the edge up the column (false) and the
    // edge along the row (true), both starting at node (1, 1), measure the same 3 px. The case
    // thus tests the rule for equal distances and not a rounding difference.
    EXPECT_FLOAT_EQ (freetransform::edgeDistance (plainMap, m, 1, 1, false, at), 3.0f);
    EXPECT_FLOAT_EQ (freetransform::edgeDistance (plainMap, m, 1, 1, true, at), 3.0f);
}

TEST (FreeTransformHits, HandlesOnlyOfACurvedNodeAndTheBordersWidened)
{
    auto m = slicedMesh();
    const freetransform::ScreenMap map = plainMap;
    const int inner = m.nodeIndex (1, 1);
    auto& h = m.handles[(size_t) inner];
    h.curved = true;
    h.outH = {0.0, 1.0}; // its end at (200, 340), above the node
    const juce::Point<float> end (200.0f, 340.0f);
    // The third argument is the active node. Handle 1 is the one going out along the row,
    // whichever way its offset points; here it points straight up.
    EXPECT_EQ (freetransform::hitTest (map, m, inner, end).handle, 1);
    EXPECT_EQ (freetransform::hitTest (map, m, -1, end).handle, -1) << "only the active node's handles";
    h.curved = false;
    const auto straight = freetransform::hitTest (map, m, inner, end);
    EXPECT_EQ (straight.handle, -1) << "a straight node shows no handles, whatever they held";
    EXPECT_EQ (straight.columnLine, 1) << "the line under the old handle end";

    // 12 px below the bottom border: nothing, until widened to the borders.
    auto hit = freetransform::hitTest (map, m, -1, {100.0f, 412.0f});
    EXPECT_FALSE (hit.anything());
    freetransform::hitTestBorders (map, m, {100.0f, 412.0f}, hit);
    EXPECT_EQ (hit.rowLine, 0);
    EXPECT_EQ (hit.columnLine, -1);
    // 17 px: beyond the borders' reach too.
    auto far = freetransform::hitTest (map, m, -1, {100.0f, 417.0f});
    freetransform::hitTestBorders (map, m, {100.0f, 417.0f}, far);
    EXPECT_EQ (far.rowLine, -1);
    // A node hit is never widened.
    auto node = freetransform::hitTest (map, m, -1, {3.0f, 400.0f});
    // The point is 3 px from the corner and right on the bottom border, yet the border must not be
    // added: a drag there has to take the node and not the whole line.
    freetransform::hitTestBorders (map, m, {3.0f, 400.0f}, node);
    EXPECT_EQ (node.nodeColumn, 0);
    EXPECT_EQ (node.rowLine, -1);
}

TEST (FreeTransformHits, SegmentAndEdgeDistances)
{
    // The nearest point lies within the segment, past its end, before its start, and on a segment
    // of no length. The last one has to fall back to the distance to the point, 5 for (3, 4), as
    // there is no length to divide by.
    const struct
    {
        juce::Point<float> p, a, b;
        float want;
    } cases[] = {
        {{5, 5}, {0, 0}, {10, 0}, 5.0f},
        {{13, 4}, {0, 0}, {10, 0}, 5.0f},
        {{-3, -4}, {0, 0}, {10, 0}, 5.0f},
        {{3, 4}, {0, 0}, {0, 0}, 5.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (freetransform::distanceToSegment (c.p, c.a, c.b), c.want);

    auto m = slicedMesh();
    const freetransform::ScreenMap map = plainMap;
    EXPECT_FLOAT_EQ (freetransform::edgeDistance (map, m, 0, 0, true, {100.0f, 410.0f}), 10.0f) << "the straight bottom edge";
    // Curving a node bows its edges: the edge follows the curve, not the chord.
    auto& h = m.handles[(size_t) m.nodeIndex (1, 0)];
    h.curved = true;
    // Pulls the edge's control point at this node three semitones down, so the middle of the
    // bottom edge leaves its chord at y = 400 by more than 5 px. A distance under 1 px for a point
    // on the curve then cannot come from measuring the chord.
    h.inH = {-0.5, -3.0};
    h.outH = {0.5, 3.0};
    h.inV = {0.0, -0.5};
    h.outV = {0.0, 0.5};
    const auto onCurve = plainMap (m.edgePoint (0, 0, true, 0.5));
    EXPECT_GT (std::abs (onCurve.y - 400.0f), 5.0f);
    EXPECT_LT (freetransform::edgeDistance (map, m, 0, 0, true, onCurve), 1.0f);
}

// ---- Editing on the roll ----

namespace
{
    // JUCE keeps mouse buttons and keys in one set of flags, so the left button has to be named
    // along with the key for the event to count as a left press.
    juce::ModifierKeys leftWith (int mods) { return MK (MK::leftButtonModifier | mods); }

    // Moves every node by a music offset.
    void shiftMesh (FreeTransformState& m, double beats, double semitones)
    {
        // Writes the nodes directly: no mesh step is recorded and no note is rewritten, which is
        // enough for tests of layout and painting. Handles are offsets from their nodes and so
        // move along.
        for (auto& n : m.nodes)
            n = n + Pos {beats, semitones};
    }
} // namespace

TEST (FreeTransformEditing, TimeSnapLandsOnTheGroovedGridAndCtrlLetsGo)
{
    WarpRoll w;
    auto& groove = w.rig->getState().grooveSettings;
    groove.running = true;
    groove.division = 4;
    groove.offsets = {0.4f, 0.4f, 0.4f, 0.4f}; // every grid line 0.1 beat late
    groove.strength = 1.0f;
    ASSERT_TRUE (groove.isActive());
    w.rig->getState().timeSnapOn = true;
    w.rig.key (ctrlKey ('t'));
    ASSERT_TRUE (w.mesh().snapTime && w.mesh().snapPitch);

    // A drop point just off a grid line that the groove moved.
    double drop = -1.0, line = -1.0;
    // Looks for a usable line instead of naming one, so the test does not depend on the grid step
    // in use. A line qualifies when the groove moved it by more than 0.02 beat off the straight
    // grid and when a point 0.02 beat past it still snaps back to it. The search starts beyond the
    // node's own beat, 3.
    for (double b = 3.3; b < 4.8 && drop < 0.0; b += 0.01)
    {
        const double grooved = w.rig->snapBeat (b);
        if (std::abs (grooved - w.rig->snapBeatToGrid (grooved)) > 0.02 && std::abs (w.rig->snapBeat (grooved + 0.02) - grooved) < 1e-9)
        {
            drop = grooved + 0.02;
            line = grooved;
        }
    }
    ASSERT_GT (drop, 0.0) << "a grooved grid line within reach";
    const auto target = w.screenOf (drop, 72.3);
    const auto released = freetransform::fromScreen (w.rig.view(), target);

    w.rig.dragGesture (w.nodeOnScreen (1, 0), target);
    // The straight grid line would be more than 0.02 beat away, far outside the tolerance, so this
    // passes for the grooved line alone. The pitch snaps separately, 72.3 to 72.
    EXPECT_NEAR (w.mesh().node (1, 0).beat, line, 1e-9) << "on the swung line, not the straight one";
    EXPECT_DOUBLE_EQ (w.mesh().node (1, 0).pitch, 72.0) << "on a whole pitch";

    w.rig.key (ctrlKey ('z'));
    ASSERT_DOUBLE_EQ (w.mesh().node (1, 0).beat, 3.0);
    // The same drag from the same start, after the undo, so Ctrl is the one difference. Snapping
    // is on, and Ctrl turns it off for this drag; the node has to miss both the line and the whole
    // pitch.
    w.rig.dragGesture (w.nodeOnScreen (1, 0), target, 8, leftWith (MK::ctrlModifier));
    EXPECT_LT (w.nodeOnScreen (1, 0).getDistanceFrom (target), 1.0f) << "Ctrl: where it was let go";
    EXPECT_GT (std::abs (w.mesh().node (1, 0).beat - line), 0.01);
    EXPECT_GT (std::abs (w.mesh().node (1, 0).pitch - 72.0), 0.1);
    (void) released;
}

TEST (FreeTransformEditing, SnapChipsSwitchAndAreSavedForTheNextTransform)
{
    WarpRoll w;
    w.rig.key (ctrlKey ('t'));
    // One layout serves both clicks, because switching a chip does not move the mesh that the
    // toolbar is placed by.
    const auto bar = freetransform::toolbarLayout (w.rig.view(), w.mesh(), false);
    for (const auto b : {freetransform::snapTimeButton, freetransform::snapPitchButton})
    {
        w.rig.press (bar.buttons[b].getCentre());
        w.rig.release (bar.buttons[b].getCentre());
    }
    EXPECT_FALSE (w.mesh().snapTime);
    EXPECT_FALSE (w.mesh().snapPitch);
    // A chip writes to the running mesh and to the settings at once. The Esc that follows takes
    // back the notes but not this choice, and the next transform reads it again.
    EXPECT_FALSE (AppSettings::instance().freeTransformSnapX2);
    EXPECT_FALSE (AppSettings::instance().freeTransformSnapY2);
    EXPECT_TRUE (w.rig.key (codeKey (juce::KeyPress::escapeKey)));
    w.rig.key (ctrlKey ('t'));
    EXPECT_FALSE (w.mesh().snapTime) << "read again at the next start";

    // Snap off: the node lands where it was let go; with Ctrl it snaps.
    const auto target = w.screenOf (3.55, 72.3);
    const auto released = freetransform::fromScreen (w.rig.view(), target);
    w.rig.dragGesture (w.nodeOnScreen (1, 0), target);
    EXPECT_LT (w.nodeOnScreen (1, 0).getDistanceFrom (target), 1.0f);
    EXPECT_GT (std::abs (w.mesh().node (1, 0).pitch - 72.0), 0.1);
    w.rig.key (ctrlKey ('z'));
    // With snapping off, Ctrl works the other way round and turns it on for the drag. The expected
    // beat is therefore the snapped beat of the release point, worked out before the node moved.
    w.rig.dragGesture (w.nodeOnScreen (1, 0), target, 8, leftWith (MK::ctrlModifier));
    EXPECT_DOUBLE_EQ (w.mesh().node (1, 0).pitch, 72.0);
    EXPECT_NEAR (w.mesh().node (1, 0).beat, w.rig->snapBeat (released.beat), 1e-9);
}

TEST (FreeTransformEditing, ShiftMirrorsOnceThePointerHasLeftBySevenPixels)
{
    WarpRoll w;
    // Set after the fixture, whose constructor turns both on, and before Ctrl+T, which copies them
    // into the mesh. Unsnapped movement lets the mirrored offsets be compared exactly.
    AppSettings::instance().freeTransformSnapX2 = AppSettings::instance().freeTransformSnapY2 = false;
    w.rig.key (ctrlKey ('t'));
    auto& m = w.mesh();
    const auto start = w.nodeOnScreen (0, 0);
    const Pos partnerAtPress = m.node (1, 0), ownAtPress = m.node (0, 0);

    w.rig.press (start, leftWith (MK::shiftModifier));
    // 5 px on both axes, 7.07 px in a straight line, still leave the axis open; 7 px sideways with
    // 5 px down settle it as 0, time.
    w.rig.dragTo (start + juce::Point<float> (5.0f, 5.0f));
    EXPECT_EQ (m.node (1, 0), partnerAtPress) << "5 px right and down: not decided yet";
    EXPECT_EQ (w.tool().mirrorAxis, -1);
    w.rig.dragTo (start + juce::Point<float> (7.0f, 5.0f));
    EXPECT_EQ (w.tool().mirrorAxis, 0) << "sideways";
    // Taken from the dragged node's real movement and not from the mouse, so the partner is
    // checked against what the node did: minus the beats, plus the semitones.
    const Pos d = m.node (0, 0) - ownAtPress;
    EXPECT_GT (d.beat, 0.0);
    EXPECT_NEAR (m.node (1, 0).beat, partnerAtPress.beat - d.beat, 1e-9) << "column C+1-i moves the other way in time";
    EXPECT_NEAR (m.node (1, 0).pitch, partnerAtPress.pitch + d.pitch, 1e-9) << "and the same way in pitch";
    EXPECT_EQ (m.node (0, 1), Pos (ownAtPress.beat, 76.0)) << "the nodes above stay";
    w.rig.paint();
    w.rig.release (start + juce::Point<float> (7.0f, 5.0f));
    EXPECT_EQ (w.tool().mirrorNode, -1);

    // Up/down: the node above in row R+1-j follows, mirrored in pitch.
    const Pos upperAtPress = m.node (0, 1), lowAtPress = m.node (0, 0);
    w.rig.press (w.nodeOnScreen (0, 0), leftWith (MK::shiftModifier));
    w.rig.dragTo (w.nodeOnScreen (0, 0) + juce::Point<float> (1.0f, 12.0f));
    EXPECT_EQ (w.tool().mirrorAxis, 1);
    const Pos e = m.node (0, 0) - lowAtPress;
    EXPECT_NEAR (m.node (0, 1).pitch, upperAtPress.pitch - e.pitch, 1e-9);
    EXPECT_NEAR (m.node (0, 1).beat, upperAtPress.beat + e.beat, 1e-9);
    // Shift let go mid-drag: the partner goes back.
    w.rig.release (w.nodeOnScreen (0, 0));
    // A fresh press without Shift: the 12 px downwards pass the threshold, but no partner may be
    // chosen.
    w.rig.press (w.nodeOnScreen (0, 0));
    w.rig.dragTo (w.nodeOnScreen (0, 0) + juce::Point<float> (0.0f, 12.0f));
    EXPECT_EQ (w.tool().mirrorNode, -1);
    w.rig.release (w.nodeOnScreen (0, 0));
    // The settings are shared by the whole test run, so both are switched on again at the end.
    AppSettings::instance().freeTransformSnapX2 = AppSettings::instance().freeTransformSnapY2 = true;
}

TEST (FreeTransformEditing, ShiftRotationStepsByFifteenDegreesAndShowsTheAngle)
{
    WarpRoll w;
    w.rig.key (ctrlKey ('t'));
    auto& m = w.mesh();
    const auto corner = w.nodeOnScreen (1, 0);
    const auto ring = corner + juce::Point<float> (12.0f, 12.0f); // 17 px outside the bottom-right corner
    // 12 px on both axes is about 17 px from the corner, between the 9 and 26 px of the rotate
    // zone. Checked first, since a press anywhere else would start another kind of drag and make
    // the rest meaningless.
    ASSERT_TRUE (freetransform::hitTest ([&] (Pos p) { return w.screenOf (p.beat, p.pitch); }, m, -1, ring).rotateZone);
    // The mean of the four corners on screen. The expected pointer positions are turned about this
    // point, and the angle is looked for there in the picture.
    juce::Point<float> centre;
    for (const auto& [c, r] : {std::pair {0, 0}, std::pair {1, 0}, std::pair {1, 1}, std::pair {0, 1}})
        centre += w.nodeOnScreen (c, r) * 0.25f;
    const auto offset = ring - centre;
    // Turns the press point about the centre. Because y grows downwards on screen, positive
    // degrees go clockwise.
    const auto turned = [&] (double degrees)
    {
        const double a = degrees * juce::MathConstants<double>::pi / 180.0;
        return centre + juce::Point<float> ((float) (offset.x * std::cos (a) - offset.y * std::sin (a)),
                                             (float) (offset.x * std::sin (a) + offset.y * std::cos (a)));
    };
    w.rig.press (ring, leftWith (MK::shiftModifier));
    w.rig.dragTo (turned (12.0));
    w.rig.dragTo (turned (33.0));
    // The pointer is at 33 degrees and Shift keeps whole steps of 15, so the rotation stands at 30
    // and not at 33. It is held in radians, hence the conversion.
    EXPECT_NEAR (w.tool().rotation * 180.0 / juce::MathConstants<double>::pi, 30.0, 1e-9) << "two steps";
    EXPECT_EQ (freetransform::rotationLabel (w.tool().rotation), juce::String (juce::CharPointer_UTF8 ("30.0\xc2\xb0")));
    const auto image = w.rig.paint();
    w.rig.savePng (image, "free-transform-rotate.png");
    int amberText = 0;
    // Counts amber pixels in a 40 by 18 px box around the centre, instead of looking for the
    // text's exact pixels. The same box is counted again after the release, so the two numbers can
    // be compared.
    for (int y = (int) centre.y - 9; y < (int) centre.y + 9; ++y)
        for (int x = (int) centre.x - 20; x < (int) centre.x + 20; ++x)
            amberText += nearColour (image.getPixelAt (x, y), juce::Colour (0xFFFBBF24u), 50) ? 1 : 0;
    EXPECT_GT (amberText, 15) << "the angle is written at the middle";
    w.rig.release (turned (33.0));
    EXPECT_EQ (w.tool().rotation, 0.0);
    EXPECT_EQ (freetransform::rotationLabel (juce::MathConstants<double>::pi / 12.0), juce::String (juce::CharPointer_UTF8 ("15.0\xc2\xb0")));
    const auto after = w.rig.paint();
    int amberAfter = 0;
    for (int y = (int) centre.y - 9; y < (int) centre.y + 9; ++y)
        for (int x = (int) centre.x - 20; x < (int) centre.x + 20; ++x)
            amberAfter += nearColour (after.getPixelAt (x, y), juce::Colour (0xFFFBBF24u), 50) ? 1 : 0;
    EXPECT_LT (amberAfter, 5) << "no label once the drag ends";
}

TEST (FreeTransformEditing, APressOutsideTheMeshPansAndLeavesTheMesh)
{
    WarpRoll w;
    w.rig.key (ctrlKey ('t'));
    const auto nodes = w.mesh().nodes;
    const auto steps = w.mesh().undoSteps.size();
    const auto a = w.rig.view().getNoteArea();
    // 60 px in from the bottom-right corner of the note area. The check after it makes sure that
    // no part of the mesh is within reach, or the drag would edit the mesh instead of panning.
    const juce::Point<float> from (a[0] + a[2] - 60.0f, a[1] + a[3] - 60.0f);
    ASSERT_FALSE (freetransform::hitTest ([&] (Pos p) { return w.screenOf (p.beat, p.pitch); }, w.mesh(), -1, from).anything());
    const float scrollX = w.rig.view().scrollX, scrollY = w.rig.view().scrollY;
    w.rig.dragGesture (from, from + juce::Point<float> (-120.0f, -80.0f));
    EXPECT_TRUE (w.rig.view().scrollX != scrollX || w.rig.view().scrollY != scrollY) << "the view moved under the hand";
    // Nodes are held in beats and pitches, not in pixels, so scrolling must leave their values
    // exactly as they were, with no mesh step added.
    EXPECT_EQ (w.mesh().nodes, nodes) << "the mesh stays where it was in music";
    EXPECT_EQ (w.mesh().undoSteps.size(), steps);
    EXPECT_FALSE (w.rig->getMouse().gestures.panActive) << "the release ends the pan";
    EXPECT_TRUE (w.rig->isFreeTransformActive());

    // A press in the ruler strip is left to the roll's ruler: no pan, no mesh change.
    const juce::Point<float> ruler (w.rig.view().beatToX (2.0), (float) w.rig.view().noteAreaTop - 6.0f);
    w.rig.press (ruler);
    EXPECT_FALSE (w.tool().pressTaken);
    EXPECT_FALSE (w.rig->getMouse().gestures.panActive);
    w.rig.release (ruler);
    EXPECT_TRUE (w.rig->isFreeTransformActive());

}

TEST (FreeTransformEditing, CtrlTTwiceLeavesOneStepAndTheNotesAsTheyWere)
{
    WarpRoll w;
    const auto before = w.rig.sequence.getNotes();
    const int depth = w.rig.sequence.getUndoDepth();
    ASSERT_TRUE (w.rig.key (ctrlKey ('t')));
    ASSERT_TRUE (w.rig->isFreeTransformActive());
    ASSERT_TRUE (w.rig.key (ctrlKey ('t')));
    // A second Ctrl+T ends the running transform and does not start a new one. The history step
    // from the first stays, so the depth is up by one although no note changed.
    EXPECT_FALSE (w.rig->isFreeTransformActive());
    EXPECT_EQ (w.rig.sequence.getUndoDepth(), depth + 1);
    const auto after = w.rig.sequence.getNotes();
    ASSERT_EQ (after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        // Compared by position as well as by id, so the notes also have to keep their order in the
        // sequence.
        EXPECT_EQ (after[i].id, before[i].id);
        EXPECT_DOUBLE_EQ (after[i].startBeat, before[i].startBeat);
        EXPECT_DOUBLE_EQ (after[i].lengthBeats, before[i].lengthBeats);
        EXPECT_EQ (after[i].noteNumber, before[i].noteNumber);
        EXPECT_EQ (after[i].pitchPoints, before[i].pitchPoints);
    }
}

TEST (FreeTransformEditing, AKeptNoteDeletedMeanwhileStaysDeleted)
{
    for (const int endKey : {juce::KeyPress::returnKey, juce::KeyPress::escapeKey})
    {
        SCOPED_TRACE (endKey == juce::KeyPress::returnKey ? "apply" : "cancel");
        WarpRoll w;
        w.rig.key (ctrlKey ('t'));
        // Taken out behind the tool's back, after Ctrl+T has captured both notes. The drag, Enter
        // and Esc all write captured notes back, and each has to leave out the one that is gone.
        w.rig.sequence.removeNote (w.b); // a linked instance or the host took it away
        w.dragBy (w.nodeOnScreen (1, 0), 1.0, 0.0);
        EXPECT_FALSE (w.rig.sequence.findNote (w.b).has_value()) << "not brought back by the live rewrite";
        w.rig.key (codeKey (endKey));
        EXPECT_FALSE (w.rig->isFreeTransformActive());
        EXPECT_FALSE (w.rig.sequence.findNote (w.b).has_value());
        EXPECT_EQ (w.rig.sequence.getNoteCount(), 1);
        ASSERT_TRUE (w.rig.sequence.findNote (w.a).has_value());
        // The drag stretched the bottom edge from two beats to three, and the note covers half of
        // it: 1.5 beats if kept, the original 1 if cancelled.
        EXPECT_DOUBLE_EQ (w.rig.sequence.findNote (w.a)->lengthBeats, endKey == juce::KeyPress::returnKey ? 1.5 : 1.0);
    }
}

TEST (FreeTransformEditing, AMirroredNoteKeepsItsPressureInStepWithItsPitch)
{
    RollRig rig {1200, 700};
    NoteData n;
    n.noteNumber = 72;
    n.startBeat = 2.0;
    n.lengthBeats = 2.0;
    n.pitchPoints = {PitchPoint {}, PitchPoint {}};
    n.pitchPoints[1].time = 1.0;
    n.pitchPoints[1].value = 6.0; // rising six semitones
    n.pressurePoints = {PitchPoint {}, PitchPoint {}};
    n.pressurePoints[0].value = 0.1;
    n.pressurePoints[1].time = 1.0;
    n.pressurePoints[1].value = 0.9; // swelling with it
    n.pressureEdited = true;
    ExprLfo swell;
    swell.lane = 0;
    swell.startTime = 0.0;
    // The LFO covers the first quarter of the note; its times are fractions of the note's length,
    // as are the times of the points.
    swell.endTime = 0.25;
    n.exprLfos = {swell};
    const int id = rig.sequence.insertNote (n);
    rig->resyncFromSequence();
    rig->getState().selection.noteIds = {id};
    // This rig is built without the WarpRoll fixture, so snapping has to be switched on here,
    // before Ctrl+T reads it.
    AppSettings::instance().freeTransformSnapX2 = AppSettings::instance().freeTransformSnapY2 = true;
    rig.key (ctrlKey ('t'));
    auto& m = rig->getState().freeTransform.mesh;
    // The box takes in the pitch curve and not just the note number: 72 + 6 = 78.
    ASSERT_DOUBLE_EQ (m.pitchHigh, 78.0);

    // The right border dragged two beats left of the left one: the note runs backwards.
    const auto rightLine = (freetransform::toScreen (rig.view(), m.node (1, 0)) + freetransform::toScreen (rig.view(), m.node (1, 1))) * 0.5f;
    // Both nodes of the right border go from beat 4 to beat 0 while the left border stays at 2, so
    // the mesh is turned over and the note now fills beats 0 to 2.
    rig.dragGesture (rightLine, rig.at (0.0, 75.0));
    ASSERT_DOUBLE_EQ (m.node (1, 0).beat, 0.0);
    rig.key (codeKey (juce::KeyPress::returnKey));
    const auto out = *rig.sequence.findNote (id);
    EXPECT_NEAR (out.startBeat, 0.0, 1e-9);
    EXPECT_NEAR (out.lengthBeats, 2.0, 1e-9);
    // Time t of the new note is time 1 - t of the old one, so the pitch is 72 + 6 × (1 - t) = 78 -
    // 6t and the pressure 0.1 + 0.8 × (1 - t) = 0.9 - 0.8t. The curves are compared at eleven
    // times rather than point by point, so extra points on them do no harm.
    for (int i = 0; i <= 10; ++i)
    {
        const double t = i / 10.0;
        EXPECT_NEAR (out.noteNumber + evaluatePitchPoints (out.pitchPoints, t), 78.0 - 6.0 * t, 1e-6) << t;
        EXPECT_NEAR (evaluateUnitCurve (out.pressurePoints, t), 0.9 - 0.8 * t, 1e-6) << "the swell falls with the pitch, " << t;
    }
    ASSERT_EQ (out.exprLfos.size(), 1u);
    // Turned over, the range 0 to 0.25 becomes 1 - 0.25 to 1 - 0. Start and end swap roles, so the
    // start stays the smaller one.
    EXPECT_NEAR (out.exprLfos.front().startTime, 0.75, 1e-9) << "the pressure LFO goes with the part of the note it was on";
    EXPECT_NEAR (out.exprLfos.front().endTime, 1.0, 1e-9);
}

TEST (FreeTransformEditing, OneDragStepOverAHundredNotesPublishesOnce)
{
    RollRig rig {1200, 700};
    std::set<int> ids;
    // A hundred quarter-beat notes end to end from beat 1 to beat 26, going round the twelve
    // pitches from 60 to 71.
    for (int i = 0; i < 100; ++i)
        ids.insert (rig.addNote (60 + i % 12, 1.0 + 0.25 * i, 0.25));
    rig->resyncFromSequence();
    rig->getState().selection.noteIds = ids;
    rig.key (ctrlKey ('t'));
    auto& m = rig->getState().freeTransform.mesh;
    const auto corner = freetransform::toScreen (rig.view(), m.node (1, 1));
    rig.press (corner);
    for (int step = 1; step <= 3; ++step)
    {
        // Read again before the next move, so each of the three is checked by itself. Writing the
        // notes one at a time would raise the version by a hundred per mouse move.
        const auto version = rig.sequence.getVersion();
        rig.dragTo (corner + juce::Point<float> (0.0f, -20.0f * (float) step));
        EXPECT_EQ (rig.sequence.getVersion(), version + 1) << "one snapshot for the hundred notes, step " << step;
    }
    rig.release (corner + juce::Point<float> (0.0f, -60.0f));
    // The highest id belongs to the note added last, i = 99, whose number was 60 + 99 % 12 = 63.
    // It lies next to the dragged right corner, so it must show a new number or a bend.
    const auto last = *rig.sequence.findNote (*ids.rbegin());
    EXPECT_TRUE (last.noteNumber != 63 || !last.pitchPoints.empty()) << "the notes did follow";
}

// ---- The overlay in pictures ----

namespace
{
    juce::Rectangle<float> areaOf (RollRig& rig)
    {
        // The view gives left, top, width and height, in that order.
        const auto a = rig.view().getNoteArea();
        return {a[0], a[1], a[2], a[3]};
    }

    float meshTop (RollRig& rig, const FreeTransformState& m)
    {
        // The smallest y is the highest place on screen. Just the nodes are looked at, so an edge
        // bowed above them would not count; the meshes measured here are straight.
        float top = 1e9f;
        for (const auto& n : m.nodes)
            top = std::min (top, freetransform::toScreen (rig.view(), n).y);
        return top;
    }

    int countPixels (const juce::Image& image, juce::Rectangle<int> r, const std::function<bool (juce::Colour)>& take)
    {
        int count = 0;
        // Clipped to the picture first, so a region that sticks out counts fewer pixels instead of
        // reading outside the image.
        r = r.getIntersection (image.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                count += take (image.getPixelAt (x, y)) ? 1 : 0;
        return count;
    }
} // namespace

TEST (FreeTransformOverlay, TheToolbarSitsAboveTheMeshOrInsideTheNoteArea)
{
    // A negative gap puts the toolbar above the mesh. Without the tip it needs 66 px: from 80 px
    // down it starts 14 px below the area's top, but from 50 px it would start 16 px above it, so
    // it goes 16 px inside the mesh. The open tip raises the need to 92 px, so 80 px no longer
    // suffice and 110 px do.
    const struct
    {
        const char* what;
        bool tipDismissed;
        float topBelowArea; // where the mesh's top lies under the note area's top
        float wantGap;      // toolbar top - mesh top
    } cases[] = {
        {"tip closed, mesh top 50 px down", true, 50.0f, 16.0f},
        {"tip closed, mesh top 80 px down", true, 80.0f, -66.0f},
        {"one-line tip, mesh top 80 px down", false, 80.0f, 16.0f},
        {"one-line tip, mesh top 110 px down", false, 110.0f, -92.0f},
    };
    for (const auto& c : cases)
    {
        WarpRoll w;
        // Set to the value that the layout call below is given, so the painted toolbar and the
        // computed one agree.
        AppSettings::instance().shiftScaleHintDismissed2 = c.tipDismissed;
        w.rig.key (ctrlKey ('t'));
        auto& m = w.mesh();
        const auto area = areaOf (w.rig);
        const double wanted = freetransform::fromScreen (w.rig.view(), {area.getCentreX(), area.getY() + c.topBelowArea}).pitch;
        // Moves the mesh so that its top border lies at the wanted height on screen; the pitch
        // this takes need not be whole.
        shiftMesh (m, 0.0, wanted - m.node (0, 1).pitch);
        const float top = meshTop (w.rig, m);
        ASSERT_NEAR (top, area.getY() + c.topBelowArea, 0.5f) << c.what;
        const auto bar = freetransform::toolbarLayout (w.rig.view(), m, c.tipDismissed);
        EXPECT_FALSE (bar.twoLineTip) << c.what;
        EXPECT_NEAR (bar.panel.getY() - top, c.wantGap, 1e-3) << c.what;
        EXPECT_EQ (bar.tip.isEmpty(), c.tipDismissed) << c.what;

        const auto image = w.rig.paint();
        w.rig.savePng (image, (juce::String ("free-transform-toolbar-") + juce::String (c.topBelowArea) + (c.tipDismissed ? "-closed" : "-tip") + ".png").toRawUTF8());
        const auto accent = juce::Colour (PianoColors::currentTheme().accent);
        const auto apply = bar.buttons[freetransform::applyButton];
        EXPECT_TRUE (nearColour (image.getPixelAt ((int) apply.getX() + 6, (int) apply.getCentreY()), accent, 60)) << c.what << ": APPLY is drawn there";
        const auto chip = bar.buttons[freetransform::snapTimeButton];
        EXPECT_GT (countPixels (image, chip.toNearestInt(), [] (juce::Colour p) { return p.getBrightness() > 0.9f; }), 10) << c.what << ": the lit chip's icon";
    }
    AppSettings::instance().shiftScaleHintDismissed2 = false;

    // A mesh far to the right keeps the toolbar 6 px inside the note area.
    WarpRoll w;
    AppSettings::instance().shiftScaleHintDismissed2 = true;
    w.rig.key (ctrlKey ('t'));
    const auto area = areaOf (w.rig);
    // Puts the mesh's left border 40 px from the right end of the note area, where a toolbar 451
    // px wide would run out of it and has to be pushed back.
    const double far = freetransform::fromScreen (w.rig.view(), {area.getRight() - 40.0f, 0.0f}).beat;
    shiftMesh (w.mesh(), far - w.mesh().node (0, 0).beat, 0.0);
    const auto bar = freetransform::toolbarLayout (w.rig.view(), w.mesh(), true);
    EXPECT_FLOAT_EQ (bar.panel.getRight(), area.getRight() - 6.0f);
    EXPECT_FLOAT_EQ (bar.panel.getWidth(), 451.0f);
    const auto image = w.rig.paint();
    w.rig.savePng (image, "free-transform-toolbar-right.png");
    EXPECT_TRUE (nearColour (image.getPixelAt ((int) bar.buttons[freetransform::applyButton].getX() + 6,
                                               (int) bar.buttons[freetransform::applyButton].getCentreY()),
                             juce::Colour (PianoColors::currentTheme().accent), 60));
    AppSettings::instance().shiftScaleHintDismissed2 = false;
}

TEST (FreeTransformOverlay, ANarrowRollGivesTheTipTwoLinesAndClosingItFreesItsPlace)
{
    // At 330 px the tip does not fit on one line, which is what brings up the two-line form.
    RollRig rig {330, 600};
    AppSettings::instance().shiftScaleHintDismissed2 = false;
    const int a = rig.addNote (72, 0.5, 1.0);
    rig.addNote (60, 0.5, 1.0);
    rig->resyncFromSequence();
    rig->getState().selection.noteIds = {a};
    rig->getState().selection.noteIds.insert (rig->getLocalNotes().back().id);
    rig.key (ctrlKey ('t'));
    ASSERT_TRUE (rig->isFreeTransformActive());
    auto& m = rig->getState().freeTransform.mesh;
    const auto area = areaOf (rig);
    // The mesh's top near the note area's top: the toolbar and its tip lie over the mesh.
    const double top = freetransform::fromScreen (rig.view(), {area.getCentreX(), area.getY() + 20.0f}).pitch;
    // Sets the top row alone, leaving the bottom border where the selection put it, so the mesh is
    // tall enough to lie behind both the toolbar and the tip.
    for (int c = 0; c < m.columns(); ++c)
        m.nodes[(size_t) m.nodeIndex (c, m.rows() - 1)].pitch = top;
    // ... and across the whole note area, so the tip's place is mesh once the tip is gone.
    const double left = freetransform::fromScreen (rig.view(), {area.getX() + 8.0f, 0.0f}).beat;
    const double right = freetransform::fromScreen (rig.view(), {area.getRight() - 8.0f, 0.0f}).beat;
    for (int r = 0; r < m.rows(); ++r)
    {
        m.nodes[(size_t) m.nodeIndex (0, r)].beat = left;
        m.nodes[(size_t) m.nodeIndex (m.columns() - 1, r)].beat = right;
    }
    const auto bar = freetransform::toolbarLayout (rig.view(), m, false);
    ASSERT_TRUE (bar.twoLineTip) << "the tip's line is wider than the roll";
    EXPECT_FLOAT_EQ (bar.tip.getHeight(), 40.0f);
    // The tip takes the note area's width less 12 px, but not under 120 px.
    EXPECT_FLOAT_EQ (bar.tip.getWidth(), std::max (area.getWidth() - 12.0f, 120.0f));
    EXPECT_FLOAT_EQ (bar.tipClose.getWidth(), 18.0f);

    const auto image = rig.paint();
    rig.savePng (image, "free-transform-two-line-tip.png");
    // Text pixels are told by being bright and by a red value within 40 of 0xB6 = 182, so from 143
    // to 221.
    const auto text = [] (juce::Colour p) { return p.getBrightness() > 0.6f && std::abs (p.getRed() - 0xB6) < 40; };
    // The left part of the text (the roll's side buttons lie under the tip's right end).
    const auto upper = juce::Rectangle<float> (bar.tip.getX() + 7.0f, bar.tip.getY(), bar.tip.getWidth() * 0.6f, bar.tip.getHeight() * 0.5f);
    EXPECT_GT (countPixels (image, upper.toNearestInt(), text), 20) << "the first line";
    EXPECT_GT (countPixels (image, upper.translated (0.0f, bar.tip.getHeight() * 0.5f).toNearestInt(), text), 20) << "the second line";

    // A press on the tip is taken and moves nothing; its close mark puts it away for good.
    const auto nodes = m.nodes;
    const auto onTip = bar.tip.getCentre().translated (-40.0f, 0.0f);
    rig.dragGesture (onTip, onTip + juce::Point<float> (100.0f, 0.0f));
    EXPECT_EQ (m.nodes, nodes);
    rig.press (bar.tipClose.getCentre());
    rig.release (bar.tipClose.getCentre());
    EXPECT_TRUE (AppSettings::instance().shiftScaleHintDismissed2);
    // Laid out again with the tip closed, since the toolbar may have moved; the check before the
    // second drag makes sure that it has not come to lie under the old spot.
    const auto closed = freetransform::toolbarLayout (rig.view(), m, true);
    EXPECT_TRUE (closed.tip.isEmpty());
    EXPECT_TRUE (closed.tipClose.isEmpty());
    const auto without = rig.paint();
    rig.savePng (without, "free-transform-tip-closed.png");
    EXPECT_EQ (countPixels (without, upper.toNearestInt(), text), 0) << "never drawn again";
    ASSERT_FALSE (closed.panel.contains (onTip));
    rig.dragGesture (onTip, onTip + juce::Point<float> (100.0f, 0.0f));
    // The same drag as before now changes the mesh, so it was the tip that held the first one back
    // and not a spot where nothing could be grabbed.
    EXPECT_NE (m.nodes, nodes) << "the press now reaches the mesh";
    AppSettings::instance().shiftScaleHintDismissed2 = false;
}

TEST (FreeTransformOverlay, AltOverABorderPreviewsTheSlice)
{
    WarpRoll w;
    w.rig.key (ctrlKey ('t'));
    const auto& m = w.mesh();
    // 10 px below the border is past a line's normal reach but within the wider one for borders,
    // so the preview also has to work from slightly outside.
    const auto bottom = (w.nodeOnScreen (0, 0) + w.nodeOnScreen (1, 0)) * 0.5f + juce::Point<float> (0.0f, 10.0f);
    // The preview's middle stretch, away from the borders themselves.
    const auto from = freetransform::toScreen (w.rig.view(), m.warp (0.5, 0.2)), to = freetransform::toScreen (w.rig.view(), m.warp (0.5, 0.8));
    // The two points lie on one vertical line, a rectangle of no width; 3 px to either side make
    // it 6 px wide. Running from 0.2 to 0.8 of the height, it keeps clear of the borders' own
    // colours.
    const auto strip = juce::Rectangle<float> (from, to).expanded (3.0f, 0.0f).toNearestInt();
    const auto amber = [] (juce::Colour p) { return nearColour (p, juce::Colour (0xFFFBBF24u), 60); };

    w.rig->mouseMove (w.rig.mouseAt (bottom));
    EXPECT_FALSE (w.tool().slicePreview);
    const auto plain = w.rig.paint();
    EXPECT_EQ (countPixels (plain, strip, amber), 0) << "no preview without Alt";

    w.rig->mouseMove (w.rig.mouseAt (bottom, MK (MK::altModifier)));
    ASSERT_TRUE (w.tool().slicePreview);
    EXPECT_TRUE (w.tool().slicePreviewVertical);
    EXPECT_NEAR (w.tool().slicePreviewPosition, 0.5, 0.02);
    EXPECT_TRUE (w.rig->getMouse().hint.startsWith ("Alt+click: add a vertical slice here")) << w.rig->getMouse().hint;
    const auto shown = w.rig.paint();
    w.rig.savePng (shown, "free-transform-slice-preview.png");
    // A third of the strip's height in amber pixels is asked for, not all of it, as the gaps
    // between the dashes stay empty.
    EXPECT_GT (countPixels (shown, strip, amber), strip.getHeight() / 3) << "a dashed line across the mesh";

    // Inside, Alt previews a cross of slices.
    w.rig->mouseMove (w.rig.mouseAt (w.screenOf (2.5, 73.0), MK (MK::altModifier)));
    EXPECT_FALSE (w.tool().slicePreview);
    EXPECT_TRUE (w.tool().crossPreview);
    // The pointer is at beat 2.5 and pitch 73, so the cross lies at (2.5 - 1) / 2 = 0.75 across
    // and (73 - 72) / 4 = 0.25 up. The tolerance covers the rounding to whole pixels.
    EXPECT_NEAR (w.tool().crossPreviewU, 0.75, 0.02);
    EXPECT_NEAR (w.tool().crossPreviewV, 0.25, 0.02);
}

TEST (FreeTransformEditing, TheSelectionMenuStartsTheSameTransform)
{
    WarpRoll w;
    auto t = menus::menuTargetOf (*w.rig);
    menus::showSelectionContextMenu (t, w.a);
    ASSERT_FALSE (w.rig.shownMenus.empty());
    const int depth = w.rig.sequence.getUndoDepth();
    w.rig.chooseMenuItem (menus::freeTransform);
    ASSERT_TRUE (w.rig->isFreeTransformActive());
    // The menu was opened on one note, but the transform has to capture the whole selection, as
    // Ctrl+T does.
    EXPECT_EQ (w.mesh().capturedNotes.size(), 2u) << "both selected notes";
    EXPECT_EQ (w.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_TRUE (w.rig->getMouse().hint.startsWith ("Free Transform  |  "));
}

namespace
{
    // A warp with one column slice (columns 0..2) and its snapping off, the top middle node curved
    // by hand: its left and right handles lie along the top edge, its down handle along the slice.
    struct HandleRoll : WarpRoll
    {
        int middle = -1;
        HandleRoll()
        {
            // The order matters: the key builds the mesh, the slice is cut into it, and then the
            // index is asked for. Before the slice, column 1 would be the right border. Snapping
            // is turned off on the mesh alone, so the saved settings are not changed.
            rig.key (ctrlKey ('t'));
            mesh().addSlice (true, 0.5);
            middle = mesh().nodeIndex (1, 1);
            mesh().snapTime = mesh().snapPitch = false;
        }
        const FreeTransformState::NodeHandles& handles() { return mesh().handles[(size_t) middle]; }
        // The handles are numbered 0 left, 1 right, 2 down and 3 up, and are stored as offsets, so
        // the node's place is added before mapping to the screen.
        juce::Point<float> handleEnd (int which)
        {
            return freetransform::toScreen (rig.view(), mesh().nodes[(size_t) middle] + freetransform::handleOffset (handles(), which));
        }
    };
} // namespace

TEST (FreeTransformEditing, TheFirstFourPixelsOfAnAltDragPickTheHandlePulledOut)
{
    // Each direction of the first move of 4 px or more, after 3 px that decide nothing.
    struct Case { juce::Point<float> early, decide; int pulled; const char* what; };
    // The larger axis of the deciding move picks the handle: (1, 12) is mostly downwards on screen
    // and gives 2, (-3, -9) mostly upwards and gives 3. The up case holds although this node is in
    // the top row and has no edge above it.
    for (const auto& c : {Case {{-3.0f, 0.0f}, {-10.0f, 1.0f}, 0, "left"},
                          Case {{3.0f, 0.0f}, {10.0f, -2.0f}, 1, "right"},
                          Case {{0.0f, 3.0f}, {1.0f, 12.0f}, 2, "down"},
                          Case {{0.0f, -3.0f}, {-3.0f, -9.0f}, 3, "up"}})
    {
        SCOPED_TRACE (c.what);
        HandleRoll w;
        const auto node = w.nodeOnScreen (1, 1);
        const auto vertex = w.mesh().nodes[(size_t) w.middle];
        w.rig.press (node, MK (MK::leftButtonModifier | MK::altModifier));
        w.rig.dragTo (node + c.early);
        // A copy, so the state with the handles on the thirds is still there to compare with once
        // one pair has been pulled.
        const auto atThirds = w.handles();
        ASSERT_TRUE (atThirds.curved);
        EXPECT_EQ (w.tool().dragHandle, -1) << "3 px choose no handle yet";
        w.rig.dragTo (node + c.decide);
        EXPECT_EQ (w.tool().dragHandle, c.pulled);
        const auto grabbed = freetransform::handleOffset (w.handles(), c.pulled);
        const auto pointer = freetransform::fromScreen (w.rig.view(), node + c.decide);
        // Events land on whole pixels.
        EXPECT_NEAR (grabbed.beat, pointer.beat - vertex.beat, 1.0 / w.rig.view().getPixelsPerBeat()) << "the pulled end is under the pointer";
        EXPECT_NEAR (grabbed.pitch, pointer.pitch - vertex.pitch, 1.0 / w.rig.view().getRowHeight());
        // Flipping the lowest bit gives the other handle of a pair: 0 and 1 swap, and so do 2 and
        // 3.
        const auto twin = freetransform::handleOffset (w.handles(), c.pulled ^ 1);
        EXPECT_NEAR (twin.beat, -grabbed.beat, 1e-12) << "the twin mirrors it with the same length";
        EXPECT_NEAR (twin.pitch, -grabbed.pitch, 1e-12);
        // One handle of the untouched pair stands for both: the down handle when a sideways one
        // was pulled, otherwise the left one.
        const int other = c.pulled < 2 ? 2 : 0;
        EXPECT_EQ (freetransform::handleOffset (w.handles(), other), freetransform::handleOffset (atThirds, other))
            << "the other pair keeps its thirds";
        w.rig.release (node + c.decide);
        EXPECT_TRUE (w.handles().curved);
        EXPECT_EQ (w.mesh().undoSteps.size(), 1u);
    }
}

TEST (FreeTransformEditing, HandleDragsSnapAndAShiftClickRelinksABrokenPair)
{
    HandleRoll w;
    const auto node = w.nodeOnScreen (1, 1);
    w.rig.press (node, MK (MK::leftButtonModifier | MK::altModifier));
    w.rig.dragTo (node + juce::Point<float> (12.0f, 0.0f));
    w.rig.release (node + juce::Point<float> (12.0f, 0.0f));
    // Needed before the handles can be grabbed, since the hit test offers just the active node's
    // handles; the pull has made this node the active one.
    ASSERT_EQ (w.tool().lastNode, w.middle);
    const auto vertex = w.mesh().nodes[(size_t) w.middle];

    // Snapping on: the right handle's end lands on the grid and a whole pitch; Ctrl lets it go where
    // it is released. (Inside the mesh: the toolbar sits above it.)
    w.mesh().snapTime = w.mesh().snapPitch = true;
    w.rig->getState().timeSnapOn = true;
    const auto offGrid = w.screenOf (vertex.beat + 0.61, vertex.pitch - 1.3);
    const auto grid = w.rig->snapBeat (vertex.beat + 0.61, false);
    ASSERT_GT (std::abs (grid - (vertex.beat + 0.61)), 0.01);
    w.rig.dragGesture (w.handleEnd (1), offGrid);
    EXPECT_NEAR (w.handles().outH.beat, grid - vertex.beat, 1e-9);
    // The handle's end is what snaps, not its offset: 76 - 1.3 = 74.7 goes to pitch 75, which
    // leaves an offset of -1.
    EXPECT_NEAR (w.handles().outH.pitch, std::round (vertex.pitch - 1.3) - vertex.pitch, 1e-9);
    // The pair is still linked, so the twin follows the snapped end and not the raw pointer.
    EXPECT_EQ (w.handles().inH, w.handles().outH * -1.0);
    w.rig.dragGesture (w.handleEnd (1), offGrid, 8, leftWith (MK::ctrlModifier));
    EXPECT_NEAR (w.handles().outH.beat, 0.61, 1.0 / w.rig.view().getPixelsPerBeat()) << "Ctrl: no snap";
    EXPECT_NEAR (w.handles().outH.pitch, -1.3, 1.0 / w.rig.view().getRowHeight());
    w.mesh().snapTime = w.mesh().snapPitch = false;

    // Alt on the existing right handle breaks the pair: its twin stays.
    const auto leftBefore = w.handles().inH;
    w.rig.dragGesture (w.handleEnd (1), w.handleEnd (1) + juce::Point<float> (30.0f, 6.0f), 8, leftWith (MK::altModifier));
    EXPECT_TRUE (w.handles().brokenH);
    EXPECT_EQ (w.handles().inH, leftBefore) << "the twin stays where it was";
    const auto right = w.handles().outH;

    // Shift+click on it re-links the pair: the twin turns opposite and keeps its own length.
    const auto steps = w.mesh().undoSteps.size();
    w.rig.press (w.handleEnd (1), leftWith (MK::shiftModifier));
    // Released a pixel away from the press: so small a move still has to count as a click and not
    // as a drag of the handle.
    w.rig.release (w.handleEnd (1) + juce::Point<float> (1.0f, 1.0f));
    EXPECT_FALSE (w.handles().brokenH);
    EXPECT_EQ (w.handles().outH, right) << "the clicked handle stays";
    // Direction and length are taken in beats and semitones, not in pixels. With a right handle of
    // (3, 4), length 5, and a twin of length 2, the twin would become (-1.2, -1.6).
    const double rightLength = std::hypot (right.beat, right.pitch), leftLength = std::hypot (leftBefore.beat, leftBefore.pitch);
    EXPECT_NEAR (w.handles().inH.beat, -right.beat / rightLength * leftLength, 1e-9);
    EXPECT_NEAR (w.handles().inH.pitch, -right.pitch / rightLength * leftLength, 1e-9);
    EXPECT_EQ (w.mesh().undoSteps.size(), steps + 1) << "one mesh step";
    w.rig.key (ctrlKey ('z'));
    EXPECT_TRUE (w.handles().brokenH) << "which takes the re-link back";
    EXPECT_EQ (w.handles().inH, leftBefore);
}

TEST (FreeTransformEditing, ShiftOnAHandleDragTurnsAndScalesAllFourOnScreen)
{
    HandleRoll w;
    const auto node = w.nodeOnScreen (1, 1);
    // Pulls the pair out sideways by 40 px while the down handle keeps to the slice, so the two
    // pairs differ in length and direction before the turn.
    w.rig.dragGesture (node, node + juce::Point<float> (40.0f, 0.0f), 8, MK (MK::leftButtonModifier | MK::altModifier));
    ASSERT_TRUE (w.handles().curved);
    const auto before = w.handles();
    const auto s0 = w.nodeOnScreen (1, 1);
    const auto g0 = w.handleEnd (1) - s0;
    const auto down0 = w.handleEnd (2) - s0;
    // The right handle's end turned a quarter up and doubled: every handle does the same on screen.
    w.rig.dragGesture (w.handleEnd (1), s0 + juce::Point<float> (g0.y * 2.0f, -g0.x * 2.0f), 8, leftWith (MK::shiftModifier));
    const auto down1 = w.handleEnd (2) - s0;
    EXPECT_NEAR (down1.x, down0.y * 2.0f, 1.0f) << "within the pointer's whole pixels";
    EXPECT_NEAR (down1.y, -down0.x * 2.0f, 1.0f);
    EXPECT_EQ (w.handles().brokenH, before.brokenH);
}
