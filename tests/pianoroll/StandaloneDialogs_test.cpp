#include "StandaloneRig.h"
#include "pianoroll/core/GrooveCommit.h"
#include "pianoroll/core/QuantizeCommit.h"
#include "pianoroll/dialogs/ChopDialog.h"
#include "pianoroll/menus/ChopRhythm.h"
#include "support/MidoDump.h"
#include "pianoroll/dialogs/GrooveDialog.h"
#include "pianoroll/dialogs/QuantizeDialog.h"
#include "pianoroll/dialogs/StrumDialog.h"
#include "pianoroll/dialogs/PitchSimplifyDialog.h"
#include "pianoroll/dialogs/UnisonDialog.h"
#include "pianoroll/dialogs/TuneDialog.h"
#include "pianoroll/dialogs/NoteRowSettings.h"
#include "support/ComponentPictures.h"
#include "pianoroll/core/ScaleQueries.h"
#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/dialogs/ScaleHighlightDialog.h"
#include "transforms/KeyGuess.h"
#include "transforms/TuningFiles.h"
#include "transforms/Tunings.h"
#include "transforms/QuickChop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <tuple>

// The transform dialogs in the built program: a sketch opened from the command line, the dialog
// reached by its key (Shift+Q, Shift+G, Ctrl+K, U), ended by a click on its button, and Ctrl+S; the
// saved sketch holds what the model's own function gives for the dialog's settings. Where the
// dialogs and their controls are, and the settings they open with, come from an editor of the
// program's size made here with the same sketch. Each step waits for what it changes on screen or
// in the file. The dialogs' own Return and Esc are tested on the roll: typed here, the first key
// after a dialog takes the keyboard is now and then never seen by the program (as with the ramp
// dialog's Ctrl+R), so the buttons are clicked.

using namespace standalone;
using namespace quillotone;

namespace
{
struct Sketch
{
    juce::MemoryBlock state;
    juce::File file;
    juce::Time written;
    std::vector<NoteData> notes; // as the file stores them, in start order
};

// Writes the sketch's state to its file, dated back, and keeps that time.
bool writeDatedBack (Sketch& s)
{
    const bool ok = writeSketchDatedBack (s.file, s.state);
    s.written = s.file.getLastModificationTime();
    return ok;
}

// A sketch of plain notes (number, start, length) written where the program opens it; the
// interface settings every program test starts from, and no state of an earlier program.
Sketch writeSketch (const char* name, const std::vector<std::tuple<int, double, double>>& notes,
                    const std::function<void (SketchSettings&)>& settingsOfIt = {})
{
    Sketch s;
    {
        QuillotoneAudioProcessor source;
        for (const auto& [number, start, length] : notes)
            source.getLiveSequence().addNote (number, start, length);
        if (settingsOfIt)
            settingsOfIt (source.getSketchSettings());
        source.getStateInformation (s.state);
    }
    auto& settings = testInterfaceSettings();
    EXPECT_TRUE (settings.save());
    settingsFile().deleteFile();
    const juce::File folder (juce::String (testenv::makeTempSubfolder (name).string()));
    s.file = folder.getChildFile ("sketch.qo");
    EXPECT_TRUE (writeDatedBack (s));
    s.notes = notesOfSketch (s.file);
    return s;
}

bool opened (RunningProgram& run)
{
    return run.start()
           && run.waitForLog ("opened sketch");
}

// A dialog of the twin's roll as a rectangle of the program's window picture.
juce::Rectangle<int> inShot (const ScreenMap& screen, const RunningProgram& run, juce::Component& roll, juce::Component& dialog)
{
    auto& editor = screen.editor;
    const auto topLeft = screen.contentOrigin + editor.getLocalPoint (&roll, dialog.getPosition());
    return dialog.getLocalBounds().withPosition (topLeft - run.bounds.getPosition());
}

juce::Point<int> onScreen (const ScreenMap& screen, juce::Component& c, juce::Point<int> p)
{
    return screen.contentOrigin + screen.editor.getLocalPoint (&c, p);
}

// The program's window until the dialog's area shows it (changed from `before` over a third of it),
// or until it is gone again (changed under a tenth).
bool waitShown (RunningProgram& run, const juce::Image& before, juce::Rectangle<int> area, const char* png)
{
    const int size = area.getWidth() * area.getHeight();
    juce::Image shot;
    testenv::waitFor (
        [&] {
            shot = run.x11.capture (run.window);
            return shot.isValid() && changedPixels (shot, before, area) > size / 3;
        },
        [&] { pumpWaking (run.x11, run.window, 50); });
    testenv::X11Session::savePng (shot, run.folder.getChildFile (png));
    return shot.isValid() && changedPixels (shot, before, area) > size / 3;
}

bool waitGone (RunningProgram& run, const juce::Image& before, juce::Rectangle<int> area, const char* png)
{
    testenv::X11Session::savePng (before, run.folder.getChildFile (juce::String ("before-") + png));
    const int size = area.getWidth() * area.getHeight();
    const auto shot = run.captureUntil ([&] (const juce::Image& s) { return changedPixels (s, before, area) < size / 10; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile (png));
    return changedPixels (shot, before, area) < size / 10;
}

// The pixels of `area` in `shot` that differ by more than a little in some channel from the
// picture at `other` in `reference` (the program's window against an editor painted here).
int differingPixels (const juce::Image& shot, juce::Rectangle<int> area, const juce::Image& reference, juce::Point<int> other)
{
    int count = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto a = shot.getPixelAt (area.getX() + x, area.getY() + y), b = reference.getPixelAt (other.x + x, other.y + y);
            const int d = std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                                      std::abs ((int) a.getBlue() - (int) b.getBlue()) });
            count += d > 3 ? 1 : 0;
        }
    return count;
}

// A click with the pointer seen first and the press and release handled.
void pressOn (RunningProgram& run, juce::Point<int> screen) { ASSERT_TRUE (run.clickAt (screen)); }

// Ctrl+S with the pointer over the roll, the file written anew and holding what `done` asks, then
// the program ended.
void saveAndQuit (RunningProgram& run, const Sketch& s, juce::Point<int> onRoll, const std::function<bool (const std::vector<NoteData>&)>& done)
{
    ASSERT_TRUE (run.moveTo (onRoll));
    run.x11.typeKey ("s", true);
    ASSERT_TRUE (run.handled());
    // What the last look saw, for a failure to tell a file never written from one read wrongly.
    int looks = 0, changedLooks = 0;
    std::vector<NoteData> lastRead;
    EXPECT_TRUE (testenv::waitFor ([&] {
                                       ++looks;
                                       if (s.file.getLastModificationTime() == s.written)
                                           return false;
                                       ++changedLooks;
                                       lastRead = notesOfSketch (s.file);
                                       return done (lastRead);
                                   },
                                   [&] { pumpWaking (run.x11, run.window, 50); }))
        << looks << " looks, " << changedLooks << " after the file changed; the last read " << lastRead.size() << " notes"
        << (lastRead.empty() ? juce::String() : ", the first with " + juce::String ((int) lastRead[0].pitchPoints.size()) + " pitch points")
        << "\n" << run.log.loadFileAsString() << "\n" << run.folder.getFullPathName();
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

// The settings a sketch saved into its file (the running groove among them).
SketchSettings settingsOfSketch (const juce::File& file)
{
    juce::MemoryBlock data;
    QuillotoneAudioProcessor processor;
    if (file.loadFileAsData (data))
        processor.loadSketchState (data.getData(), (int) data.getSize());
    testenv::drainPostedCalls();
    return processor.getSketchSettings();
}

void expectSameTiming (const std::vector<NoteData>& saved, const std::vector<NoteData>& expected)
{
    ASSERT_EQ (saved.size(), expected.size());
    for (size_t i = 0; i < saved.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (saved[i].startBeat, expected[i].startBeat, 1e-9);
        EXPECT_NEAR (saved[i].lengthBeats, expected[i].lengthBeats, 1e-9);
        EXPECT_EQ (saved[i].noteNumber, expected[i].noteNumber);
        EXPECT_EQ (saved[i].velocity, expected[i].velocity);
    }
}

bool sameStarts (const std::vector<NoteData>& a, const std::vector<NoteData>& b)
{
    return a.size() == b.size()
           && std::equal (a.begin(), a.end(), b.begin(), [] (const NoteData& x, const NoteData& y) { return std::abs (x.startBeat - y.startBeat) < 1e-9; });
}

std::vector<NoteData> inStartOrder (std::vector<NoteData> notes)
{
    std::stable_sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b)
    {
        const double pa = a.pitchPoints.empty() ? 0.0 : a.pitchPoints.front().value;
        const double pb = b.pitchPoints.empty() ? 0.0 : b.pitchPoints.front().value;
        return std::tie (a.startBeat, pa) < std::tie (b.startBeat, pb);
    });
    return notes;
}

