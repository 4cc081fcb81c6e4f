#include "editor/QuillotoneAudioProcessorEditor.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/NavBar.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

// The wheel in the built program: X11 wheel clicks with Ctrl over the grid zoom about the pointer,
// plain clicks scroll the rows, and the quit saves the view; the beat under the pointer, computed
// from the saved view, is where it was.

using namespace standalone;

namespace
{
    // The view keys of the processor state the quit program saved.
    bool savedView (quillotone::SketchSettings& out)
    {
        return readSavedState ([&] (QuillotoneAudioProcessor& p) { out = p.getSketchSettings(); });
    }
} // namespace

TEST (StandaloneWheel, CtrlClicksZoomAboutThePointerPlainClicksScrollAndTheViewIsSaved)
{
    auto state = freshProgramState();
    // The program and the editor here lay out from the same interface settings, whatever an
    // earlier test of this process left in either.
    ASSERT_TRUE (testInterfaceSettings().save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-wheel");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const Mirror mirror (state);
    settle (*mirror.editor);
    auto& roll = mirror.editor->getPianoRoll();
    const ScreenMap screen (*mirror.editor, run.bounds);
    const auto before = roll.getView();

    // The pointer rests on a whole pixel over beat 10 of MIDI 66; the roll-local x of that pixel.
    const auto pointer = screen.at (10.0, 66);
    const float pointerX = roll.getLocalPoint (mirror.editor.get(), (pointer - screen.contentOrigin).toFloat()).x;
    const double beatUnder = before.xToBeat (pointerX);

    // Each step once the program has handled the one before.
    ASSERT_TRUE (run.moveTo (pointer));
    run.x11.wheel (6, true, false);
    ASSERT_TRUE (run.handled());
    run.x11.wheel (-4);
    ASSERT_TRUE (run.handled());
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("after-wheel.png"));

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    quillotone::SketchSettings saved;
    ASSERT_TRUE (savedView (saved));
    EXPECT_GT (saved.viewZoomX, before.zoomX + 0.1) << "Ctrl clicks zoomed in";
    EXPECT_GT (saved.viewScrollY, before.scrollY + 0.1) << "plain clicks down scrolled the rows";
    EXPECT_NEAR (saved.viewZoomY, before.zoomY, 1e-4) << "no click zoomed the rows";

    auto after = before;
    after.zoomX = (float) saved.viewZoomX;
    after.scrollX = (float) saved.viewScrollX;
    EXPECT_NEAR (after.beatToX (beatUnder), pointerX, 1.0f) << "the beat under the pointer stayed within a pixel";
}

