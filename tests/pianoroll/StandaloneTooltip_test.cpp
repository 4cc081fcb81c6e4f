#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program shows its tooltips: the pointer moved by X11 onto the header's undo button
// rests there, and screenshots are taken again and again until the tip's panel (its slate outline)
// shows beside the pointer, inside the window.

using namespace standalone;

namespace
{
    bool isTipOutline (juce::Colour c)
    {
        return std::abs (c.getRed() - 0x3A) <= 8 && std::abs (c.getGreen() - 0x3A) <= 8 && std::abs (c.getBlue() - 0x48) <= 8;
    }
} // namespace

TEST (StandaloneTooltip, TheUndoButtonsTipShowsBesideThePointer)
{
    auto state = freshProgramState();
    // The same interface settings here and in the program, so the twin's header is the program's.
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-tooltip");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    // The twin: an editor laid out as the standalone program lays out its own.
    StandaloneWrapperType standaloneKind;
    StandaloneMirror twin;
    auto& editor = twin.editor;
    const ScreenMap screen (editor, run.bounds);
    auto& undo = editor.headerButtons().undo;
    ASSERT_GT (undo.getWidth(), 0);
    const auto onButton = screen.contentOrigin + editor.getLocalPoint (&undo, undo.getLocalBounds().getCentre());
    // The picture before, with the pointer away from every control of the header.
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    const auto before = run.x11.capture (run.window);
    ASSERT_TRUE (run.moveTo (onButton));
    const auto pointerInShot = onButton - run.bounds.getPosition();
    // The tip opens below the pointer, to its left in the right half of the window.
    const bool rightHalf = pointerInShot.x > run.bounds.getWidth() / 2;
    const auto tipArea = juce::Rectangle<int> (rightHalf ? pointerInShot.x - 380 : pointerInShot.x + 10, pointerInShot.y + 14, 370, 60)
                             .getIntersection ({ 0, 0, run.bounds.getWidth(), run.bounds.getHeight() });
    // Pixels of the tip panel's outline that were not there before.
    const auto outlinePixels = [&] (const juce::Image& shot) {
        int n = 0;
        for (int y = tipArea.getY(); y < tipArea.getBottom(); ++y)
            for (int x = tipArea.getX(); x < tipArea.getRight(); ++x)
                n += isTipOutline (shot.getPixelAt (x, y)) && !isTipOutline (before.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    const auto shot = run.captureUntil ([&] (const juce::Image& s) { return outlinePixels (s) > 60; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("undo-tip.png"));
    EXPECT_GT (outlinePixels (shot), 60) << "the tip's panel beside the undo button, see " << run.folder.getFullPathName();

    ASSERT_TRUE (run.handled());
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