const std::vector<std::tuple<int, double, double>> offGrid { { 76, 1.27, 0.4 }, { 79, 1.52, 0.4 }, { 74, 2.23, 0.4 }, { 77, 2.76, 0.4 } };
} // namespace

TEST (StandaloneDialogs, ShiftQAndApplyQuantizeTheSavedSketch)
{
    const auto s = writeSketch ("standalone-quantize-sketch", offGrid);
    ASSERT_EQ (s.notes.size(), 4u);
    RunningProgram run ("standalone-quantize", { s.file.getFullPathName() });
    ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

    // The twin: every note selected and the dialog opened as Shift+Q opens it.
    Mirror twin (s.state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    for (const auto& n : roll.getLocalNotes())
        roll.getState().selection.noteIds.insert (n.id);
    std::vector<NoteData> selected (roll.getLocalNotes().begin(), roll.getLocalNotes().end());
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('Q', juce::ModifierKeys::shiftModifier, 'Q')));
    auto* d = roll.getQuantizeDialog();
    ASSERT_NE (d, nullptr);
    const auto settings = d->settings;
    const auto area = inShot (screen, run, roll, *d);
    const auto applyAt = onScreen (screen, *d, (d->getHits().apply * d->getScale()).getCentre().roundToInt());
    const auto expected = quantizeCopies (selected, settings, roll.getTempoForTransforms()).notes;
    d->pressButton ("Cancel");
    ASSERT_FALSE (sameStarts (expected, s.notes)) << "the quantize moves notes";

    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    ASSERT_TRUE (run.waitForNoteAt (screen.at (1.4, 76)));
    {
        run.x11.typeKey ("a", true);
        ASSERT_TRUE (run.handled());
        const auto before = run.x11.capture (run.window);
        run.x11.typeKey ("q", false, true);
        ASSERT_TRUE (waitShown (run, before, area, "quantize-dialog.png")) << run.folder.getFullPathName();
        pressOn (run, applyAt);
        ASSERT_TRUE (waitGone (run, before, area, "applied.png")) << "Apply closed the dialog";
    }
    saveAndQuit (run, s, screen.at (6.0, 72), [&] (const std::vector<NoteData>& saved)
    {
        return sameStarts (saved, expected);
    });
    expectSameTiming (notesOfSketch (s.file), expected);
}

// Eight off-grid notes: Ctrl+A, Shift+Q, a click on the START GRID's "1/8", then Enter (or Esc)
// typed to the dialog and Ctrl+S. Enter saves the notes pulled toward the 1/8 grid as the
// transform gives them; Esc saves the notes as they were opened.
TEST (StandaloneDialogs, ShiftQOnTheEighthGridThenEnterOrEscape)
{
    const std::vector<std::tuple<int, double, double>> eight { { 76, 1.07, 0.3 }, { 79, 1.41, 0.3 }, { 74, 1.88, 0.3 },
                                                               { 77, 2.19, 0.3 }, { 72, 2.62, 0.3 }, { 76, 3.14, 0.3 },
                                                               { 79, 3.58, 0.3 }, { 74, 3.91, 0.3 } };
    for (const bool enter : { true, false })
    {
        SCOPED_TRACE (enter ? "Enter" : "Esc");
        const auto s = writeSketch (enter ? "standalone-quantize-eighth-enter" : "standalone-quantize-eighth-esc", eight);
        ASSERT_EQ (s.notes.size(), 8u);
        RunningProgram run (enter ? "standalone-quantize-eighth-enter-program" : "standalone-quantize-eighth-esc-program",
                            { s.file.getFullPathName() });
        ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

        // The twin: where the dialog and its "1/8" pill are, and what the click makes of the settings.
        Mirror twin (s.state);
        auto& editor = *twin.editor;
        settle (editor);
        const ScreenMap screen (editor, run.bounds);
        auto& roll = editor.getPianoRoll();
        for (const auto& n : roll.getLocalNotes())
            roll.getState().selection.noteIds.insert (n.id);
        std::vector<NoteData> selected (roll.getLocalNotes().begin(), roll.getLocalNotes().end());
        ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('Q', juce::ModifierKeys::shiftModifier, 'Q')));
        auto* d = roll.getQuantizeDialog();
        ASSERT_NE (d, nullptr);
        const auto area = inShot (screen, run, roll, *d);
        const auto eighthAt = onScreen (screen, *d, (d->getHits().startGrid[2] * d->getScale()).getCentre().roundToInt());
        auto settings = d->settings;
        settings.inferStartDivision = false;
        settings.startDivisions = 2;
        const auto quantized = quantizeCopies (selected, settings, roll.getTempoForTransforms()).notes;
        d->pressButton ("Cancel");
        ASSERT_FALSE (sameStarts (quantized, s.notes));
        for (const auto& n : quantized)
        {
            const auto& was = *std::find_if (s.notes.begin(), s.notes.end(), [&] (const NoteData& o) { return o.id == n.id; });
            const double grid = std::round (was.startBeat * 2.0) / 2.0;
            EXPECT_LT (std::abs (n.startBeat - grid), std::abs (was.startBeat - grid) * 0.21 + 1e-9) << "pulled toward 1/8";
        }

        ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
        ASSERT_TRUE (run.waitForNoteAt (screen.at (1.2, 76)));
        run.x11.typeKey ("a", true);
        ASSERT_TRUE (run.handled());
        const auto before = run.x11.capture (run.window);
        run.x11.typeKey ("q", false, true);
        ASSERT_TRUE (waitShown (run, before, area, "quantize-dialog.png")) << run.folder.getFullPathName();
        const auto shown = run.x11.capture (run.window);
        pressOn (run, eighthAt);
        const auto clicked = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, shown, area) > 50; });
        testenv::X11Session::savePng (clicked, run.folder.getChildFile ("eighth.png"));
        ASSERT_GT (changedPixels (clicked, shown, area), 50) << "the click chose 1/8";
        run.x11.typeKey (enter ? "Return" : "Escape");
        ASSERT_TRUE (run.handled());
        ASSERT_TRUE (waitGone (run, before, area, "closed.png")) << run.folder.getFullPathName();

        std::vector<NoteData> expected;
        for (const auto& n : enter ? quantized : s.notes)
            expected.push_back (n);
        expected = inStartOrder (expected);
        saveAndQuit (run, s, screen.at (6.0, 72), [&] (const std::vector<NoteData>& saved) { return sameStarts (saved, expected); });
        expectSameTiming (notesOfSketch (s.file), expected);
    }
}

