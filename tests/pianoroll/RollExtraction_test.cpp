// Notes from a scan layer through the roll: the roll's commands run the extraction on the active
// layer of its processor, the preview is accepted into the roll's own model with the new notes
// selected, the classic engine inserts straight away, a trace drawn over the spectrogram becomes
// one selected note, and changing the active layer drops what runs. One undo takes each back.
#include "extraction/FlowAnswers.h"
#include "pianoroll/ScanRollFixture.h"
#include "pianoroll/paint/RollPaint.h"
#include "pianoroll/scan/RollExtraction.h"
#include "pianoroll/voice/RollCleanUp.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/MessagePump.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace rollrig;
using namespace quillotone;

using namespace scanroll;

namespace
{
    // The position of a pitch in this list is also the tone's place in time, which the painting
    // test uses to find it on the grid.
    const auto& tones = scanfix::threeTonePitches;

    // Gives a set so that it can be compared directly with the selection, whatever order the model
    // keeps its notes in.
    std::set<int> noteIds (NoteSequence& s)
    {
        std::set<int> ids;
        for (const auto& n : s.getNotes())
            ids.insert (n.id);
        return ids;
    }

    // Repeated pitches collapse into one entry, so this shows which tones were found but not how
    // many notes there are. Tests that care about the number check the note count as well.
    std::set<int> pitches (NoteSequence& s)
    {
        std::set<int> p;
        for (const auto& n : s.getNotes())
            p.insert (n.noteNumber);
        return p;
    }

    // Runs a command through the roll's own command table, so the test depends on the name being
    // registered there. The assertion leaves only this helper: with an unknown name the test is
    // marked as failed but the caller carries on.
    void run (RollRig& rig, const char* command)
    {
        const auto it = rig->getKeys().commands.find (command);
        ASSERT_NE (it, rig->getKeys().commands.end()) << command;
        it->second();
    }
} // namespace

// Follows the native engine through its two stages: the analysis fills a preview inside the flow,
// and only Accept writes to the note model. The status text is checked both in the flow and in
// what reaches the status bar.
TEST (RollExtraction, AnalyzeThenAcceptPutsThePreviewIntoTheRollsModelSelectedAsOneUndoStep)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    // The rig takes a pointer to the processor inside the scan, so the scan is declared first and
    // is destroyed last.
    RollRig rig (1000, 600, &scan.processor);
    auto& flow = rig->getExtraction().flow();
    EXPECT_EQ (&flow.getModel(), &rig.sequence) << "the flow edits the model the roll shows";

    run (rig, "Extract Notes");
    EXPECT_TRUE (flow.busy);
    EXPECT_TRUE (rig.statusMessages.joinIntoString ("|").contains ("Analyzing ")) << "the status line reaches the status bar";
    // The answer arrives as a message on this thread, so the wait has to run the message loop;
    // merely sleeping would leave the flow busy.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !flow.busy; }, 60000));
    ASSERT_FALSE (flow.previewNotes.empty()) << flow.scanStatusText;
    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "a preview is not in the sketch yet";
    EXPECT_TRUE (rig->getExtraction().hasPreview());

    // Counted before accepting, since Accept empties the preview.
    const int n = (int)flow.previewNotes.size();
    run (rig, "Accept Extracted Notes");
    EXPECT_EQ (rig.sequence.getNoteCount(), n);
    // The set proves that the three tones were recognised, while the count above is compared with
    // the preview, as the analysis may split a tone into several notes.
    EXPECT_EQ (pitches (rig.sequence), (std::set<int>{72, 76, 79}));
    EXPECT_EQ (rig->getState().selection.noteIds, noteIds (rig.sequence)) << "exactly the new notes are selected";
    EXPECT_EQ ((int)rig->getLocalNotes().size(), n) << "the roll shows them";
    const auto inserted = "Inserted " + juce::String (n) + " notes (Ctrl+Z undoes all of them).";
    EXPECT_EQ (flow.scanStatusText, inserted);
    EXPECT_TRUE (rig.statusMessages.contains (inserted));
    EXPECT_FALSE (rig->getExtraction().hasPreview());

    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
}

