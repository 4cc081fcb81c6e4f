#include "StandaloneRig.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/expression/ExpressionPanel.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/menus/PitchPointMenu.h"
#include "pianoroll/paint/PlayheadSkin.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program opens a sketch with one note carrying two pitch points. A click on the note
// makes it current and the amber bracket shows above it where an editor of the same size made here
// puts it; holding the button on the bracket puts an LFO on the note (its wave shows), letting go
// at once removes it again, and the state saved at quit has no pitch LFO.
//
// And the LFO Generator opened on a note's pitch points from the point menu's "Add LFO...": a
// shape chosen in it, then Apply leaves one LFO of that shape on the note in the state saved at
// quit, its points as they were; Cancel leaves the note as it was. And on a CC lane: its tab
// shows the lane, a right click on a segment and "Add LFO..." open the dialog there, and Apply
// leaves one LFO record with a curve on the lane in the saved state, its points as they were.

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

// A click makes the note current and shows its bracket; a press on the bracket shows a new LFO's
// wave while held, and a release without a pull takes it away again, so the quit saves none.
TEST (StandaloneLfo, TheBracketAboveTheCurrentNoteAndItsLfoRemovedWhenLetGoAtOnce)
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

    // Rest on the bracket, as a hand does, then hold: the new LFO's wave (two semitones deep)
    // swings below the note's line; let go at once. The band lies under the note, away from the
    // bracket and its label, whose hover look must not pass for the wave.
    const auto& view = roll.getView();
    const int lineTop = inImage ({ 0.0f, view.noteNumberToY (71) }).y + 2;
    const auto noteBand = juce::Rectangle<int> (inImage ({ view.beatToX (2.5), 0.0f }).x, lineTop,
                                                (int) (view.getPixelsPerBeat() * 3.0f),
                                                inImage ({ 0.0f, view.noteNumberToY (69) }).y - lineTop);
    ASSERT_TRUE (run.moveTo (screen.contentOrigin + editor.getLocalPoint (&roll, box.getCentre()).roundToInt()));
    x11.buttonDown();
    ASSERT_TRUE (run.handled()) << "the press on the bracket";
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

namespace
{
    juce::MemoryBlock sketchWithThreePoints()
    {
        QuillotoneAudioProcessor processor;
        auto& sequence = processor.getLiveSequence();
        const int id = sequence.addNote (66, 2.0, 2.0);
        PitchPoint a, b, c;
        b.time = 0.5;
        b.value = 1.0;
        c.time = 1.0;
        sequence.setPitchPoints (id, { a, b, c });
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // Keys reach the menu (or roll) that has the focus; the program handles each before the next.
    void typeKeys (RunningProgram& run, const char* sym, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            run.x11.typeKey (sym);
            run.handled();
        }
    }
    // The settings a right click on a pitch point needs to open its menu, saved for the program and
    // put back when the test ends.
    struct PointMenuSettings
    {
        int pointsMode = 0;
        bool saved = false;
        PointMenuSettings()
        {
            auto& settings = testInterfaceSettings();
            pointsMode = settings.rightClickPointsMode;
            settings.rightClickMode = 0;
            settings.rightClickPointsMode = 0; // a right click on a point opens its menu
            saved = settings.save();
        }
        ~PointMenuSettings()
        {
            AppSettings::instance().rightClickPointsMode = pointsMode;
            AppSettings::instance().save();
        }
    };

    // What the twin says of the point menu's "Add LFO..." on the middle point of the one note with
    // points 1 and 2 selected (its stop among the menu's keyboard stops), and of the dialog it opens:
    // where it lies on screen and in a window shot, and where its controls are. Empty on failure.
    struct PointMenuLfo
    {
        int downs = 0;
        NoteData original;
        juce::Rectangle<int> dialogOnScreen, dialogInShot;
        juce::Point<int> shapeAt, applyAt, cancelAt;
    };
    std::optional<PointMenuLfo> measurePointMenuLfo (QuillotoneAudioProcessorEditor& editor, const ScreenMap& screen,
                                                     juce::Rectangle<int> window, int chosenShape)
    {
        auto& roll = editor.getPianoRoll();
        if (roll.getLocalNotes().size() != 1u)
            return std::nullopt;
        PointMenuLfo m;
        m.original = roll.getLocalNotes().front();
        const int id = m.original.id;
        roll.getState().selection.primaryNoteId = id;
        auto target = quillotone::menus::menuTargetOf (roll);
        target.mouse.selectedPoints = { { id, 1 }, { id, 2 } }; // as the segment's click leaves them
        target.mouse.selectedSegments = { { id, 1 } };
        int stop = 0;
        for (const auto& e : quillotone::menus::buildPitchPointMenu (target, id, 1).entries)
        {
            if (e.separator || e.header || !e.enabled)
                continue;
            ++stop;
            if (e.text == "Add LFO...")
            {
                m.downs = stop;
                break;
            }
        }
        roll.openLfoOnPointRange (id, 1, 2);
        auto* d = roll.getLfoDialog();
        if (m.downs == 0 || d == nullptr)
            return std::nullopt;
        const auto toScreen = [&] (juce::Component& c, juce::Point<int> p) { return screen.contentOrigin + editor.getLocalPoint (&c, p); };
        const auto centreOf = [&] (juce::Component& c) { return toScreen (c, c.getLocalBounds().getCentre()); };
        m.dialogOnScreen = { toScreen (roll, d->getPosition()), toScreen (roll, d->getBounds().getBottomRight()) };
        m.dialogInShot = m.dialogOnScreen - window.getPosition();
        const juce::Rectangle<int> rollOnScreen (toScreen (roll, {}), toScreen (roll, roll.getLocalBounds().getBottomRight()));
        EXPECT_TRUE (rollOnScreen.contains (m.dialogOnScreen)) << "the dialog lies in the roll";
        m.shapeAt = centreOf (d->shapeButtons[(size_t) chosenShape]);
        m.applyAt = centreOf (d->applyButton);
        m.cancelAt = centreOf (d->cancelButton);
        d->onCancel();
        return m;
    }

