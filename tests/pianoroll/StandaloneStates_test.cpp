#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <vector>

// States in the built program: a sketch of one note opened from the command line, the States
// button clicked and "+ LOG" (state A), a note drawn, "+ LOG" again (state B), a click on chip A and
// Ctrl+S; the saved sketch holds the two states, A edited with its one note in the roll and B with
// both notes. Where the button, "+ LOG" and the chips are comes from an editor of the program's
// size made here with the same sketch, its card filled the same way.

using namespace standalone;

TEST (StandaloneStates, LoggedStatesAndTheChosenOneReachTheSavedSketch)
{
    QuillotoneAudioProcessor source;
    source.getLiveSequence().addNote (77, 2.0, 2.0);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    settingsFile().deleteFile(); // no state of an earlier program under the sketch
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("standalone-states-sketch").string()));
    const auto sketch = folder.getChildFile ("states.qo");
    ASSERT_TRUE (writeSketchDatedBack (sketch, state));
    const auto written = sketch.getLastModificationTime();

    RunningProgram run ("standalone-states", { sketch.getFullPathName() });
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    ASSERT_TRUE (run.waitForLog ("opened sketch"))
        << run.log.loadFileAsString();

    // The twin: the button, then the card with no state, one and two, as the program will show them.
    const auto twinOwner = [] {
        StandaloneWrapperType asTheProgram;
        return std::make_unique<StandaloneMirror>();
    }();
    auto& twin = *twinOwner;
    auto& editor = twin.editor;
    editor.setSize (run.bounds.getWidth(), run.bounds.getHeight());
    twin.processor.setStateInformation (state.getData(), (int) state.getSize());
    testenv::drainPostedCalls();
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    auto& panels = roll.getPanels();
    const auto toScreen = [&] (juce::Point<float> p) { return screen.contentOrigin + editor.getLocalPoint (&roll, p).roundToInt(); };
    const auto inShot = [&] (juce::Rectangle<float> r)
    {
        return juce::Rectangle<int>::leftTopRightBottom (toScreen (r.getTopLeft()).x, toScreen (r.getTopLeft()).y, toScreen (r.getBottomRight()).x,
                                                         toScreen (r.getBottomRight()).y)
               - run.bounds.getPosition();
    };
    const auto paintTwin = [&] { editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f); };
    testenv::X11Session::savePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), run.folder.getChildFile ("twin.png"));
    const auto button = panels.quickStates.isEmpty() ? panels.sideButtons.states : panels.quickStates;
    ASSERT_FALSE (button.isEmpty()) << "the roll shows its States button";
    panels.statesPanelOpen = true;
    paintTwin();
    const auto emptyCard = panels.states.panel, firstLog = panels.states.log;
    ASSERT_FALSE (emptyCard.isEmpty());
    ASSERT_GT (roll.logState ({}), 0);
    paintTwin();
    ASSERT_EQ (panels.states.chips.size(), 1u);
    const auto oneChip = panels.states.chips[0].rect();
    roll.getSequence().addNote (81, 6.0, 1.0);
    roll.resyncFromSequence();
    ASSERT_GT (roll.logState ({}), 0);
    paintTwin();
    ASSERT_EQ (panels.states.chips.size(), 2u);
    const auto twoCard = panels.states.panel, chipA = panels.states.chips[0].rect();
    const auto drawAt = screen.at (6.2, 81), drawnNote = screen.at (6.6, 81);
    const auto& view = roll.getView();
    ASSERT_FALSE (twoCard.expanded (20.0f).contains (juce::Point<float> (view.beatToX (6.2), view.noteNumberToY (81)))) << "the note is drawn beside the card";

    // The sketch's note on screen, then the button: the card opens.
    const auto original = screen.at (3.0, 77);
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    ASSERT_TRUE (run.waitForNoteAt (original)) << run.folder.getFullPathName();
    const auto closed = x11.capture (run.window);
    const auto cardArea = inShot (emptyCard);
    const int cardPixels = cardArea.getWidth() * cardArea.getHeight();
    ASSERT_TRUE (run.clickAt (toScreen (button.getCentre())));
    auto shot = run.captureUntil ([&] (const juce::Image& s) { return changedPixels (s, closed, cardArea) > cardPixels / 3; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("states-open.png"));
    ASSERT_GT (changedPixels (shot, closed, cardArea), cardPixels / 3)
        << "the card opened at " << cardArea.toString() << " after a click at " << toScreen (button.getCentre()).toString() << " in "
        << run.bounds.toString() << "; " << run.folder.getFullPathName();

    // "+ LOG": the list's hint gives way to chip A.
    const auto chipArea = inShot (oneChip);
    const int chipPixels = chipArea.getWidth() * chipArea.getHeight();
    auto before = shot;
    ASSERT_TRUE (run.clickAt (toScreen (firstLog.getCentre())));
    shot = run.captureUntil ([&] (const juce::Image& s) { return changedPixels (s, before, chipArea) > chipPixels / 10; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("states-logged-a.png"));
    ASSERT_GT (changedPixels (shot, before, chipArea), chipPixels / 10) << "chip A shows";

    // A note drawn beside the card, then "+ LOG" again: the card grows by a row above.
    RunningProgram::waitPastDoubleClickTime();
    ASSERT_TRUE (run.clickAt (drawAt));
    ASSERT_TRUE (run.waitForNoteAt (drawnNote)) << run.folder.getFullPathName();
    RunningProgram::waitPastDoubleClickTime();
    before = x11.capture (run.window);
    const auto grown = inShot (twoCard.withHeight (twoCard.getHeight() - emptyCard.getHeight()));
    const int grownPixels = grown.getWidth() * grown.getHeight();
    ASSERT_TRUE (run.clickAt (toScreen (firstLog.getCentre()))); // the one-chip card is as high as the empty one
    shot = run.captureUntil ([&] (const juce::Image& s) { return changedPixels (s, before, grown) > grownPixels / 3; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("states-logged-b.png"));
    ASSERT_GT (changedPixels (shot, before, grown), grownPixels / 3) << "the card grew to two chips";

    // Chip A: its notes come back, without the drawn one.
    RunningProgram::waitPastDoubleClickTime();
    ASSERT_TRUE (run.clickAt (toScreen (chipA.getCentre())));
    shot = run.captureUntil ([&] (const juce::Image& s) { return !run.showsNoteAt (s, drawnNote); });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("states-switched-a.png"));
    ASSERT_FALSE (run.showsNoteAt (shot, drawnNote)) << "chip A's notes are in the roll; " << run.folder.getFullPathName();
    EXPECT_TRUE (run.showsNoteAt (shot, original));

    // Ctrl+S with the pointer over the roll; the save is done once the file holds two states.
    const auto statesOf = [] (const juce::File& file, const std::function<void (QuillotoneAudioProcessor&)>& read)
    {
        juce::MemoryBlock data;
        if (!file.loadFileAsData (data))
            return false;
        QuillotoneAudioProcessor p;
        if (!p.loadSketchState (data.getData(), (int) data.getSize()))
            return false;
        testenv::drainPostedCalls();
        read (p);
        return true;
    };
    const auto savedStateCount = [&]
    {
        size_t n = 0;
        statesOf (sketch, [&n] (QuillotoneAudioProcessor& p) { n = p.getLiveSequence().getStates() != nullptr ? p.getLiveSequence().getStates()->size() : 0; });
        return n;
    };
    ASSERT_TRUE (run.moveTo (screen.at (1.0, 72)));
    x11.typeKey ("s", true);
    ASSERT_TRUE (run.handled());
    EXPECT_TRUE (testenv::waitFor ([&] { return sketch.getLastModificationTime() != written && savedStateCount() == 2u; },
                                   [&] { pumpWaking (x11, run.window, 50); }))
        << run.log.loadFileAsString();
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();

    ASSERT_TRUE (statesOf (sketch, [] (QuillotoneAudioProcessor& p) {
        auto& sequence = p.getLiveSequence();
        const auto states = sequence.getStates();
        ASSERT_NE (states, nullptr);
        ASSERT_EQ (states->size(), 2u);
        EXPECT_EQ ((*states)[0].name, "A");
        EXPECT_EQ ((*states)[1].name, "B");
        EXPECT_EQ (sequence.getCurrentStateId(), (*states)[0].id) << "A is the edited state";
        const auto notes = sequence.getNotes();
        ASSERT_EQ (notes.size(), 1u) << "A's notes are the edited ones";
        EXPECT_EQ (notes[0].noteNumber, 77);
        EXPECT_NEAR (notes[0].startBeat, 2.0, 1e-9);
        ASSERT_NE ((*states)[1].notes, nullptr);
        ASSERT_EQ ((*states)[1].notes->size(), 2u) << "B holds the drawn note too";
        std::vector<int> pitches;
        for (const auto& n : *(*states)[1].notes)
            pitches.push_back (n.noteNumber);
        std::sort (pitches.begin(), pitches.end());
        EXPECT_EQ (pitches, (std::vector<int> { 77, 81 }));
    }));
}