// Follows the classic engine, which has no preview stage: a worker finds the notes, a posted
// message inserts them, and the clean-up and expression defaults are applied in the same undo
// step.
TEST (RollExtraction, TheClassicEngineInsertsItsNotesSelectedWithItsNotice)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 600, &scan.processor);
    // The notes go through the roll's recorded-note clean-up as a sung take's, without LFO capture.
    std::vector<int> cleaned;
    int captures = 0;
    std::vector<double> polishSnaps;
    // Starts from the standard routines and replaces three of them. Smoothing still does its real
    // work after noting the id, while vibrato capture and polishing only record that they were
    // called and leave the note alone.
    auto routines = TakeCleanup::standard();
    // Keeps the original routine in a copy of its own, because the replacement below calls it
    // after the member has been overwritten.
    const auto smooth = routines.smoothRecordedCurve;
    // The comma expression counts the call and then returns 0, meaning no LFO was captured.
    routines.captureVibratoLfos = [&] (NoteData&, const LfoCaptureParams&) { return ++captures, 0; };
    routines.smoothRecordedCurve = [&] (NoteData& n, bool high, int mode, double grid, double s, double e, bool made)
    {
        cleaned.push_back (n.id);
        smooth (n, high, mode, grid, s, e, made);
    };
    routines.polishPitchCurve = [&] (NoteData&, const TakePolishParams& p) { polishSnaps.push_back (p.snapFraction); };
    // Installs the replacements for the rest of the test. It has to stand before the command runs,
    // and after the counters, which the lambdas hold by reference.
    ScopedRollCleanupRoutines counting (routines);
    auto& audition = rig->getMouse().audition;
    audition.mpeDefaultsMode = 1; // Manual
    // Three different values show up any mix-up of lanes: index 0 is pressure, 1 is slide and 2 is
    // pan, as the checks on the inserted notes confirm.
    audition.mpeManualDefaults[0] = 0.7;
    audition.mpeManualDefaults[1] = 0.2;
    audition.mpeManualDefaults[2] = 0.9;
    run (rig, "Extract Notes (Classic)");
    EXPECT_TRUE (rig->getExtraction().isBusy());
    // The worker ends before its notes reach the roll (posted to this thread, which does not run
    // its messages here): still busy then, and a second press meanwhile starts no second run.
    auto& flow = rig->getExtraction().flow();
    ASSERT_NE (flow.classicWorker, nullptr);
    ASSERT_TRUE (testenv::waitFor ([&] { return !flow.classicWorker->isRunning(); }, [] { juce::Thread::sleep (1); }));
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
    EXPECT_TRUE (rig->getExtraction().isBusy()) << "busy until the notes are in";
    run (rig, "Extract Notes (Classic)");
    ASSERT_TRUE (testenv::pumpUntil ([&] { return rig.sequence.getNoteCount() > 0; }, 60000));
    EXPECT_FALSE (rig->getExtraction().isBusy()) << "nothing more on its way";
    EXPECT_EQ (rig.sequence.getNoteCount(), 3) << "the notes went in once";
    EXPECT_EQ (pitches (rig.sequence), (std::set<int>{72, 76, 79}));
    EXPECT_EQ (rig->getState().selection.noteIds, noteIds (rig.sequence));
    // The set of ids shows that no note was left out, and the size of the list shows that none was
    // smoothed twice.
    EXPECT_EQ (std::set<int> (cleaned.begin(), cleaned.end()), noteIds (rig.sequence)) << "each note is cleaned up";
    EXPECT_EQ (cleaned.size(), 3u) << "once";
    EXPECT_EQ (captures, 0) << "a sung take's clean-up here captures no vibrato";
    for (const double snap : polishSnaps)
        EXPECT_EQ (snap, 0.0) << "a sung pitch is not pulled onto the grid";
    for (const auto& n : rig.sequence.getNotes())
    {
        // Each note takes the MPE defaults: flat lanes at the manual values.
        ASSERT_FALSE (n.pressurePoints.empty() || n.slidePoints.empty() || n.panPoints.empty());
        for (const auto& p : n.pressurePoints)
            EXPECT_DOUBLE_EQ (p.value, 0.7);
        for (const auto& p : n.slidePoints)
            EXPECT_DOUBLE_EQ (p.value, 0.2);
        for (const auto& p : n.panPoints)
            EXPECT_DOUBLE_EQ (p.value, 0.9);
    }
    const auto& toast = rig->getStatusToast();
    EXPECT_EQ (toast.title, juce::String (rig.sequence.getNoteCount()) + " notes extracted");
    EXPECT_EQ (toast.subtitle, "Cleaned like a voice take - undo to revert");
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "one undo takes the whole run back";
}

