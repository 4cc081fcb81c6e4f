/*
 * Each test writes a sketch state and interface settings, launches the program on them, works it
 * with the pointer, ends it with SIGTERM and checks the notes or settings it saved. A twin editor
 * loaded from the same state supplies the coordinates, and where a panel has to open, it is put
 * through the matching steps by direct calls. The order matters throughout: settings and state are
 * written before the launch, the twin is settled before a rectangle is read from it, and the
 * program has exited before its saved state is read.
 */
#include "StandaloneRig.h"
#include "pianoroll/paint/ModePills.h"
#include "pianoroll/tuning/TuningSnapPanel.h"
#include "settings/AppSettings.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/Tunings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>

// Tuning snap in the built program. A sketch saved with snap on and "5-Limit Major" chosen (rooted
// on the key, C): an E dragged one row up lands on F in that tuning. With the stand-in microtuning
// library as the program's master (A at 445 Hz): Tuning Snap opened from its pill, the master's
// row chosen, and a note drawn on A carries the master's retuning. The states saved at quit hold
// the notes with their tuned offsets.

using namespace standalone;

namespace
{
    // An environment variable for the program started while this lives (children inherit it).
    struct ScopedEnv
    {
        // The last argument lets setenv overwrite an existing value. The destructor removes the
        // variable and does not restore an earlier value, so a variable that was already set is
        // gone afterwards.
        ScopedEnv (const char* n, const char* value) : name (n) { ::setenv (n, value, 1); }
        ~ScopedEnv() { ::unsetenv (name); }
        // Only the pointer is kept, so the text must outlive the object; the string literals
        // passed below do.
        const char* name;
    };

    // A point of the roll (roll coordinates) on the screen.
    juce::Point<int> onScreen (const ScreenMap& screen, juce::Point<float> inRoll)
    {
        auto& roll = screen.editor.getPianoRoll();
        // Roll to editor, rounded to a whole pixel, then shifted to the screen. ScreenMap::at
        // takes a beat and a pitch instead; this one is for panels and buttons, which have no
        // place on the grid.
        return screen.contentOrigin + screen.editor.getLocalPoint (&roll, inRoll).roundToInt();
    }
} // namespace

TEST (StandaloneTuning, AnEDraggedUpARowIsSavedOnTheTunedF)
{
    // The sketch stores a tuning by its place in the catalogue, so the index is looked up by name;
    // -1 remains if the name is absent and fails the assertion below.
    const auto catalogue = quillotone::buildTuningCatalogue();
    int index = -1;
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].name == "5-Limit Major")
            index = (int) i;
    ASSERT_GE (index, 0);

    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor processor;
        // An E from beat 2 to beat 4. The drag below grabs it at beat 2.5, inside the note and
        // away from both ends.
        processor.getLiveSequence().addNote (76, 2.0, 2.0);
        auto& sketch = processor.getSketchSettings();
        sketch.tuneSnapOn = true;
        sketch.tuneSnapIdx = index;
        sketch.tuneRootSrc = 1;
        processor.getStateInformation (state);
    }
    // Program and twin both lay out from the interface settings, so these are saved before the
    // launch; otherwise points measured on the twin could miss in the program.
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-tuning-snap");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    ASSERT_TRUE (editor.getPianoRoll().isTuningSnapActive()) << "the sketch's snap is the roll's";
    const ScreenMap screen (editor, run.bounds);

    run.moveTo (screen.at (2.5, 76));
    x11.buttonDown();
    // Moves 1 and 2 stay on row 76 and moves 3 and 4 are on row 77, all at beat 2.5, so the pitch
    // is the only thing dragged.
    for (int k = 1; k <= 4; ++k)
        run.moveTo (screen.at (2.5, k <= 2 ? 76 : 77));
    x11.buttonUp();
    ASSERT_TRUE (run.handled()) << "the program handled the drag before the quit";
    testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("after-tuned-drag.png"));

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto saved = savedNotes();
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].noteNumber, 77);
    // Cents divided by 100 give semitones, the unit of the pitch points. A pure 4/3 is 498.045
    // cents and the tempered fourth 500, so F sits 1.955 cents low: -0.01955.
    const double tunedF = quillotone::tuningCentsForNote (catalogue[(size_t) index], 77, 0, 440.0) / 100.0;
    EXPECT_NEAR (tunedF, -0.01955, 1e-4) << "4/3 against the tempered fourth";
    // Without this check an empty curve would pass, since the loop below would compare nothing.
    ASSERT_FALSE (saved[0].pitchPoints.empty());
    for (const auto& p : saved[0].pitchPoints)
        EXPECT_NEAR (p.value, tunedF, 1e-6);
}

