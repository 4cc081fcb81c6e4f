// The roll's status line: the order of its rules, the tool hints with the keys and modifiers bound
// at the moment of the call, and the timed message in front of them on the roll's own clock.

#include "pianoroll/RollRig.h"
#include "pianoroll/settings/StatusLine.h"
#include "settings/ToolCatalog.h"

#include <gtest/gtest.h>

#include <functional>

using quillotone::composeStatusLine;
using quillotone::StatusLineInput;

namespace
{
    // Leaves all other fields at their defaults, so a test shows the effect of just the fields it
    // sets afterwards.
    StatusLineInput tool (int mode)
    {
        StatusLineInput in;
        in.toolMode = mode;
        return in;
    }
} // namespace

TEST (StatusLine, ToolHintsNameTheKeysAndModifiersBoundNow)
{
    // One case: bind changes a fresh catalogue, then the line is composed from in and compared
    // with text and icon.
    struct Row
    {
        const char* what;
        std::function<void (ToolCatalog&)> bind;
        StatusLineInput in;
        juce::String text;
        int icon;
    };
    auto none = [] (ToolCatalog&) {};
    // Tool 6 with the state of its capture. Axis 1 is pressure and 2 is slide; the value shows in
    // the text while recording and is left out while waiting.
    auto perform = [] (int axis, double value, bool recording)
    {
        auto in = tool (6);
        in.scrollAxis = axis;
        in.scrollValue = value;
        in.performRecording = recording;
        return in;
    };
    // The texts pin down the edge cases. A tool without a key keeps its empty brackets, a missing
    // modifier leaves the bare plus in "+RDrag", and without a Hold to Erase key (21) that hint
    // goes together with its separator. Keys given in lower case are shown as capitals, and 0.379
    // becomes 37%, cut off and not rounded to 38.
    const Row rows[] = {
        {"Pencil, defaults", none, tool (0),
         "(V) Pencil  |  LClick: Draw  |  Shift+Drag: Set length  |  Shift+Click: Place pts  |  RDrag: Erase  |  "
         "Ctrl+RDrag: Select pts  |  Esc: Stop all notes  |  Hold X+Drag: Erase",
         0},
        {"Pencil rebound to Q, no point-selection modifier",
         [] (ToolCatalog& c)
         {
             c.assignToolKey (0, 'Q');
             c.setModifier (0, -1);
         },
         tool (0),
         "(Q) Pencil  |  LClick: Draw  |  Shift+Drag: Set length  |  Shift+Click: Place pts  |  RDrag: Erase  |  "
         "+RDrag: Select pts  |  Esc: Stop all notes  |  Hold X+Drag: Erase",
         0},
        {"Pencil, no Hold to Erase key", [] (ToolCatalog& c) { c.clearToolKey (21); }, tool (0),
         "(V) Pencil  |  LClick: Draw  |  Shift+Drag: Set length  |  Shift+Click: Place pts  |  RDrag: Erase  |  "
         "Ctrl+RDrag: Select pts  |  Esc: Stop all notes",
         0},
        {"Point, no Hold to Erase key", [] (ToolCatalog& c) { c.clearToolKey (21); }, tool (1),
         "(P) Point  |  DblClick: Add pt  |  Shift: XY snap  |  Drag: Highlight  |  Ctrl+RDrag: Select pts  |  "
         "RClick: Delete pt  |  Hold RClick: Menu",
         1},
        {"Select unbound", [] (ToolCatalog& c) { c.clearToolKey (3); }, tool (2),
         "() Select  |  Drag: Select  |  Shift: Add  |  Ctrl+A: All  |  Del: Delete  |  Hold X+Drag: Erase", 2},
        {"Select with Hold to Erase on Z", [] (ToolCatalog& c) { c.assignToolKey (21, 'z'); }, tool (2),
         "(E) Select  |  Drag: Select  |  Shift: Add  |  Ctrl+A: All  |  Del: Delete  |  Hold Z+Drag: Erase", 2},
        {"Cut", none, tool (3), "(C) Cut  |  Drag: Slice  |  Alt: Free  |  Ctrl: delete after  |  Shift: delete before", 3},
        {"Perform recording on the pressure axis", none, perform (1, 0.379, true),
         "REC  |  Release to place note  |  +RClick: Lock to note  |  Esc: Cancel  |  Wheel: 37%", 6},
        {"Perform waiting, slide axis", none, perform (2, 0.5, false),
         "Perform  |  Press Play, then click+drag to record sliding pitch  |  Scroll: Slide", 6},
        {"Camera", none, tool (7), "Camera  |  Click: Add pt  |  Drag: Move  |  RClick: Delete", 7},
    };
    for (const auto& r : rows)
    {
        // A new catalogue for every row, so one row's bindings cannot leak into the next.
        ToolCatalog catalog;
        r.bind (catalog);
        const auto line = composeStatusLine (r.in, catalog);
        EXPECT_EQ (line.text, r.text) << r.what;
        EXPECT_EQ (line.icon, r.icon) << r.what;
    }
}