// The defaults fill only lanes that are still without a shape of their own. Here pressure already
// has three points and must survive, while slide and pan are empty and become flat lanes.
TEST (RollExtraction, TheExpressionDefaultsLeaveALaneTheNoteWasGiven)
{
    RollRig rig;
    auto& audition = rig->getMouse().audition;
    audition.mpeDefaultsMode = 0; // Auto: the last edited values
    // The last edited pressure, 0.4, differs from each of the three points set below, so
    // overwriting the lane would be noticed.
    audition.mpeLastEdited[0] = 0.4;
    audition.mpeLastEdited[1] = 0.8;
    audition.mpeLastEdited[2] = 0.1;
    const int id = rig.addNote (60, 0.0, 1.0);
    PitchPoint a, b, c;
    a.time = 0.0;
    b.time = 0.5;
    c.time = 1.0;
    a.value = 0.2;
    b.value = 1.0;
    c.value = 0.3;
    rig.sequence.setPressurePoints (id, {a, b, c}); // a take's swell
    EXPECT_EQ (rig->applyNoteExpressionDefaults (id, true, false), 0) << "no vibrato LFO is added";
    const auto note = rig.sequence.findNote (id);
    ASSERT_TRUE (note.has_value());
    ASSERT_EQ (note->pressurePoints.size(), 3u) << "the take's pressure keeps its shape";
    EXPECT_DOUBLE_EQ (note->pressurePoints[1].value, 1.0);
    // A flat default lane consists of two points with the same value, here the last edited slide
    // of 0.8.
    ASSERT_EQ (note->slidePoints.size(), 2u);
    EXPECT_DOUBLE_EQ (note->slidePoints[0].value, 0.8);
    EXPECT_DOUBLE_EQ (note->slidePoints[1].value, 0.8);
    ASSERT_EQ (note->panPoints.size(), 2u);
    EXPECT_DOUBLE_EQ (note->panPoints[1].value, 0.1);
    EXPECT_EQ (rig->applyNoteExpressionDefaults (9999, true, true), 0) << "no such note: nothing happens";
}

TEST (RollExtraction, ATraceDrawnOverTheMiddleToneBecomesOneSelectedNote)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 600, &scan.processor);
    ASSERT_TRUE (scan.waitForPicture());
    // With trace mode on, the press starts a trace instead of going to the current tool.
    rig->getMouse().traceMode = true;
    rig->getState().timeSnapOn = false; // the traced ends stay where the tone sounds
    // The middle tone (76) sounds from beat 1.6 to 2.4; the stroke runs a little off its pitch.
    const auto from = rig.at (1.75, 76.4), to = rig.at (2.25, 75.8);
    rig.press (from);
    // Moves in eight steps of 0.5 / 8 = 0.0625 beat. At least two steps are needed to pass the
    // spacing of a tenth of a beat, so kept points lie about 0.125 apart.
    for (int k = 1; k <= 8; ++k)
        rig.dragTo (from + (to - from) * ((float)k / 8.0f));
    rig.release (to);
    ASSERT_EQ (rig.sequence.getNoteCount(), 1);
    const auto note = rig.sequence.getNotes().front();
    EXPECT_EQ (note.noteNumber, 76);
    EXPECT_NEAR (note.startBeat, 1.75, 0.06);
    // The drag keeps a point a tenth of a beat after the last kept one, so the stroke may end short.
    EXPECT_NEAR (note.startBeat + note.lengthBeats, 2.2, 0.08);
    EXPECT_EQ (rig->getState().selection.noteIds, noteIds (rig.sequence));
    // The traced note is also the primary one of the selection, not merely a member of it.
    EXPECT_EQ (rig->getState().selection.primaryNoteId, note.id);
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
}

// Dropping a run does not stop its answer from arriving. The flow raises its generation number,
// and an answer that carries an older number is discarded when it comes in.
TEST (RollExtraction, ChangingTheActiveLayerDropsTheRunningAnalysisAndAReboundModelGetsTheNotes)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 600, &scan.processor);
    auto& flow = rig->getExtraction().flow();
    // The counter is attached before the run starts, so it also sees the answer that the flow
    // itself ignores.
    const auto answers = flowanswers::count (flow);
    run (rig, "Extract Notes");
    ASSERT_TRUE (flow.busy);
    const auto generation = flow.extractGeneration;
    ASSERT_TRUE (scan.addLayer ("second.wav")); // now the active layer
    // The roll notices the new active layer on its tick, so without this call the old run would
    // still count as busy.
    rig.tick();
    EXPECT_FALSE (flow.busy);
    EXPECT_GT (flow.extractGeneration, generation) << "an answer still on its way is ignored";
    // The checks below mean something only once the late answer has come in; before that the
    // preview would be empty anyway.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return answers->load() == 1; }, 60000)) << "the dropped answer arrives";
    EXPECT_TRUE (flow.previewNotes.empty());
    EXPECT_TRUE (flow.scanStatusText.isEmpty()) << "the dropped answer reports nothing: " << flow.scanStatusText;

    // The roll pointed at another pattern: the next run works on that one.
    NoteSequence other;
    // After the rebind both the analysis and Accept must use the new model. The old one has to
    // stay empty, which shows that the flow did not hold on to it.
    rig->rebindSequence (other, 0.0);
    run (rig, "Extract Notes");
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !rig->getExtraction().flow().busy; }, 60000));
    run (rig, "Accept Extracted Notes");
    EXPECT_GT (other.getNoteCount(), 0);
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
}

