// The roll's small helpers: posted results that arrive late or after the roll went, the scan range
// answer, the pattern audition's transpose limits, the ghost stroke's sampling, the modifier poll and
// the target marker.

#include "pianoroll/RollRig.h"

#include "pianoroll/mouse/HoldErase.h"
#include "pianoroll/chords/AuditionKey.h"
#include "pianoroll/scan/RollExtraction.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Runs what was posted (deletions, results) and what those post in turn.
    void pump() { ASSERT_TRUE (testenv::runPostedCalls (2)); }

    // Only the pitch and the length are set, the rest keeps NoteData's defaults. The pitch works
    // as a label: each posted result below carries its own number, so a test can tell which one
    // landed.
    NoteSequence::NoteList oneNote (int number)
    {
        NoteData n;
        n.noteNumber = number;
        n.lengthBeats = 1.0;
        return { n };
    }

    // A processor with one scan layer (not loaded): a posted extraction has a layer to belong to.
    struct WithLayer
    {
        // The processor lives inside this struct, and the tests declare the struct before the rig
        // that gets its address. Locals are destroyed in reverse order, so the roll goes first.
        QuillotoneAudioProcessor processor;
        WithLayer()
        {
            auto& layer = processor.scanLayers.appendLayer ("take.wav", std::make_shared<SpectralAnalyzer>(), 0, {}, false);
            // The layer is selected by its id, not by its position in the list.
            processor.scanLayers.selectLayer ((int) layer.id);
        }
        // The body of a destructor runs before the members are destroyed, so the layers are
        // cleared while the processor is still whole.
        ~WithLayer() { processor.scanLayers.clear(); }
    };
} // namespace

TEST (RollPostedResults, AStaleExtractionResultIsDroppedAndTheCurrentOneLands)
{
    WithLayer scan;
    rollrig::RollRig rig (1000, 600, &scan.processor);
    auto& extraction = rig->getExtraction();
    // Reads a null preview as an empty list, so empty() covers both forms of "no preview". It
    // returns a copy, which stays valid when a later pump replaces the preview.
    const auto preview = [&] { return extraction.previewNotes() != nullptr ? *extraction.previewNotes() : NoteSequence::NoteList(); };
    const auto older = rig->beginExtractionGeneration();
    // Starting the second generation makes the first one stale. The result posted under the older
    // number must then be dropped, although nothing cancelled it explicitly.
    const auto newer = rig->beginExtractionGeneration();
    rig->postExtractionResult (older, oneNote (40));
    pump();
    EXPECT_TRUE (preview().empty()) << "a newer extraction was started";

    // The posted notes are the flow's own preview: the paint, the menu and the notes mode see them.
    rig->postExtractionResult (newer, oneNote (50));
    pump();
    ASSERT_EQ (preview().size(), 1u);
    EXPECT_EQ (preview()[0].noteNumber, 50);
    EXPECT_TRUE (extraction.hasPreview()) << "Accept and Discard in the menu follow the same preview";
    // No pump follows the mode change, so the rebuilt preview has to be in place when chooseBent()
    // returns.
    extraction.flow().chooseBent();
    ASSERT_EQ (preview().size(), 1u) << "a notes-mode change rebuilds the posted preview, not drops it";
    EXPECT_EQ (preview()[0].noteNumber, 50);

    // Discard drops it, and a result still on its way after the Discard never lands.
    const auto beforeDiscard = rig->beginExtractionGeneration();
    rig->postExtractionResult (beforeDiscard, oneNote (55));
    // The result was posted while its generation was still current and the Discard comes after it.
    // A check made only at posting time would let this one through, so it has to hold at delivery.
    extraction.discard();
    pump();
    EXPECT_TRUE (preview().empty());

    // Clearing the scan layers cancels a running one: its result no longer lands.
    const auto running = rig->beginExtractionGeneration();
    // The opposite order to the Discard case: the cancel comes first, and the result is posted
    // afterwards under a number taken before it.
    rig->clearScanLayers();
    rig->postExtractionResult (running, oneNote (60));
    pump();
    EXPECT_TRUE (preview().empty());
    // The preview lambda cannot tell a null preview from an empty one, so the flow's own answer is
    // asked as well.
    EXPECT_FALSE (extraction.hasPreview());
}

