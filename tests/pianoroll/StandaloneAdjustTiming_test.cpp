#include "StandaloneRig.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <csignal>

// Adjust Timing in the built program: the note selected with Ctrl+A, the panel opened with
// Ctrl+Shift+T, its ticks unit clicked, 480 typed into its field through XTest, then Return (or
// Escape) and a quit; the state the program saved holds the note half a beat later (or unmoved).

using namespace standalone;

TEST (StandaloneAdjustTiming, TicksTypedIntoThePanelReachTheSavedState)
{
    const struct
    {
        const char* name;
        const char* closeKey;
        double start;
    } cases[] = { { "return", "Return", 1.5 }, { "escape", "Escape", 1.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto state = sketchWithNote (72, 1.0, 1.0);
        auto& settings = testInterfaceSettings();
        settings.adjustTimingLast = {};
        ASSERT_TRUE (settings.save());
        ASSERT_TRUE (writeStartState (state));
        RunningProgram run (c.name);
        ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
        auto& x11 = run.x11;

        // Where the program draws the panel's ticks segment: the same panel opened on a twin here.
        Mirror twin (state);
        auto& editor = *twin.editor;
        settle (editor);
        const ScreenMap screen (editor, run.bounds);
        auto& roll = editor.getPianoRoll();
        roll.getState().selection.noteIds = { roll.getLocalNotes().front().id };
        roll.openAdjustTimingPanel (0);
        ASSERT_TRUE (roll.isAdjustTimingOpen());
        editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto ticks = screen.contentOrigin
                           + editor.getLocalPoint (&roll, roll.getAdjustTiming().unitRects[1].getCentre()).roundToInt();
        roll.closeAdjustTimingPanel (false);

        ASSERT_TRUE (run.moveTo (screen.at (4.0, 72)));
        // Typed at a person's pace: each key handled before a pause and the next.
        const auto typeKey = [&] (const char* sym, bool ctrl = false, bool shift = false)
        {
            x11.typeKey (sym, ctrl, shift);
            ASSERT_TRUE (run.handled()) << sym;
            pump (300);
        };
        typeKey ("a", true);
        typeKey ("t", true, true);
        ASSERT_TRUE (run.clickAt (ticks));
        pump (300);
        for (const char* digit : { "4", "8", "0" })
            typeKey (digit);
        testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("panel-before-close.png"));
        typeKey (c.closeKey);

        run.program->signal (SIGTERM);
        ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
        const auto saved = savedNotes();
        ASSERT_EQ (saved.size(), 1u);
        EXPECT_NEAR (saved.front().startBeat, c.start, 1e-9);
        EXPECT_NEAR (saved.front().lengthBeats, 1.0, 1e-9);
    }
}
