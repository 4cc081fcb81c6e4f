/*
 * Runs the built program twice on the same small sketch, once per closing key, and drives it with
 * real key and button events. A twin editor in the test process starts the same transform on the
 * same state, and its mesh tells where on the screen the drag must begin and end. The result is
 * judged from the notes the program saves at its quit, so each run starts, drags, closes the mesh
 * and exits before anything is compared.
 */
#include "StandaloneRig.h"
#include "pianoroll/freetransform/FreeTransformTool.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

// Free Transform in the built program: four notes selected with Ctrl+A, the mesh laid with Ctrl+T,
// its top-right corner node dragged two beats later through XTest, then Return (or Escape) and a
// quit; the state the program saved holds the warped notes (or the notes as they were).

using namespace standalone;

namespace
{
    // Pitch and start rise together, and the block spans beats 1 to 5 and pitches 72 to 77; the
    // corner and the expected warp below are worked out from these bounds.
    juce::MemoryBlock sketchWithFourNotes()
    {
        QuillotoneAudioProcessor processor;
        auto& seq = processor.getLiveSequence();
        seq.addNote (72, 1.0, 1.0);
        seq.addNote (74, 2.0, 1.0);
        seq.addNote (76, 3.0, 1.0);
        seq.addNote (77, 4.0, 1.0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // Orders by pitch, which for this sketch is also the order of the starts: front() is the note
    // at 72, back() the one at 77.
    std::vector<NoteData> byStart (std::vector<NoteData> notes)
    {
        std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.noteNumber < b.noteNumber; });
        return notes;
    }
} // namespace

TEST (StandaloneFreeTransform, ACornerDraggedReachesTheSavedStateOnEnterAndNotOnEscape)
{
    const struct
    {
        const char* name;
        const char* closeKey;
        bool warped;
    } cases[] = {{"return", "Return", true}, {"escape", "Escape", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto state = sketchWithFourNotes();
        auto& settings = testInterfaceSettings();
        settings.freeTransformShortcut = true;
        settings.freeTransformSnapX2 = settings.freeTransformSnapY2 = true;
        // Saved before the start, since the program is a separate process and cannot see this
        // object.
        ASSERT_TRUE (settings.save());
        ASSERT_TRUE (writeStartState (state));
        RunningProgram run (c.name);
        ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
        auto& x11 = run.x11;

        // Where the program lays the mesh's corner: the same transform started on a twin here.
        Mirror twin (state);
        auto& editor = *twin.editor;
        settle (editor);
        const ScreenMap screen (editor, run.bounds);
        auto& roll = editor.getPianoRoll();
        // Stands in for Ctrl+A, so the twin's mesh spans the same notes as the program's.
        for (const auto& n : roll.getLocalNotes())
            roll.getState().selection.noteIds.insert (n.id);
        roll.startFreeTransform();
        ASSERT_TRUE (roll.isFreeTransformActive());
        // The corner lies at the end of the last note, 4 + 1 = 5, and at the highest pitch.
        const auto corner = roll.getState().freeTransform.mesh.node (1, 1);
        ASSERT_DOUBLE_EQ (corner.beat, 5.0);
        ASSERT_DOUBLE_EQ (corner.pitch, 77.0);
        const auto from = screen.atPitch (corner.beat, corner.pitch), to = screen.atPitch (corner.beat + 2.0, corner.pitch);
        roll.cancelFreeTransform();

        ASSERT_TRUE (run.moveTo (screen.at (8.0, 60)));
        x11.typeKey ("a", true);
        // Ctrl+T needs the selection in place, so Ctrl+A is handled first.
        ASSERT_TRUE (run.handled());
        x11.typeKey ("t", true);
        ASSERT_TRUE (run.handled());
        const auto laid = run.captureUntil ([&] (const juce::Image& shot) {
            // The twin's point is in screen coordinates, the picture's in the window's, hence the
            // subtraction.
            const auto p = shot.getPixelAt (from.x - run.bounds.getX(), from.y - run.bounds.getY());
            return p.getBrightness() > 0.9f; // the white corner node
        });
        testenv::X11Session::savePng (laid, run.folder.getChildFile ("mesh-laid.png"));
        const auto node = laid.getPixelAt (from.x - run.bounds.getX(), from.y - run.bounds.getY());
        ASSERT_GT (node.getBrightness(), 0.9f) << "the mesh's corner node is drawn where the twin put it";

        ASSERT_TRUE (run.moveTo (from));
        x11.buttonDown (1);
        ASSERT_TRUE (run.handled());
        // Multiplying before dividing keeps rounding from adding up: 100 pixels go 12, 25, 37 and
        // so on, and the eighth step lands exactly on the target.
        for (int k = 1; k <= 8; ++k)
            ASSERT_TRUE (run.moveTo (from + (to - from) * k / 8)) << k;
        x11.buttonUp (1);
        ASSERT_TRUE (run.handled());
        testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("mesh-dragged.png"));
        x11.typeKey (c.closeKey);
        ASSERT_TRUE (run.handled());

        run.program->signal (SIGTERM);
        // The saved notes are read only once the program has exited.
        ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
        const auto saved = byStart (savedNotes());
        ASSERT_EQ (saved.size(), 4u);
        const auto& top = saved.back();
        EXPECT_EQ (top.noteNumber, 77);
        if (c.warped)
        {
            // The top edge now runs from beat 1 to beat 7: the top note, three quarters along it, stretches with it.
            EXPECT_NEAR (top.startBeat, 5.5, 1e-6);
            // The note's end was the corner itself, now at beat 7, and its start is 1 + 0.75 * 6 =
            // 5.5, which leaves 1.5.
            EXPECT_NEAR (top.lengthBeats, 1.5, 1e-6);
            EXPECT_NEAR (saved.front().startBeat, 1.0, 1e-6) << "the bottom-left corner stayed";
            EXPECT_GT (saved[2].startBeat, 3.0) << "the notes between follow part of the way";
        }
        else
            for (size_t i = 0; i < saved.size(); ++i)
            {
                EXPECT_NEAR (saved[i].startBeat, 1.0 + (double) i, 1e-9) << i;
                EXPECT_NEAR (saved[i].lengthBeats, 1.0, 1e-9) << i;
                EXPECT_TRUE (saved[i].pitchPoints.empty()) << i;
            }
    }
}
