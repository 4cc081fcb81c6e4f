// MIDI dragged out of the built program into another one: the test's own XDND drop target (a plain
// Xlib window, support/XdndTarget.cpp) lies over the roll; an XTest press on the roll's DRAG MIDI
// control, a move onto the target and the release drop the export there. The target gets one
// file:// URI, whose file an outside reader (python's mido) reads with the sketch's unghosted notes,
// and the file stays after the program quits: the receiver may read it long after the drop.
#include "StandaloneDropRig.h"
#include "support/MidoDump.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>

using namespace standalone;

TEST (StandaloneDragOut, DragMidiDroppedOnAnotherProgramHandsItTheExportedFile)
{
    QuillotoneAudioProcessor source;
    auto& sketch = source.getLiveSequence();
    sketch.addNote (60, 1.0, 1.0);
    sketch.addNote (64, 2.0, 0.5);
    const int ghost = sketch.addNote (67, 3.0, 1.0);
    sketch.editNote (ghost, [] (NoteData& n) { n.ghosted = true; });
    juce::MemoryBlock state;
    source.getStateInformation (state);
    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.midiInputsChosen = true;
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));

    RunningProgram run ("standalone-drag-out");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    // Where the program draws the control and the roll: an editor here of its size, settled.
    StandaloneWindowing windowing;
    QuillotoneAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    testenv::drainPostedCalls();
    QuillotoneAudioProcessorEditor editor (processor);
    testenv::drainPostedCalls();
    editor.setSize (run.bounds.getWidth(), run.bounds.getHeight());
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const ScreenMap map (editor, run.bounds);
    const auto onScreen = [&] (juce::Point<float> inRoll) { return map.contentOrigin + editor.getLocalPoint (&roll, inRoll).roundToInt(); };
    const auto found = findExportButton (run, editor, map);
    ASSERT_TRUE (found.has_value()) << "the DRAG MIDI control near " << onScreen (roll.getPanels().exportButton.getCentre()).toString();
    const auto buttonAt = *found;
    // The target over the middle of the roll, clear of the control.
    const auto targetArea = juce::Rectangle<int> (240, 160).withCentre (onScreen (roll.getLocalBounds().toFloat().getCentre()));
    ASSERT_FALSE (targetArea.contains (buttonAt));

    testenv::DropTarget target (targetArea, run.folder.getChildFile ("target.log"));
    const auto targetWindow = target.waitUntilReady ([] { pump (20); });
    ASSERT_NE (targetWindow, 0u) << target.printed();

    // The press on the control, then the pointer carried onto the target: past the first few
    // pixels the program starts the drag and the target is asked about each position.
    const auto failed = dragOntoTarget (run, target, targetWindow, buttonAt, targetArea.getCentre());
    ASSERT_TRUE (failed.isEmpty()) << failed;
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("after-drag-out.png"));

    const auto uris = target.linesOf ("uri");
    ASSERT_EQ (uris.size(), 1) << target.printed();
    const auto dropped = fileOfUri (uris[0]);
    ASSERT_NE (dropped, juce::File()) << uris[0];
    EXPECT_EQ (dropped.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_TRUE (dropped.getFileName().matchesWildcard ("Quillotone_export_*.mid", false)) << dropped.getFullPathName();
    EXPECT_EQ (dropped.getFileNameWithoutExtension().fromLastOccurrenceOf ("_", false, false).length(), 32);

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    ASSERT_TRUE (dropped.existsAsFile()) << "the dropped file outlives the program";

    // Read by mido: the two sounding notes (key, tick of the note-on), not the ghosted one.
    const auto midi = testenv::readWithMido (dropped);
    ASSERT_TRUE (midi.isObject()) << dropped.getFullPathName();
    EXPECT_EQ ((int) midi["ticks_per_beat"], 480);
    std::set<std::pair<int, int>> ons;
    if (const auto* tracks = midi["tracks"].getArray())
        for (const auto& track : *tracks)
            if (const auto* events = track.getArray())
                for (const auto& e : *events)
                    if (e["type"].toString() == "note_on" && (int) e["velocity"] > 0)
                        ons.insert ({(int) e["note"], (int) e["tick"]});
    const std::set<std::pair<int, int>> expected {{60, 480}, {64, 960}};
    EXPECT_EQ (ons, expected);
}
