#include "editor/QuillotoneAudioProcessorEditor.h"
#include "ui/UiScale.h"
#include "pianoroll/expression/CurveLaneButtons.h"
#include "pianoroll/paint/StatusToast.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <csignal>

// The roll's notice in the built program: a sketch whose output is off, Space typed over the roll,
// and the dark box with white lines in the middle of the roll one tick later; some seven seconds
// on it is gone. Where the roll lies on the screen comes from an editor of the same size here.

using namespace standalone;

namespace
{
    // Pixels of the box that are near white (its text), and how bright the rest is on average.
    struct BoxLook
    {
        int white = 0;
        double meanRest = 0.0;
    };
    BoxLook noticeLook (const juce::Image& shot, juce::Rectangle<int> box)
    {
        BoxLook l;
        int rest = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const float b = shot.getPixelAt (x, y).getBrightness();
                if (b > 0.85f)
                    ++l.white;
                else
                {
                    l.meanRest += b;
                    ++rest;
                }
            }
        l.meanRest /= std::max (1, rest);
        return l;
    }

    // Captures until the box has no white text left and seven seconds have passed (at most 15 s).
    juce::Image captureOnceFaded (RunningProgram& run, juce::Rectangle<int> box)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        juce::Image later;
        while (juce::Time::getMillisecondCounterHiRes() - start < 15000.0)
        {
            pumpWaking (run.x11, run.window, 500);
            later = run.x11.capture (run.window);
            if (later.isValid() && noticeLook (later, box).white < 20 && juce::Time::getMillisecondCounterHiRes() - start > 7000.0)
                break;
        }
        return later;
    }
} // namespace

TEST (StandaloneNotice, SpaceWithTheOutputOffShowsTheNoticeInTheRollsMiddleUntilItFades)
{
    settingsFile().deleteFile();
    {
        juce::MemoryBlock state;
        QuillotoneAudioProcessor p;
        p.getSketchSettings().outputEnabled = false;
        p.getStateInformation (state);
        ASSERT_TRUE (writeStartState (state));
    }
    RunningProgram run ("standalone-notice");
    Mirror mirror ({});
    auto& editor = *mirror.editor;
    settle (editor);

    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const ScreenMap map (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    quillotone::RollToast shown;
    shown.title = "Output is disabled";
    shown.subtitle = "Click AUTO or TRIGGER to turn it back on";
    const auto inRoll = quillotone::toastpaint::layoutFor (shown, (float) roll.getWidth(), (float) roll.getHeight(), currentUiScaleFactor()).box;
    const auto onScreen = map.contentOrigin + editor.getLocalPoint (&roll, inRoll.getTopLeft()).roundToInt();
    const auto box = juce::Rectangle<int> (onScreen.x, onScreen.y, (int) inRoll.getWidth(), (int) inRoll.getHeight())
                         .reduced (6) - run.bounds.getPosition();

    ASSERT_TRUE (run.moveTo (map.at (6.0, 76))); // the window under the pointer takes the keys
    const auto before = run.x11.capture (run.window);
    ASSERT_TRUE (before.isValid());
    EXPECT_LT (noticeLook (before, box).white, 20) << "no notice yet";

    run.x11.typeKey ("space", false);
    ASSERT_TRUE (run.handled()) << "the program took the key";
    const auto shot = run.captureUntil ([&] (const juce::Image& i) { return noticeLook (i, box).white > 60; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("notice.png"));
    const auto look = noticeLook (shot, box);
    EXPECT_GT (look.white, 60) << "white lines in the box\n" << run.folder.getFullPathName();
    EXPECT_LT (look.meanRest, noticeLook (before, box).meanRest - 0.005) << "on a box darker than the grid";

    // About six seconds of fading, then nothing is left there.
    const auto later = captureOnceFaded (run, box);
    testenv::X11Session::savePng (later, run.folder.getChildFile ("notice-gone.png"));
    EXPECT_LT (noticeLook (later, box).white, 20) << "gone some seven seconds on";
    EXPECT_GT (noticeLook (later, box).meanRest, look.meanRest + 0.005) << "the grid shows again";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

// The pressure curve-lane button, then a click on empty grid (both by xdotool, where an editor of
// the same size made here draws them, found by its picture in a screenshot): the pitch-mode notice
// in the roll's middle one tick later, gone seven seconds on.
TEST (StandaloneNotice, ThePressureLaneButtonThenEmptyGridShowsThePitchModeNotice)
{
    settingsFile().deleteFile();
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor p;
        p.getStateInformation (state);
        ASSERT_TRUE (writeStartState (state));
    }
    RunningProgram run ("standalone-pitch-mode-notice");
    Mirror mirror (state);
    auto& editor = *mirror.editor;
    settle (editor);
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& roll = editor.getPianoRoll();
    const auto twinPicture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    run.x11.movePointer (run.bounds.getCentre());
    pumpWaking (run.x11, run.window, 300);
    const auto before = run.captureUntil ([] (const juce::Image& i) { return i.isValid(); });
    const auto origin = locateTwin (before, twinPicture);
    ASSERT_GE (origin.x, 0);
    const auto onScreen = [&] (juce::Point<float> inRoll) {
        return run.bounds.getPosition() + origin + editor.getLocalPoint (&roll, inRoll).roundToInt();
    };
    const auto& view = roll.getView();
    const auto grid = view.getNoteArea();
    const auto button = quillotone::curvelanes::buttonRect (3, (float) view.width, grid[1], currentUiScaleFactor());
    quillotone::RollToast shown;
    shown.title = "Switch to Pitch mode to place notes";
    shown.subtitle = "Press Alt+1 or click the Pitch lane button";
    const auto inRoll = quillotone::toastpaint::layoutFor (shown, (float) roll.getWidth(), (float) roll.getHeight(), currentUiScaleFactor()).box;
    const auto box = juce::Rectangle<int> (inRoll.toNearestInt()).withPosition (onScreen (inRoll.getTopLeft()) - run.bounds.getPosition()).reduced (6);
    EXPECT_LT (noticeLook (before, box).white, 20) << "no notice yet";

    ASSERT_TRUE (xdotoolClick (onScreen (button.getCentre())));
    pumpWaking (run.x11, run.window, 300);
    // Empty grid, well inside the note area.
    ASSERT_TRUE (xdotoolClick (onScreen ({ view.beatToX (6.0), grid[1] + grid[3] * 0.4f })));
    pumpWaking (run.x11, run.window, 40); // about one editor tick
    const auto shot = run.captureUntil ([&] (const juce::Image& i) { return noticeLook (i, box).white > 60; });
    testenv::X11Session::savePng (before, run.folder.getChildFile ("before.png"));
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("pitch-mode-notice.png"));
    const auto look = noticeLook (shot, box);
    EXPECT_GT (look.white, 60) << "white lines in the box\n" << run.folder.getFullPathName();
    EXPECT_LT (look.meanRest, noticeLook (before, box).meanRest - 0.005) << "on a box darker than the grid";

    const auto later = captureOnceFaded (run, box);
    testenv::X11Session::savePng (later, run.folder.getChildFile ("pitch-mode-notice-gone.png"));
    EXPECT_LT (noticeLook (later, box).white, 20) << "gone seven seconds on";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    // No note was placed.
    EXPECT_TRUE (savedNotes().empty());
}
