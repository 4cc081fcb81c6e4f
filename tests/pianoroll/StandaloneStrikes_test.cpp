#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "StandaloneRig.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program on a private JACK server's dummy device (so its transport runs) with
// "noteStrikeAnim" on: Space plays, and once the playhead reaches the first note its name shows in
// the accent colour above the note's row; Space stops, and the label fades away. Both are found by
// polling screenshots. Positions come from an editor of the same size made here.

using namespace standalone;

namespace
{
    // Accent-coloured pixels in an area that the still picture does not have there.
    int newAccentPixels (const juce::Image& shot, const juce::Image& still, juce::Rectangle<int> area, juce::Colour accent)
    {
        int n = 0;
        area = area.getIntersection (shot.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                const bool near = std::abs (c.getRed() - accent.getRed()) + std::abs (c.getGreen() - accent.getGreen())
                                      + std::abs (c.getBlue() - accent.getBlue()) < 90;
                n += near && c != still.getPixelAt (x, y) ? 1 : 0;
            }
        return n;
    }
} // namespace

TEST (StandaloneStrikes, PlaybackShowsTheStruckNotesNameAndStoppingFadesIt)
{
    if (!juce::File ("/usr/bin/jackd").existsAsFile())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("standalone-strikes").string()));
    testenv::JackDummyServer jack (folder, "strikes", 0, 2);
    ASSERT_TRUE (jack.waitUntilRunning ([] (int ms) { pump (ms); })) << jack.logText();

    auto& settings = testInterfaceSettings();
    settings.noteStrikeAnim = true;
    ASSERT_TRUE (settings.save());
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor processor;
        processor.getLiveSequence().addNote (72, 1.0, 6.0); // the roll opens centred on this C
        processor.getStateInformation (state);
    }
    ASSERT_TRUE (writeStartState (state));
    writeJackAudioSetup();

    RunningProgram run ("standalone-strikes-run");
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
    ASSERT_GT (view.noteNumberToY (72), (float) view.noteAreaTop + 60.0f) << "room for the label above the note";
    // Where the label rises: from the note's start, up to 45 px above its row.
    const auto corner = inImage ({ view.beatToX (1.0), view.noteNumberToY (72) - 45.0f });
    const juce::Rectangle<int> labelArea (corner.x, corner.y, 70, 42);
    const auto accent = juce::Colour (PianoColors::accent());

    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    const auto still = x11.capture (run.window);
    EXPECT_LT (newAccentPixels (still, still, labelArea, accent), 1);

    x11.typeKey ("space");
    EXPECT_TRUE (run.handled());
    const auto shown = run.captureUntil ([&] (const juce::Image& shot) { return newAccentPixels (shot, still, labelArea, accent) > 12; });
    testenv::X11Session::savePng (still, folder.getChildFile ("still.png"));
    testenv::X11Session::savePng (shown, folder.getChildFile ("label.png"));
    EXPECT_GT (newAccentPixels (shown, still, labelArea, accent), 12) << "the note's name above it\n" << run.log.loadFileAsString();

    x11.typeKey ("space");
    EXPECT_TRUE (run.handled());
    const auto gone = run.captureUntil ([&] (const juce::Image& shot) { return newAccentPixels (shot, still, labelArea, accent) < 3; });
    testenv::X11Session::savePng (gone, folder.getChildFile ("gone.png"));
    EXPECT_LT (newAccentPixels (gone, still, labelArea, accent), 3) << "faded after the stop";

    ASSERT_TRUE (run.handled());
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    settings.noteStrikeAnim = false;
    settings.save();
}