    // On screen: the note made current with a click on its body, a click on the curve's second
    // segment selecting its two end points, then the right click on the middle point and
    // "Add LFO..." from its menu by the keyboard. The shot before, invalid when the dialog did not show.
    juce::Image openLfoFromPointMenu (RunningProgram& run, const ScreenMap& screen, const PointMenuLfo& m)
    {
        auto& x11 = run.x11;
        if (!run.moveTo (run.bounds.getCentre()))
            return {};
        const auto before = x11.capture (run.window);
        if (!run.clickAt (screen.at (2.2, 66)))
            return {};
        RunningProgram::waitPastDoubleClickTime();
        if (!run.clickAt (screen.atPitch (3.5, 66.5)))
            return {};
        RunningProgram::waitPastDoubleClickTime();
        const auto known = run.windowsNow();
        if (!run.moveTo (screen.atPitch (3.0, 67.0)))
            return {};
        x11.click (3);
        if (run.waitForNewMenu (known) == 0ul)
        {
            ADD_FAILURE() << "the point's menu opened; " << run.folder.getFullPathName();
            return {};
        }
        typeKeys (run, "Down", m.downs);
        typeKeys (run, "Return");
        const int area = m.dialogInShot.getWidth() * m.dialogInShot.getHeight();
        const auto shown = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, before, m.dialogInShot) > area / 3; });
        testenv::X11Session::savePng (before, run.folder.getChildFile ("before.png"));
        testenv::X11Session::savePng (shown, run.folder.getChildFile ("lfo-dialog.png"));
        if (changedPixels (shown, before, m.dialogInShot) <= area / 3)
        {
            ADD_FAILURE() << "the dialog at " << m.dialogOnScreen.toString() << " in " << run.folder.getFullPathName();
            return {};
        }
        return before;
    }

    // The dialog gone from the shot again, then what the test does next, then the quit; true when
    // the program saved and ended well.
    bool closeAndQuit (RunningProgram& run, const juce::Image& before, const PointMenuLfo& m, const std::function<void()>& then = {})
    {
        const int area = m.dialogInShot.getWidth() * m.dialogInShot.getHeight();
        const auto closed = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, before, m.dialogInShot) < area / 10; });
        testenv::X11Session::savePng (closed, run.folder.getChildFile ("closed.png"));
        if (then)
            then();
        EXPECT_TRUE (run.handled()) << "the program handled the input before the quit";
        run.program->signal (SIGTERM);
        const int code = run.program->waitForExit (testenv::waitCeilingMs);
        EXPECT_EQ (code, 0) << run.log.loadFileAsString();
        return code == 0;
    }
} // namespace

