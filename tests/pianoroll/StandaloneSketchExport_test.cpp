// The export modal's SKETCH tab in the built program: a sketch file opened from the command line,
// one note drawn with a click, then the roll's export button, the SKETCH tab and SAVE SKETCH by
// clicks where an editor of the same size here puts them. The file on disk then holds the new note.
#include "StandaloneExportModal.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace standalone;

TEST (StandaloneSketchExport, SaveSketchInTheExportModalWritesTheNoteDrawnInTheWindow)
{
    SketchRun opened ("standalone-sketch-export", sketchWithNote (60, 0.0, 1.0));
    ASSERT_TRUE (opened.start ("standalone-sketch-export-program")) << opened.log();
    auto& run = *opened.run;
    const auto& sketch = opened.sketch;
    ASSERT_EQ (notesOfSketch (sketch).size(), 1u);

    // The twin: where the note goes and where the modal's controls are.
    StandaloneWindowing windowing;
    StandaloneWrapperType kind;
    Mirror mirror (opened.state);
    auto& editor = *mirror.editor;
    settle (editor);
    const ScreenMap map (editor, run.bounds);
    const auto controls = exportModalControls (editor, map,
                                               {{0, quillotone::exportmodal::tabFirst + 2},
                                                {2, quillotone::exportmodal::saveSketchButton}});
    const auto sketchTab = controls[0], saveButton = controls[1];
    ASSERT_NE (sketchTab.x, -1);
    ASSERT_NE (saveButton.x, -1);

    // One note drawn by a click on an empty row.
    const auto drawAt = map.at (4.25, 67);
    ASSERT_TRUE (run.clickAt (drawAt));
    ASSERT_TRUE (run.waitForNoteAt (drawAt)) << "the drawn note, in " << run.folder.getFullPathName();
    const auto modified = sketch.getLastModificationTime();

    // Each click waits until the program shows what it did around the next control.
    const auto exportButton = findExportButton (run, editor, map);
    ASSERT_TRUE (exportButton.has_value()) << "the export button";
    auto shot = run.x11.capture (run.window);
    ASSERT_TRUE (run.clickAt (*exportButton));
    auto next = captureChangedAround (run, sketchTab, shot);
    ASSERT_GT (changedPixels (next, shot, juce::Rectangle<int> (24, 12).withCentre (sketchTab - run.bounds.getPosition())), 12)
        << "the modal opened";
    shot = next;
    ASSERT_TRUE (run.clickAt (sketchTab));
    next = captureChangedAround (run, saveButton, shot);
    testenv::X11Session::savePng (next, run.folder.getChildFile ("sketch-tab.png"));
    ASSERT_GT (changedPixels (next, shot, juce::Rectangle<int> (24, 12).withCentre (saveButton - run.bounds.getPosition())), 12)
        << "the SKETCH tab with its SAVE SKETCH";
    ASSERT_TRUE (run.clickAt (saveButton));

    // The file is written again and reads back with both notes.
    std::vector<NoteData> notes;
    const bool saved = testenv::waitFor (
        [&]
        {
            if (sketch.getLastModificationTime() == modified)
                return false;
            notes = notesOfSketch (sketch);
            return notes.size() == 2;
        },
        [&] { run.pumpAwake(); });
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("saved.png"));
    ASSERT_TRUE (saved) << notes.size() << " notes; " << opened.log();
    EXPECT_EQ (notes[0].noteNumber, 60);
    EXPECT_EQ (notes[1].noteNumber, 67) << "the drawn note";
    EXPECT_LE (notes[1].startBeat, 4.25);
    EXPECT_GT (notes[1].startBeat + notes[1].lengthBeats, 4.0);
    EXPECT_EQ (opened.quit(), 0) << opened.log();
}
