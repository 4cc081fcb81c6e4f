/*
 * Runs the built program as a separate process and drives it with real X11 input, while an editor
 * inside the test process, loaded with the same state, serves as a map. That twin supplies what
 * the screen can't tell: how many Down presses reach the menu entry and where the designer's
 * buttons lie. Its coordinates become screen points through ScreenMap, so both editors must match
 * in size and content. Results are checked twice, loosely by pixel colour and exactly in the state
 * read after the program has exited.
 */
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"
#include "StandaloneRig.h"
#include "pianoroll/menus/NoteMenu.h"

#include <gtest/gtest.h>

#include <csignal>

// The note designer in the built program: a right click on a note, "Change Design" chosen with the
// keys, the "Blue" pair and Apply clicked where an editor of the same size made here draws them; the
// state the program saves at quit holds the note in the pair's colours, and the window shows it blue.

using namespace standalone;

namespace
{
    juce::MemoryBlock sketchWithRedNote()
    {
        QuillotoneAudioProcessor processor;
        NoteData n;
        n.noteNumber = 66;
        n.startBeat = 2.0;
        n.lengthBeats = 2.0;
        n.customColours = true;
        n.colourA = 0xFFEF4444u;
        n.colourB = 0xFFB91C1Cu;
        processor.getLiveSequence().setNotesRenumbered ({ n });
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // Both colours of the starting pair pass: EF4444 is 239, 68, 68 and B91C1C is 185, 28, 28, so
    // it doesn't matter which part of the note is sampled.
    bool isRed (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 110 && c.getBlue() < 110; }
    // Plain or lightened as selected notes are.
    bool isBlue (juce::Colour c) { return c.getBlue() > 180 && c.getBlue() > c.getRed() + 60 && c.getBlue() > c.getGreen() + 30; }

    // Takes `at` in screen coordinates and looks at the 3 by 3 pixels around it, so a rounding
    // error of one pixel doesn't fail the test.
    bool shows (testenv::X11Session& x11, unsigned long window, juce::Rectangle<int> bounds, juce::Point<int> at,
                bool (*test) (juce::Colour), juce::Image* shot = nullptr)
    {
        const auto image = x11.capture (window);
        // Stored before the colour test, so the caller has the last picture even when waiting
        // fails.
        if (shot != nullptr)
            *shot = image;
        // The picture starts at the window's corner: with the window at (100, 50), screen point
        // (340, 210) is pixel (240, 160).
        const auto p = at - bounds.getPosition();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (test (image.getPixelAt (p.x + dx, p.y + dy)))
                    return true;
        return false;
    }

    void key (RunningProgram& run, const char* sym, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            run.x11.typeKey (sym);
            run.handled();
        }
    }
} // namespace

TEST (StandaloneNoteDesigner, ChangeDesignBlueAndApplyColourTheNote)
{
    const auto state = sketchWithRedNote();
    ASSERT_TRUE (writeStartState (state));
    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.showQuickStartOnOpen = false;
    settings.rightClickMode = 0;
    ASSERT_TRUE (settings.save());
    RunningProgram run ("standalone-note-designer");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    Mirror mirror (state);
    const ScreenMap screen (*mirror.editor, run.bounds);
    // The note runs from beat 2 to 4, so beat 3 is its middle, away from both ends.
    const auto on = screen.at (3.0, 66);
    run.x11.raise (run.window);
    juce::Image before;
    ASSERT_TRUE (testenv::waitFor ([&] { return shows (run.x11, run.window, run.bounds, on, isRed, &before); }, [&] { run.pumpAwake(); }))
        << run.folder.getFullPathName();

    // The twin: where "Change Design" stands in the note's menu, and where the designer draws.
    auto& twin = mirror.editor->getPianoRoll();
    ASSERT_EQ (twin.getLocalNotes().size(), 1u);
    const int twinId = twin.getLocalNotes().front().id;
    // The program's note will be selected by a click before its menu opens; the twin needs the
    // same selection for its menu to be built from the same situation.
    twin.getState().selection.noteIds = { twinId };
    auto target = quillotone::menus::menuTargetOf (twin);
    int downs = 0, stop = 0;
    for (const auto& e : quillotone::menus::buildNoteMenu (target, twinId))
    {
        if (e.separator || e.header || !e.enabled)
            continue;
        // Counts only entries that can be chosen, starting at 1 for the first: a header, an item,
        // a separator and then "Change Design" give 2.
        ++stop;
        if (e.text.startsWith ("Change Design"))
        {
            downs = stop;
            break;
        }
    }
    ASSERT_GT (downs, 0);
    twin.openNoteDesigner (twinId);
    {
        juce::Image image (juce::Image::ARGB, twin.getWidth(), twin.getHeight(), true);
        juce::Graphics g (image);
        // The picture itself is discarded; painting comes before the read of `design.rects` below.
        twin.paintEntireComponent (g, true);
    }
    const auto& rects = twin.getMenus().design.rects;
    ASSERT_FALSE (rects.named[1].isEmpty());
    const auto toScreen = [&] (juce::Rectangle<float> r)
    { return screen.contentOrigin + mirror.editor->getLocalPoint (&twin, r.getCentre()).roundToInt(); };
    const auto blue = toScreen (rects.named[1]);
    const auto apply = toScreen (rects.apply);

    // Select the note, open its menu, choose "Change Design" with the keys.
    ASSERT_TRUE (run.clickAt (on));
    RunningProgram::waitPastDoubleClickTime();
    // Listed before the right click, so that the menu counts as new.
    const auto known = run.windowsNow();
    run.moveTo (on);
    run.x11.click (3);
    ASSERT_NE (run.waitForNewWindow (known), 0u) << "the note menu opened";
    ASSERT_TRUE (run.handled());
    key (run, "Down", downs);
    key (run, "Return");
    const auto opened = run.captureUntil ([&] (const juce::Image& shot) {
        const auto p = blue - run.bounds.getPosition();
        // Waits for the pair's blue to appear, so the click isn't sent before the designer is
        // drawn.
        return isBlue (shot.getPixelAt (p.x, p.y + 12));
    });
    testenv::X11Session::savePng (opened, run.folder.getChildFile ("designer-open.png"));

    ASSERT_TRUE (run.clickAt (blue));
    RunningProgram::waitPastDoubleClickTime();
    ASSERT_TRUE (run.clickAt (apply));
    juce::Image after;
    const bool coloured = testenv::waitFor ([&] { return shows (run.x11, run.window, run.bounds, on, isBlue, &after); },
                                            [&] { run.pumpAwake(); });
    // Saved ahead of the check, which doesn't stop the test, so a failure leaves the picture and
    // the saved colours are still compared.
    testenv::X11Session::savePng (after, run.folder.getChildFile ("note-in-blue.png"));
    EXPECT_TRUE (coloured) << run.folder.getFullPathName();

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto saved = savedNotes();
    ASSERT_EQ (saved.size(), 1u);
    // The pixel test accepts a range of blues; these pin the exact pair.
    EXPECT_EQ (saved.front().colourA, 0xFF60A5FAu);
    EXPECT_EQ (saved.front().colourB, 0xFF1D4ED8u);
}
