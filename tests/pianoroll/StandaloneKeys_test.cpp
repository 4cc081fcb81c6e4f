#include "StandaloneRig.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

// The roll's keys in the built program: a sketch of three notes opened from the command line, its
// window given the pointer (the test display focuses the window under it), then Ctrl+A, Right,
// Delete, Ctrl+Z and Ctrl+S typed through XTest; the saved file holds the notes one grid step on.

namespace
{
    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
} // namespace

// Under load the first key (Ctrl+A) once selected nothing, so the Right that follows scrolled the
// view instead of nudging (the saved notes stood at 1, 2, 3): the window held the keys itself until
// the editor's tick gave them to the roll. The test types at once after the pointer arrives to keep
// that moment in reach.
TEST (StandaloneKeys, SelectAllNudgeDeleteUndoAndSaveReachTheSavedSketch)
{
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("standalone-keys").string()));
    const auto sketch = folder.getChildFile ("three.qo");
    {
        QuillotoneAudioProcessor processor;
        auto& sequence = processor.getLiveSequence();
        sequence.addNote (60, 1.0, 1.0);
        sequence.addNote (64, 2.0, 1.0);
        sequence.addNote (67, 3.0, 1.0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (standalone::writeSketchDatedBack (sketch, state));
    }
    ASSERT_EQ (standalone::notesOfSketch (sketch).size(), 3u);
    const auto written = sketch.getLastModificationTime();

    standalone::RunningProgram run ("standalone-keys-program", { sketch.getFullPathName() });
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto& log = run.log;
    // Keys typed before the sketch is open would act on an empty roll.
    ASSERT_TRUE (run.waitForLog ("opened sketch"))
        << log.loadFileAsString();
    x11.movePointer (run.bounds.getCentre());
    ASSERT_TRUE (run.handled());

    struct Key
    {
        const char* sym;
        bool ctrl;
    };
    // Typed at a person's pace: each key handled before a pause and the next.
    for (const auto& k : { Key { "a", true }, Key { "Right", false }, Key { "Delete", false }, Key { "z", true }, Key { "s", true } })
    {
        x11.typeKey (k.sym, k.ctrl);
        ASSERT_TRUE (run.handled()) << k.sym;
        pump (400);
    }
    // The save is done once the file is written anew and reads back whole.
    EXPECT_TRUE (testenv::waitFor ([&] { return sketch.getLastModificationTime() != written && standalone::notesOfSketch (sketch).size() == 3u; },
                                   [] { pump (20); }))
        << log.loadFileAsString();
    testenv::X11Session::savePng (x11.capture (run.window), folder.getChildFile ("after-keys.png"));
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << log.loadFileAsString();

    EXPECT_NE (sketch.getLastModificationTime(), written) << "Ctrl+S saved the sketch\n" << log.loadFileAsString();
    const auto notes = standalone::notesOfSketch (sketch);
    ASSERT_EQ (notes.size(), 3u) << "the delete was undone";
    const double starts[] = { 1.25, 2.25, 3.25 };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ (notes[i].startBeat, starts[i]) << "one grid step (a quarter beat) later";
}

// Simplify from the keyboard in the built program: a sketch of one note with a 120-point curve,
// Ctrl+A, Ctrl+Q (the pitch simplify dialog takes the keys), Return (Apply), Ctrl+S; the saved
// sketch holds fewer points with the same two ends.
TEST (StandaloneKeys, CtrlQReturnAndSaveThinAPitchCurve)
{
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("standalone-simplify").string()));
    const auto sketch = folder.getChildFile ("bent.qo");
    std::vector<PitchPoint> curve;
    for (int i = 0; i < 120; ++i)
    {
        PitchPoint p;
        p.time = i / 119.0;
        p.value = 2.0 * p.time + 0.03 * std::sin (i * 0.7);
        curve.push_back (p);
    }
    {
        QuillotoneAudioProcessor processor;
        auto& sequence = processor.getLiveSequence();
        const int id = sequence.addNote (60, 1.0, 2.0);
        sequence.setPitchPoints (id, curve);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (standalone::writeSketchDatedBack (sketch, state));
    }
    const auto original = standalone::notesOfSketch (sketch).at (0).pitchPoints; // as the file stores them
    ASSERT_EQ (original.size(), 120u);
    const auto written = sketch.getLastModificationTime();

    standalone::RunningProgram run ("standalone-simplify-program", { sketch.getFullPathName() });
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto& log = run.log;
    ASSERT_TRUE (run.waitForLog ("opened sketch"))
        << log.loadFileAsString();
    x11.movePointer (run.bounds.getCentre());
    ASSERT_TRUE (run.handled());
    struct Key
    {
        const char* sym;
        bool ctrl;
    };
    for (const auto& k : { Key { "a", true }, Key { "q", true }, Key { "Return", false }, Key { "s", true } })
    {
        x11.typeKey (k.sym, k.ctrl);
        ASSERT_TRUE (run.handled()) << k.sym;
        pump (400);
    }
    const auto thinned = [&]
    {
        const auto notes = standalone::notesOfSketch (sketch);
        return notes.size() == 1 && notes[0].pitchPoints.size() >= 2 && notes[0].pitchPoints.size() < 120;
    };
    EXPECT_TRUE (testenv::waitFor ([&] { return sketch.getLastModificationTime() != written && thinned(); }, [] { pump (20); }))
        << log.loadFileAsString();
    testenv::X11Session::savePng (x11.capture (run.window), folder.getChildFile ("after-simplify.png"));
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << log.loadFileAsString();

    const auto notes = standalone::notesOfSketch (sketch);
    ASSERT_EQ (notes.size(), 1u);
    const auto& points = notes[0].pitchPoints;
    ASSERT_GE (points.size(), 2u);
    EXPECT_LT (points.size(), 120u);
    // The ends stay where they were in time; the musical fit may set their values and handles anew.
    EXPECT_DOUBLE_EQ (points.front().time, original.front().time);
    EXPECT_DOUBLE_EQ (points.back().time, original.back().time);
    EXPECT_NEAR (points.back().value, original.back().value, 1.0e-9);
}