// Paints the same roll with and without the preview and compares pixels, so the grid and the
// spectrogram underneath cancel out and only the preview can account for a difference.
TEST (RollExtraction, ThePreviewIsPaintedOverTheRollUntilDiscarded)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 600, &scan.processor);
    auto& flow = rig->getExtraction().flow();
    run (rig, "Extract Notes");
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !flow.busy; }, 60000));
    ASSERT_FALSE (flow.previewNotes.empty()) << flow.scanStatusText;
    const auto with = rig.paint();
    rig.savePng (with, "extract-preview.png");
    // Discard puts the roll back as it was: every difference was the preview.
    run (rig, "Discard Extracted Notes");
    EXPECT_TRUE (flow.previewNotes.empty());
    const auto without = rig.paint();
    const juce::Colour accent (currentRollColours().accent);
    int inside = 0, tinted = 0;
    for (int pitch : tones)
    {
        // The middle of each tone as the preview shows it (the analysis may cut the edges).
        const int k = (int)(std::find (std::begin (tones), std::end (tones), pitch) - std::begin (tones));
        // Tone k starts at beat 0.5 + 1.1 * k and the sample lies 0.4 beat inside it. For pitch
        // 76, k is 1 and the sample falls on beat 2.0.
        const auto p = rig.at (0.5 + 1.1 * k + 0.4, pitch);
        ++inside;
        const auto a = pixel (with, p.x, p.y), b = pixel (without, p.x, p.y);
        // The body lays the accent over what was there: it moves towards the accent.
        const auto distance = [] (juce::Colour x, juce::Colour y)
        { return std::abs (x.getRed() - y.getRed()) + std::abs (x.getGreen() - y.getGreen()) + std::abs (x.getBlue() - y.getBlue()); };
        // A changed pixel alone would not show that the colour is right, so it must also lie
        // nearer to the accent than the unpainted one does. The distance is the sum of the three
        // channel differences.
        if (a != b && distance (a, accent) < distance (b, accent))
            ++tinted;
    }
    EXPECT_EQ (tinted, inside) << "each previewed tone shows in the accent";
    // The same moment as the middle tone but fourteen rows higher, where no tone sounds.
    const auto away = rig.at (0.5 + 1.1 + 0.4, 90);
    EXPECT_EQ (pixel (with, away.x, away.y), pixel (without, away.x, away.y)) << "nothing away from the notes";
}

namespace
{
    using quillotone::scan::ScanPanel;

    // Builds the scene anew at each call, so the texts match the flow as it is at that moment.
    quillotone::scan::ExtractTabView shown (RollRig& rig) { return quillotone::scan::describeExtractTab (rig->getExtraction().panelScene()); }
} // namespace

// Drives the same flow as the commands, but through mouse presses on the panel. A control's
// rectangle is empty while it can't be pressed, so the rectangles tell both where to click and
// what is on offer.
TEST (ScanPanel, ItsExtractTabAnalyzesAcceptsAndDiscardsThroughTheRollsPresses)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 700, &scan.processor);
    // The open tab is an application setting rather than part of the panel, so it is set
    // explicitly before the first paint instead of relying on what an earlier test left.
    AppSettings::instance().setScanPanelTab (quillotone::scan::tabLook);
    auto& panel = panelAfterPaint (rig);
    ASSERT_TRUE (panel.isShown());
    EXPECT_FALSE (panel.extractTabOpen);
    EXPECT_TRUE (panel.rects.analyze.isEmpty()) << "another tab's controls are not on screen";

    click (rig, panel.rects.tabs[quillotone::scan::tabExtract]);
    EXPECT_EQ (AppSettings::instance().getScanPanelTab(), quillotone::scan::tabExtract) << "the tab is remembered";
    EXPECT_TRUE (panel.extractTabOpen);
    // The rectangles are laid out while painting, so the new tab's controls have no place to click
    // until this has run.
    rig.paint();
    auto& flow = rig->getExtraction().flow();
    EXPECT_TRUE (panel.rects.accept.isEmpty()) << "nothing to accept yet";
    EXPECT_TRUE (panel.rects.discard.isEmpty());
    EXPECT_EQ (shown (rig).range, "whole layer");

    click (rig, panel.rects.analyze);
    ASSERT_TRUE (flow.busy);
    EXPECT_EQ (shown (rig).analyze, "Analyzing...  (click to cancel)");
    EXPECT_EQ (rig->getMouse().gestures.lastTaker, 23) << "the panel took the press; no tool saw it";
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !flow.busy; }, 60000));
    ASSERT_FALSE (flow.previewNotes.empty()) << flow.scanStatusText;
    const int n = (int)flow.previewNotes.size();
    // A copy of the rectangles as they are with a preview, since painting again lays out the
    // panel's own ones afresh.
    const auto withPreview = panelAfterPaint (rig).rects;
    rig.savePng (rig.paint(), "scan-panel-extract-preview.png");
    EXPECT_EQ (shown (rig).accept, "Accept " + juce::String (n) + " notes");
    EXPECT_EQ (shown (rig).status, flow.scanStatusText);

    click (rig, withPreview.accept);
    EXPECT_EQ (rig.sequence.getNoteCount(), n);
    EXPECT_EQ (rig->getState().selection.noteIds, noteIds (rig.sequence));
    EXPECT_EQ (shown (rig).status, "Inserted " + juce::String (n) + " notes (Ctrl+Z undoes all of them).");
    EXPECT_TRUE (panelAfterPaint (rig).rects.accept.isEmpty());
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "one undo takes the accepted notes back";

    // Analyze again, then Discard while it runs: nothing is previewed, nothing enters the sketch.
    const auto answers = flowanswers::count (flow);
    click (rig, panelAfterPaint (rig).rects.analyze);
    ASSERT_TRUE (flow.busy);
    click (rig, panelAfterPaint (rig).rects.discard);
    EXPECT_FALSE (flow.busy);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return answers->load() == 1; }, 60000)) << "the dropped answer arrives";
    EXPECT_TRUE (flow.previewNotes.empty());
    EXPECT_TRUE (flow.scanStatusText.isEmpty()) << "the dropped answer reports nothing: " << flow.scanStatusText;
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
}