TEST (StatusLine, HoldToEraseHintsAndTheMidiNoticeComeBeforeTheToolHint)
{
    ToolCatalog catalog;
    auto in = tool (2);
    in.holdEraseActive = true;
    // Set together with the held eraser, so the checks show which of the two wins. The hint stays
    // set below and appears once the rules before it are switched off.
    in.contextHint = "a hint";
    EXPECT_EQ (composeStatusLine (in, catalog).text,
               "Eraser (X held)  |  Click: Delete note  |  Drag: Erase  |  Release X: Back to tool");
    EXPECT_EQ (composeStatusLine (in, catalog).icon, quillotone::statusIconNone);
    in.holdEraseHover = true;
    EXPECT_EQ (composeStatusLine (in, catalog).text,
               "Eraser (X held)  |  Hover: Erase  |  Drag: Erase  |  Release X: Back to tool");

    in.holdEraseActive = false;
    // The context hint is still set, so this shows that the hover text goes before it; clearing it
    // brings the hint back.
    in.hoverOverride = "over a button";
    EXPECT_EQ (composeStatusLine (in, catalog).text, "over a button");
    in.hoverOverride = {};
    EXPECT_EQ (composeStatusLine (in, catalog).text, "a hint");
    EXPECT_EQ (composeStatusLine (in, catalog).icon, 0) << "the Pencil icon for the Select tool";
    // Changes the icon that goes with the hint from the Pencil's to the export one.
    in.exportButtonHovered = true;
    EXPECT_EQ (composeStatusLine (in, catalog).icon, quillotone::statusIconExport);

    in = tool (0);
    in.midiInputHeld = true;
    EXPECT_EQ (composeStatusLine (in, catalog).text, "MIDI in - press the transport RECORD dot to capture what you play.");
    // Trigger mode changes the notice while the MIDI input is still held.
    in.triggerMode = true;
    EXPECT_EQ (composeStatusLine (in, catalog).text,
               "MIDI in - TRIGGER mode: notes launch cues. Switch to AUTO to play and record them.");
    in.triggerMode = false;
    // The input is still held here, but recording suppresses the notice, so the tool hint comes
    // through.
    in.recording = true;
    EXPECT_TRUE (composeStatusLine (in, catalog).text.startsWith ("(V) Pencil")) << "recording: the tool hint shows";
}

