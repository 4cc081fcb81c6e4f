/*
 * Fills the plain gesture records by hand, without a roll or a pointer, and checks what
 * resetStaleGestures leaves of them. everythingSet supplies the dirty state and expectIdle the
 * clean one, so a record added to one belongs in the other as well. The click limits and the probe
 * file are checked on their own; the probe goes through hooks that replace the documents folder
 * and the clipboard.
 */
#include "pianoroll/mouse/Gestures.h"
#include "pianoroll/mouse/ProbeFile.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Every record a stale reset must clear, in a state a lost release could leave it.
    MouseGestures everythingSet()
    {
        MouseGestures g;
        // The indices and the note id must differ from -1 and the accumulated resize from 0: those
        // are the idle values expectIdle looks for, and a field already idle here would pass even
        // if the reset skipped it.
        g.pointDragActive = true;
        g.pointIndex = 3;
        g.moveActive = true;
        g.moveIndex = 2;
        g.moveCopy = true;
        g.resizeActive = true;
        g.resizeAccumulated = 1.5;
        g.resizeFromStart = true;
        g.resizeIndex = 4;
        g.panActive = g.handleDragActive = g.curveBendActive = true;
        g.exprPointDrag = g.exprValueDrag = g.exprPointAlt = g.exprValueAlt = true;
        g.rightEraseArmed = g.rightEraseActive = true;
        g.loopControlPressed = g.loopStartFlagDrag = g.cueDrag = true;
        g.shortcutsScrollDrag = true;
        g.segmentHoldArmed = g.segmentHoldActive = true;
        g.pendingClickNoteId = 9;
        return g;
    }

    void expectIdle (const MouseGestures& g)
    {
        // The flags are joined into one check, so a failure does not tell which of them stayed
        // set.
        EXPECT_FALSE (g.pointDragActive || g.moveActive || g.moveCopy || g.resizeActive || g.resizeFromStart
                      || g.panActive || g.handleDragActive || g.curveBendActive || g.exprPointDrag
                      || g.exprValueDrag || g.exprPointAlt || g.exprValueAlt || g.rightEraseArmed
                      || g.rightEraseActive || g.loopControlPressed || g.loopStartFlagDrag || g.cueDrag
                      || g.shortcutsScrollDrag || g.segmentHoldArmed || g.segmentHoldActive);
        EXPECT_EQ (g.pointIndex, -1);
        EXPECT_EQ (g.moveIndex, -1);
        EXPECT_EQ (g.resizeIndex, -1);
        EXPECT_EQ (g.resizeAccumulated, 0.0);
        EXPECT_EQ (g.pendingClickNoteId, -1);
    }
} // namespace

TEST (Gestures, AnyFlagLeftByALostReleaseClearsThemAll)
{
    using Flag = bool MouseGestures::*;
    const std::pair<const char*, Flag> triggers[] = {
        {"pitch point drag", &MouseGestures::pointDragActive}, {"note move", &MouseGestures::moveActive},
        {"note resize", &MouseGestures::resizeActive},         {"middle pan", &MouseGestures::panActive},
        {"Bezier handle", &MouseGestures::handleDragActive},   {"curve bend", &MouseGestures::curveBendActive},
        {"right erase", &MouseGestures::rightEraseArmed},      {"right erase stroke", &MouseGestures::rightEraseActive},
        {"loop control", &MouseGestures::loopControlPressed},  {"loop start flag", &MouseGestures::loopStartFlagDrag},
        {"shortcuts scroll", &MouseGestures::shortcutsScrollDrag},
    };
    for (const auto& [name, flag] : triggers)
    {
        SCOPED_TRACE (name);
        auto g = everythingSet();
        MouseGestures only;
        only.*flag = true;
        // Takes the triggers down again so that the one set through the pointer is alone;
        // moveCopy, cueDrag and the other records stay dirty. A trigger missing from these two
        // lines would be set in every round and could cause the reset in place of the flag under
        // test.
        g.pointDragActive = g.moveActive = g.resizeActive = g.panActive = g.handleDragActive = g.curveBendActive = false;
        g.rightEraseArmed = g.rightEraseActive = g.loopControlPressed = g.loopStartFlagDrag = g.shortcutsScrollDrag = false;
        g.*flag = true;
        EXPECT_TRUE (g.resetStaleGestures());
        expectIdle (g);
    }

    // Records that are not among the listed flags do not trigger a reset on their own.
    MouseGestures cueOnly;
    cueOnly.cueDrag = true;
    cueOnly.pendingClickNoteId = 4;
    EXPECT_FALSE (cueOnly.resetStaleGestures());
    // A refused reset leaves the record standing instead of clearing part of it.
    EXPECT_TRUE (cueOnly.cueDrag);
}

