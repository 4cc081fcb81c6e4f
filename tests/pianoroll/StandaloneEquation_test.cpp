#include "StandaloneRig.h"
#include "pianoroll/equation/EquationDialog.h"
#include "transforms/equation/EquationGen.h"

#include <gtest/gtest.h>

#include <csignal>

// The equation dialog in the built program with an empty sketch: Y opens it, the equation text is
// selected and «sin(x)» typed, the pictures are looked at until the green preview outlines show,
// then Ctrl+Return places. The notes in the state saved at quit are those the generation gives in
// this process for the same settings. Where the dialog is comes from an editor of the program's
// size made here with the same sketch.

using namespace standalone;

TEST (StandaloneEquation, TypedSineIsPreviewedAndPlacedAsTheGenerationGivesIt)
{
    auto state = freshProgramState();
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-equation");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto& folder = run.folder;

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    ASSERT_TRUE (roll.openEquationDialog());
    auto* d = roll.getEquationDialog();
    ASSERT_NE (d, nullptr);
    const auto toScreen = [&] (juce::Component& c, juce::Point<int> p) { return screen.contentOrigin + editor.getLocalPoint (&c, p); };
    const juce::Rectangle<int> dialogOnScreen (toScreen (roll, d->getPosition()), toScreen (roll, d->getBounds().getBottomRight()));
    const auto dialogInShot = dialogOnScreen - run.bounds.getPosition();
    const auto field = toScreen (d->getEquationEditor(), d->getEquationEditor().getLocalBounds().getCentre());
    auto wanted = d->settings;
    wanted.equation = "sin(x)";
    const auto expected = quillotone::equation::equationToNotes (wanted, roll.makeEquationSnap());
    ASSERT_FALSE (expected.notes.empty()) << expected.error;
    // The roll outside the dialog, where the preview outlines are drawn.
    const auto rollTopLeft = toScreen (roll, {}) - run.bounds.getPosition();
    const juce::Rectangle<int> rollInShot (rollTopLeft.x, rollTopLeft.y, dialogInShot.getX() - rollTopLeft.x, roll.getHeight());

    // A click on the key column gives the roll the keyboard (a key typed before the window took it
    // is lost) and changes nothing Y starts from; then the pointer waits over the roll.
    const auto keyColumn = toScreen (roll, { roll.getView().keyColumnWidth / 2, roll.getHeight() / 2 });
    ASSERT_TRUE (run.clickAt (keyColumn));
    RunningProgram::waitPastDoubleClickTime();
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    const auto before = x11.capture (run.window);
    x11.typeKey ("y");
    const int area = dialogInShot.getWidth() * dialogInShot.getHeight();
    const auto shown = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, before, dialogInShot) > area / 3; });
    testenv::X11Session::savePng (shown, folder.getChildFile ("equation-dialog.png"));
    ASSERT_GT (changedPixels (shown, before, dialogInShot), area / 3) << "the dialog at " << dialogOnScreen.toString();

    ASSERT_TRUE (run.clickAt (field));
    x11.typeKey ("a", true);
    x11.typeText ("sin(x)");
    auto greenIn = [] (const juce::Image& shot, juce::Rectangle<int> r) {
        int n = 0;
        r = r.getIntersection (shot.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                n += c.getGreen() > 150 && c.getRed() < 120 && c.getBlue() < 150 ? 1 : 0;
            }
        return n;
    };
    // Against the roll before the dialog opened: the default equation is previewed on opening already.
    const int greenBefore = greenIn (before, rollInShot);
    const auto previewed = run.captureUntil ([&] (const juce::Image& shot) { return greenIn (shot, rollInShot) > greenBefore + 200; });
    testenv::X11Session::savePng (previewed, folder.getChildFile ("equation-preview.png"));
    ASSERT_GT (greenIn (previewed, rollInShot), greenBefore + 200) << folder.getFullPathName();

    x11.typeKey ("Return", true);
    const auto placed = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, shown, dialogInShot) > area / 3; });
    testenv::X11Session::savePng (placed, folder.getChildFile ("equation-placed.png"));
    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();

    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), expected.notes.size()) << folder.getFullPathName();
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (notes[i].noteNumber, expected.notes[i].noteNumber) << i;
        EXPECT_DOUBLE_EQ (notes[i].startBeat, expected.notes[i].startBeat) << i;
        EXPECT_DOUBLE_EQ (notes[i].lengthBeats, expected.notes[i].lengthBeats) << i;
        ASSERT_EQ (notes[i].pitchPoints.size(), expected.notes[i].pitchPoints.size()) << i;
        for (size_t k = 0; k < notes[i].pitchPoints.size(); ++k)
            EXPECT_NEAR (notes[i].pitchPoints[k].value, expected.notes[i].pitchPoints[k].value, 1e-9) << i;
    }
    EXPECT_DOUBLE_EQ (expected.notes.front().startBeat, 0.0);
    EXPECT_DOUBLE_EQ (wanted.lengthBeats, 16.0);
}
