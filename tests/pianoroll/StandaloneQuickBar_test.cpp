#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "pianoroll/core/QuickBarState.h"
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

    void sized (QuillotoneAudioProcessor& p)
    {
        p.getSketchSettings().editorW = 1200;
        p.getSketchSettings().editorH = 760;
    }

    // A row a little below the middle of the first view.
    int rowOnFirstView()
    {
        juce::MemoryBlock blank;
        QuillotoneAudioProcessor p;
        sized (p);
        p.getStateInformation (blank);
        Mirror empty (blank);
        const auto& view = empty.editor->getPianoRoll().getView();
        const auto area = view.getNoteArea();
        return view.yToNoteNumber (area[1] + area[3] * 0.55f);
    }

    // The twin's picture once its loop has placed everything, as the program's first frames do.
    juce::Image settledPicture (QuillotoneAudioProcessorEditor& editor)
    {
        for (int i = 0; i < 4; ++i)
        {
            editor.runLoopTickForTests();
            editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        }
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }

    // An editor here on the program's sketch, settled as the program's first frames: where the
    // roll's parts are in the program's window.
    struct Twin
    {
        explicit Twin (const juce::MemoryBlock& state)
            : mirror (state), editor (*mirror.editor), roll (editor.getPianoRoll()), picture (settledPicture (editor))
        {
        }
        Mirror mirror;
        QuillotoneAudioProcessorEditor& editor;
        PianoRollEditor& roll;
        juce::Image picture;
        // A rectangle of the roll in the editor.
        juce::Rectangle<float> inEditor (juce::Rectangle<float> r) const { return r.translated ((float) roll.getX(), (float) roll.getY()); }
        // The middle of a row at a beat, in the editor.
        juce::Point<float> onRow (double beat, double pitch) const
        {
            const auto& view = roll.getView();
            return juce::Point<float> (view.beatToX (beat), view.pitchToY (pitch) + view.getRowHeight() * 0.5f) + roll.getPosition().toFloat();
        }
    };

    // The program's first picture and where the twin's picture lies in it (negative when nowhere).
    std::pair<juce::Image, juce::Point<int>> locateIn (RunningProgram& run, const Twin& twin)
    {
        auto shot = run.captureUntil ([] (const juce::Image& image) { return image.isValid(); });
        const auto origin = locateTwin (shot, twin.picture);
        return { shot, origin };
    }
} // namespace

TEST (StandaloneQuickBar, ThePointsPillHidesTheMarkersAndTheFlipReversesTheNote)
{
    // A note on a row the first view shows, bent up early and back: reversed, the bend comes late.
    const int row = rowOnFirstView();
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

    Twin twin (state);
    auto& roll = twin.roll;
    const auto inEditor = [&twin] (juce::Rectangle<float> r) { return twin.inEditor (r); };
    const auto pointsPill = twin.inEditor (roll.getPanels().modePills[(size_t) quillotone::modepills::points]);
    const auto flipMain = twin.inEditor (roll.getPanels().quickBar.flipMain);
    ASSERT_FALSE (pointsPill.isEmpty());
    ASSERT_FALSE (flipMain.isEmpty());
    const auto& view = roll.getView();
    // The marker of the bent point, and the note's body near its start where it is still on its row.
    const auto marker = twin.onRow (2.0, row + 2.0);
    const auto body = twin.onRow (1.1, row);

    RunningProgram run ("standalone-quickbar");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const auto [first, origin] = locateIn (run, twin);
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

// The Join button of the bar in the built program: with one note only the toast that says how,
// with both notes selected (Ctrl+A) the two become one note, which the sketch saved at quit shows.
TEST (StandaloneQuickBar, JoinWithOneNoteSaysHowAndWithTwoJoinsThem)
{
    const int row = rowOnFirstView();
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor p;
        sized (p);
        p.getLiveSequence().addNote (row, 1.0, 1.0);
        p.getLiveSequence().addNote (row + 3, 2.5, 1.5);
        p.getStateInformation (state);
    }
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));

    Twin twin (state);
    auto& roll = twin.roll;
    const auto join = twin.inEditor (roll.getPanels().quickBar.actions[(size_t) quillotone::QuickBarState::join]);
    ASSERT_FALSE (join.isEmpty());
    const auto first = twin.onRow (1.4, row);
    const auto rollArea = roll.getBounds();
    // Between the two notes on the first one's row, where only the joined note has a body.
    const auto gap = juce::Rectangle<float>::leftTopRightBottom (twin.onRow (2.1, row).x, twin.onRow (2.1, row).y - 3.0f,
                                                                 twin.onRow (2.3, row).x, twin.onRow (2.3, row).y + 3.0f).toNearestInt();

    RunningProgram run ("standalone-quickbar-join");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const auto origin = locateIn (run, twin).second;
    ASSERT_GE (origin.x, 0) << "the twin fits in the window";
    const auto toScreen = [&] (juce::Point<float> p) { return run.bounds.getPosition() + origin + p.roundToInt(); };
    const auto inShot = rollArea + origin;

    // The first note current, then Join: the toast, and the notes stay.
    ASSERT_TRUE (run.clickAt (toScreen (first)));
    RunningProgram::waitPastDoubleClickTime();
    const auto oneSelected = run.x11.capture (run.window);
    ASSERT_TRUE (run.clickAt (toScreen (join.getCentre())));
    const auto toast = run.captureUntil ([&] (const juce::Image& image) { return changedIn (oneSelected, image, inShot) > 300; });
    testenv::X11Session::savePng (oneSelected, run.folder.getChildFile ("join-one-selected.png"));
    testenv::X11Session::savePng (toast, run.folder.getChildFile ("join-toast.png"));
    EXPECT_GT (changedIn (oneSelected, toast, inShot), 300) << "the toast is shown; " << run.folder.getFullPathName();

    // Both selected with Ctrl+A over the roll, then Join.
    RunningProgram::waitPastDoubleClickTime();
    ASSERT_TRUE (run.moveTo (toScreen (first)));
    run.x11.typeKey ("a", true);
    ASSERT_TRUE (run.handled());
    const auto bothSelected = run.captureUntil ([&] (const juce::Image& image) { return changedIn (toast, image, inShot) > 50; });
    ASSERT_TRUE (run.clickAt (toScreen (join.getCentre())));
    const auto joined = run.captureUntil ([&] (const juce::Image& image) { return changedIn (bothSelected, image, gap + origin) > 20; });
    testenv::X11Session::savePng (bothSelected, run.folder.getChildFile ("join-both-selected.png"));
    testenv::X11Session::savePng (joined, run.folder.getChildFile ("joined.png"));
    EXPECT_GT (changedIn (bothSelected, joined, gap + origin), 20) << "the joined note spans the gap";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 1u) << run.folder.getFullPathName();
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 1.0);
    EXPECT_DOUBLE_EQ (notes[0].lengthBeats, 3.0) << "from the first start to the second end";
    EXPECT_EQ (notes[0].noteNumber, row);
    ASSERT_FALSE (notes[0].pitchPoints.empty());
    EXPECT_NEAR (notes[0].pitchPoints.back().value, 3.0, 1e-6) << "it glides up to the second note";
}
