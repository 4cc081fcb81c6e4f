#include "pianoroll/paint/PlayheadSkin.h"
#include "settings/AppSettings.h"
#include "StandaloneRig.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

// The built program on a private JACK server's dummy device (so its transport runs), with notes
// around the C at MIDI 72 and a playhead picture stored by an earlier run (the Circle shape). The key column
// labels C5, the ruler numbers bar 1 over beat 0; Space plays and the cursor, carrying a disc far
// wider than its line, moves right; Space again stops it and the dashed stop line stays where the
// cursor was last drawn. Positions come from an editor of the same size made here.

using namespace standalone;

namespace
{
    juce::MemoryBlock sketchAroundC5()
    {
        QuillotoneAudioProcessor processor;
        auto& sequence = processor.getLiveSequence();
        sequence.addNote (72, 8.0, 2.0);
        sequence.addNote (76, 10.0, 2.0);
        sequence.addNote (79, 12.0, 2.0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

} // namespace

TEST (StandalonePlayhead, LabelsBarOneAndACursorWithItsPictureThatPlaysAndLeavesItsStopLine)
{
    if (!juce::File ("/usr/bin/jackd").existsAsFile())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("standalone-playhead").string()));
    testenv::JackDummyServer jack (folder, "playhead", 0, 2);
    ASSERT_TRUE (jack.waitUntilRunning ([] (int ms) { pump (ms); })) << jack.logText();

    auto& settings = testInterfaceSettings();
    settings.showStopLine2 = true;
    settings.playheadImageSize = 28.0f;
    {
        quillotone::PlayheadPicture picture;
        picture.applyPreset (3); // writes Playhead/head.svg and saves the settings above with it
        ASSERT_FALSE (picture.failed);
    }
    const auto state = sketchAroundC5();
    ASSERT_TRUE (writeStartState (state));
    writeJackAudioSetup();

    RunningProgram run ("standalone-playhead-run");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    const auto& roll = editor.getPianoRoll();
    const auto& view = const_cast<PianoRollEditor&> (roll).getView();
    const auto inImage = [&] (juce::Point<float> inRoll) {
        return screen.contentOrigin + editor.getLocalPoint (&roll, inRoll).roundToInt() - run.bounds.getPosition();
    };
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    const auto still = x11.capture (run.window);
    testenv::X11Session::savePng (still, folder.getChildFile ("still.png"));

    // Label pixels in the key of the C the notes sit on (the roll opens centred there): dark text
    // on the light key.
    const float r = view.getRowHeight();
    ASSERT_GT (view.noteNumberToY (72), (float) view.noteAreaTop);
    ASSERT_LT (view.noteNumberToY (72) + r, (float) view.height - 40.0f);
    const auto c5 = inImage ({ 2.0f, view.noteNumberToY (72) });
    int ink = 0;
    for (int x = c5.x; x < c5.x + view.keyColumnWidth - 6; ++x)
        for (int y = c5.y + 1; y < c5.y + (int) r - 1; ++y)
            ink += still.getPixelAt (x, y).getBrightness() < 0.6f ? 1 : 0;
    EXPECT_GT (ink, 8) << "C5 label at " << c5.toString();
    // Bar number 1 over beat 0: bright text in the ruler just right of the beat.
    const auto bar1 = inImage ({ view.beatToX (0.0), (float) view.noteAreaTop - (float) view.timelineHeight });
    int text = 0;
    for (int x = bar1.x - 2; x < bar1.x + 12; ++x)
        for (int y = bar1.y; y < bar1.y + view.timelineHeight; ++y)
            text += still.getPixelAt (x, y).getBrightness() > 0.75f ? 1 : 0;
    EXPECT_GT (text, 4) << "bar 1 at " << bar1.toString();

    // Space plays: the cursor shows, and a later screenshot has it further right.
    const auto notes = inImage ({ (float) view.keyColumnWidth + 2.0f, (float) view.noteAreaTop });
    const int bottom = inImage ({ 0.0f, (float) view.height - 4.0f }).y;
    x11.typeKey ("space");
    EXPECT_TRUE (run.handled());
    const auto column = [&] (const juce::Image& shot) { return cursorColumn (shot, notes.x + 4, notes.y + 40, bottom); };
    const auto first = run.captureUntil ([&] (const juce::Image& shot) { return column (shot) >= 0; });
    const int x1 = column (first);
    const auto second = run.captureUntil ([&] (const juce::Image& shot) { return column (shot) > x1; });
    const int x2 = column (second);
    testenv::X11Session::savePng (first, folder.getChildFile ("playing-1.png"));
    testenv::X11Session::savePng (second, folder.getChildFile ("playing-2.png"));
    ASSERT_GE (x1, 0) << "a cursor while playing\n" << run.log.loadFileAsString() << folder.getFullPathName();
    EXPECT_GT (x2, x1) << folder.getFullPathName();
    // The head is the stored disc (28 px) below the ruler's foot, not the 13 px triangle.
    // Measured on a whole frame: a capture can catch the moving head half repainted.
    const auto headWidth = [&] (const juce::Image& shot)
    {
        int widest = 0;
        for (const auto& blob : testenv::findColourBlobs (shot, isPlayheadYellow, 40))
            if (blob.box.getY() <= notes.y + 4)
                widest = std::max (widest, blob.box.getWidth());
        return widest;
    };
    const auto withHead = run.captureUntil ([&] (const juce::Image& shot) { return headWidth (shot) >= 22; });
    EXPECT_GE (headWidth (withHead), 22) << folder.getFullPathName();

    // Space stops it: the faint dashed line stays at the last cursor position, the cursor is gone.
    x11.typeKey ("space");
    EXPECT_TRUE (run.handled());
    int line = -1;
    const auto stopLine = [&] (const juce::Image& shot)
    {
        line = -1;
        if (cursorColumn (shot, notes.x + 4, notes.y + 40, bottom) >= 0)
            return false;
        // Where the dashes are: yellow-tinted pixels against the still frame.
        int best = 0;
        for (int x = x2; x < shot.getWidth(); ++x)
        {
            int count = 0;
            for (int y = notes.y + 40; y < bottom; y += 1)
            {
                const auto a = shot.getPixelAt (x, y), b = still.getPixelAt (x, y);
                count += (a.getRed() - b.getRed() > 12 && a.getRed() - a.getBlue() > b.getRed() - b.getBlue() + 12) ? 1 : 0;
            }
            if (count > std::max (best, 40))
                best = count, line = x;
        }
        return line >= 0;
    };
    const auto stopped = run.captureUntil (stopLine);
    stopLine (stopped);
    testenv::X11Session::savePng (stopped, folder.getChildFile ("stopped.png"));
    ASSERT_GE (line, 0) << "the stop line " << folder.getFullPathName();
    pump (1000);
    const auto later = x11.capture (run.window);
    int stays = 0;
    for (int y = notes.y + 40; y < bottom; ++y)
        stays += later.getPixelAt (line, y) == stopped.getPixelAt (line, y) ? 1 : 0;
    EXPECT_GT (stays, (bottom - notes.y - 40) * 9 / 10) << "the stop line stays";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    // The next program of this process starts without the picture or the stop line.
    quillotone::PlayheadPicture().clearPicture();
    settings.showStopLine2 = false;
    settings.save();
}