TEST (StandaloneLfo, AddLfoFromThePointMenuThenApplyOrCancel)
{
    const auto state = sketchWithThreePoints();
    const PointMenuSettings menuSettings;
    ASSERT_TRUE (menuSettings.saved);
    constexpr int chosenShape = 2;

    for (const bool apply : { true, false })
    {
        SCOPED_TRACE (apply ? "Apply" : "Cancel");
        ASSERT_TRUE (writeStartState (state));
        RunningProgram run (apply ? "standalone-lfo-apply" : "standalone-lfo-cancel");
        ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

        // The twin: where "Add LFO..." stands among the keyboard's stops of the point's menu, and
        // the dialog with its controls where the program puts it.
        Mirror twin (state);
        auto& editor = *twin.editor;
        settle (editor);
        const ScreenMap screen (editor, run.bounds);
        const auto m = measurePointMenuLfo (editor, screen, run.bounds, chosenShape);
        ASSERT_TRUE (m.has_value()) << "the menu has an Add LFO... item and the dialog opens";
        const auto& original = m->original;

        const auto before = openLfoFromPointMenu (run, screen, *m);
        ASSERT_TRUE (before.isValid());
        ASSERT_TRUE (run.clickAt (m->shapeAt));
        ASSERT_TRUE (run.clickAt (apply ? m->applyAt : m->cancelAt));
        ASSERT_TRUE (closeAndQuit (run, before, *m));

        const auto saved = savedNotes();
        ASSERT_EQ (saved.size(), 1u);
        const auto& note = saved.front();
        EXPECT_EQ (note.pitchPoints, original.pitchPoints) << "the points as they were; " << run.folder.getFullPathName();
        if (!apply)
        {
            EXPECT_TRUE (note.pitchLfos.empty());
            continue;
        }
        ASSERT_EQ (note.pitchLfos.size(), 1u) << run.folder.getFullPathName();
        const auto& lfo = note.pitchLfos.front();
        EXPECT_FALSE (lfo.generatedPoints.empty());
        EXPECT_NEAR (lfo.startTime, 0.5, 1e-9);
        EXPECT_NEAR (lfo.endTime, 1.0, 1e-9);
        const auto shape = quillotone::LFODialog::builtInShape (chosenShape);
        ASSERT_EQ (lfo.shapePoints.size(), shape.size()) << "the shape chosen in the dialog";
        for (size_t i = 0; i < shape.size(); ++i)
        {
            EXPECT_NEAR (lfo.shapePoints[i].time, shape[i].time, 1e-6) << i;
            EXPECT_NEAR (lfo.shapePoints[i].value, shape[i].value, 1e-6) << i;
        }
    }
}

// With the dialog open on the point range, an Alt click on the curve inside the range places a
// point of the base curve the wave rides on (snapped to a whole semitone). Apply keeps it in the note
// with the LFO over the grown range; Apply then Ctrl+Z takes the LFO off in one step and leaves the
// base as it was edited.
TEST (StandaloneLfo, AnAltClickUnderTheOpenDialogPlacesABasePointThatApplyKeeps)
{
    const auto state = sketchWithThreePoints();
    const PointMenuSettings menuSettings;
    ASSERT_TRUE (menuSettings.saved);

    for (const bool undo : { false, true })
    {
        SCOPED_TRACE (undo ? "Apply, Ctrl+Z" : "Apply");
        ASSERT_TRUE (writeStartState (state));
        RunningProgram run (undo ? "standalone-lfo-base-undo" : "standalone-lfo-base");
        ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
        Mirror twin (state);
        auto& editor = *twin.editor;
        settle (editor);
        const ScreenMap screen (editor, run.bounds);
        const auto m = measurePointMenuLfo (editor, screen, run.bounds, 0);
        ASSERT_TRUE (m.has_value());
        const auto before = openLfoFromPointMenu (run, screen, *m);
        ASSERT_TRUE (before.isValid());

        // Beat 3.5 is t = 0.75, where the range's base runs at +0.5 st; the pointer at +0.8 st.
        auto& x11 = run.x11;
        ASSERT_TRUE (run.moveTo (screen.atPitch (3.5, 66.8)));
        x11.modifierKeys (true, false, false, true);
        x11.click();
        x11.modifierKeys (false, false, false, true);
        ASSERT_TRUE (run.handled());
        testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("base-point.png"));
        ASSERT_TRUE (run.clickAt (m->applyAt));
        ASSERT_TRUE (closeAndQuit (run, before, *m, [&] {
            if (!undo)
                return;
            EXPECT_TRUE (run.moveTo (screen.at (6.0, 72)));
            x11.typeKey ("z", true);
            EXPECT_TRUE (run.handled());
        }));

        const auto saved = savedNotes();
        ASSERT_EQ (saved.size(), 1u);
        const auto& note = saved.front();
        ASSERT_EQ (note.pitchPoints.size(), 4u) << "the placed base point is in the note; " << run.folder.getFullPathName();
        const auto& placed = note.pitchPoints[2];
        EXPECT_GT (placed.time, 0.5);
        EXPECT_LT (placed.time, 1.0);
        EXPECT_NEAR (placed.value, 1.0, 1e-9) << "snapped to a whole semitone";
        if (undo)
        {
            EXPECT_TRUE (note.pitchLfos.empty()) << "one undo step takes the applied LFO off";
            continue;
        }
        ASSERT_EQ (note.pitchLfos.size(), 1u);
        EXPECT_EQ (note.pitchLfos.front().startAnchor, 1);
        EXPECT_EQ (note.pitchLfos.front().endAnchor, 3) << "the range grew by the placed point";
        EXPECT_NEAR (note.pitchLfos.front().endTime, 1.0, 1e-9);
    }
}

