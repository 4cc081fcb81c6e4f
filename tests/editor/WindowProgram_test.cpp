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

    x11.raise (window);
    x11.movePointer (grip);
    standalone::pumpWaking (x11, window, 300);
    x11.buttonDown();
    standalone::pumpWaking (x11, window, 200);
    for (int step = 1; step <= 8; ++step)
    {
        x11.movePointer (grip + travel * step / 8);
        standalone::pumpWaking (x11, window, 60);
    }
    standalone::pumpWaking (x11, window, 200);
    x11.buttonUp();

    // Looked at only once the button is up: the window at the dragged size.
    const int wantW = before.getWidth() + travel.x, wantH = before.getHeight() + travel.y;
    juce::Rectangle<int> after;
    for (int i = 0; i < 100; ++i)
    {
        standalone::pumpWaking (x11, window, 100);
        after = x11.screenBounds (window);
        if (after.getWidth() == wantW && after.getHeight() == wantH)
            break;
    }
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