// The tuning switch belongs to straight notes only. Its choice has to outlast a change to bent
// notes and the classic engine, neither of which shows the switch.
TEST (ScanPanel, TheNotesChoicesKeepTheTuningChoiceAndTheClassicEngineLeavesThemInert)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 700, &scan.processor);
    AppSettings::instance().setScanPanelTab (quillotone::scan::tabExtract);
    auto& panel = panelAfterPaint (rig);
    auto& flow = rig->getExtraction().flow();

    click (rig, panel.rects.keepTuning);
    EXPECT_TRUE (flow.keepTuning);
    EXPECT_EQ (flow.notesMode, quillotone::extract::notesKeepTuning);
    click (rig, panelAfterPaint (rig).rects.bent);
    EXPECT_EQ (flow.notesMode, quillotone::extract::notesBent);
    EXPECT_TRUE (panelAfterPaint (rig).rects.keepTuning.isEmpty()) << "bent notes have no tuning switch";
    // The paint in the check above has already laid out the panel for bent notes, so the rectangle
    // is current.
    click (rig, panel.rects.straight);
    EXPECT_EQ (flow.notesMode, quillotone::extract::notesKeepTuning) << "back to straight restores keeping the tuning";

    // Remembers where the button was, because its rectangle becomes empty with the classic engine
    // and the press below must still land on the same spot.
    const auto straightAt = panelAfterPaint (rig).rects.straight;
    click (rig, panel.rects.classic);
    EXPECT_EQ (flow.engine, quillotone::extract::engineClassic);
    panelAfterPaint (rig);
    EXPECT_TRUE (panel.rects.straight.isEmpty() && panel.rects.bent.isEmpty() && panel.rects.keepTuning.isEmpty());
    rig.press (straightAt.getCentre());
    rig.release (straightAt.getCentre());
    EXPECT_EQ (flow.notesMode, quillotone::extract::notesKeepTuning) << "the classic engine's notes choices do not react";
    const auto v = shown (rig);
    EXPECT_EQ (v.range, "whole layer (classic)");
    EXPECT_EQ (v.analyze, "Extract (classic)");
    EXPECT_FALSE (v.acceptEnabled || v.discardEnabled);

    // Accept is not involved here: the same button that starts the native analysis now runs the
    // classic engine, whose notes arrive in the model by themselves.
    click (rig, panel.rects.analyze);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return rig.sequence.getNoteCount() > 0; }, 60000));
    EXPECT_EQ (pitches (rig.sequence), (std::set<int>{72, 76, 79})) << "the classic engine inserts straight away";
}