TEST (RollPostedResults, APostedPreviewIsDroppedWhenTheRollShowsAnotherPattern)
{
    WithLayer scan;
    rollrig::RollRig rig (1000, 600, &scan.processor);
    NoteSequence other;
    rig->postExtractionResult (rig->beginExtractionGeneration(), oneNote (50));
    pump();
    // Stops the test if nothing landed: without a preview the check after the pattern change would
    // pass and prove nothing.
    ASSERT_TRUE (rig->getExtraction().hasPreview());
    rig->setNoteSequence (&other, 4.0);
    EXPECT_FALSE (rig->getExtraction().hasPreview()) << "the preview was for the old pattern's notes";
    // `other` was declared after the rig and is destroyed before it. Giving the roll its own
    // sequence back keeps it from holding a pointer to a destroyed one while it is torn down.
    rig->setNoteSequence (&rig.sequence, 0.0);
}

TEST (RollPostedResults, CallbacksAfterTheRollIsGoneDoNothing)
{
    // Held by pointer so that the roll can be destroyed in the middle of the test. The double step
    // (*rig)-> first reaches the rig, then the roll inside it.
    auto rig = std::make_unique<rollrig::RollRig>();
    const auto generation = (*rig)->beginExtractionGeneration();
    (*rig)->postExtractionResult (generation, oneNote (40));
    (*rig)->postRepaint();
    (*rig)->postRefreshCursor();
    (*rig)->postOpenSelectionMenu (1);
    (*rig)->openEquationDialog();
    (*rig)->postCloseEquationDialog();
    (*rig)->postCloseConfirmDialog();
    // Counts how often the action ran. It is captured by reference and outlives the roll, so it
    // can still be read after the reset.
    int runs = 0;
    const auto post = (*rig)->makePostingCallback (
        std::make_shared<const std::function<void (PianoRollEditor&)>> ([&runs] (PianoRollEditor&) { ++runs; }));
    // One post is made while the roll exists and one after it went. Neither may run, because the
    // message loop is pumped only after the reset; a pump before it would deliver the first to a
    // living roll.
    post();
    auto scanRange = (*rig)->makeScanRangeCallback (22050.0);
    rig.reset();
    scanRange (true, "100", "200"); // the roll went: nothing to store into
    post();
    pump();
    EXPECT_EQ (runs, 0) << "the action never reaches a roll that went";

}

