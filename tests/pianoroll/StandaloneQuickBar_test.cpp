#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "pianoroll/paint/ModePills.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <csignal>

// The mode pills and the quick-action bar in the built program: a click on the Points pill hides
// the bent note's pitch-point markers and saves "showPitchPoints" off; a click on the note and one
// on the flip button's main part reverse the note in time, which the sketch saved at quit shows.
// Where things are on the screen comes from an editor of the same size here.

using namespace standalone;

namespace
{
    // Pixels that differ between two shots inside an area.
    int changedIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int n = 0;
        area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }
} // namespace

TEST (StandaloneQuickBar, ThePointsPillHidesTheMarkersAndTheFlipReversesTheNote)
{
    // A note on a row the first view shows, bent up early and back: reversed, the bend comes late.
    const auto sized = [] (QuillotoneAudioProcessor& p) {
        p.getSketchSettings().editorW = 1200;
        p.getSketchSettings().editorH = 760;
    };
    int row = 60;
    {
        juce::MemoryBlock blank;
        QuillotoneAudioProcessor p;
        sized (p);
        p.getStateInformation (blank);
        Mirror empty (blank);
        const auto& view = empty.editor->getPianoRoll().getView();
        const auto area = view.getNoteArea();
        row = view.yToNoteNumber (area[1] + area[3] * 0.55f);
    }
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor p;
        sized (p);
        NoteData n;
        n.noteNumber = row;
        n.startBeat = 1.0;
        n.lengthBeats = 4.0;
        n.pitchPoints = {{0.0, 0.0}, {0.25, 2.0}, {1.0, 0.0}};
        p.getLiveSequence().insertNote (n);
        p.getStateInformation (state);
    }
    auto& settings = testInterfaceSettings();
    settings.showPitchPoints = true;
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));

    Mirror twin (state);
    auto& editor = *twin.editor;
    auto& roll = editor.getPianoRoll();
    for (int i = 0; i < 4; ++i)
    {
        editor.runLoopTickForTests();
        editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }
    const auto twinPicture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto inEditor = [&roll] (juce::Rectangle<float> r) { return r.translated ((float) roll.getX(), (float) roll.getY()); };
    const auto pointsPill = inEditor (roll.getPanels().modePills[(size_t) quillotone::modepills::points]);
    const auto flipMain = inEditor (roll.getPanels().quickBar.flipMain);
    ASSERT_FALSE (pointsPill.isEmpty());
    ASSERT_FALSE (flipMain.isEmpty());
    const auto& view = roll.getView();
    // The marker of the bent point, and the note's body near its start where it is still on its row.
    const auto marker = juce::Point<float> (view.beatToX (2.0), view.pitchToY (row + 2.0) + view.getRowHeight() * 0.5f) + roll.getPosition().toFloat();
    const auto body = juce::Point<float> (view.beatToX (1.1), view.noteNumberToY (row) + view.getRowHeight() * 0.5f) + roll.getPosition().toFloat();

    RunningProgram run ("standalone-quickbar");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const auto first = run.captureUntil ([] (const juce::Image& image) { return image.isValid(); });
    const auto origin = locateTwin (first, twinPicture);
    ASSERT_GE (origin.x, 0) << "the twin fits in the window";
    const auto toScreen = [&] (juce::Point<float> p) { return run.bounds.getPosition() + origin + p.roundToInt(); };
    const auto markerArea = juce::Rectangle<int> (-8, -8, 16, 16) + (origin + marker.roundToInt());

    // Points OFF: the marker goes from the picture, and the setting is saved off.
    ASSERT_TRUE (run.clickAt (toScreen (pointsPill.getCentre())));
    const auto hidden = run.captureUntil ([&] (const juce::Image& image) { return changedIn (first, image, markerArea) > 10; });
    testenv::X11Session::savePng (first, run.folder.getChildFile ("points-on.png"));
    testenv::X11Session::savePng (hidden, run.folder.getChildFile ("points-off.png"));
    EXPECT_GT (changedIn (first, hidden, markerArea), 10) << "the marker is gone";
    const auto settingsJson = AppSettings::getSettingsFile();
    testenv::waitFor ([&] { return settingsJson.loadFileAsString().contains ("\"showPitchPoints\": false"); }, [] { pump (20); });
    EXPECT_TRUE (settingsJson.loadFileAsString().contains ("\"showPitchPoints\": false"));

    // Select the note, then the flip's main part (its first kind reverses in time).
    // The flip's rectangle is the one the roll recorded when it last painted, so the flip is
    // clicked only once the selected note has been painted.
    const auto noteArea = (inEditor ([&] { const auto a = view.getNoteArea(); return juce::Rectangle<float> (a[0], a[1], a[2], a[3]); }())
                               .getSmallestIntegerContainer()) + origin;
    RunningProgram::waitPastDoubleClickTime();
    const auto unselected = run.x11.capture (run.window);
    ASSERT_TRUE (run.clickAt (toScreen (body)));
    const auto beforeFlip = run.captureUntil ([&] (const juce::Image& image) { return changedIn (unselected, image, noteArea) > 40; });
    ASSERT_GT (changedIn (unselected, beforeFlip, noteArea), 40) << "the note shows as selected";
    RunningProgram::waitPastDoubleClickTime();
    ASSERT_TRUE (run.clickAt (toScreen (flipMain.getCentre())));
    const auto flipped = run.captureUntil ([&] (const juce::Image& image) { return changedIn (beforeFlip, image, noteArea) > 40; });
    testenv::X11Session::savePng (flipped, run.folder.getChildFile ("flipped.png"));

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 1u);
    ASSERT_EQ (notes[0].pitchPoints.size(), 3u);
    EXPECT_NEAR (notes[0].pitchPoints[1].time, 0.75, 1e-6) << "the bend now comes late";
    EXPECT_NEAR (notes[0].pitchPoints[1].value, 2.0, 1e-6);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 1.0);

    settings.showPitchPoints = true;
    settings.save();
}