// Sets the flow's fields directly instead of running an analysis, which lets the texts be checked
// for numbers and warnings that the three test tones would not produce.
TEST (ScanPanel, TheExtractTabTellsTheFlowsState)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 700, &scan.processor);
    AppSettings::instance().setScanPanelTab (quillotone::scan::tabExtract);
    auto& flow = rig->getExtraction().flow();
    // The scene is taken once and later descriptions still follow the flow's changes, so it refers
    // to the live flow. The time selection and the metre are plain values of the scene, changed
    // below.
    auto scene = rig->getExtraction().panelScene();
    EXPECT_EQ (quillotone::scan::describeExtractTab (scene).source, "three-tones.wav");
    EXPECT_TRUE (quillotone::scan::describeExtractTab (scene).analyzeEnabled);

    flow.previewNotes.assign (12, NoteData{});
    EXPECT_EQ (quillotone::scan::describeExtractTab (scene).accept, "Accept 12 notes");
    // The tab has room for a single warning, so the text gives the number and the first one; one
    // warning takes the singular form.
    flow.previewWarnings = {"first", "second", "third"};
    EXPECT_EQ (quillotone::scan::describeExtractTab (scene).warning, "3 warnings: first");
    flow.previewWarnings = {"only"};
    EXPECT_EQ (quillotone::scan::describeExtractTab (scene).warning, "1 warning: only");
    flow.previewWarnings.clear();
    EXPECT_EQ (quillotone::scan::describeExtractTab (scene).warning, "");

    // One time selection in beats, the metre it is read in and the text the tab should show for
    // it.
    struct Range
    {
        double start, end;
        int numerator, denominator;
        const char* shows;
    };
    // Positions read as bar:beat, both counted from 1. In 4/4, beat 5.5 is one bar of 4 plus 1.5,
    // so 2:2.5. A 6/8 bar lasts 6 * 4 / 8 = 3 quarter beats, so 3.5 is 0.5 into the second bar and
    // shows as 2:1.5.
    const Range ranges[] = {
        {5.5, 9.0, 4, 4, "selection 2:2.5 - 3:2.0"},
        {3.5, 4.0, 6, 8, "selection 2:1.5 - 2:2.0"},
        {2.0, 2.0, 4, 4, "whole layer"}, // a selection of no length is none
    };
    for (const auto& r : ranges)
    {
        scene.timeSelection = std::make_pair (r.start, r.end);
        scene.numerator = r.numerator;
        scene.denominator = r.denominator;
        EXPECT_EQ (quillotone::scan::describeExtractTab (scene).range, r.shows) << r.shows;
    }

    // A layer still loading has no analysis: Analyze is off.
    ASSERT_TRUE (scan.addLayer ("second.wav"));
    // An analyser that was given no audio stands for a layer that is still loading, without
    // depending on how fast a real load runs.
    auto& loading = scan.processor.scanLayers.appendLayer ("loading.wav", std::make_shared<SpectralAnalyzer>(), 0, {}, false);
    scan.processor.scanLayers.selectLayer ((int)loading.id);
    EXPECT_FALSE (quillotone::scan::describeExtractTab (scene).analyzeEnabled);
    EXPECT_TRUE (panelAfterPaint (rig).rects.analyze.isEmpty()) << "a disabled button takes no press";
    // The engine choice stays available while Analyze is off, so the whole tab is not disabled.
    EXPECT_FALSE (panelAfterPaint (rig).rects.native.isEmpty());
}

TEST (ScanPanel, WithoutALayerOrWhileLockedItsPlaceBelongsToTheRoll)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 700, &scan.processor);
    AppSettings::instance().setScanPanelTab (quillotone::scan::tabExtract);
    auto& panel = panelAfterPaint (rig);
    ASSERT_TRUE (panel.isShown());
    // The middle of the content area, used for the same press before and after locking, so only
    // the lock can change who takes it.
    const auto inside = panel.rects.viewport.getCentre();
    rig.press (inside);
    rig.release (inside);
    EXPECT_EQ (rig->getMouse().gestures.lastTaker, 23);

    panel.locked = true;
    rig.press (inside);
    rig.release (inside);
    EXPECT_NE (rig->getMouse().gestures.lastTaker, 23) << "a locked panel lets left clicks through";
    panel.locked = false;

    // The header drags the panel, never out of the note area.
    const juce::Point<float> grip (panel.rects.header.getX() + 10.0f, panel.rects.header.getCentreY());
    // Taken as a copy, because the drag changes the panel's own bounds.
    const auto before = panel.bounds;
    rig.press (grip);
    rig.dragTo (grip + juce::Point<float> (-120.0f, -80.0f));
    rig.release (grip + juce::Point<float> (-120.0f, -80.0f));
    panelAfterPaint (rig);
    EXPECT_NEAR (panel.bounds.getX(), before.getX() - 120.0f, 1.0f);
    EXPECT_NEAR (panel.bounds.getY(), before.getY() - 80.0f, 1.0f);
    // The header has moved, so the grip is worked out again from the rectangles of the last paint.
    rig.press ({panel.rects.header.getX() + 10.0f, panel.rects.header.getCentreY()});
    // Far beyond the top left corner, so the panel has to stop at the left and top edges of the
    // note area.
    rig.dragTo ({-4000.0f, -4000.0f});
    rig.release ({-4000.0f, -4000.0f});
    panelAfterPaint (rig);
    const auto area = rig->getView().getNoteArea();
    EXPECT_GE (panel.bounds.getX(), area[0]);
    EXPECT_GE (panel.bounds.getY(), area[1]);

    // Clearing the layers from the panel: it goes, and its place is the roll's again.
    const auto clearAt = panel.rects.clear.getCentre();
    click (rig, panel.rects.clear);
    EXPECT_TRUE (scan.processor.scanLayers.layers.empty());
    EXPECT_EQ (rig->getStatusToast().title, "Scan cleared");
    EXPECT_EQ (rig->getStatusToast().subtitle, "1 layer removed");
    EXPECT_FALSE (panelAfterPaint (rig).isShown());
    rig.press (clearAt);
    rig.release (clearAt);
    EXPECT_NE (rig->getMouse().gestures.lastTaker, 23);
}

