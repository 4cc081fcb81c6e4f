#include "editor/QuillotoneAudioProcessorEditor.h"
#include "model/CurveEvaluation.h"
#include "pianoroll/panels/TopBarTools.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"
#include "ui/UiScale.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

// The Brush tool in the built program: its top-bar button clicked, then a stroke wobbling a little
// over a semitone either side of one row, drawn with the pointer in motion steps; the quit saves one
// note whose pitch curve rises and falls where the hand did.

using namespace standalone;

TEST (StandaloneBrush, AWobblingStrokeIsSavedAsOneNoteFollowingTheWobble)
{
    auto state = freshProgramState();
    ASSERT_TRUE (writeStartState (state));
    ToolCatalog::instance().resetToDefaults();
    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.brushSimplify = 0.3f;
    settings.brushSnapStart2 = false;
    settings.brushColour = 0;
    ASSERT_TRUE (settings.save());

    RunningProgram run ("standalone-brush");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const Mirror mirror (state);
    auto& editor = *mirror.editor;
    auto& roll = editor.getPianoRoll();
    const ScreenMap screen (editor, run.bounds);

    // Button 4 of the top bar's tool row is the Brush's.
    const auto layout = quillotone::topbar::toolRowLayout (roll.getView(), roll.getState(), currentUiScaleFactor(), false);
    run.x11.movePointer (screen.contentOrigin
                         + editor.getLocalPoint (&roll, quillotone::topbar::toolButtonBounds (layout, 4).getCentre()).roundToInt());
    ASSERT_TRUE (run.handled());
    run.x11.click (1);
    ASSERT_TRUE (run.handled());

    // Two wobbles of 0.8 semitone about MIDI 76 from beat 2 to beat 6, one motion event a tenth of a beat.
    constexpr int steps = 40;
    const auto wobble = [] (int k) { return 0.8 * std::sin (k * juce::MathConstants<double>::pi / 10.0); };
    run.x11.movePointer (screen.atPitch (2.0, 76.0));
    ASSERT_TRUE (run.handled());
    run.x11.buttonDown();
    for (int k = 1; k <= steps; ++k)
    {
        run.x11.movePointer (screen.atPitch (2.0 + 0.1 * k, 76.0 + wobble (k)));
        ASSERT_TRUE (run.handled());
    }
    run.x11.buttonUp();
    ASSERT_TRUE (run.handled());
    {
        juce::FileOutputStream out (run.folder.getChildFile ("standalone-brush.png"));
        juce::PNGImageFormat().writeImageToStream (run.x11.capture (run.window), out);
    }

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 1u);
    const auto& n = notes.front();
    EXPECT_EQ (n.noteNumber, 76);
    const double beatPx = 1.0 / roll.getView().getPixelsPerBeat();
    EXPECT_NEAR (n.startBeat, 2.0, 2.0 * beatPx);
    EXPECT_NEAR (n.lengthBeats, 4.0, 4.0 * beatPx);
    ASSERT_GE (n.pitchPoints.size(), 5u) << "a point or more per swing";
    // The curve at the crests and troughs of the drawn wobble (one row of pixels is 1/rowHeight).
    const double rowPx = 1.0 / roll.getView().getRowHeight();
    for (const int k : {5, 15, 25, 35})
    {
        const double t = (2.0 + 0.1 * k - n.startBeat) / n.lengthBeats;
        EXPECT_NEAR (evaluatePitchPoints (n.pitchPoints, t), wobble (k), 0.25 + 2.0 * rowPx) << "at step " << k;
    }
}
