// The real program's window: a drag on its corner grip by XTest resizes it, and the size it was
// left at is what the program saves for the next start.
#include "pianoroll/StandaloneRig.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <csignal>

TEST (WindowProgram, ACornerDragResizesTheWindowAndTheQuitProgramKeepsTheSize)
{
    auto& s = standalone::testInterfaceSettings();
    s.showWhatsNewOnStartup = false;
    s.midiInputsChosen = true;
    ASSERT_TRUE (s.save());

    standalone::RunningProgram run ("window-program");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto window = run.window;
    const auto before = run.bounds;
    const juce::Point<int> grip (before.getRight() - 5, before.getBottom() - 5);
    const juce::Point<int> travel (120, 80);

    // Each step of the drag once the program has handled the one before.
    x11.raise (window);
    ASSERT_TRUE (run.moveTo (grip));
    x11.buttonDown();
    ASSERT_TRUE (run.handled());
    for (int step = 1; step <= 8; ++step)
        ASSERT_TRUE (run.moveTo (grip + travel * step / 8)) << "step " << step;
    x11.buttonUp();
    ASSERT_TRUE (run.handled());

    // Looked at only once the button is up: the window at the dragged size.
    const int wantW = before.getWidth() + travel.x, wantH = before.getHeight() + travel.y;
    juce::Rectangle<int> after;
    testenv::waitFor (
        [&] {
            after = x11.screenBounds (window);
            return after.getWidth() == wantW && after.getHeight() == wantH;
        },
        [&run] { run.pumpAwake(); });
    EXPECT_EQ (after.getWidth(), wantW);
    EXPECT_EQ (after.getHeight(), wantH);
    EXPECT_EQ (after.getPosition(), before.getPosition()) << "the window grows from its corner";
    testenv::X11Session::savePng (x11.capture (window), run.folder.getChildFile ("resized.png"));

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (15000), 0) << run.log.loadFileAsString();
    int savedW = 0, savedH = 0;
    ASSERT_TRUE (standalone::readSavedState ([&] (QuillotoneAudioProcessor& p)
    {
        savedW = p.getSketchSettings().editorW;
        savedH = p.getSketchSettings().editorH;
    }));
    EXPECT_EQ (savedW, wantW);
    EXPECT_EQ (savedH, wantH);
}
