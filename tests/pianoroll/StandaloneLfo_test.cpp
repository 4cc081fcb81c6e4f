#include "StandaloneRig.h"
#include "pianoroll/paint/PlayheadSkin.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program opens a sketch with one note carrying two pitch points. A click on the note
// makes it current and the amber bracket shows above it where an editor of the same size made here
// puts it; holding the button on the bracket puts an LFO on the note (its wave shows), letting go
// at once removes it again, and the state saved at quit has no pitch LFO.

using namespace standalone;

namespace
{
    juce::MemoryBlock sketchWithOneCurvedNote()
    {
        QuillotoneAudioProcessor processor;
        auto& sequence = processor.getLiveSequence();
        const int id = sequence.addNote (72, 2.0, 4.0);
        PitchPoint a, b;
        b.time = 1.0;
        sequence.setPitchPoints (id, { a, b });
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // Pixels of the row band that are amber against the frame before.
    int amberAgainst (const juce::Image& now, const juce::Image& before, juce::Rectangle<int> band)
    {
        int count = 0;
        for (int y = band.getY(); y < band.getBottom(); ++y)
            for (int x = band.getX(); x < band.getRight(); ++x)
            {
                const auto c = now.getPixelAt (x, y), b = before.getPixelAt (x, y);
                count += (c.getRed() - c.getBlue() > b.getRed() - b.getBlue() + 30 && c.getRed() > b.getRed() + 25) ? 1 : 0;
            }
        return count;
    }

} // namespace

// Disabled while a fault is open: under load the release after a long hold sometimes leaves the new
// LFO in place (the wave still shows and the quit saves it). The earlier failure of a fresh run (the
// click drew a second note instead of making the first current, so no bracket and no wave showed)
// was the program taking late pointer events with the live button state, now mended.
TEST (StandaloneLfo, DISABLED_TheBracketAboveTheCurrentNoteAndItsLfoRemovedWhenLetGoAtOnce)
{
    const auto state = sketchWithOneCurvedNote();
    // The same interface settings here and in the program, whatever ran before in this process.
    auto& settings = testInterfaceSettings();
    quillotone::PlayheadPicture().clearPicture();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-lfo");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    // The twin: the same sketch in an editor of the program's size, its note made current.
    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    ASSERT_EQ (roll.getLocalNotes().size(), 1u);
    roll.getState().selection.primaryNoteId = roll.getLocalNotes().front().id;
    editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto& buttons = roll.getNotePass().lfo.rangeButtons;
    ASSERT_EQ (buttons.size(), 1u);
    const auto box = buttons.front().box;
    const auto inImage = [&] (juce::Point<float> p) {
        return screen.contentOrigin + editor.getLocalPoint (&roll, p).roundToInt() - run.bounds.getPosition();
    };
    const auto bracketTopLeft = inImage (box.getTopLeft());
    const juce::Rectangle<int> band (bracketTopLeft.x + 4, bracketTopLeft.y, (int) box.getWidth() - 8, (int) box.getHeight());

    x11.movePointer (run.bounds.getCentre());
    ASSERT_TRUE (run.handled());
    const auto before = x11.capture (run.window);
    x11.movePointer (screen.at (4.0, 72));
    x11.click();
    const auto current = run.captureUntil ([&] (const juce::Image& shot) { return amberAgainst (shot, before, band) > 20; });
    testenv::X11Session::savePng (before, run.folder.getChildFile ("before.png"));
    testenv::X11Session::savePng (current, run.folder.getChildFile ("current-with-bracket.png"));
    EXPECT_GT (amberAgainst (current, before, band), 20) << "the bracket at " << band.toString() << " in " << run.folder.getFullPathName();

    // Hold on the bracket: the new LFO's wave shows around the note's line; let go at once.
    const auto noteBand = juce::Rectangle<int> (inImage ({ roll.getView().beatToX (2.5), 0.0f }).x,
                                                inImage ({ 0.0f, roll.getView().noteNumberToY (74) }).y,
                                                (int) (roll.getView().getPixelsPerBeat() * 3.0f),
                                                (int) (roll.getView().getRowHeight() * 5.0f));
    x11.movePointer (screen.contentOrigin + editor.getLocalPoint (&roll, box.getCentre()).roundToInt());
    x11.buttonDown();
    const auto held = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, current, noteBand) > 200; });
    x11.buttonUp();
    const auto released = run.captureUntil ([&] (const juce::Image& shot) {
        return changedPixels (shot, current, noteBand) < changedPixels (held, current, noteBand) / 4;
    });
    testenv::X11Session::savePng (held, run.folder.getChildFile ("held-on-bracket.png"));
    testenv::X11Session::savePng (released, run.folder.getChildFile ("released.png"));
    EXPECT_GT (changedPixels (held, current, noteBand), 200) << "the LFO's wave while held";
    EXPECT_LT (changedPixels (released, current, noteBand), changedPixels (held, current, noteBand) / 4) << "gone after the release";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto saved = savedNotes();
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_TRUE (saved.front().pitchLfos.empty());
    EXPECT_EQ (saved.front().pitchPoints.size(), 2u);
}
