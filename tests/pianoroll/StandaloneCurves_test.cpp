#include "StandaloneRig.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program opens a sketch with one plain note. A click makes it the current note; a double
// click on it then adds a pitch point where it landed, with the note's start and its automatic end
// point, and the state saved at quit holds those three points.

using namespace standalone;

TEST (StandaloneCurves, ADoubleClickOnTheCurrentPlainNoteSavesThreePitchPoints)
{
    const auto state = sketchWithNote (72, 2.0, 4.0);
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-double-click");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);

    // A click near the note's start makes it current; the double click lands well away from it (more
    // than JUCE's 8 px), so the two are not one run of clicks.
    x11.movePointer (screen.at (2.5, 72));
    ASSERT_TRUE (run.handled());
    x11.click();
    ASSERT_TRUE (run.handled());
    x11.movePointer (screen.at (4.0, 72));
    ASSERT_TRUE (run.handled());
    x11.doubleClick();
    ASSERT_TRUE (run.handled()) << "the program handled the double click before the quit";
    testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("after-double-click.png"));

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto saved = savedNotes();
    ASSERT_EQ (saved.size(), 1u);
    const auto& points = saved.front().pitchPoints;
    ASSERT_EQ (points.size(), 3u) << "the clicked point and the note's two ends";
    EXPECT_NEAR (points[0].time, 0.0, 1e-9);
    EXPECT_NEAR (points[0].value, 0.0, 1e-9);
    EXPECT_NEAR (points[1].time, 0.5, 1e-9) << "beat 4 of a note over beats 2..6, on the grid";
    EXPECT_NEAR (points[1].value, 0.0, 1e-9) << "Pitch Snap keeps the flat curve";
    EXPECT_NEAR (points[2].time, 1.0, 1e-9);
    EXPECT_TRUE (points[2].autoEndPoint);
}