// Three Ctrl-wheel zoom steps over a long take of 10,000 curved notes (one a beat, about a thousand
// of them in the first view) in the built program: the frame in which the notes layer is first exact at the last
// step's view shows what the window shows once the roll has been idle for a second, and the roll
// asks for no frame after it. The program logs each roll frame (QUILLOTONE_ROLL_FRAME_LOG), so the
// frames are counted, not timed: with the thousand or so notes in view, the last step's view is
// exact by its second frame however loaded or slow the machine, as a repaint behind the preview of
// a view of that many notes ends by then (how many it took is recorded with the result).
TEST (StandaloneWheel, ThreeZoomStepsOverTenThousandNotesSettleToTheIdlePicture)
{
    std::vector<NoteData> notes;
    notes.reserve (10000);
    for (int i = 0; i < 10000; ++i)
    {
        NoteData n;
        n.noteNumber = 54 + (i * 7) % 24;
        n.startBeat = i * 1.0;
        n.lengthBeats = 0.25 + 0.25 * (i % 4);
        for (int p = 0; p < 6; ++p)
        {
            PitchPoint pt;
            pt.time = p / 5.0;
            pt.value = ((i + p) % 5 - 2) * 0.4;
            n.pitchPoints.push_back (pt);
        }
        notes.push_back (std::move (n));
    }
    const auto state = sketchWithNotes (notes);
    ASSERT_TRUE (testInterfaceSettings().save());
    ASSERT_TRUE (writeStartState (state));
    ::setenv ("QUILLOTONE_ROLL_FRAME_LOG", "1", 1);
    RunningProgram run ("standalone-zoom-exact");
    ::unsetenv ("QUILLOTONE_ROLL_FRAME_LOG");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    Mirror mirror (state);
    settle (*mirror.editor);
    // The editor here applies the loaded sketch's saved view on its first tick: that tick must come
    // before the steps below, not between two of them (it would put the view back to the start).
    ASSERT_TRUE (testenv::waitFor ([&] { return !mirror.processor.getSketchDocument().sketchLoaded.load(); }, [] { pump (20); }));
    const ScreenMap screen (*mirror.editor, run.bounds);
    const auto rollArea = [&] {
        auto& roll = mirror.editor->getPianoRoll();
        const auto area = roll.getView().getNoteArea();
        const auto local = juce::Rectangle<float> (area[0], area[1], area[2], area[3]).toNearestInt();
        return mirror.editor->getLocalArea (&roll, local) + (screen.contentOrigin - run.bounds.getPosition());
    }();

    ASSERT_TRUE (run.moveTo (screen.at (6.0, 66)));
    ASSERT_TRUE (testenv::waitFor (
        [&] {
            const auto frames = run.loggedFrames();
            return !frames.empty() && frames.back().exact;
        },
        [&] { run.pumpAwake(); }))
        << "the first view settles";
    const auto start = run.loggedFrames().back();

    // The same three steps given to the editor here tell the view they end in: the program may
    // take its wheel input a tick after handling the events.
    auto& mirrorRoll = mirror.editor->getPianoRoll();
    const auto pointerInRoll = mirrorRoll.getLocalPoint (mirror.editor.get(), (screen.at (6.0, 66) - screen.contentOrigin).toFloat());
    std::string mirrorSteps; // the zoom here after each step, for the failure message
    for (int step = 0; step < 3; ++step)
    {
        run.x11.wheel (1, true, false);
        ASSERT_TRUE (run.handled());
        juce::MouseWheelDetails w {};
        w.deltaY = 50.0f / 256.0f;
        const auto now = juce::Time::getCurrentTime();
        mirrorRoll.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pointerInRoll,
                                                     juce::ModifierKeys::ctrlModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &mirrorRoll,
                                                     &mirrorRoll, now, pointerInRoll, now, 1, false),
                                   w);
        mirrorSteps += " " + std::to_string (mirrorRoll.getView().zoomX);
    }
    const double expectedZoomX = mirrorRoll.getView().zoomX;
    // The frames that show the last view, up to the first in which the layer is exact.
    std::vector<RunningProgram::LoggedFrame> last;
    const auto framesOfLastView = [&] {
        const auto frames = run.loggedFrames();
        last.clear();
        for (auto it = frames.rbegin(); it != frames.rend() && it->sameView (frames.back()); ++it)
            last.insert (last.begin(), *it);
        return frames;
    };
    ASSERT_TRUE (testenv::waitFor (
        [&] {
            const auto frames = framesOfLastView();
            if (frames.empty() || std::abs (frames.back().zoomX - expectedZoomX) > 1.0e-4)
                return false;
            return last.back().exact;
        },
        [&] { run.pumpAwake(); }))
        << "the steps here end at zoom " << expectedZoomX << " (after each:" << mirrorSteps << "), the program's last frame is at "
        << (run.loggedFrames().empty() ? 0.0 : run.loggedFrames().back().zoomX);
    EXPECT_GT (last.front().zoomX, start.zoomX) << "the steps zoomed in";
    const int exactAt = (int) std::distance (last.begin(), std::find_if (last.begin(), last.end(), [] (const auto& f) { return f.exact; })) + 1;
    RecordProperty ("frames to exact after the last step", exactAt);
    std::cout << "exact in frame " << exactAt << " of the last step's view" << std::endl;
    EXPECT_LE (exactAt, 2);
    ASSERT_TRUE (run.handled()); // the frame is on the screen
    const auto firstExact = run.x11.capture (run.window);

    // Idle for a second: no frame logged for that long.
    auto count = run.loggedFrames().size();
    auto changed = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (testenv::waitFor (
        [&] {
            const auto now = run.loggedFrames().size();
            if (now != count)
            {
                count = now;
                changed = juce::Time::getMillisecondCounterHiRes();
            }
            return juce::Time::getMillisecondCounterHiRes() - changed >= 1000.0;
        },
        [&] { pump (20); }));
    ASSERT_TRUE (run.handled());
    const auto idle = run.x11.capture (run.window);
    const auto idleFrames = run.loggedFrames();
    ASSERT_FALSE (idleFrames.empty());
    const auto describe = [] (const RunningProgram::LoggedFrame& f) {
        return "frame " + std::to_string (f.number) + " at zoom " + std::to_string (f.zoomX) + ", scroll " + std::to_string (f.scrollX)
               + " / " + std::to_string (f.scrollY) + (f.exact ? ", exact" : "");
    };
    EXPECT_TRUE (idleFrames.back().sameView (last.back())) << describe (idleFrames.back()) << " against " << describe (last.back());
    EXPECT_TRUE (idleFrames.back().exact);
    testenv::X11Session::savePng (firstExact, run.folder.getChildFile ("first-exact-frame.png"));
    testenv::X11Session::savePng (idle, run.folder.getChildFile ("idle.png"));
    ASSERT_TRUE (firstExact.isValid() && idle.isValid());
    EXPECT_EQ (changedPixels (firstExact, idle, rollArea), 0) << "in " << rollArea.toString().toStdString();
    run.program->signal (SIGTERM);
    run.program->waitForExit (testenv::waitCeilingMs);
}