// A C major triad: Ctrl+A, Ctrl+G opens the Strum dialog, a click on Apply, Ctrl+S: the saved
// starts are the chord's, 1/16 and 1/8 beat later (lowest first). Ctrl+Z and Ctrl+S again: the
// first notes.
TEST (StandaloneDialogs, CtrlGStrumsTheTriadAndCtrlZTakesItBack)
{
    const auto s = writeSketch ("standalone-strum-sketch", { { 72, 1.0, 1.0 }, { 76, 1.0, 1.0 }, { 79, 1.0, 1.0 } });
    ASSERT_EQ (s.notes.size(), 3u);
    RunningProgram run ("standalone-strum", { s.file.getFullPathName() });
    ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

    Mirror twin (s.state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    for (const auto& n : roll.getLocalNotes())
        roll.getState().selection.noteIds.insert (n.id);
    roll.openStrumDialog();
    auto* d = roll.getStrumDialog();
    ASSERT_NE (d, nullptr);
    const auto area = inShot (screen, run, roll, *d);
    const auto applyAt = onScreen (screen, *d, d->findControl ("Apply").getCentre().roundToInt());
    ASSERT_FALSE (d->findControl ("Apply").isEmpty());
    d->pressButton ("Cancel");

    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    ASSERT_TRUE (run.waitForNoteAt (screen.at (1.5, 76)));
    run.x11.typeKey ("a", true);
    ASSERT_TRUE (run.handled());
    const auto before = run.x11.capture (run.window);
    run.x11.typeKey ("g", true);
    ASSERT_TRUE (waitShown (run, before, area, "strum-dialog.png")) << run.folder.getFullPathName();
    pressOn (run, applyAt);
    ASSERT_TRUE (waitGone (run, before, area, "applied.png")) << "Apply closed the dialog";

    const auto startsOf = [] (const std::vector<NoteData>& notes)
    {
        std::map<int, double> starts;
        for (const auto& n : notes)
            starts[n.noteNumber] = n.startBeat;
        return starts;
    };
    const std::map<int, double> strummed { { 72, 1.0 }, { 76, 1.0625 }, { 79, 1.125 } }, first { { 72, 1.0 }, { 76, 1.0 }, { 79, 1.0 } };
    const auto near = [] (const std::map<int, double>& a, const std::map<int, double>& b)
    {
        if (a.size() != b.size())
            return false;
        for (const auto& [k, v] : a)
            if (b.count (k) == 0 || std::abs (b.at (k) - v) > 1e-9)
                return false;
        return true;
    };
    ASSERT_TRUE (run.moveTo (screen.at (6.0, 72)));
    run.x11.typeKey ("s", true);
    ASSERT_TRUE (run.handled());
    EXPECT_TRUE (testenv::waitFor ([&] { return s.file.getLastModificationTime() != s.written && near (startsOf (notesOfSketch (s.file)), strummed); },
                                   [&] { pumpWaking (run.x11, run.window, 50); }))
        << run.folder.getFullPathName();
    const auto strummedFile = s.file.getLastModificationTime();
    run.x11.typeKey ("z", true);
    ASSERT_TRUE (run.handled());
    run.x11.typeKey ("s", true);
    ASSERT_TRUE (run.handled());
    EXPECT_TRUE (testenv::waitFor ([&] { return s.file.getLastModificationTime() != strummedFile || near (startsOf (notesOfSketch (s.file)), first); },
                                   [&] { pumpWaking (run.x11, run.window, 50); }));
    EXPECT_TRUE (testenv::waitFor ([&] { return near (startsOf (notesOfSketch (s.file)), first); },
                                   [&] { pumpWaking (run.x11, run.window, 50); }))
        << "one undo takes the strum back";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

TEST (StandaloneDialogs, ShiftGKeepLiveSavesTheSwungNotesAndTheGrooveAndCancelLeavesThem)
{
    for (const bool keep : { true, false })
    {
        SCOPED_TRACE (keep ? "Keep live" : "Cancel");
        const auto s = writeSketch (keep ? "standalone-groove-keep" : "standalone-groove-cancel", offGrid);
        ASSERT_EQ (s.notes.size(), 4u);
        RunningProgram run (keep ? "standalone-groove-keep-program" : "standalone-groove-cancel-program", { s.file.getFullPathName() });
        ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

        // The twin: the dialog as Shift+G opens it, the same drag up its SWING knob, and where
        // "Keep live" is.
        Mirror twin (s.state);
        auto& editor = *twin.editor;
        settle (editor);
        const ScreenMap screen (editor, run.bounds);
        auto& roll = editor.getPianoRoll();
        ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('G', juce::ModifierKeys::shiftModifier, 'G')));
        auto* d = roll.getGrooveDialog();
        ASSERT_NE (d, nullptr);
        const auto area = inShot (screen, run, roll, *d);
        const auto cancelAt = onScreen (screen, *d, d->findControl ("Cancel").getCentre().roundToInt());
        const auto knob = d->findControl ("SWING");
        ASSERT_FALSE (knob.isEmpty());
        const auto swingAt = knob.getCentre().roundToInt();
        const auto swingTo = swingAt - juce::Point<int> (0, 40);
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const auto event = [&] (juce::Point<int> p)
        {
            return juce::MouseEvent (source, p.toFloat(), juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                     0.0f, 0.0f, 0.0f, 0.0f, d, d, now, swingAt.toFloat(), now, 1, false);
        };
        d->mouseDown (event (swingAt));
        d->mouseDrag (event (swingTo));
        d->mouseUp (event (swingTo));
        const auto settings = d->settings;
        ASSERT_GT (settings.swing, 0.5f) << "the drag swings the grid";
        const auto swingOnScreen = onScreen (screen, *d, swingAt);
        const auto swingToOnScreen = onScreen (screen, *d, swingTo);
        const auto keepLive = onScreen (screen, *d, d->findControl ("Keep live").getCentre().roundToInt());
        d->pressButton (keep ? "Keep live" : "Cancel");
        // With the groove kept live the grid stays swung: the twin's roll after the same button is
        // the picture the program must come to show under the dialog, over the grid rows.
        const auto twinClosed = testenv::paintInto (editor);
        const auto noteArea = roll.getView().getNoteArea();
        const auto gridTop = screen.contentOrigin + editor.getLocalPoint (&roll, juce::Point<float> (0.0f, noteArea[1]).roundToInt());
        const auto gridBottom = screen.contentOrigin
                                + editor.getLocalPoint (&roll, juce::Point<float> (0.0f, noteArea[1] + noteArea[3]).roundToInt());
        const auto gridRows = area.withTop (gridTop.y - run.bounds.getY()).withBottom (gridBottom.y - run.bounds.getY()).getIntersection (area);
        const auto inTwin = gridRows + run.bounds.getPosition() - screen.contentOrigin;
        const auto grooved = grooveNoteCopies (s.notes, settings);
        ASSERT_FALSE (sameStarts (grooved, s.notes)) << "the swing moves notes";

        ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
        ASSERT_TRUE (run.waitForNoteAt (screen.at (1.4, 76)));
        const auto before = run.x11.capture (run.window);
        run.x11.typeKey ("g", false, true);
        ASSERT_TRUE (waitShown (run, before, area, "groove-dialog.png")) << run.folder.getFullPathName();
        // The drag up the SWING knob, seen moving the knob before the next input.
        const auto shown = run.x11.capture (run.window);
        ASSERT_TRUE (run.moveTo (swingOnScreen));
        run.x11.buttonDown();
        ASSERT_TRUE (run.handled());
        ASSERT_TRUE (run.moveTo (swingToOnScreen));
        run.x11.buttonUp();
        ASSERT_TRUE (run.handled());
        const auto swung = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, shown, area) > 50; });
        ASSERT_GT (changedPixels (swung, shown, area), 50) << "the drag moved the swing";
        if (keep)
            pressOn (run, keepLive);
        else
            pressOn (run, cancelAt);
        if (keep)
        {
            // The grid rows under the closed dialog show what the twin shows there after Keep live.
            const auto closed = run.captureUntil ([&] (const juce::Image& shot) { return differingPixels (shot, gridRows, twinClosed, inTwin.getPosition()) < 50; });
            testenv::X11Session::savePng (closed, run.folder.getChildFile ("closed.png"));
            testenv::X11Session::savePng (twinClosed, run.folder.getChildFile ("twin-closed.png"));
            ASSERT_LT (differingPixels (closed, gridRows, twinClosed, inTwin.getPosition()), 50) << run.folder.getFullPathName();
        }
        else
            ASSERT_TRUE (waitGone (run, before, area, "closed.png")) << run.folder.getFullPathName();

        const auto& expected = keep ? grooved : s.notes;
        saveAndQuit (run, s, screen.at (6.0, 72), [&] (const std::vector<NoteData>& saved)
        {
            return sameStarts (saved, expected);
        });
        expectSameTiming (notesOfSketch (s.file), expected);
        const auto saved = settingsOfSketch (s.file);
        EXPECT_EQ (saved.grooveOn, keep);
        EXPECT_NEAR (saved.grooveSwing, keep ? settings.swing : 0.0, 1e-4);
    }
}