// A panel dragged by its header is armed by a flag the drag chain tests first: left set by a lost
// release, it would take every later drag of the roll for a panel move.
TEST (Gestures, APanelMoveLeftByALostReleaseIsClearedByTheNextPress)
{
    using Flag = bool DragStates::*;
    const std::pair<const char*, Flag> moves[] = {
        {"shortcut overlay", &DragStates::helpOverlayMoving}, {"Adjust Timing panel", &DragStates::timingPanelMoving},
        {"Link panel", &DragStates::linkPanelMoving},          {"brush panel", &DragStates::brushPanelMoving},
        {"MPE record panel", &DragStates::recordModalMoving},
    };
    for (const auto& [name, flag] : moves)
    {
        SCOPED_TRACE (name);
        MouseGestures g;
        // The record is fresh in each round, so this one flag alone has to make the gesture count
        // as stale.
        g.later.*flag = true;
        EXPECT_TRUE (g.anyStaleGesture());
        EXPECT_TRUE (g.resetStaleGestures());
        for (const auto& [other, otherFlag] : moves)
            EXPECT_FALSE (g.later.*otherFlag) << other;
        EXPECT_FALSE (g.anyStaleGesture());
    }
}

TEST (Gestures, ClickIsUnderFourPixelsOfTravelAndAtMostThreeAway)
{
    // The two limits are told apart: 3 and 3.5 fails on the distance at release, since a travel of
    // 3 is under 4, while 4 and 0 fails on the travel alone.
    EXPECT_TRUE (isClick (3.0f, 3.0f));
    EXPECT_FALSE (isClick (3.0f, 3.5f));
    EXPECT_FALSE (isClick (4.0f, 0.0f)) << "went away and came back";
    EXPECT_FALSE (isClick (5.0f, 5.0f));
}

TEST (ProbeFile, WritesOneFileWithoutMarkAndCopiesTheText)
{
    const auto text = probe::withChildren ("[1] passes\n    drawGrid: ff000000\n", {"PianoRollEditor"});
    EXPECT_TRUE (text.contains ("drawGrid"));
    // A missing child name fails here too, as indexOf then gives -1; a missing drawGrid would
    // pass, hence the separate check before it.
    EXPECT_LT (text.indexOf ("drawGrid"), text.indexOf ("PianoRollEditor"));

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("probe-docs");
    juce::String clip;
    probe::Hooks hooks;
    hooks.documentsFolder = [home] { return home; };
    hooks.copyToClipboard = [&clip] (const juce::String& s) { clip = s; };
    const auto file = probe::write (text, hooks);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file, home.getChildFile ("Quillotone").getChildFile ("paint_probe.txt"));
    EXPECT_EQ (clip, text);
    // Read as raw bytes because loadFileAsString drops a UTF-8 byte-order mark and would hide it.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[0], '[') << "no byte-order mark";
    EXPECT_EQ (file.loadFileAsString(), text.replace ("\n", "\r\n")) << "lines end in CR LF";

    // Shorter than the first text, so an append or a leftover tail would show in the comparison.
    probe::write ("second", hooks);
    EXPECT_EQ (file.loadFileAsString(), "second") << "the file is replaced";
    EXPECT_EQ (probe::statusText (file), "Paint probe: copied to clipboard + " + file.getFullPathName());
}