TEST (StatusLine, TheRollsMessageHidesTheHintsForItsTimeAndARebindingShowsOnTheNextCall)
{
    rollrig::RollRig rig;
    // This catalogue is shared by the whole process, so the test resets it at the start, against
    // bindings left by others, and again at the end.
    auto& catalog = ToolCatalog::instance();
    catalog.resetToDefaults();
    rig->getState().currentTool = 0;
    const juce::Image* icon = nullptr;
    EXPECT_TRUE (rig->getStatusBarText (icon).startsWith ("(V) Pencil  |  LClick: Draw"));
    EXPECT_EQ (icon, rig->getCursors().statusIcon (0));

    rig->showStatusMessage ("Saved", 1500);
    // The boundary from both sides: at 1499 of 1500 ms the message still stands, and one more
    // millisecond ends it.
    rig.advance (1499);
    EXPECT_EQ (rig->getStatusBarText (icon), "Saved");
    // The call also clears the icon pointer, which still held the Pencil's from the call before.
    EXPECT_EQ (icon, nullptr);
    rig.advance (1);
    EXPECT_TRUE (rig->getStatusBarText (icon).startsWith ("(V) Pencil")) << "the hint is back without another call";

    catalog.assignToolKey (0, 'n');
    EXPECT_TRUE (rig->getStatusBarText (icon).startsWith ("(N) Pencil"));
    catalog.resetToDefaults();
}

TEST (StatusLine, ThePerformAxisFollowsTheWKeyAndTheWheelAndTheCaptureSendsIt)
{
    rollrig::RollRig rig;
    ToolCatalog::instance().resetToDefaults();
    auto& state = rig->getState();
    state.currentTool = 6;
    const juce::Image* icon = nullptr;
    const auto line = [&] { return rig->getStatusBarText (icon); };
    const juce::String waiting ("Perform  |  Press Play, then click+drag to record sliding pitch");
    EXPECT_EQ (line(), waiting);

    const char* axes[] = { "  |  Scroll: Pressure", "  |  Scroll: Slide", "  |  Scroll: Pan", "" };
    // Four presses go through pressure, slide, pan and no axis. The start is no axis too, so the
    // fifth press below lands on pressure again.
    for (const char* axis : axes)
    {
        ASSERT_TRUE (rig.key (juce::KeyPress ('w', {}, 'w')));
        EXPECT_EQ (line(), waiting + axis);
    }
    ASSERT_TRUE (rig.key (juce::KeyPress ('w', {}, 'w'))); // back to pressure

    const auto at = rig.at (2.0, 72);
    // Leaves room to scroll up, so that the wheel has a visible effect when it does not set the
    // value.
    rig.view().scrollY = 40.0f;
    rig.wheel (at, 1.0f);
    EXPECT_EQ (rig->getKeys().performWheelValue, 0.0) << "the wheel sets the value only while recording";
    EXPECT_LT (rig.view().scrollY, 40.0f) << "it scrolls instead";

    state.performCapturing = true;
    // Two and a half wheel steps give 0.375, which is 0.15 for each full step.
    rig.wheel (at, 1.0f);
    rig.wheel (at, 1.0f);
    rig.wheel (at, 0.5f);
    EXPECT_TRUE (line().endsWith ("Esc: Cancel  |  Wheel: 37%")) << line(); // 0.375, truncated

    // The capture's samples and output carry the value of the axis the W key chose.
    state.performCapturing = false;
    // Replaces the source of the pointer position, which the capture reads for itself. The point
    // is captured by value.
    rig->getPlumbing().pointer = [at] { return at; };
    rig->setExternalPlayhead (1.0);
    rig->setExternalPlayheadActive (true);
    state.performArmed = true;
    // Armed and with the playhead active, this one step starts the capture and takes its first
    // sample. The wheel value set earlier carries over into it.
    rig->stepPerformCapture();
    const auto& perform = rig->getPlumbing().perform;
    ASSERT_TRUE (state.performCapturing);
    ASSERT_FALSE (perform.samples.empty());
    EXPECT_DOUBLE_EQ (perform.samples.front().expression, 0.375);
    // The axis chosen with the W key, 1 for pressure, goes out together with the samples.
    EXPECT_EQ (perform.expressionMode, 1);
    rig.wheel (at, -1.0f);
    rig->setExternalPlayhead (1.5);
    rig->stepPerformCapture();
    // One step down from 0.375 by 0.15. The small tolerance allows for rounding in the repeated
    // additions.
    EXPECT_NEAR (perform.samples.back().expression, 0.225, 1e-9);
    rig->setExternalPlayheadActive (false);
}