TEST (StandaloneDialogs, CtrlKSavesAChopAndKCutsTheNextNoteIntoSlices)
{
    const auto s = writeSketch ("standalone-chop-sketch", { { 76, 1.0, 2.0 }, { 76, 4.0, 2.0 } });
    ASSERT_EQ (s.notes.size(), 2u);
    RunningProgram run ("standalone-chop", { s.file.getFullPathName() });
    ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

    // The twin: the first note selected and the dialog opened as Ctrl+K opens it; its record and
    // the slices the quick repeat cuts with its settings.
    Mirror twin (s.state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    roll.getState().selection.noteIds = { s.notes[0].id };
    roll.getState().selection.primaryNoteId = s.notes[0].id;
    roll.openChopDialog();
    auto* d = roll.getChopDialog();
    ASSERT_NE (d, nullptr);
    ASSERT_EQ ((int) d->slices, 4);
    const auto area = inShot (screen, run, roll, *d);
    const auto saveAt = onScreen (screen, *d, d->findControl ("Save").getCentre().roundToInt());
    const auto record = d->makeRecord (0.0, 1.0, -1, -1);
    QuickChop quick;
    quick.slices = (int) d->slices;
    quick.gap = d->gapPercent / 100.0;
    quick.speedEnvelope = d->speed;
    quick.velocityEnvelope = d->velocity;
    quick.gapEnvelope = d->gapCurve;
    d->pressButton ("Cancel");
    const auto slices = quickChopNote (s.notes[1], quick, 0.0, 1.0);
    ASSERT_EQ (slices.size(), 4u);

    const auto first = screen.at (1.5, 76), second = screen.at (4.5, 76);
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    ASSERT_TRUE (run.waitForNoteAt (first) && run.waitForNoteAt (second));
    pressOn (run, first);
    RunningProgram::waitPastDoubleClickTime();
    const auto before = run.x11.capture (run.window);
    run.x11.typeKey ("k", true);
    ASSERT_TRUE (waitShown (run, before, area, "chop-dialog.png")) << run.folder.getFullPathName();
    pressOn (run, saveAt);
    ASSERT_TRUE (waitGone (run, before, area, "saved.png")) << "Save closed the dialog";
    pressOn (run, second);
    RunningProgram::waitPastDoubleClickTime();
    run.x11.typeKey ("k");
    ASSERT_TRUE (run.handled());

    saveAndQuit (run, s, screen.at (8.0, 72), [&] (const std::vector<NoteData>& saved) { return saved.size() == 1 + slices.size(); });
    const auto saved = notesOfSketch (s.file);
    ASSERT_EQ (saved.size(), 1 + slices.size()) << run.folder.getFullPathName();
    EXPECT_TRUE (saved[0].chopOn);
    EXPECT_EQ (saved[0].chop.sliceCount, record.sliceCount);
    EXPECT_NEAR (saved[0].chop.gap, record.gap, 1e-9);
    ASSERT_EQ (saved[0].chop.cutPositions.size(), record.cutPositions.size());
    for (size_t i = 0; i < record.cutPositions.size(); ++i)
        EXPECT_NEAR (saved[0].chop.cutPositions[i], record.cutPositions[i], 1e-9);
    expectSameTiming ({ saved.begin() + 1, saved.end() }, slices);
    for (size_t i = 1; i < saved.size(); ++i)
        EXPECT_FALSE (saved[i].chopOn) << "real slice notes";
}

// A rhythm another writer made, in the program's rhythm folder: Ctrl+K, the rhythm tab, the list
// scrolled to the user rhythm by its scroll bar, a click on its row, Save and Ctrl+S; the saved
// sketch holds the note's chop record in rhythm mode with that rhythm's hits.
TEST (StandaloneDialogs, CtrlKThenAUserRhythmsRowSavesItsHitsInTheChop)
{
    const auto folder = rhythm::rhythmsFolder();
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    juce::Array<juce::var> track;
    const std::vector<std::tuple<int, int, const char*>> events { { 60, 0, "note_on" },     { 60, 480, "note_off" },
                                                                 { 60, 960, "note_on" },   { 60, 1200, "note_off" },
                                                                 { 60, 1920, "note_on" },  { 60, 2880, "note_off" } };
    for (const auto& [key, tick, type] : events)
    {
        auto* e = new juce::DynamicObject();
        e->setProperty ("type", type);
        e->setProperty ("tick", tick);
        e->setProperty ("note", key);
        e->setProperty ("velocity", juce::String (type) == "note_on" ? 100 : 0);
        track.add (juce::var (e));
    }
    auto* layout = new juce::DynamicObject();
    layout->setProperty ("ticks_per_beat", 480);
    layout->setProperty ("tracks", juce::Array<juce::var> { juce::var (track) });
    ASSERT_TRUE (testenv::writeWithMido (folder.getChildFile ("Mido Beat.mid"), juce::var (layout)));

    const auto s = writeSketch ("standalone-chop-rhythm-sketch", { { 76, 1.0, 2.0 } });
    ASSERT_EQ (s.notes.size(), 1u);
    RunningProgram run ("standalone-chop-rhythm", { s.file.getFullPathName() });
    ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

    // The twin: the dialog as Ctrl+K opens it, switched to rhythm mode and scrolled to the end as
    // the scroll bar's clicks leave it; where the tab, the scroll bar, the row and Save are.
    Mirror twin (s.state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    roll.getState().selection.noteIds = { s.notes[0].id };
    roll.getState().selection.primaryNoteId = s.notes[0].id;
    roll.openChopDialog();
    auto* d = roll.getChopDialog();
    ASSERT_NE (d, nullptr);
    const auto area = inShot (screen, run, roll, *d);
    const auto rhythmTab = onScreen (screen, *d, d->findControl ("Rhythm").getCentre().roundToInt());
    d->mode = 1;
    d->updateModeVisibility();
    const auto rhythmArea = inShot (screen, run, roll, *d);
    auto& viewport = d->getRhythmViewport();
    const auto bar = viewport.getVerticalScrollBar().getBounds();
    ASSERT_FALSE (bar.isEmpty()) << "the list is taller than its view";
    const auto barEnd = onScreen (screen, viewport, { bar.getCentreX(), bar.getBottom() - 3 });
    viewport.setViewPosition (0, d->getRhythmList().getHeight() - viewport.getHeight());
    const int index = d->rhythmNames.indexOf ("Mido Beat");
    ASSERT_EQ (index, d->builtInRhythmCount);
    const auto rowRect = d->findControl ("Mido Beat");
    const auto row = onScreen (screen, *d, rowRect.getCentre().roundToInt());
    const auto rowBand = juce::Rectangle<int> (onScreen (screen, *d, rowRect.getTopLeft().roundToInt()) + juce::Point<int> (6, 0),
                                               onScreen (screen, *d, rowRect.getBottomLeft().roundToInt()) + juce::Point<int> (7, 0))
                         - run.bounds.getPosition();
    const auto saveAt = onScreen (screen, *d, d->findControl ("Save").getCentre().roundToInt());
    d->rhythmIndex = index;
    const auto record = d->makeRecord (0.0, 1.0, -1, -1);
    d->pressButton ("Cancel");
    ASSERT_EQ (record.sliceRanges.size(), 3u);
    EXPECT_NEAR (record.sliceRanges[1].start, 0.25, 1e-9) << "beat 2 of the rhythm's 8";

    const auto first = screen.at (1.5, 76);
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    ASSERT_TRUE (run.waitForNoteAt (first));
    pressOn (run, first);
    RunningProgram::waitPastDoubleClickTime();
    const auto before = run.x11.capture (run.window);
    run.x11.typeKey ("k", true);
    ASSERT_TRUE (waitShown (run, before, area, "chop-dialog.png")) << run.folder.getFullPathName();
    pressOn (run, rhythmTab);
    // A page a click; at the end the thumb is under the pointer and a click moves nothing.
    for (int page = 0; page < 5; ++page)
        pressOn (run, barEnd);
    pressOn (run, row);
    // The chosen row is lit in the accent: its band's left end turns green.
    const auto lit = [&] (const juce::Image& shot)
    {
        const auto c = shot.getPixelAt (rowBand.getX(), rowBand.getCentreY());
        return c.getGreen() > c.getRed() + 25 && c.getGreen() > c.getBlue() + 10;
    };
    const auto picked = run.captureUntil (lit);
    testenv::X11Session::savePng (picked, run.folder.getChildFile ("rhythm-chosen.png"));
    ASSERT_TRUE (lit (picked)) << run.folder.getFullPathName();
    pressOn (run, saveAt);
    ASSERT_TRUE (waitGone (run, before, rhythmArea, "saved.png")) << "Save closed the dialog";

    const auto holdsTheRhythm = [&] (const std::vector<NoteData>& saved)
    {
        return saved.size() == 1 && saved[0].chopOn && saved[0].chop.mode == 1 && saved[0].chop.sliceRanges.size() == record.sliceRanges.size();
    };
    saveAndQuit (run, s, screen.at (6.0, 72), holdsTheRhythm);
    const auto saved = notesOfSketch (s.file);
    ASSERT_TRUE (holdsTheRhythm (saved)) << run.folder.getFullPathName();
    for (size_t i = 0; i < record.sliceRanges.size(); ++i)
    {
        EXPECT_NEAR (saved[0].chop.sliceRanges[i].start, record.sliceRanges[i].start, 1e-9) << i;
        EXPECT_NEAR (saved[0].chop.sliceRanges[i].end, record.sliceRanges[i].end, 1e-9) << i;
    }
    EXPECT_DOUBLE_EQ (saved[0].chop.rhythmLength, 8.0);
    ASSERT_EQ (saved[0].chop.cutPositions.size(), record.cutPositions.size());
    folder.deleteRecursively();
}

TEST (StandaloneDialogs, UApplySavesTheVoicesAndCancelThenRedoLeavesTheNoteAlone)
{
    for (const bool apply : { true, false })
    {
        SCOPED_TRACE (apply ? "Apply" : "Cancel, Ctrl+Shift+Z");
        const auto s = writeSketch (apply ? "standalone-unison-apply" : "standalone-unison-cancel", { { 76, 1.0, 2.0 } });
        ASSERT_EQ (s.notes.size(), 1u);
        RunningProgram run (apply ? "standalone-unison-apply-program" : "standalone-unison-cancel-program", { s.file.getFullPathName() });
        ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

        Mirror twin (s.state);
        auto& editor = *twin.editor;
        settle (editor);
        const ScreenMap screen (editor, run.bounds);
        auto& roll = editor.getPianoRoll();
        roll.getState().selection.noteIds = { s.notes[0].id };
        roll.getState().selection.primaryNoteId = s.notes[0].id;
        roll.openUnisonDialog();
        auto* d = roll.getUnisonDialog();
        ASSERT_NE (d, nullptr);
        const auto area = inShot (screen, run, roll, *d);
        const auto applyAt = onScreen (screen, *d, d->findControl ("Apply").getCentre().roundToInt());
        const auto cancelAt = onScreen (screen, *d, d->findControl ("Cancel").getCentre().roundToInt());
        const auto voices = inStartOrder (d->buildVoices());
        d->pressButton ("Cancel");
        ASSERT_GT (voices.size(), 1u);

        const auto note = screen.at (1.5, 76);
        ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
        ASSERT_TRUE (run.waitForNoteAt (note));
        pressOn (run, note);
        RunningProgram::waitPastDoubleClickTime();
        const auto before = run.x11.capture (run.window);
        run.x11.typeKey ("u");
        ASSERT_TRUE (waitShown (run, before, area, "unison-dialog.png")) << run.folder.getFullPathName();
        pressOn (run, apply ? applyAt : cancelAt);
        ASSERT_TRUE (waitGone (run, before, area, "closed.png")) << run.folder.getFullPathName();
        if (!apply)
        {
            ASSERT_TRUE (run.moveTo (screen.at (6.0, 72)));
            run.x11.typeKey ("z", true, true);
            ASSERT_TRUE (run.handled());
        }

        const auto expected = apply ? voices : s.notes;
        saveAndQuit (run, s, screen.at (6.0, 72), [&] (const std::vector<NoteData>& saved) { return saved.size() == expected.size(); });
        const auto saved = inStartOrder (notesOfSketch (s.file));
        expectSameTiming (saved, expected);
        ASSERT_EQ (saved.size(), expected.size());
        for (size_t i = 0; i < saved.size(); ++i)
        {
            SCOPED_TRACE (i);
            ASSERT_EQ (saved[i].pitchPoints.size(), expected[i].pitchPoints.size());
            for (size_t k = 0; k < saved[i].pitchPoints.size(); ++k)
                EXPECT_NEAR (saved[i].pitchPoints[k].value, expected[i].pitchPoints[k].value, 1e-6);
        }
    }
}

// The Join key on two notes in a row in the built program: Ctrl+A, J and Ctrl+S save one gliding
// note as the roll's own join gives it; Ctrl+Z and Ctrl+S save the two notes again.
TEST (StandaloneDialogs, JJoinsTwoNotesIntoTheSavedGlideAndCtrlZSavesThemApart)
{
    const auto s = writeSketch ("standalone-join", { { 72, 1.0, 1.0 }, { 76, 2.0, 1.0 } });
    ASSERT_EQ (s.notes.size(), 2u);
    RunningProgram run ("standalone-join-program", { s.file.getFullPathName() });
    ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

    // The twin joins the same two notes with the sketch's join settings.
    Mirror twin (s.state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    roll.getState().selection.noteIds = { s.notes[0].id, s.notes[1].id };
    roll.joinSelectedNotes();
    const auto joined = inStartOrder ({ roll.getLocalNotes().begin(), roll.getLocalNotes().end() });
    ASSERT_EQ (joined.size(), 1u);
    ASSERT_GE (joined[0].pitchPoints.size(), 3u) << "the glide up to the second note";
    EXPECT_NEAR (joined[0].pitchPoints.back().value, 4.0, 1e-9);

    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    ASSERT_TRUE (run.waitForNoteAt (screen.at (2.5, 76)));
    run.x11.typeKey ("a", true);
    ASSERT_TRUE (run.handled());
    const auto before = run.x11.capture (run.window);
    run.x11.typeKey ("j");
    ASSERT_TRUE (run.handled());
    testenv::X11Session::savePng (before, run.folder.getChildFile ("two-notes.png"));
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("joined.png"));

    // The file's count of notes tells the two saves apart (its time may not, within a second).
    const auto savedAgain = [&] (size_t count)
    {
        return testenv::waitFor ([&] { return notesOfSketch (s.file).size() == count; },
                                 [&] { pumpWaking (run.x11, run.window, 50); });
    };
    ASSERT_TRUE (run.moveTo (screen.at (6.0, 72)));
    run.x11.typeKey ("s", true);
    ASSERT_TRUE (run.handled());
    ASSERT_TRUE (savedAgain (1u)) << run.log.loadFileAsString() << "\n" << run.folder.getFullPathName();
    const auto saved = notesOfSketch (s.file);
    expectSameTiming (saved, joined);
    ASSERT_EQ (saved[0].pitchPoints.size(), joined[0].pitchPoints.size());
    for (size_t k = 0; k < saved[0].pitchPoints.size(); ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (saved[0].pitchPoints[k].time, joined[0].pitchPoints[k].time, 1e-6);
        EXPECT_NEAR (saved[0].pitchPoints[k].value, joined[0].pitchPoints[k].value, 1e-6);
    }

    run.x11.typeKey ("z", true);
    ASSERT_TRUE (run.handled());
    run.x11.typeKey ("s", true);
    ASSERT_TRUE (run.handled());
    ASSERT_TRUE (savedAgain (2u)) << run.folder.getFullPathName();
    expectSameTiming (notesOfSketch (s.file), s.notes);
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

// Ctrl+A and Ctrl+Q on a note of 300 pitch points with an LFO on two of them, a click on APPLY and
// Ctrl+S: the saved note holds the simplified curve the roll's own simplify gives (fewer points),
// and the LFO still sits on points at its two ends.
TEST (StandaloneDialogs, CtrlQAndApplySaveTheSimplifiedCurveWithItsLfoAnchors)
{
    Sketch s;
    {
        QuillotoneAudioProcessor source;
        NoteData n;
        n.noteNumber = 76;
        n.startBeat = 1.0;
        n.lengthBeats = 4.0;
        for (int i = 0; i < 300; ++i)
        {
            PitchPoint p;
            p.time = i / 299.0;
            p.value = std::round (std::sin (p.time * 6.0) * 2.0) + 0.04 * std::sin (i * 1.7);
            n.pitchPoints.push_back (p);
        }
        PitchLfo lfo;
        lfo.startAnchor = 120;
        lfo.endAnchor = 180;
        lfo.startTime = n.pitchPoints[120].time;
        lfo.endTime = n.pitchPoints[180].time;
        lfo.depth = 0.5;
        n.pitchLfos.push_back (lfo);
        source.getLiveSequence().insertNote (n);
        source.getStateInformation (s.state);
    }
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    settingsFile().deleteFile();
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("standalone-pitch-simplify").string()));
    s.file = folder.getChildFile ("sketch.qo");
    ASSERT_TRUE (writeDatedBack (s));
    s.notes = notesOfSketch (s.file);
    ASSERT_EQ (s.notes.size(), 1u);
    ASSERT_EQ (s.notes[0].pitchLfos.size(), 1u);
    const auto input = s.notes[0];

    RunningProgram run ("standalone-pitch-simplify-program", { s.file.getFullPathName() });
    ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

    // The twin opens the panel where the program does, and applies it for the expected curve.
    Mirror twin (s.state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    roll.getState().selection.noteIds = { input.id };
    roll.getState().selection.primaryNoteId = input.id;
    roll.openPitchSimplify();
    auto* d = roll.getPitchSimplifyDialog();
    ASSERT_NE (d, nullptr);
    {
        juce::Image image (juce::Image::ARGB, d->getWidth(), d->getHeight(), true);
        juce::Graphics g (image);
        d->paintEntireComponent (g, true); // records the hit rectangles
    }
    const auto area = inShot (screen, run, roll, *d);
    const auto applyAt = onScreen (screen, *d, d->getHits().apply.getCentre().roundToInt());
    roll.applyPitchSimplifyDialog();
    const auto expected = *roll.getSequence().findNote (input.id);
    ASSERT_LT (expected.pitchPoints.size(), input.pitchPoints.size());

    // Ctrl+A selects the note (a click would land on one of its dense points), Ctrl+Q opens the panel.
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    ASSERT_TRUE (run.waitForNoteAt (screen.at (1.12, 76)));
    run.x11.typeKey ("a", true);
    ASSERT_TRUE (run.handled());
    const auto before = run.x11.capture (run.window);
    run.x11.typeKey ("q", true);
    ASSERT_TRUE (waitShown (run, before, area, "pitch-simplify.png")) << run.folder.getFullPathName();
    pressOn (run, applyAt);
    ASSERT_TRUE (waitGone (run, before, area, "applied.png")) << run.folder.getFullPathName();

    saveAndQuit (run, s, screen.at (6.0, 72), [&] (const std::vector<NoteData>& saved)
    {
        return saved.size() == 1u && saved[0].pitchPoints.size() == expected.pitchPoints.size();
    });
    const auto saved = notesOfSketch (s.file);
    ASSERT_EQ (saved.size(), 1u);
    const auto& points = saved[0].pitchPoints;
    ASSERT_EQ (points.size(), expected.pitchPoints.size());
    for (size_t k = 0; k < points.size(); ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (points[k].time, expected.pitchPoints[k].time, 1e-6);
        EXPECT_NEAR (points[k].value, expected.pitchPoints[k].value, 1e-6);
    }
    ASSERT_EQ (saved[0].pitchLfos.size(), 1u);
    const auto& lfo = saved[0].pitchLfos[0];
    for (const double t : { lfo.startTime, lfo.endTime })
        EXPECT_TRUE (std::any_of (points.begin(), points.end(), [t] (const PitchPoint& p) { return std::abs (p.time - t) < 1e-6; })) << t;
    EXPECT_NEAR (lfo.startTime, input.pitchLfos[0].startTime, 1e-6);
    EXPECT_NEAR (lfo.endTime, input.pitchLfos[0].endTime, 1e-6);
}

// A C major triad, Ctrl+A and the Tune key: the Tune dialog's "Import .scl" answered in the
// framework's chooser with a 19-tone Scala file written here by hand, then Apply Tuning and Ctrl+S.
// The import lands in the user's tunings folder, and the saved sketch holds on each note the
// offset the imported tuning gives that note with the bass (C) as its root.
TEST (StandaloneDialogs, AScalaFileImportedInTheTuneDialogRetunesTheSavedTriad)
{
    const auto s = writeSketch ("standalone-tune-scala-sketch", { { 60, 1.0, 2.0 }, { 64, 1.0, 2.0 }, { 67, 1.0, 2.0 } });
    ASSERT_EQ (s.notes.size(), 3u);
    const auto scl = s.file.getParentDirectory().getChildFile ("nineteen.scl");
    {
        juce::String text = "! nineteen.scl\n!\nNineteen by hand\n 19\n!\n";
        for (int k = 1; k < 19; ++k)
            text << juce::String (1200.0 * k / 19.0, 5) << "\n";
        text << "2/1\n";
        ASSERT_TRUE (scl.replaceWithText (text));
    }
    const auto libraryFile = tuningLibraryFolder().getChildFile (tuningFileName ("Nineteen by hand"));
    libraryFile.deleteFile();

    RunningProgram run ("standalone-tune-scala-program", { s.file.getFullPathName() });
    ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

    // The twin: the triad selected and the dialog opened as the Tune key opens it.
    Mirror twin (s.state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    for (const auto& n : roll.getLocalNotes())
        roll.getState().selection.noteIds.insert (n.id);
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('t', 0, 't')));
    auto* d = roll.getTuneDialog();
    ASSERT_NE (d, nullptr);
    const auto area = inShot (screen, run, roll, *d);
    const auto importAt = onScreen (screen, *d, d->findControl ("Import .scl").getCentre().roundToInt());
    const auto applyAt = onScreen (screen, *d, d->findControl ("Apply Tuning").getCentre().roundToInt());
    ASSERT_TRUE (d->pressButton ("Cancel"));
    testenv::drainPostedCalls();

    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    ASSERT_TRUE (run.waitForNoteAt (screen.at (1.5, 64)));
    run.x11.typeKey ("a", true);
    ASSERT_TRUE (run.handled());
    const auto before = run.x11.capture (run.window);
    run.x11.typeKey ("t");
    ASSERT_TRUE (waitShown (run, before, area, "tune-dialog.png")) << run.folder.getFullPathName();
    pressOn (run, importAt);

    auto& x11 = run.x11;
    const auto chooser = x11.waitForWindow ("Import Scala Tuning File", run.program->processId(), testenv::waitCeilingMs,
                                            [&] { pumpWaking (x11, run.window, 50); });
    ASSERT_NE (chooser, 0u) << "the chooser, in " << run.folder.getFullPathName();
    ASSERT_TRUE (x11.waitUntilHandled (chooser, testenv::waitCeilingMs, [] { pump (10); }));
    const auto chooserBounds = x11.screenBounds (chooser);
    testenv::X11Session::savePng (x11.capture (chooser), run.folder.getChildFile ("chooser.png"));
    // The framework's browser has its file name box along the bottom, above the buttons. The
    // path's Return shows its folder with the file chosen, a second Return opens it.
    ASSERT_TRUE (run.clickAt ({ chooserBounds.getX() + chooserBounds.getWidth() * 11 / 20, chooserBounds.getBottom() - 64 }));
    x11.typeText (scl.getFullPathName());
    x11.typeKey ("Return");
    ASSERT_TRUE (x11.waitUntilHandled (chooser, testenv::waitCeilingMs, [] { pump (10); }));
    x11.typeKey ("Return");
    ASSERT_TRUE (testenv::waitFor ([&] { return libraryFile.existsAsFile(); }, [&] { pumpWaking (x11, run.window, 20); }))
        << "the import saved in the tunings folder; " << run.folder.getFullPathName();
    // The dialog shows the import selected in its Custom tab before Apply.
    const auto imported = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, before, area) > area.getWidth() * area.getHeight() / 3; });
    testenv::X11Session::savePng (imported, run.folder.getChildFile ("tune-dialog-imported.png"));
    pressOn (run, applyAt);
    ASSERT_TRUE (waitGone (run, before, area, "tuned.png")) << run.folder.getFullPathName();

    // The tuning as the library holds it: what Apply used.
    const TuningPreset* tuning = nullptr;
    const auto library = readTuningLibrary();
    for (const auto& t : library)
        if (t.name == "Nineteen by hand")
            tuning = &t;
    ASSERT_NE (tuning, nullptr);
    EXPECT_EQ (tuning->numIntervals, 19);
    const auto expectedValue = [&] (int note) { return tuningCentsForNote (*tuning, note, 0, 440.0) / 100.0; };
    ASSERT_GT (std::abs (expectedValue (64)), 0.05) << "the E moves in this tuning";

    const auto tuned = [&] (const std::vector<NoteData>& saved)
    {
        if (saved.size() != 3u)
            return false;
        for (const auto& n : saved)
        {
            // A note the tuning leaves where it was gets no curve.
            if (n.pitchPoints.empty() && std::abs (expectedValue (n.noteNumber)) > 1e-6)
                return false;
            for (const auto& p : n.pitchPoints)
                if (std::abs (p.value - expectedValue (n.noteNumber)) > 1e-6)
                    return false;
        }
        return true;
    };
    saveAndQuit (run, s, screen.at (6.0, 72), tuned);
    const auto saved = notesOfSketch (s.file);
    EXPECT_TRUE (tuned (saved));
    EXPECT_EQ (std::count_if (saved.begin(), saved.end(), [] (const NoteData& n) { return !n.pitchPoints.empty(); }), 2)
        << "E and G carry their offsets";
    for (const auto& n : saved)
        for (const auto& p : n.pitchPoints)
            EXPECT_NEAR (p.value, expectedValue (n.noteNumber), 1e-6) << n.noteNumber;
}

