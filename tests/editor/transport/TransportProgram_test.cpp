// Play and stop in the real standalone program: a private JACK server with the dummy driver drives
// its audio (so its own transport runs), X11 clicks on the header's Play button, and screenshots of
// the program's window show the playhead moving at the tempo, at the roll's scale, then resting at
// the marker once stopped. Where to click and look comes from an in-process editor of the same size.

#include "editor/FakeWindowing.h"
#include "pianoroll/StandaloneRig.h"
#include "settings/AppSettings.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace standalone;

namespace
{
    // The x (in the image) of the first playhead-coloured column (amber, the sketch's playhead
    // colour) along one row from fromX, or -1.
    int findPlayhead (const juce::Image& image, int y, int fromX, int toX)
    {
        for (int x = std::max (0, fromX); x < std::min (toX, image.getWidth()); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > 200 && c.getGreen() > 120 && c.getGreen() < 215 && c.getBlue() < 90)
                return x;
        }
        return -1;
    }
} // namespace

TEST (TransportProgram, PlayMovesThePlayheadAtTheTempoAndStopReturnsItToTheMarker)
{
    if (!testenv::JackDummyServer::available())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("transport-program").string()));
    testenv::JackDummyServer jack (folder, "transport", 0, 2);
    ASSERT_TRUE (jack.waitUntilRunning (pump)) << jack.logText();

    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    testenv::JackDummyServer::writeProgramAudioSetup (settingsFile(), 0);

    RunningProgram run ("transport-program-run");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    StandaloneMirror mirror;
    auto& editor = mirror.editor;
    auto& processor = mirror.processor;
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    const auto& view = roll.getView();
    const auto inWindow = [&] (juce::Point<int> screenPoint) { return screenPoint - run.bounds.getPosition(); };
    // A row clear of the status bar, which lies over the lowest rows.
    const int scanY = inWindow (screen.at (0.0, 72)).y;
    const int fromX = inWindow (screen.atX ((float) view.keyColumnWidth + 2.0f, 72)).x;
    const int toX = inWindow (screen.atX ((float) roll.getWidth() - 4.0f, 72)).x;
    const double pixelsPerBeat = view.getPixelsPerBeat();
    const double tempo = processor.getSketchSettings().tempoBpm;

    const auto clickPlay = [&]
    {
        x11.movePointer (screen.contentOrigin + editor.getHeaderPlacement().play.getCentre());
        pump (150);
        x11.click();
    };
    const auto resting = x11.capture (run.window);
    EXPECT_LT (findPlayhead (resting, scanY, fromX, toX), 0) << "no playhead line before playing";

    clickPlay();
    // The playhead shows once the transport runs; then two pictures a quarter second apart.
    int x1 = -1;
    juce::Image first;
    double t1 = 0.0;
    for (int i = 0; i < 100 && x1 < 0; ++i)
    {
        pump (50);
        t1 = juce::Time::getMillisecondCounterHiRes();
        first = x11.capture (run.window);
        x1 = findPlayhead (first, scanY, fromX, toX);
    }
    ASSERT_GE (x1, 0) << "the playhead appeared after Play\n" << run.log.loadFileAsString();
    pump (250);
    const double t2 = juce::Time::getMillisecondCounterHiRes();
    const auto second = x11.capture (run.window);
    const int x2 = findPlayhead (second, scanY, fromX, toX);
    testenv::X11Session::savePng (first, folder.getChildFile ("playing-1.png"));
    testenv::X11Session::savePng (second, folder.getChildFile ("playing-2.png"));
    ASSERT_GT (x2, x1) << "the playhead moved right";
    // The beats the tempo gives for the time between the pictures, at the roll's pixels per beat;
    // a loaded machine's dummy driver may run behind real time, never ahead.
    const double expectedBeats = (t2 - t1) / 1000.0 * tempo / 60.0;
    const double movedBeats = (x2 - x1) / pixelsPerBeat;
    EXPECT_GT (movedBeats, expectedBeats * 0.5) << "moved " << movedBeats << " beats in " << (t2 - t1) << " ms";
    EXPECT_LT (movedBeats, expectedBeats * 1.3 + 4.0 / pixelsPerBeat);

    clickPlay();
    // Stopped: no line runs on past the marker (at beat 0).
    const int pastMarker = inWindow (screen.at (0.5, 72)).x;
    bool rests = false;
    juce::Image stopped;
    for (int i = 0; i < 60 && !rests; ++i)
    {
        pump (50);
        stopped = x11.capture (run.window);
        rests = findPlayhead (stopped, scanY, pastMarker, toX) < 0;
    }
    testenv::X11Session::savePng (stopped, folder.getChildFile ("stopped.png"));
    EXPECT_TRUE (rests) << "the playhead returned to the marker";
    // And it stays there.
    pump (500);
    const auto later = x11.capture (run.window);
    EXPECT_LT (findPlayhead (later, scanY, pastMarker, toX), 0);

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