TEST (StandaloneLfo, AddLfoOnACcLaneSegmentThenApply)
{
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor processor;
        auto& sequence = processor.getLiveSequence();
        const int lane = sequence.addCCLane (74, "", 0);
        PitchPoint a, b, c;
        a.time = 1.0;
        a.value = 0.3;
        b.time = 3.0;
        b.value = 0.7;
        c.time = 5.0;
        c.value = 0.3;
        sequence.setCCLanePoints (lane, { a, b, c });
        processor.getSketchSettings().exprPanelOpen = true;
        processor.getStateInformation (state);
    }
    auto& settings = testInterfaceSettings();
    quillotone::PlayheadPicture().clearPicture();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-lfo-cc-lane");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    auto& panel = roll.getNotePass().expression;
    ASSERT_TRUE (roll.getExprPanelOpen());
    ASSERT_EQ (panel.ccTabRects.size(), 1u);
    const int laneId = panel.ccTabLaneIds.front();
    const auto original = roll.getSequence().findCCLane (laneId)->points;
    const auto twinPicture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    const auto start = run.captureUntil ([] (const juce::Image& image) { return image.isValid(); });
    const auto origin = locateTwin (start, twinPicture);
    ASSERT_GE (origin.x, 0) << "the twin fits in the window";
    const auto inWindow = [&] (juce::Component& c, juce::Point<float> p) { return origin + editor.getLocalPoint (&c, p).roundToInt(); };
    const auto onScreen = [&] (juce::Component& c, juce::Point<float> p) { return run.bounds.getPosition() + inWindow (c, p); };
    const auto tab = panel.ccTabRects.front();

    // The twin shows the lane too: the segment's middle, and the dialog where the program puts it.
    panel.lane = quillotone::expression::automation;
    panel.ccLaneId = laneId;
    editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto laneRect = panel.laneRect;
    ASSERT_FALSE (laneRect.isEmpty());
    const double beat = 2.0;
    const auto segment = onScreen (roll, { roll.getView().beatToX (beat),
                                          quillotone::expressionValueToY (roll.getSequence().findCCLane (laneId)->valueAt (beat), laneRect) });
    roll.openLfoOnCcLane (laneId, 0, 1);
    auto* d = roll.getLfoDialog();
    ASSERT_NE (d, nullptr);
    const juce::Rectangle<int> dialogInShot (inWindow (roll, d->getPosition().toFloat()), inWindow (roll, d->getBounds().getBottomRight().toFloat()));
    const auto applyAt = onScreen (d->applyButton, d->applyButton.getLocalBounds().getCentre().toFloat());
    d->onCancel();

    ASSERT_TRUE (run.clickAt (onScreen (roll, tab.getCentre()))) << "the tab click";
    RunningProgram::waitPastDoubleClickTime();
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    const auto shown = x11.capture (run.window);
    const auto known = run.windowsNow();
    ASSERT_TRUE (run.moveTo (segment));
    x11.click (3);
    ASSERT_NE (run.waitForNewMenu (known), 0ul) << "the segment's menu opened; " << run.folder.getFullPathName();
    typeKeys (run, "Down");
    typeKeys (run, "Return");
    const int area = dialogInShot.getWidth() * dialogInShot.getHeight();
    const auto open = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, shown, dialogInShot) > area / 3; });
    testenv::X11Session::savePng (shown, run.folder.getChildFile ("lane-shown.png"));
    testenv::X11Session::savePng (open, run.folder.getChildFile ("lfo-dialog.png"));
    ASSERT_GT (changedPixels (open, shown, dialogInShot), area / 3) << "the dialog at " << dialogInShot.toString() << " in " << run.folder.getFullPathName();

    ASSERT_TRUE (run.clickAt (applyAt));
    const auto applied = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, shown, dialogInShot) < area / 4; });
    testenv::X11Session::savePng (applied, run.folder.getChildFile ("applied.png"));
    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();

    std::vector<CCAutomationLane> lanes;
    readSavedState ([&] (QuillotoneAudioProcessor& p) {
        for (const auto& l : p.getLiveSequence().getCCLanes())
            lanes.push_back (l);
    });
    ASSERT_EQ (lanes.size(), 1u);
    EXPECT_EQ (lanes.front().points, original) << "the lane's points as they were";
    ASSERT_EQ (lanes.front().lfos.size(), 1u) << run.folder.getFullPathName();
    const auto& lfo = lanes.front().lfos.front();
    EXPECT_NEAR (lfo.startTime, 1.0, 1e-9);
    EXPECT_NEAR (lfo.endTime, 3.0, 1e-9);
    EXPECT_FALSE (lfo.generatedPoints.empty());
}