TEST (RollScanRange, TheAnswerIsCheckedAgainstTheNyquistFrequency)
{
    // The title is compared as a prefix and the text in full. The accepted row's title stops after
    // "(A", since the octave number comes from the roll's own note naming.
    struct Case
    {
        const char *minText, *maxText;
        bool applied;
        const char* title;
        const char* text;
    };
    const char* refused = "Needs 1 Hz <= min < max <= 22050 Hz (the source's Nyquist)";
    // One row for each way to be refused: min above max, min equal to max, min below 1 Hz, max
    // just above 22050 Hz, and text that is no number. The last row is accepted and stored.
    const Case cases[] = {
        { "200", "100", false, "Range not applied", refused },
        { "300", "300", false, "Range not applied", refused },
        { "0.5", "100", false, "Range not applied", refused },
        { "100", "22051", false, "Range not applied", refused },
        { "abc", "200", false, "Range not applied", refused },
        { "110", "880", true, "Scan range 110.0 Hz (A", "Display only - clipped on the keyboard's own pitch mapping" },
    };
    for (const auto& c : cases)
    {
        // A new roll for each row, so neither the toast nor the range of the row before can
        // satisfy the checks.
        rollrig::RollRig rig;
        // 5 and 50 occur in none of the rows, so a refused answer shows as these values kept and
        // an accepted one as both replaced.
        rig->getPlumbing().scanRangeMinHz = 5.0; // a range set before
        rig->getPlumbing().scanRangeMaxHz = 50.0;
        rig->applyScanRangeResult (true, c.minText, c.maxText, 22050.0);
        const auto& toast = rig->getStatusToast();
        EXPECT_TRUE (toast.title.startsWith (c.title)) << c.minText << " " << c.maxText << ": " << toast.title;
        EXPECT_EQ (toast.subtitle, c.text) << c.minText;
        EXPECT_DOUBLE_EQ (rig->getPlumbing().scanRangeMinHz, c.applied ? juce::String (c.minText).getDoubleValue() : 5.0);
        EXPECT_DOUBLE_EQ (rig->getPlumbing().scanRangeMaxHz, c.applied ? juce::String (c.maxText).getDoubleValue() : 50.0);
    }

    rollrig::RollRig rig;
    rig->applyScanRangeResult (true, "110", "880", 22050.0);
    // 880 Hz is one octave above A 440, which is MIDI note 69, so the name expected is that of
    // note 69 + 12 = 81. It is asked from the roll's own callback, so the test does not depend on
    // the octave numbering in use.
    EXPECT_TRUE (rig->getStatusToast().title.endsWith ("880.0 Hz (" + rig->noteNameCallback() (81) + ")"));
    rig->applyScanRangeResult (false, "", "", 22050.0);
    EXPECT_DOUBLE_EQ (rig->getPlumbing().scanRangeMaxHz, 880.0) << "a cancelled dialog changes nothing";
    // A single blank counts as empty too, and a cleared range is stored as 0 and 0.
    rig->applyScanRangeResult (true, " ", "", 22050.0);
    EXPECT_DOUBLE_EQ (rig->getPlumbing().scanRangeMinHz, 0.0) << "both empty clears the range";
    EXPECT_DOUBLE_EQ (rig->getPlumbing().scanRangeMaxHz, 0.0);
}

TEST (RollPatternAudition, TransposeStaysWithinFourOctaves)
{
    rollrig::RollRig rig;
    auto& a = rig->getPlumbing().patternAudition;
    a.source = std::make_shared<PatternAuditionSource>();
    // The sounding note is this base plus the transpose, so the limits of -48 and 48 give notes 12
    // and 108.
    a.source->baseNote = 60;
    struct Case
    {
        int from, step, to;
    };
    // At 48 a step up changes nothing, while 47 may still reach 48; the lower limit holds in the
    // same way. The last row shows that a step larger than one is taken whole: 0 - 5 = -5.
    for (const auto& c : { Case { 48, 1, 48 }, Case { 47, 1, 48 }, Case { -48, -1, -48 }, Case { 0, -5, -5 } })
    {
        a.transpose = c.from;
        rig->transposeAudition (c.step);
        EXPECT_EQ (a.transpose, c.to) << c.from << " " << c.step;
        EXPECT_EQ (a.note, 60 + c.to);
    }
    // The arrows transpose only while it plays, and then only with nothing selected.
    a.transpose = 0;
    // False means that the arrow was not used here and is left to other handlers.
    EXPECT_FALSE (rig->handleAuditionArrowKey (true));
    a.active = true;
    EXPECT_TRUE (rig->handleAuditionArrowKey (true));
    EXPECT_TRUE (rig->handleAuditionArrowKey (false));
    EXPECT_TRUE (rig->handleAuditionArrowKey (false));
    // One step up and two down from 0 give -1, which also shows that the refused press before them
    // moved nothing.
    EXPECT_EQ (a.transpose, -1);
    // A filled id set is enough to count as a selection; no note has been added to this roll.
    rig->getState().selection.noteIds = { 1 };
    EXPECT_FALSE (rig->handleAuditionArrowKey (true));
    // This flag lets the audition have the arrows in spite of the selection.
    a.takesArrows = true;
    EXPECT_TRUE (rig->handleAuditionArrowKey (true));
    rig->stopPatternAudition();
    EXPECT_FALSE (a.active);
    // Stopping lowers this flag as well, so the priority over a selection does not carry over to
    // the next audition.
    EXPECT_FALSE (a.takesArrows);
}