TEST (RollExtraction, AScanStartedOnTheRollWakesItsTickSoTheLayerShowsWhenReady)
{
    QuillotoneAudioProcessor processor;
    RollRig rig (1000, 600, &processor);
    const auto file = scanfix::tempFile ("woken.wav");
    ASSERT_TRUE (scanfix::writeWav (file, threeTones(), rate));
    // The tick has to be at rest first; otherwise finding it running later would not show that the
    // scan woke it.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !rig->isTimerRunningForTests(); }, 5000)) << "the idle roll stops its tick";
    rig->beginAudioScan (file);
    EXPECT_TRUE (processor.scanLayers.layers.empty()) << "the Scan Audio dialog asks first";
    rig.paint();
    // Waits for the tick to stop once more, since opening the dialog may have started it. A
    // running timer after the click is then due to the scan.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !rig->isTimerRunningForTests(); }, 5000));
    click (rig, rig->getExtraction().scanAudioDialog().rects.scan);
    ASSERT_EQ (processor.scanLayers.layers.size(), 1u);
    EXPECT_TRUE (rig->isTimerRunningForTests()) << "nothing else would repaint the roll when the load ends";
    const auto analyser = processor.scanLayers.getActiveAnalyser();
    // Asks for a finished analysis and for the end of loading, because either can hold without the
    // other while a load is under way.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return analyser->getAnalysisSnapshot() != nullptr && !analyser->isLoadingSource(); }, 60000));
    processor.scanLayers.clear();
}