TEST (StandaloneTuning, TheMasterRowPutsTheMastersRetuningOnADrawnNote)
{
    // All three variables must be set before run.start(), as a child process receives a copy of
    // the environment at launch. They last until the test ends, so the twin in this process runs
    // under the same values.
    const ScopedEnv library ("QUILLOTONE_MTS_LIBRARY", QUILLOTONE_FAKE_MTS_PATH);
    const ScopedEnv master ("QUILLOTONE_FAKE_MTS_MASTER", "1");
    const ScopedEnv keys ("QUILLOTONE_FAKE_MTS_KEYS", "69:445");

    auto state = freshProgramState();
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-tuning-master");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    // The twin here takes the same steps, so its panel and roll show where the program's do.
    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const ScreenMap screen (editor, run.bounds);
    const auto pill = roll.getPanels().modePills[(size_t) quillotone::modepills::tuning];
    ASSERT_FALSE (pill.isEmpty());
    ASSERT_TRUE (run.clickAt (onScreen (screen, pill.getCentre())));
    // The twin's panel is opened by its flag, where the program got a click on the pill. It has to
    // settle before controlRect is asked, because the controls are looked up among the roll's
    // current hit zones.
    roll.getPanels().tuningPanelOpen = true;
    settle (editor);

    const auto row = quillotone::tuningsnap::controlRect (roll.getHitZones(), quillotone::tuningsnap::mtsRow);
    ASSERT_FALSE (row.isEmpty()) << "the master's row is listed";
    ASSERT_TRUE (run.clickAt (onScreen (screen, row.getCentre())));
    // The same centre the program was clicked at, but in roll coordinates and without the
    // conversion to the screen.
    roll.handleTuningSnapClick (row.getCentreX(), row.getCentreY());
    settle (editor);
    ASSERT_TRUE (roll.getState().tuningSnapOn);
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("master-chosen.png"));

    const auto close = quillotone::tuningsnap::controlRect (roll.getHitZones(), quillotone::tuningsnap::closeButton);
    ASSERT_FALSE (close.isEmpty());
    ASSERT_TRUE (run.clickAt (onScreen (screen, close.getCentre())));
    roll.handleTuningSnapClick (close.getCentreX(), close.getCentreY());
    settle (editor);
    ASSERT_FALSE (roll.getPanels().tuningPanelOpen);
    // Keeps the coming click on the grid from being joined with the click on the close button into
    // a double click.
    RunningProgram::waitPastDoubleClickTime();

    const auto& view = roll.getView();
    // Row 69 has to lie below the top of the note area and more than 60 pixels above the bottom of
    // the view, or the click meant to draw the note could land outside the grid.
    ASSERT_TRUE (view.noteNumberToY (69) > (float) view.noteAreaTop && view.noteNumberToY (69) < (float) view.height - 60.0f);
    // The twin does not repeat this click: the expected value is calculated below, and the note
    // itself is read from the saved state.
    ASSERT_TRUE (run.clickAt (screen.at (2.1, 69)));
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("note-drawn.png"));

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto saved = savedNotes();
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].noteNumber, 69);
    ASSERT_FALSE (saved[0].pitchPoints.empty());
    // The ratio 445/440 in semitones: 12 times log2 of 1.01136 is about 0.196, or nearly 20 cents
    // above the tempered A.
    const double retuning = 12.0 * std::log2 (445.0 / 440.0);
    EXPECT_NEAR (retuning, 0.196, 1e-3);
    for (const auto& p : saved[0].pitchPoints)
        EXPECT_NEAR (p.value, retuning, 1e-6);
}