TEST (RollGhostSweep, EveryThreePixelsAtMostFourHundredTimesAndEachNoteOnce)
{
    struct Case
    {
        float distance;
        int samples;
    };
    // The count is the distance divided by 3, rounded up and held between 1 and 400: 1500 / 3 =
    // 500 becomes 400, 31 / 3 = 10.33 becomes 11, and a stroke of no length still takes one
    // sample.
    for (const auto& c : { Case { 1500.0f, 400 }, Case { 2.0f, 1 }, Case { 0.0f, 1 }, Case { 30.0f, 10 }, Case { 31.0f, 11 } })
        EXPECT_EQ (erase::sampleCount (0.0f, 0.0f, c.distance, 0.0f), c.samples) << c.distance;

    rollrig::RollRig rig;
    std::vector<int> ids;
    // The notes start at beats 0.5 to 5.5 and last a quarter beat, so the sweep between beats 0.1
    // and 6.5 passes over all six.
    for (int i = 0; i < 6; ++i)
        ids.push_back (rig.addNote (72, 0.5 + i, 0.25)); // short notes a fast drag could jump over
    rig->resyncFromSequence();
    rig->ghostSweepTo (rig.at (0.1, 72).x, rig.at (0.1, 72).y); // starts the stroke on empty grid
    rig->ghostSweepTo (rig.at (6.5, 72).x, rig.at (6.5, 72).y); // one event across all of them
    // Without a memory of the notes already changed in this stroke, the way back would toggle them
    // again and leave them unghosted.
    rig->ghostSweepTo (rig.at (0.1, 72).x, rig.at (0.1, 72).y); // and back over them
    for (const int id : ids)
        EXPECT_TRUE (rig.sequence.findNote (id)->ghosted) << "crossed twice, changed once: note " << id;
}

// The poll builds the hint where the roll's last event put the pointer.
TEST (RollModTipPoll, CtrlRebuildsTheHintWithinOneTickAndLeavingStopsThePoll)
{
    rollrig::RollRig rig;
    auto& mouse = rig->getMouse();
    int mods = 0;
    bool over = true;
    // The two hooks replace the real keyboard and pointer, so the test decides what each tick sees
    // by changing the two locals.
    mouse.liveModifiers = [&mods] { return mods; };
    mouse.pointerOver = [&over] { return over; };
    rig->mouseMove (rig.mouseAt (rig.at (2.0, 72)));
    ASSERT_TRUE (mouse.modTipPoll.isTimerRunning());
    const auto before = mouse.toolHint.line1;

    mods = juce::ModifierKeys::ctrlModifier;
    // The tick is called directly, so exactly one happens and the test does not wait for the
    // timer.
    mouse.modTipPoll.timerCallback();
    EXPECT_NE (mouse.toolHint.line1, before) << "Ctrl held over the roll rebuilds the hint";

    // Ctrl is still down here; leaving the roll alone has to end the poll and empty the hint.
    over = false;
    mouse.modTipPoll.timerCallback();
    EXPECT_FALSE (mouse.modTipPoll.isTimerRunning());
    EXPECT_TRUE (mouse.toolHint.line1.isEmpty());
}