// The key column's right press on a row opens its settings panel; Auto Color, a swatch, a name
// typed into its box and Apply, then Ctrl+S: the saved sketch holds the row's name and colour and
// the row's notes in that colour, the other row's note as it was.
TEST (StandaloneDialogs, TheRowSettingsPanelNamesAndColoursARowInTheSavedSketch)
{
    const auto s = writeSketch ("standalone-row-settings-sketch", { { 72, 1.0, 1.0 }, { 72, 3.0, 1.0 }, { 74, 2.0, 1.0 } });
    ASSERT_EQ (s.notes.size(), 3u);
    RunningProgram run ("standalone-row-settings-program", { s.file.getFullPathName() });
    ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

    // The twin opens the panel where the program does and shows where its controls are.
    Mirror twin (s.state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    const auto& view = roll.getView();
    const juce::Point<float> keyPress (10.0f, view.noteNumberToY (72) + view.getRowHeight() * 0.5f);
    roll.openNoteRowSettings (72, keyPress.y);
    auto* d = roll.getRowSettings().dialog.get();
    ASSERT_NE (d, nullptr);
    testenv::paintInto (*d);
    const auto closedArea = inShot (screen, run, roll, *d);
    const auto autoAt = onScreen (screen, *d, d->autoColourButton.getCentre().roundToInt());
    d->setAutoColour (true);
    testenv::paintInto (*d);
    const auto openArea = inShot (screen, run, roll, *d);
    const auto swatch = d->swatches.at (2);
    const auto swatchAt = onScreen (screen, *d, swatch.getCentre().roundToInt());
    const auto swatchInShot = swatch.reduced (3.0f).toNearestInt() + openArea.getPosition();
    const auto nameAt = onScreen (screen, *d, d->getNameBox().getBounds().getCentre());
    const auto applyAt = onScreen (screen, *d, d->applyButton.getCentre().roundToInt());
    d->cancel();
    testenv::drainPostedCalls();

    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    ASSERT_TRUE (run.waitForNoteAt (screen.at (1.5, 72)));
    const auto before = run.x11.capture (run.window);
    ASSERT_TRUE (run.clickAt (onScreen (screen, roll, keyPress.roundToInt()), 3));
    ASSERT_TRUE (waitShown (run, before, closedArea, "row-settings.png")) << run.folder.getFullPathName();
    pressOn (run, autoAt);
    // At once, as a quick hand gives it: the swatch is where the grown panel has it.
    pressOn (run, swatchAt);
    // The picked swatch shows its check mark.
    const auto whiteIn = [] (const juce::Image& shot, juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                n += std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) > 180 ? 1 : 0;
            }
        return n;
    };
    ASSERT_EQ (whiteIn (before, swatchInShot), 0) << "nothing white there before";
    const auto picked = run.captureUntil ([&] (const juce::Image& shot) { return whiteIn (shot, swatchInShot) > 2; });
    testenv::X11Session::savePng (picked, run.folder.getChildFile ("row-settings-picked.png"));
    ASSERT_GT (whiteIn (picked, swatchInShot), 2) << run.folder.getFullPathName();
    pressOn (run, nameAt);
    run.x11.typeText ("Kick");
    ASSERT_TRUE (run.handled());
    pressOn (run, applyAt);
    ASSERT_TRUE (waitGone (run, before, openArea, "row-settings-applied.png")) << run.folder.getFullPathName();

    const auto colour = noteRowPalette[2];
    saveAndQuit (run, s, screen.at (6.0, 80), [&] (const std::vector<NoteData>& saved)
    {
        return saved.size() == 3u && std::all_of (saved.begin(), saved.end(), [&] (const NoteData& n)
        {
            return (n.noteNumber == 72) == (n.customColours && n.colourA == colour);
        });
    });
    juce::MemoryBlock data;
    ASSERT_TRUE (s.file.loadFileAsData (data));
    QuillotoneAudioProcessor reopened;
    ASSERT_TRUE (reopened.loadSketchState (data.getData(), (int) data.getSize()));
    testenv::drainPostedCalls();
    const auto& rows = reopened.getCustomNoteRows();
    ASSERT_EQ (rows.count (72), 1u);
    EXPECT_EQ (rows.at (72).name, "Kick");
    EXPECT_EQ (rows.at (72).autoCol, 1);
    EXPECT_EQ (rows.at (72).colA, colour);
    EXPECT_EQ (rows.count (74), 0u);
}

