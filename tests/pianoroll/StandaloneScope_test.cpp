#include "pianoroll/scope/OscilloscopeWindows.h"
#include "StandaloneRig.h"
#include "support/JackServer.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program on a private JACK server's dummy device with the built-in synth and one long
// note: the header scope's menu opens a Wave window over the notes; Space plays and its trace leaves
// the flat line; the views menu on its title switches it to XY. Found by polling screenshots; positions come from an editor of the same size
// made here.

using namespace standalone;

namespace
{
    // The rows a bright, coloured trace covers inside an area (0: nothing, 1-3: a flat line).
    int traceHeight (const juce::Image& shot, juce::Rectangle<int> area)
    {
        int top = area.getBottom(), bottom = area.getY() - 1;
        area = area.getIntersection (shot.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                if (c.getBrightness() > 0.45f && c.getSaturation() > 0.35f)
                {
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }
            }
        return std::max (0, bottom - top + 1);
    }
} // namespace

TEST (StandaloneScope, TheVisualizerShowsThePlayedNoteAndSwitchesToXY)
{
    if (!testenv::JackDummyServer::available())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("standalone-scope").string()));
    testenv::JackDummyServer jack (folder, "scope", 0, 2);
    ASSERT_TRUE (jack.waitUntilRunning ([] (int ms) { pump (ms); })) << jack.logText();
    auto& settings = testInterfaceSettings();
    settings.pillCalloutDismissed = true; // its card would lie over the header scope
    settings.headerScopeShown = true;
    ASSERT_TRUE (settings.save());
    // 220 Hz under the playhead from the start, in a window wide enough for the header's scope.
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor p;
        p.getLiveSequence().addNote (57, 0.0, 64.0);
        p.getSketchSettings().editorW = 1800;
        p.getStateInformation (state);
    }
    ASSERT_TRUE (writeStartState (state));
    writeJackAudioSetup();

    RunningProgram run ("standalone-scope-run");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = const_cast<PianoRollEditor&> (editor.getPianoRoll());
    const auto inWindow = [&] (juce::Point<int> inEditor) { return screen.contentOrigin + inEditor - run.bounds.getPosition(); };
    const auto scopeButton = editor.getHeaderPlacement().scope;
    ASSERT_FALSE (scopeButton.isEmpty()) << "the header scope is shown";

    // Where the first window opens, in the screenshot.
    const auto a = roll.getView().getNoteArea();
    const auto inRoll = quillotone::OscilloscopeWindows::placement ({ a[0], a[1], a[2], a[3] }, currentUiScaleFactor(), 0);
    const auto placed = inRoll.withPosition (inWindow (editor.getLocalPoint (&roll, inRoll.getPosition())));
    const auto plot = placed.withTrimmedTop (40).withTrimmedBottom (16).reduced (12, 0);

    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    const auto before = x11.capture (run.window);
    testenv::X11Session::savePng (before, folder.getChildFile ("before.png"));
    // The header scope's menu: its last command but two, "Open Visualizer  (O)", 22 Downs away.
    ASSERT_TRUE (editor.getHeaderLayout().scopeShown) << "at 1800 px the header has room for its scope";
    ASSERT_TRUE (pickFromMenu (run, inWindow (scopeButton.getCentre()), 22, 3)) << "the header scope's menu";

    // The window over the notes: its dark plot where the roll was.
    const auto opened = run.captureUntil ([&] (const juce::Image& shot) {
        return changedPixels (shot, before, plot) > plot.getWidth() * plot.getHeight() / 2;
    });
    testenv::X11Session::savePng (opened, folder.getChildFile ("opened.png"));
    ASSERT_GT (changedPixels (opened, before, plot), plot.getWidth() * plot.getHeight() / 2) << folder.getFullPathName();
    EXPECT_LE (traceHeight (opened, plot), 3) << "silent: at most the flat line";

    // Space plays the note: the trace leaves the middle.
    ASSERT_TRUE (run.moveTo (run.bounds.getPosition() + juce::Point<int> (5, run.bounds.getHeight() - 5)));
    x11.typeKey ("space");
    EXPECT_TRUE (run.handled());
    const auto playing = run.captureUntil ([&] (const juce::Image& shot) { return traceHeight (shot, plot) > 20; });
    testenv::X11Session::savePng (playing, folder.getChildFile ("playing.png"));
    EXPECT_GT (traceHeight (playing, plot), 20) << "a wave\n" << run.log.loadFileAsString() << folder.getFullPathName();

    // The title's views menu: Wave, XY, Groove, Chord; two Downs reach XY.
    const auto title = juce::Point<int> (placed.getX() + 30, placed.getY() + 16);
    ASSERT_TRUE (pickFromMenu (run, title, 2)) << "the views menu";
    const auto pill = juce::Rectangle<int> (placed.getX() + 8, placed.getY() + 6, 70, 20);
    const auto xy = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, playing, pill) > 20; });
    testenv::X11Session::savePng (xy, folder.getChildFile ("xy.png"));
    EXPECT_GT (changedPixels (xy, playing, pill), 20) << "the title reads XY " << folder.getFullPathName();

    ASSERT_TRUE (run.handled());
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    settings.pillCalloutDismissed = false;
    settings.headerScopeShown = false;
    settings.save();
}