TEST (RollTargetMarker, APulsingCrossOnTheRowOnlyWhileActive)
{
    rollrig::RollRig rig;
    auto& m = rig->getPlumbing().targetMarker;
    m.beat = 3.0;
    m.noteNumber = 72;
    m.length = 2.0;
    m.phase = 0.25f; // full strength
    const auto centre = rig.at (3.0, 72);
    // Draws the marker by itself onto a transparent image, so the alpha of a pixel tells whether
    // and how strongly the marker painted there.
    const auto drawn = [&rig]
    {
        juce::Image image (juce::Image::ARGB, 1000, 600, true);
        juce::Graphics g (image);
        rig->drawTargetMarker (g);
        return image;
    };
    const auto off = drawn();
    const float rowHeight = rig.view().getRowHeight();
    // The cross size follows the row height, limited to 3 to 8 pixels: a row of 20 gives 6, a row
    // of 30 would give 9 and is held at 8. The arms are probed 4 pixels beyond it.
    const float s = juce::jlimit (3.0f, 8.0f, 0.3f * rowHeight);
    EXPECT_EQ (off.getPixelAt ((int) (centre.x - s - 4.0f), (int) centre.y).getAlpha(), 0);

    m.active = true;
    const auto on = drawn();
    rig.savePng (on, "target-marker.png");
    EXPECT_GT (on.getPixelAt ((int) (centre.x - s - 4.0f), (int) centre.y).getAlpha(), 150) << "the left arm";
    EXPECT_GT (on.getPixelAt ((int) (centre.x + s + 4.0f), (int) centre.y).getAlpha(), 150) << "the right arm";
    // 24 pixels is past the right arm's probe, which lies at most 8 + 4 = 12 pixels out, so this
    // pixel shows the fill and not the cross.
    const auto fill = on.getPixelAt ((int) (centre.x + 24.0f), (int) centre.y + 1).getAlpha();
    EXPECT_GT (fill, 0) << "the box over the length";
    EXPECT_LT (fill, 80) << "is only faintly filled";
    // Start beat 3 plus length 2 is beat 5. The probe sits 4 pixels further, clear of the box's
    // edge.
    const float endX = rig.at (5.0, 72).x;
    EXPECT_EQ (on.getPixelAt ((int) endX + 4, (int) centre.y + 2).getAlpha(), 0) << "the box ends with the length";
}

TEST (RollDeleteFxTimer, TicksReachTheCallbackWhileOneIsSetAndItGoesWithTheTimer)
{
    auto timer = std::make_unique<DeleteFxTimer>();
    timer->timerCallback(); // no callback yet: nothing to call
    auto counter = std::make_shared<int> (0);
    // A weak pointer watches the counter without keeping it alive.
    std::weak_ptr<int> watch = counter;
    timer->callback = [counter] { ++*counter; };
    timer->startTimer (1000);
    timer->timerCallback();
    timer->timerCallback();
    EXPECT_EQ (*counter, 2);
    // From here the copy captured in the callback is the only owner, so the counter lives exactly
    // as long as the callback does.
    counter.reset();
    EXPECT_FALSE (watch.expired());
    timer.reset();
    EXPECT_TRUE (watch.expired()) << "the callback's captures are released with the timer";
}

TEST (RollDragMode, NoteDragsRaiseTheFlagAndModeTwelveRemembersTheView)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    struct Case
    {
        int mode;
        bool flag;
    };
    for (const auto& c : { Case { 3, true }, Case { 4, true }, Case { 5, false }, Case { 12, false } })
    {
        // The flag is first set to the opposite of what is expected, so setDragMode() has to write
        // it in both directions and cannot pass by leaving it alone.
        processor.setNoteDragFlag (!c.flag);
        rig->setDragMode (c.mode);
        EXPECT_EQ (rig->getState().dragMode, c.mode);
        EXPECT_EQ (processor.getNoteDragFlag(), c.flag) << c.mode;
    }
    rig.view().scrollX = 7.5f;
    rig.view().scrollY = 30.0f;
    rig->setFollowMode (1);
    rig->setDragMode (12);
    EXPECT_FLOAT_EQ (rig->getState().dragModeScrollX, 7.5f);
    EXPECT_FLOAT_EQ (rig->getState().dragModeScrollY, 30.0f);
    EXPECT_FALSE (rig->getState().dragModeFollowWasOff);
    rig->setFollowMode (0);
    // Mode 12 is already in force, so this shows that setting it again records the follow state
    // afresh.
    rig->setDragMode (12);
    EXPECT_TRUE (rig->getState().dragModeFollowWasOff);
    rig->clearDragMode();
    EXPECT_EQ (rig->getState().dragMode, 0);
    EXPECT_FALSE (processor.getNoteDragFlag());
}