// A sketch in A minor with one F sharp: the top bar's scale button opens the Scale Highlight panel
// with A minor guessed from the notes; its switch lights the key's rows (an in-key row against an
// out-of-key row at the same x, compared with the same rows before); Snap moves the F sharp into
// the key, Done, Ctrl+S, and the saved sketch holds the snapped pitch.
TEST (StandaloneDialogs, TheScalePanelGuessesAMinorLightsItsRowsAndSnapsTheFSharp)
{
    const auto s = writeSketch ("standalone-scale-sketch",
                                { { 69, 1.0, 4.0 }, { 72, 1.0, 2.0 }, { 76, 3.0, 2.0 }, { 81, 5.0, 2.0 }, { 78, 7.0, 0.5 } });
    ASSERT_EQ (s.notes.size(), 5u);
    const auto guess = guessKeyFromNotes (s.notes);
    ASSERT_TRUE (guess.has_value());
    ASSERT_EQ (guess->root, 9);
    ASSERT_EQ (guess->scaleIndex, 1) << "the sketch reads as A minor";
    RunningProgram run ("standalone-scale-program", { s.file.getFullPathName() });
    ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

    // The twin: the panel opened from its button, switched on, and where its controls are.
    Mirror twin (s.state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    const auto buttonAt = onScreen (screen, roll, roll.getPanels().topBar[TopBarElement::scale].getCentre().roundToInt());
    roll.openScaleHighlightDialog();
    auto* d = roll.getScaleHighlightDialog();
    ASSERT_NE (d, nullptr);
    testenv::paintInto (*d);
    EXPECT_TRUE (d->guessed);
    EXPECT_EQ (d->root, 9);
    EXPECT_EQ (d->scaleIndex, 1);
    const auto closedArea = inShot (screen, run, roll, *d);
    const auto switchAt = onScreen (screen, *d, juce::Point<float> (d->switchColumnX + 10.0f, d->masterRow.getCentreY()).roundToInt());
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> p (d->switchColumnX + 10.0f, d->masterRow.getCentreY());
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, d, d, now, p, now, 1, false);
        d->mouseDown (e);
        d->mouseUp (e);
    }
    ASSERT_TRUE (d->enabled);
    testenv::paintInto (*d);
    ASSERT_FALSE (d->snapButton.isEmpty());
    const auto openArea = inShot (screen, run, roll, *d);
    const auto snapAt = onScreen (screen, *d, d->snapButton.getCentre().roundToInt());
    const auto doneAt = onScreen (screen, *d, d->doneButton.getCentre().roundToInt());
    // Two rows side by side, left of the notes: A (in the key) and A sharp (not).
    const auto inKey = screen.at (0.4, 69) - run.bounds.getPosition();
    const auto outKey = screen.at (0.4, 70) - run.bounds.getPosition();
    ASSERT_FALSE (openArea.contains (inKey) || openArea.contains (outKey));

    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    ASSERT_TRUE (run.waitForNoteAt (screen.at (2.0, 69)));
    const auto before = run.x11.capture (run.window);
    const auto level = [] (const juce::Image& shot, juce::Point<int> p)
    {
        const auto c = shot.getPixelAt (p.x, p.y);
        return c.getRed() + c.getGreen() + c.getBlue();
    };
    testenv::X11Session::savePng (before, run.folder.getChildFile ("before.png"));
    pressOn (run, buttonAt);
    ASSERT_TRUE (waitShown (run, before, closedArea, "scale-panel-guessed.png")) << run.folder.getFullPathName();
    pressOn (run, switchAt);
    const int gapBefore = level (before, inKey) - level (before, outKey);
    const auto lit = run.captureUntil ([&] (const juce::Image& shot) { return level (shot, inKey) - level (shot, outKey) > gapBefore + 12; });
    testenv::X11Session::savePng (lit, run.folder.getChildFile ("scale-rows-lit.png"));
    EXPECT_GT (level (lit, inKey), level (lit, outKey)) << "the in-key row is the brighter";
    ASSERT_GT (level (lit, inKey) - level (lit, outKey), gapBefore + 12) << "the highlight lit the key's rows; " << run.folder.getFullPathName();
    pressOn (run, snapAt);
    ASSERT_TRUE (run.handled());
    pressOn (run, doneAt);
    // Gone: the panel's area no longer shows what it showed while open.
    ASSERT_TRUE (waitShown (run, lit, openArea, "scale-done.png")) << "Done closed the panel; " << run.folder.getFullPathName();

    const auto snapped = [] (const std::vector<NoteData>& saved)
    {
        return saved.size() == 5u && std::all_of (saved.begin(), saved.end(), [] (const NoteData& n) { return isPitchInScale (n.noteNumber, 9, 1); });
    };
    saveAndQuit (run, s, screen.at (6.0, 80), snapped);
    const auto saved = notesOfSketch (s.file);
    ASSERT_EQ (saved.size(), 5u);
    EXPECT_TRUE (snapped (saved));
    const auto moved = std::find_if (saved.begin(), saved.end(), [] (const NoteData& n) { return std::abs (n.startBeat - 7.0) < 1e-9; });
    ASSERT_NE (moved, saved.end());
    EXPECT_TRUE (moved->noteNumber == 77 || moved->noteNumber == 79) << moved->noteNumber;
    EXPECT_EQ (settingsOfSketch (s.file).scaleHighlight, true);
    EXPECT_EQ (settingsOfSketch (s.file).scaleRoot, 9);
}