TEST (StandaloneTuning, TheNineteenChipWithConformSavesTheGridAndTheConformedNotes)
{
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor processor;
        auto& live = processor.getLiveSequence();
        // This note gets a flat curve, 0.3 semitone at both points, while the next one is added
        // without any, so conforming is checked both with and without a curve set beforehand.
        const int id = live.addNote (62, 2.0, 2.0);
        PitchPoint a, b;
        a.value = b.value = 0.3;
        b.time = 1.0;
        live.setPitchPoints (id, { a, b });
        live.addNote (67, 2.0, 2.0);
        processor.getStateInformation (state);
    }
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-tuning-conform");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const ScreenMap screen (editor, run.bounds);
    const auto pill = roll.getPanels().modePills[(size_t) quillotone::modepills::tuning];
    ASSERT_FALSE (pill.isEmpty());
    ASSERT_TRUE (run.clickAt (onScreen (screen, pill.getCentre())));
    roll.getPanels().tuningPanelOpen = true;
    settle (editor);

    const auto chip = quillotone::tuningsnap::controlRect (roll.getHitZones(), quillotone::tuningsnap::edoChip, 19);
    ASSERT_FALSE (chip.isEmpty()) << "the 19 chip is shown";
    ASSERT_TRUE (run.clickAt (onScreen (screen, chip.getCentre())));
    roll.handleTuningSnapClick (chip.getCentreX(), chip.getCentreY());
    settle (editor);
    // The twin's own click on the chip has raised the question; its layout then shows where the
    // program's confirm button is.
    auto* question = roll.getConfirmDialog();
    ASSERT_NE (question, nullptr) << "notes exist: the grid change asks";
    const auto conform = question->getConfirmBounds();
    ASSERT_FALSE (conform.isEmpty());
    RunningProgram::waitPastDoubleClickTime();
    // The button's bounds are local to the dialog, so they pass through the roll before the usual
    // conversion to the screen.
    ASSERT_TRUE (run.clickAt (onScreen (screen, roll.getLocalPoint (question, conform.getCentre()))));
    // The direct call takes the place of the confirm press in the twin, whose notes become the
    // expected result further down.
    roll.conformNotesToPitchDivision (true);
    settle (editor);
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("conformed.png"));

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    int savedEdo = 0;
    ASSERT_TRUE (readSavedState ([&] (QuillotoneAudioProcessor& p) { savedEdo = p.getSketchSettings().uiEDO; }));
    EXPECT_EQ (savedEdo, 19);

    // The twin took the same steps: its notes are the conformed ones.
    auto expected = roll.getSequence().getNotes();
    auto saved = savedNotes();
    // The two lists may hold the notes in different orders, so both are sorted before being
    // compared by index. Pitch is enough as a key, since the notes start five semitones apart.
    auto byPitch = [] (const NoteData& x, const NoteData& y) { return x.noteNumber < y.noteNumber; };
    std::sort (expected.begin(), expected.end(), byPitch);
    std::sort (saved.begin(), saved.end(), byPitch);
    ASSERT_EQ (saved.size(), 2u);
    ASSERT_EQ (expected.size(), 2u);
    // One degree is 12/19 of a semitone-based octave step, about 0.632 semitone. The five
    // semitones between the notes make 5 * 19 / 12, about 7.92 degrees, so both cannot sit on the
    // grid at whole semitones and at least one must carry a fine pitch.
    bool moved = false;
    for (size_t i = 0; i < saved.size(); ++i)
    {
        EXPECT_EQ (saved[i].noteNumber, expected[i].noteNumber);
        EXPECT_NEAR (saved[i].microPitch, expected[i].microPitch, 1e-9) << i;
        // Conforming writes the note's fine pitch; its curve rides along.
        moved = moved || std::abs (saved[i].microPitch) > 1e-6;
        ASSERT_EQ (saved[i].pitchPoints.size(), expected[i].pitchPoints.size()) << i;
        for (size_t k = 0; k < saved[i].pitchPoints.size(); ++k)
        {
            EXPECT_NEAR (saved[i].pitchPoints[k].value, expected[i].pitchPoints[k].value, 1e-9);
        }
    }
    EXPECT_TRUE (moved) << "the notes sit on 19-step degrees now";
}