TEST (RollPointGroup, ABoxOrASelectAllOfPointsMakesDeleteTakeThePoints)
{
    rollrig::RollRig rig;
    const int id = rig.addNote (72, 1.0, 2.0);
    std::vector<PitchPoint> curve (3);
    for (int i = 0; i < 3; ++i)
        curve[(size_t) i].time = i * 0.5;
    rig.sequence.setPitchPoints (id, curve);
    rig->resyncFromSequence();
    auto& m = rig->getMouse();

    rig->setTool (0);
    // Each entry is a note id with the index of a point in that note's curve.
    m.selectedPoints = { { id, 0 }, { id, 1 } };
    EXPECT_FALSE (rig->isPointSelectionActive()) << "points picked one by one with the Pencil";
    // The group is recognised by comparing the current selection with this remembered set, so it
    // needs no separate flag to be reset when the selection changes.
    m.gestures.pointsFromBox = m.selectedPoints; // what a box of points leaves
    EXPECT_TRUE (rig->isPointSelectionActive());
    m.selectedPoints.insert ({ id, 2 }); // any other change ends the group
    EXPECT_FALSE (rig->isPointSelectionActive());

    // Ctrl+A with the Point tool selects the points as a group; it stays one under another tool.
    m.selectedPoints.clear();
    rig->setTool (1);
    rig.key (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    ASSERT_EQ (m.selectedPoints.size(), rig.sequence.findNote (id)->pitchPoints.size());
    // Tool 0 is the one under which the hand-picked points were no group, so the answer now comes
    // from how the points were selected and not from the tool.
    rig->setTool (0);
    EXPECT_TRUE (rig->isPointSelectionActive());
}

TEST (RollPerformWheel, TheStatusLineShowsTheWheelAxisValueTruncated)
{
    rollrig::RollRig rig;
    rig->setTool (6);
    auto& keys = rig->getKeys(); // the W key's axis and the wheel's value
    const juce::Image* icon = nullptr;
    struct Case
    {
        int axis;
        double value;
        bool recording;
        const char* ending;
    };
    // While recording, a wheel axis shows its value cut to whole percent: rounding would give 38
    // and 100 instead of 37 and 99. Axis 0 shows no value, and outside a recording the line names
    // the axis or gives the general hint.
    const Case cases[] = {
        { 1, 0.379, true, "  |  Wheel: 37%" },
        { 3, 0.999, true, "  |  Wheel: 99%" },
        { 0, 0.5, true, "Esc: Cancel" },
        { 2, 0.5, false, "  |  Scroll: Slide" },
        { 0, 0.5, false, "click+drag to record sliding pitch" },
    };
    for (const auto& c : cases)
    {
        keys.performWheelTarget = c.axis;
        keys.performWheelValue = c.value;
        rig->getState().performCapturing = c.recording;
        const auto text = rig->getStatusBarText (icon);
        EXPECT_TRUE (text.endsWith (c.ending)) << text;
    }
    rig->getState().performCapturing = false;
}

TEST (RollStampAuditionKey, TheKeyArmsTheAuditionOnceWithTheStampTool)
{
    // The key is taken from the settings, so the test follows whatever binding is in force.
    const auto key = quillotone::stampAuditionKeyFrom (AppSettings::instance().stampAuditionKey);
    {
        rollrig::RollRig bare;
        bare->setTool (5);
        bare.key (key);
        EXPECT_FALSE (bare->getState().auditionKeyArmed) << "nothing to sound it without a processor";
    }
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    rig->setTool (0);
    rig.key (key);
    EXPECT_FALSE (rig->getState().auditionKeyArmed) << "only the Stamp tool auditions";

    rig->setTool (5);
    EXPECT_TRUE (rig.key (key));
    EXPECT_TRUE (rig->getState().auditionKeyArmed);
    EXPECT_TRUE (rig->getState().chordAuditionRunning);
    // Copied by value, so a restarted hold would show as a difference after the rig has advanced
    // by 200.
    const auto since = rig->getPlumbing().chord.auditionKeyDownSince;
    rig.advance (200);
    rig.key (key); // the key's repeat
    EXPECT_EQ (rig->getPlumbing().chord.auditionKeyDownSince, since) << "a repeat does not restart the hold";
}

// The posted callbacks that reach the roll later: the selection menu, the two dialog closes and
// the posting adapter act once the message loop runs, and not before.
TEST (RollPostedCallbacks, EachActsFromTheMessageLoopOnTheRollThatPostedIt)
{
    rollrig::RollRig rig;
    const int id = rig.sequence.addNote (72, 1.0, 1.0);
    rig->resyncFromSequence();
    rig->postOpenSelectionMenu (id);
    EXPECT_TRUE (rig.shownMenus.empty()) << "not opened inside the handler that asked";
    pump();
    ASSERT_EQ (rig.shownMenus.size(), 1u);
    EXPECT_GT (rig.shownMenus.back().menu.getNumItems(), 0);

    int runs = 0;
    auto action = std::make_shared<const std::function<void (PianoRollEditor&)>> ([&runs] (PianoRollEditor&) { ++runs; });
    // The adapter can be called repeatedly: two calls queue two runs, and they are not merged into
    // one.
    const auto post = rig->makePostingCallback (action);
    post();
    post();
    EXPECT_EQ (runs, 0);
    pump();
    EXPECT_EQ (runs, 2);

    // Each deferred deletion takes its object with it, even with nothing else left to ask.
    struct Counted
    {
        // Refers to the test's own counter, so the destruction can still be counted once the
        // object is gone.
        int& gone;
        ~Counted() { ++gone; }
    };
    int gone = 0;
    deleteLater (std::make_unique<Counted> (gone));
    // A null pointer is accepted and destroys nothing, which is why the count after the pump is 1
    // and not 2.
    deleteLater (std::unique_ptr<Counted>());
    EXPECT_EQ (gone, 0);
    pump();
    EXPECT_EQ (gone, 1);
}

TEST (RollPostedCallbacks, ADialogCloseActsOnlyOnTheDialogItWasPostedFor)
{
    rollrig::RollRig rig;
    // The equation dialog opens as a child; its posted close removes and deletes it.
    rig->openEquationDialog();
    ASSERT_TRUE (rig->holdsEquationDialog());
    // Taken while the dialog is open, so its removal must show as exactly one child less.
    const int children = rig->getNumChildComponents();
    rig->postCloseEquationDialog();
    EXPECT_TRUE (rig->holdsEquationDialog());
    pump();
    EXPECT_FALSE (rig->holdsEquationDialog());
    EXPECT_EQ (rig->getNumChildComponents(), children - 1);

    // A close posted for one dialog leaves a newer one that took the slot meanwhile.
    rig->openEquationDialog();
    rig->postCloseEquationDialog();
    // The first dialog is closed directly while its posted close is still waiting. When that close
    // arrives, the slot holds the second dialog, and a close that looked only at whether the slot
    // is filled would take it.
    rig->closeEquationDialog();
    rig->openEquationDialog();
    pump();
    EXPECT_TRUE (rig->holdsEquationDialog()) << "the newer dialog stays";
    // An empty slot: nothing to do.
    rig->closeEquationDialog();
    rig->postCloseConfirmDialog();
    pump();
    EXPECT_FALSE (rig->holdsConfirmDialog());
}

// Closing the preferences panel by Escape in the middle of a slider drag ends the drag: the panel
// opened again does not move the slider with the pointer. The scroll offset stays.
TEST (RollPreferencesPanel, ClosingEndsItsDragsAndKeepsItsScroll)
{
    rollrig::RollRig rig;
    auto& panels = rig->getPanels();
    panels.preferencesOpen = true;
    // As if slider 1 and the scroll thumb were both held when Escape arrives; -1 below stands for
    // no slider.
    panels.preferencesScroll.activeSlider = 1;
    panels.preferencesScroll.draggingThumb = true;
    panels.preferencesScroll.offset = 40.0f;
    EXPECT_TRUE (rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panels.preferencesOpen);
    EXPECT_EQ (panels.preferencesScroll.activeSlider, -1);
    EXPECT_FALSE (panels.preferencesScroll.draggingThumb);
    EXPECT_FLOAT_EQ (panels.preferencesScroll.offset, 40.0f);
}
