// MIDI dragged out of the built program into another one: the test's own XDND drop target (a plain
// Xlib window, support/XdndTarget.cpp) lies over the roll; an XTest press on the roll's DRAG MIDI
// control, a move onto the target and the release drop the export there. The target gets one
// file:// URI, whose file an outside reader (python's mido) reads with the sketch's unghosted notes,
// and the file stays after the program quits: the receiver may read it long after the drop.
#include "StandaloneRig.h"
#include "support/DropTarget.h"
#include "support/MidoDump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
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
    pump (200);
    QuillotoneAudioProcessorEditor editor (processor);
    pump (50);
    editor.setSize (run.bounds.getWidth(), run.bounds.getHeight());
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const auto button = roll.getPanels().exportButton;
    ASSERT_FALSE (button.isEmpty());
    const ScreenMap map (editor, run.bounds);
    const auto onScreen = [&] (juce::Point<float> inRoll) { return map.contentOrigin + editor.getLocalPoint (&roll, inRoll).roundToInt(); };
    // The control is the lit square nearest to where the editor here has it (the program's roll
    // can end a little lower than this one's, and the control sits at its bottom).
    const auto guess = onScreen (button.getCentre()) - run.bounds.getPosition();
    const auto lit = [] (juce::Colour c) { return c.getGreen() > 140 && c.getGreen() > c.getRed() + 50 && c.getGreen() > c.getBlue() + 30; };
    std::optional<juce::Rectangle<int>> found;
    for (const auto& blob : testenv::findColourBlobs (run.x11.capture (run.window), lit, 100))
    {
        const auto box = blob.box;
        const bool square = std::abs (box.getWidth() - box.getHeight()) <= 2 && box.getWidth() >= 16 && box.getWidth() <= 60;
        if (square && box.getCentre().getDistanceFrom (guess) < 80
            && (!found || box.getCentre().getDistanceFrom (guess) < found->getCentre().getDistanceFrom (guess)))
            found = box;
    }
    ASSERT_TRUE (found.has_value()) << "the DRAG MIDI control near " << guess.toString();
    const auto buttonAt = run.bounds.getPosition() + found->getCentre();
    // The target over the middle of the roll, clear of the control.
    const auto targetArea = juce::Rectangle<int> (240, 160).withCentre (onScreen (roll.getLocalBounds().toFloat().getCentre()));
    ASSERT_FALSE (targetArea.contains (buttonAt));

    testenv::DropTarget target (targetArea, run.folder.getChildFile ("target.log"));
    const auto targetWindow = target.waitUntilReady ([] { pump (20); });
    ASSERT_NE (targetWindow, 0u) << target.printed();

    // The press on the control, seen there, then the pointer carried onto the target: past the
    // first few pixels the program starts the drag and the target is asked about each position.
    ASSERT_TRUE (run.moveTo (buttonAt));
    run.x11.buttonDown();
    ASSERT_TRUE (run.handled());
    // The program raises its window at a press; the target goes back on top, where the drag looks.
    run.x11.raise (targetWindow);
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("pressed.png"));
    const auto goal = targetArea.getCentre();
    for (int k = 1; k <= 8; ++k)
        run.x11.movePointer (buttonAt + (goal - buttonAt) * k / 8);
    // The program asks the target about a position only at a move made once it has the answer to
    // the one before, so the pointer keeps moving by a pixel while the test waits for the next.
    int wiggles = 0;
    const auto wiggle = [&]
    {
        run.x11.movePointer (goal + juce::Point<int> (++wiggles % 2, 0));
        pump (20);
    };
    ASSERT_TRUE (target.waitForLine ("position", "1", wiggle)) << "the drag reached the target; " << target.printed() << run.log.loadFileAsString();
    // A second position means the program took the answer to the first: the release drops.
    ASSERT_TRUE (target.waitForLine ("position", "2", wiggle)) << target.printed();
    run.x11.buttonUp();
    // The target's request for the data can sit unread by the program until something else
    // arrives: the program is woken while the test waits.
    ASSERT_TRUE (target.waitForLine ("dropped", "1", [&] { pumpWaking (run.x11, run.window, 20); }))
        << target.printed() << run.log.loadFileAsString();
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("after-drag-out.png"));

    const auto uris = target.linesOf ("uri");
    ASSERT_EQ (uris.size(), 1) << target.printed();
    ASSERT_TRUE (uris[0].startsWith ("file://")) << uris[0];
    const juce::File dropped (juce::URL::removeEscapeChars (uris[0].fromFirstOccurrenceOf ("file://", false, false)));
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
