#include "StandaloneRig.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <csignal>

// The roll's keys in the built program: a sketch of three notes opened from the command line, its
// window given the pointer (the test display focuses the window under it), then Ctrl+A, Right,
// Delete, Ctrl+Z and Ctrl+S typed through XTest; the saved file holds the notes one grid step on.

namespace
{
    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    std::vector<NoteData> notesOfSketch (const juce::File& file)
    {
        juce::MemoryBlock data;
        if (!file.loadFileAsData (data))
            return {};
        QuillotoneAudioProcessor processor;
        if (!processor.loadSketchState (data.getData(), (int) data.getSize()))
            return {};
        pump (100);
        auto notes = processor.getLiveSequence().getNotes();
        std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
        return notes;
    }
} // namespace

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
        ASSERT_TRUE (sketch.replaceWithData (state.getData(), state.getSize()));
    }
    ASSERT_EQ (notesOfSketch (sketch).size(), 3u);
    const auto written = sketch.getLastModificationTime();

    const auto log = folder.getChildFile ("program.log");
    testenv::ChildProgram program (QUILLOTONE_STANDALONE_PATH, { sketch.getFullPathName() }, log);
    ASSERT_TRUE (program.started());
    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    ASSERT_NE (x11.waitForWindow ("Quillotone", program.processId(), 20000, [] { pump (50); }), 0u) << log.loadFileAsString();
    pump (2500); // the window settles
    // The program takes the system's title bar once, which replaces its window: look it up again.
    const auto window = x11.waitForLargestWindowOf (program.processId(), 5000);
    ASSERT_NE (window, 0u);
    // Keys typed before the sketch is open would act on an empty roll.
    for (int i = 0; i < 100 && !log.loadFileAsString().contains ("opened sketch"); ++i)
        standalone::pumpWaking (x11, window, 100);
    ASSERT_TRUE (log.loadFileAsString().contains ("opened sketch")) << log.loadFileAsString();
    const auto bounds = x11.screenBounds (window);
    x11.movePointer (bounds.getCentre());
    standalone::pumpWaking (x11, window, 300);

    struct Key
    {
        const char* sym;
        bool ctrl;
    };
    for (const auto& k : { Key { "a", true }, Key { "Right", false }, Key { "Delete", false }, Key { "z", true }, Key { "s", true } })
    {
        x11.typeKey (k.sym, k.ctrl);
        standalone::pumpWaking (x11, window, 400);
    }
    // A loaded display may hand the keys over late: wait for the save itself.
    for (int i = 0; i < 100 && sketch.getLastModificationTime() == written; ++i)
        standalone::pumpWaking (x11, window, 100);
    testenv::X11Session::savePng (x11.capture (window), folder.getChildFile ("after-keys.png"));
    program.signal (SIGTERM);
    program.waitForExit (15000);

    EXPECT_NE (sketch.getLastModificationTime(), written) << "Ctrl+S saved the sketch\n" << log.loadFileAsString();
    const auto notes = notesOfSketch (sketch);
    ASSERT_EQ (notes.size(), 3u) << "the delete was undone";
    const double starts[] = { 1.25, 2.25, 3.25 };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ (notes[i].startBeat, starts[i]) << "one grid step (a quarter beat) later";
}