TEST (ScanPanel, ItsMenusHideAndLockThePanelAndChangeTheFftSize)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 700, &scan.processor);
    AppSettings::instance().setScanPanelTab (quillotone::scan::tabExtract);
    auto& panel = panelAfterPaint (rig);
    const auto inside = panel.rects.viewport.getCentre();
    // Turns a menu into one line for comparing: a star marks a ticked entry, and a separator has
    // no text, so it appears as two bars next to each other.
    const auto texts = [] (const juce::PopupMenu& m)
    {
        juce::StringArray out;
        for (const auto& e : quillotone::menus::readPopupMenu (m))
            out.add ((e.ticked ? "*" : "") + e.text);
        return out.joinIntoString ("|");
    };

    rig.press (inside, juce::ModifierKeys::rightButtonModifier);
    rig.release (inside);
    ASSERT_EQ (rig.shownMenus.size(), 1u);
    EXPECT_EQ (texts (rig.shownMenus.back().menu), "Hide Settings|Lock");
    // In the panel menu id 1 hides or shows the settings and id 2 locks or unlocks. The ids stay
    // the same while the texts change with the state.
    rig.chooseMenuItem (1);
    EXPECT_TRUE (panelAfterPaint (rig).collapsed);
    // The header is still there to be clicked, which is how the settings are brought back below.
    EXPECT_EQ (panel.bounds, panel.rects.header) << "only the header is left";
    EXPECT_TRUE (panel.rects.tabs[0].isEmpty() && panel.rects.analyze.isEmpty());

    const auto header = panel.rects.header.getCentre();
    rig.press (header, juce::ModifierKeys::rightButtonModifier);
    rig.release (header);
    EXPECT_EQ (texts (rig.shownMenus.back().menu), "Show Settings|Lock");
    rig.chooseMenuItem (1);
    rig.press (panelAfterPaint (rig).rects.viewport.getCentre(), juce::ModifierKeys::rightButtonModifier);
    rig.release (panel.rects.viewport.getCentre());
    rig.chooseMenuItem (2);
    EXPECT_TRUE (panel.locked);
    rig.press (panelAfterPaint (rig).rects.viewport.getCentre(), juce::ModifierKeys::rightButtonModifier);
    rig.release (panel.rects.viewport.getCentre());
    EXPECT_EQ (texts (rig.shownMenus.back().menu), "Hide Settings|Unlock") << "a locked panel still opens its menu";
    rig.chooseMenuItem (2);
    EXPECT_FALSE (panel.locked);

    // FFT: the sizes, the current one ticked; a new size reloads the layer at it.
    const auto analyser = scan.processor.scanLayers.getActiveAnalyser();
    ASSERT_EQ (analyser->fields.detail, 0);
    click (rig, panelAfterPaint (rig).rects.fft);
    EXPECT_EQ (texts (rig.shownMenus.back().menu), "512|*1024|2048|4096|8192||BLEND (multi-res 1k-8k)");
    // The number is an item id and not a place in the list. An id is the detail value plus 1, so 3
    // gives detail 2, which is 4096, although the third line of the menu reads 2048.
    rig.chooseMenuItem (3);
    EXPECT_EQ (analyser->fields.detail, 2);
    // A short file may have finished loading before this line, so either state is accepted; the
    // label is checked after waiting.
    EXPECT_TRUE (analyser->isLoadingSource() || analyser->getFftSize() == 4096);
    ASSERT_TRUE (scanfix::waitForLoad (*analyser));
    EXPECT_EQ (analyser->getDetailLabel(), "4096");

    // The detail and blend mode before the choice, the chosen id, both values expected afterwards,
    // and whether the choice should report a change, which is what calls for a reload.
    struct Choice
    {
        int detail, blend, id;
        int wantDetail, wantBlend;
        bool changes;
    };
    // Ids 1 to 6 choose a detail of id - 1, so 5 gives detail 4 and 6 gives BLEND, detail 5. The
    // higher ids choose a blend mode of id - 7: 8 gives mode 1 and 9 gives mode 2. JUCE reports a
    // dismissed menu as 0, which must leave both fields alone.
    const Choice choices[] = {
        {1, 0, 5, 4, 0, true},  // "512"
        {1, 0, 2, 1, 0, false}, // the current one
        {0, 0, 6, 5, 0, true},  // BLEND
        {5, 0, 8, 5, 1, true},  // Bright
        {5, 2, 9, 5, 2, false},
        {1, 0, 0, 1, 0, false}, // dismissed
    };
    for (const auto& c : choices)
    {
        SpectralAnalysisFields f;
        f.detail = c.detail;
        f.blendMode = c.blend;
        EXPECT_EQ (quillotone::scan::applyFftChoice (f, c.id), c.changes) << c.id;
        EXPECT_EQ (f.detail, c.wantDetail) << c.id;
        EXPECT_EQ (f.blendMode, c.wantBlend) << c.id;
    }
    // With BLEND active two entries are ticked at once, the size entry and the one for its blend
    // mode.
    const auto blend = quillotone::scan::fftMenuEntries (5, 1);
    ASSERT_NE (quillotone::menus::findEntry (blend, 8), nullptr);
    EXPECT_TRUE (quillotone::menus::findEntry (blend, 8)->ticked);
    EXPECT_TRUE (quillotone::menus::findEntry (blend, 6)->ticked);
}

TEST (ScanPanel, ContentTallerThanTheNoteAreaScrollsUnderTheWheelAndANewTabStartsAtTheTop)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 420, &scan.processor); // too low for the whole EXTRACT tab
    AppSettings::instance().setScanPanelTab (quillotone::scan::tabExtract);
    auto& panel = panelAfterPaint (rig);
    ASSERT_GT (panel.maxScroll, 0.5f);
    // The wheel normally scrolls the rows of the roll, so their position is kept to show that the
    // panel used up the movement.
    const auto rowsBefore = rig.view().scrollY;
    const auto inside = panel.rects.viewport.getCentre();
    rig.wheel (inside, -0.5f);
    EXPECT_GT (panel.scroll, 0.0f);
    EXPECT_EQ (rig.view().scrollY, rowsBefore) << "the roll under the panel keeps its rows";
    // Ten full wheel units in total, meant to go well past the end, so the offset has to stop
    // exactly at its limit.
    for (int i = 0; i < 20; ++i)
        rig.wheel (inside, -0.5f);
    panelAfterPaint (rig);
    EXPECT_FLOAT_EQ (panel.scroll, panel.maxScroll) << "never past the end";
    EXPECT_FALSE (panel.rects.analyze.isEmpty()) << "scrolled down, the buttons are on screen";

    // The tabs have contents of different height, so the offset of the old tab is dropped rather
    // than carried over.
    click (rig, panel.rects.tabs[quillotone::scan::tabLook]);
    EXPECT_EQ (panel.scroll, 0.0f);
    panel.locked = true;
    click (rig, panelAfterPaint (rig).rects.tabs[quillotone::scan::tabExtract]); // a locked panel's left click goes by
    // The panel is still on the tab chosen before, since the locked click did not change it, and
    // its offset has to stay at 0 under the wheel.
    rig.wheel (inside, -0.5f);
    EXPECT_EQ (panel.scroll, 0.0f) << "a locked panel does not scroll";
}