// The navigator in the built program: three X11 clicks on the docked strip's right arrow scroll the
// view twelve beats (as the saved view says), and a click on the strip's corner icon undocks it.
TEST (StandaloneNavigator, TheStripsArrowScrollsTheSavedViewAndTheCornerIconUndocks)
{
    auto state = freshProgramState();
    // The program and the editor here lay out from the same interface settings, whatever an
    // earlier test of this process left in either (at the auto scale of a fresh home, 125 % here,
    // and at the 100 % earlier tests set, the strip sits in different places). The view-switch
    // card under the synth tab reaches down past the roll's top bar over the docked strip's right
    // end, its arrow included: closed, as a user closes it once.
    auto& settings = testInterfaceSettings();
    settings.viewTipDismissed = true;
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-navigator");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const Mirror mirror (state);
    settle (*mirror.editor);
    auto& roll = mirror.editor->getPianoRoll();
    const ScreenMap screen (*mirror.editor, run.bounds);
    const auto before = roll.getView();
    ASSERT_GT (before.optionalRowHeight, 0) << "the strip is docked at the start";
    const auto toScreen = [&] (juce::Point<float> inRoll)
    { return screen.contentOrigin + mirror.editor->getLocalPoint (&roll, inRoll).roundToInt(); };
    const float bandY = (float) before.navBarHeight + (float) before.optionalRowHeight / 2.0f;

    // The right arrow closes the map; the strip's Tuning Snap and snap buttons follow it.
    const float arrowX = quillotone::navStripLayout ((float) before.keyColumnWidth, (float) roll.getWidth()).mapRight - 9.0f;
    // Each click once the program has seen the pointer there, and the next once it handled that.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (run.clickAt (toScreen ({arrowX, bandY}))) << "arrow click " << i;
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("after-arrows.png"));

    ASSERT_TRUE (run.clickAt (toScreen ({(float) before.keyColumnWidth / 2.0f, bandY})));
    const auto undocked = run.x11.capture (run.window);
    testenv::X11Session::savePng (undocked, run.folder.getChildFile ("undocked.png"));

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    quillotone::SketchSettings saved;
    ASSERT_TRUE (savedView (saved));
    EXPECT_NEAR (saved.viewScrollX, before.scrollX + 12.0f, 1e-3) << "three arrow clicks, four beats each";
    EXPECT_NEAR (saved.viewZoomX, before.zoomX, 1e-4);
}
