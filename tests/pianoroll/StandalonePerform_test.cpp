#include "editor/QuillotoneAudioProcessorEditor.h"
#include "pianoroll/panels/TopBarTools.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"
#include "ui/UiScale.h"
#include "StandaloneRig.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>

#include <csignal>

// The Perform tool in the built program on a private JACK server's dummy device, so its transport
// plays: the tool's button, Space, a press held on the row of MIDI 64 until the playhead has gone
// one beat further, the release, Space again and the quit. The saved sketch holds the take as one
// note on 64 at velocity 100. Positions come from an editor of the same size made here.

using namespace standalone;

TEST (StandalonePerform, AHeldPressWhilePlayingIsSavedAsOneNote)
{
    if (!testenv::JackDummyServer::available())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("standalone-perform").string()));
    testenv::JackDummyServer jack (folder, "perform", 0, 2);
    ASSERT_TRUE (jack.waitUntilRunning ([] (int ms) { pump (ms); })) << jack.logText();

    auto state = freshProgramState();
    ASSERT_TRUE (writeStartState (state));
    writeJackAudioSetup();
    ToolCatalog::instance().resetToDefaults();

    RunningProgram run ("standalone-perform-run");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    Mirror mirror (state);
    auto& editor = *mirror.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const auto& view = roll.getView();
    const ScreenMap screen (editor, run.bounds);
    // MIDI 64 brought into the rows shown, in the program and here alike.
    for (int i = 0; i < 40 && view.noteNumberToY (64) + view.getRowHeight() > (float) view.height - 80.0f; ++i)
        screen.scrollRowsDown (run, 2);
    ASSERT_GT (view.noteNumberToY (64), (float) view.noteAreaTop);
    ASSERT_LT (view.noteNumberToY (64) + view.getRowHeight(), (float) view.height - 60.0f);

    // Button 6 of the top bar's tool row is the Perform tool's.
    const auto layout = quillotone::topbar::toolRowLayout (view, roll.getState(), currentUiScaleFactor(), false);
    ASSERT_TRUE (run.clickAt (screen.contentOrigin
                              + editor.getLocalPoint (&roll, quillotone::topbar::toolButtonBounds (layout, 6).getCentre()).roundToInt()));
    ASSERT_TRUE (run.moveTo (screen.at (2.0, 64)));
    x11.typeKey ("space");
    ASSERT_TRUE (run.handled());

    // Roll pixels in the window's picture.
    const auto inImage = [&] (juce::Point<float> inRoll)
    { return screen.contentOrigin + editor.getLocalPoint (&roll, inRoll).roundToInt() - run.bounds.getPosition(); };
    const auto notesTop = inImage ({ (float) view.keyColumnWidth + 2.0f, (float) view.noteAreaTop });
    const int bottom = inImage ({ 0.0f, (float) view.height - 4.0f }).y;
    const auto column = [&] (const juce::Image& shot) { return cursorColumn (shot, notesTop.x + 4, notesTop.y + 40, bottom); };
    const auto playing = run.captureUntil ([&] (const juce::Image& shot) { return column (shot) >= 0; });
    ASSERT_GE (column (playing), 0) << "the playhead shows while playing\n" << folder.getFullPathName();

    x11.buttonDown();
    ASSERT_TRUE (run.handled());
    // The beat is counted from a picture painted after the press: the one on screen when the press
    // was handled may be older, and on a slow run the playhead moves on between a picture and the
    // press (a picture taken before it once left a quarter of the beat unheld).
    const int seenAtPress = column (run.captureUntil ([&] (const juce::Image& shot) { return column (shot) >= 0; }));
    const int pressColumn = column (run.captureUntil ([&] (const juce::Image& shot) { return column (shot) > seenAtPress; }));
    ASSERT_GT (pressColumn, seenAtPress) << "the playhead moves on while the press is held\n" << folder.getFullPathName();
    const int beatPx = (int) std::ceil (view.getPixelsPerBeat());
    const auto held = run.captureUntil ([&] (const juce::Image& shot) { return column (shot) >= pressColumn + beatPx; });
    testenv::X11Session::savePng (held, folder.getChildFile ("held-one-beat.png"));
    ASSERT_GE (column (held), pressColumn + beatPx) << "the playhead went a beat further\n" << folder.getFullPathName();
    x11.buttonUp();
    ASSERT_TRUE (run.handled());
    x11.typeKey ("space");
    ASSERT_TRUE (run.handled());
    testenv::X11Session::savePng (run.waitUntilStill (run.window), folder.getChildFile ("after-release.png"));

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 1u) << folder.getFullPathName();
    EXPECT_EQ (notes[0].noteNumber, 64);
    EXPECT_EQ (notes[0].velocity, 100);
    EXPECT_GE (notes[0].lengthBeats, 0.9) << "held for a beat of playback";
}