// A sketch in C major with three notes off the key, the highlight on: Ctrl+A, the scale panel from
// the top bar, its Snap and Done, then Ctrl+S; the saved sketch holds no note off the key. In a
// second run Ctrl+Z after the snap saves the notes as they were: the snap was one undo step.
TEST (StandaloneDialogs, SelectAllAndTheScalePanelsSnapSaveTheSketchInCMajorAndOneUndoTakesItBack)
{
    const std::vector<std::tuple<int, double, double>> notes {
        { 72, 1.0, 1.0 }, { 73, 2.0, 1.0 }, { 76, 3.0, 1.0 }, { 78, 4.0, 1.0 }, { 79, 5.0, 1.0 }, { 82, 6.0, 1.0 }, { 84, 7.0, 1.0 }
    };
    const auto inCMajor = [] (const std::vector<NoteData>& saved)
    {
        return saved.size() == 7u && std::all_of (saved.begin(), saved.end(), [] (const NoteData& n) { return isPitchInScale (n.noteNumber, 0, 0); });
    };
    for (const bool undo : { false, true })
    {
        SCOPED_TRACE (undo ? "undone" : "snapped");
        const auto s = writeSketch (undo ? "standalone-scale-undo-sketch" : "standalone-scale-all-sketch", notes, [] (SketchSettings& k) {
            k.scaleHighlight = true;
            k.scaleKeyChosen = true;
            k.scaleRoot = 0;
            k.scaleMode = 0;
        });
        ASSERT_EQ (s.notes.size(), 7u);
        ASSERT_FALSE (inCMajor (s.notes));
        RunningProgram run (undo ? "standalone-scale-undo" : "standalone-scale-all", { s.file.getFullPathName() });
        ASSERT_TRUE (opened (run)) << run.log.loadFileAsString();

        Mirror twin (s.state);
        auto& editor = *twin.editor;
        settle (editor);
        const ScreenMap screen (editor, run.bounds);
        auto& roll = editor.getPianoRoll();
        ASSERT_TRUE (roll.getScaleHighlight());
        const auto buttonAt = onScreen (screen, roll, roll.getPanels().topBar[TopBarElement::scale].getCentre().roundToInt());
        roll.openScaleHighlightDialog();
        auto* d = roll.getScaleHighlightDialog();
        ASSERT_NE (d, nullptr);
        testenv::paintInto (*d);
        ASSERT_TRUE (d->enabled);
        ASSERT_EQ (d->root, 0);
        ASSERT_EQ (d->scaleIndex, 0);
        ASSERT_FALSE (d->snapButton.isEmpty());
        const auto area = inShot (screen, run, roll, *d);
        const auto snapAt = onScreen (screen, *d, d->snapButton.getCentre().roundToInt());
        const auto doneAt = onScreen (screen, *d, d->doneButton.getCentre().roundToInt());

        ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
        if (!run.waitForNoteAt (screen.at (1.5, 72)))
        {
            testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("no-note.png"));
            FAIL() << "the sketch's first note never showed; " << run.folder.getFullPathName();
        }
        run.x11.typeKey ("a", true);
        ASSERT_TRUE (run.handled());
        const auto before = run.x11.capture (run.window);
        pressOn (run, buttonAt);
        ASSERT_TRUE (waitShown (run, before, area, undo ? "scale-panel-undo.png" : "scale-panel-all.png")) << run.folder.getFullPathName();
        pressOn (run, snapAt);
        ASSERT_TRUE (run.handled());
        pressOn (run, doneAt);
        ASSERT_TRUE (waitGone (run, before, area, undo ? "scale-snapped-undo.png" : "scale-snapped-all.png")) << run.folder.getFullPathName();
        if (!undo)
        {
            saveAndQuit (run, s, screen.at (8.5, 80), inCMajor);
            const auto saved = notesOfSketch (s.file);
            EXPECT_TRUE (inCMajor (saved));
            std::vector<int> numbers;
            for (const auto& n : saved)
                numbers.push_back (n.noteNumber);
            EXPECT_EQ (numbers, (std::vector<int> { 72, 72, 76, 77, 79, 81, 84 })) << "each to its nearer neighbour, ties down";
            continue;
        }
        ASSERT_TRUE (run.moveTo (screen.at (8.5, 80)));
        run.x11.typeKey ("z", true);
        ASSERT_TRUE (run.handled());
        const auto asWritten = [&s] (const std::vector<NoteData>& saved)
        {
            if (saved.size() != s.notes.size())
                return false;
            for (size_t i = 0; i < saved.size(); ++i)
                if (saved[i].noteNumber != s.notes[i].noteNumber || std::abs (saved[i].startBeat - s.notes[i].startBeat) > 1e-9)
                    return false;
            return true;
        };
        saveAndQuit (run, s, screen.at (8.5, 80), asWritten);
        EXPECT_TRUE (asWritten (notesOfSketch (s.file))) << "one undo brings every note back";
    }
}
